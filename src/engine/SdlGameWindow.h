// The game window on SDL2 with the OpenGL device, and the painter the game
// object draws its own passes with. Headless, the same device draws through
// EGL with no display, so the whole game runs on machines without a screen.
// Everything here runs on the main thread, which creates the window. Relies on
// GameWindow, platform/GLContext and GLDevice, and engine2/Painter8.
#pragma once

#include "engine/GameWindow.h"
#include "engine/rozazo8.h"
#include "engine2/Painter8.h"
#include "platform/GLContext.h"
#include "platform/GLDevice.h"

#include <memory>

namespace dm {

class TSdlGameWindow : public TGameWindow {
public:
    // headless: draw through EGL without a window (events: none).
    explicit TSdlGameWindow(bool headless);
    ~TSdlGameWindow() override;

    TDesktop Desktop() const override;
    void FrameExtents(int& width, int& height) const override;
    void Open(const TWindowSetup& setup) override;
    void Close() override;
    void SetCaption(std::string_view caption) override;
    void Place(int x, int y, int width, int height) override;
    void ClientSize(int& width, int& height) const override;
    bool PollEvent(SDL_Event& event) override;
    TRenderDevice* Device() override { return device_.get(); }
    void BeginFrame() override {}
    TPresentResult Present(const TWindowRect& render) override;
    bool ResetDevice() override;
    TBitmapImage ReadFrame() override;
    void ShowSystemCursor(bool visible) override;
    void CaptureMouse(bool capture) override;
    void WarpMouse(int x, int y) override;

    // The OpenGL device (nullptr while closed).
    TGLDevice* GLDevice() const { return device_.get(); }

private:
    void Restyle(const TWindowSetup& setup);

    const bool headless_;
    mutable bool videoStarted_ = false; // SDL's video started for the desktop query
    TWindowSetup setup_;
    std::unique_ptr<TGLContext> context_;
    std::unique_ptr<TGLDevice> device_;
};

// The painter for the game object's own passes, over the real painter.
class TGamePainter : public TFramePainter {
public:
    TGamePainter(TRenderDevice& device, TDxTextureMan& manager) : painter_(device, manager) {}
    void BeginPaint() override { painter_.BeginPaint(nullptr); }
    void EndPaint() override { painter_.EndPaint(); }
    void Clear(std::uint32_t colour) override { painter_.Clear(colour); }
    void FillRect(int x1, int y1, int x2, int y2, std::uint32_t colour) override {
        painter_.FillRect(x1, y1, x2, y2, colour);
    }
    void Rect(int x1, int y1, int x2, int y2, std::uint32_t colour) override {
        painter_.Rect(x1, y1, x2, y2, colour);
    }
    void SetFont(int handle) override { painter_.SetFont(handle); }
    void TextOut(int x, int y, std::uint32_t colour, std::string_view text, int align) override {
        painter_.TextOut(x, y, colour, text, align);
    }
    void Restore() override { painter_.Reset(); }
    TDXPainter8* Canvas() override { return &painter_; }

private:
    TDXPainter8 painter_;
};

// The graphics of the game: the SDL window (or headless drawing) and the painter.
TGraphics MakeGameGraphics(bool headless);

} // namespace dm
