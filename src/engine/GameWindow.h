// What the game object needs of the window system and of the painter, as two
// small interfaces: the SDL window with the OpenGL device implements the first
// for the game, THeadlessWindow for tests and headless runs; the painter
// implements the second. Only the main thread calls them. Relies on
// engine2/RenderDevice, engine2/ImageFormats, platform/SdlInput and VideoModes.
#pragma once

#include "engine/VideoModes.h"
#include "engine2/ImageFormats.h"
#include "engine2/RenderDevice.h"
#include "platform/SdlInput.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace dm {

class TDXPainter8;

// How the window is to look.
struct TWindowSetup {
    std::string caption; // Windows-1251
    int width = 1024;    // client area
    int height = 768;
    bool fullScreen = false; // covers the screen; the picture keeps its aspect inside
    bool popup = false;      // no frame (a window placed at x, y)
    int x = 0, y = 0;        // top-left of a popup
    int logicalWidth = 1024; // the frame drawn, before scaling into the window
    int logicalHeight = 768;
    int depthBits = 0; // depth buffer, 0 none
    bool stencil = false;
};

enum class TPresentResult { Ok, Lost };

class TGameWindow {
public:
    virtual ~TGameWindow() = default;

    // The desktop's size and pixel depth, and what a window's frame adds to its client area.
    virtual TDesktop Desktop() const = 0;
    virtual void FrameExtents(int& width, int& height) const = 0;
    // Creates the window and its device, or gives an open one the new setup (EError on failure).
    virtual void Open(const TWindowSetup& setup) = 0;
    // Releases the device and destroys the window.
    virtual void Close() = 0;
    virtual void SetCaption(std::string_view caption) = 0;
    // Moves the window; resizes it when width and height are both positive.
    virtual void Place(int x, int y, int width, int height) = 0;
    virtual void ClientSize(int& width, int& height) const = 0;
    // The next waiting event of the window system; false when there is none.
    virtual bool PollEvent(SDL_Event& event) = 0;
    // The drawing device (nullptr while the window is closed).
    virtual TRenderDevice* Device() = 0;
    // Starts a frame: drawing goes into the logical screen.
    virtual void BeginFrame() = 0;
    // Shows the frame, scaled into the render rectangle of the client area.
    virtual TPresentResult Present(const TWindowRect& render) = 0;
    // Brings a lost device back; false when it cannot be yet.
    virtual bool ResetDevice() = 0;
    // The last frame drawn, as 32-bit BGRX rows of the logical screen, top row first.
    virtual TBitmapImage ReadFrame() = 0;
    virtual void ShowSystemCursor(bool visible) = 0;
    virtual void CaptureMouse(bool capture) = 0;
    // Puts the desktop's mouse pointer at a point of the client area.
    virtual void WarpMouse(int x, int y) = 0;
};

// The painter's operations the game object uses for its own drawing.
class TFramePainter {
public:
    virtual ~TFramePainter() = default;
    virtual void BeginPaint() = 0;
    virtual void EndPaint() = 0;
    // Clears the whole frame (colour only).
    virtual void Clear(std::uint32_t colour) = 0;
    virtual void FillRect(int x1, int y1, int x2, int y2, std::uint32_t colour) = 0;
    virtual void Rect(int x1, int y1, int x2, int y2, std::uint32_t colour) = 0;
    virtual void SetFont(int handle) = 0;
    // align: 0 left, 1 centre, 2 right.
    virtual void TextOut(int x, int y, std::uint32_t colour, std::string_view text, int align) = 0;
    // Re-applies the device state after the device was reset.
    virtual void Restore() = 0;
    // The painter itself, which scenes draw with (nullptr for stand-ins).
    virtual TDXPainter8* Canvas() { return nullptr; }
};

} // namespace dm
