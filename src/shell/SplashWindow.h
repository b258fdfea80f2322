// The launcher window on the desktop: its pictures from "images\launcher\", the
// window's shape from the mask picture, the drawing of a launcher state with the
// game's own painter, and the thin SDL shell that shows it and turns the desktop's
// mouse and keys into launcher inputs. The launcher runs before the game object, so
// it owns an OpenGL context, device, texture manager and painter of its own for as
// long as it is up. Headless it draws the same pictures through EGL and takes only
// scripted inputs, so tests run it without a display. Relies on Splash (the logic),
// engine2 (painter, texture manager, codecs, fonts), platform (GL context and device,
// Files), foundation (log, dictionary) and SDL2.
#pragma once

#include "engine2/DxImages8.h"
#include "engine2/ImageFormats.h"
#include "engine2/Painter8.h"
#include "platform/GLDevice.h"
#include "shell/Splash.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace dm {

// Frees a launcher picture from its texture manager.
struct TSplashImageRelease {
    TDxTextureMan* manager = nullptr;
    void operator()(TDxManagedTexture* image) const { manager->FreeImage(image); }
};
using TSplashImage = std::unique_ptr<TDxManagedTexture, TSplashImageRelease>;

// What the launcher draws with: its pictures in a texture manager and its font in a
// painter's font table.
struct TSplashPictures {
    TSplashImage background;                                   // the window's picture
    TSplashImage confirmOver, exitOver, confirmDown, exitDown; // the buttons' states
    int font = 0;                                              // 0: no texts drawn
};

// Loads the pictures and the font; EError naming a picture that is missing or unreadable.
TSplashPictures LoadSplashPictures(TDxTextureMan& manager, TFontTable& fonts);
// The window's pixels in a mask picture: every pixel whose colour differs from the
// bottom-right pixel (1), the rest (0).
std::vector<std::uint8_t> SplashShapeOf(const TRawImage& mask);
// Draws a launcher state into the top-left kSplashWidth x kSplashHeight pixels of the frame.
void DrawSplash(const TSplashState& state, const TSplashPictures& pictures, TDXPainter8& painter);

// The launcher's own drawing on an OpenGL context: device, texture manager, painter and
// pictures, freed in that order's reverse before the game object makes its own.
class TSplashRenderer {
public:
    // EError naming a picture that is missing or unreadable.
    explicit TSplashRenderer(std::unique_ptr<TGLContext> context);
    ~TSplashRenderer();
    TSplashRenderer(const TSplashRenderer&) = delete;
    TSplashRenderer& operator=(const TSplashRenderer&) = delete;

    // Draws a state and shows it in the window (headless: draws it only).
    void Show(const TSplashState& state);
    // The launcher as last drawn: kSplashWidth x kSplashHeight XRGB pixels.
    TBitmapImage Picture();
    TGLContext& Context() { return *context_; }

private:
    std::unique_ptr<TGLContext> context_;
    TGLDevice device_;
    TDxTextureMan manager_;
    TDXPainter8 painter_;
    TSplashPictures pictures_;
};

// A launcher state drawn headless: kSplashWidth x kSplashHeight XRGB pixels.
TBitmapImage RenderSplash(const TSplashState& state);

// Shows the launcher until it is confirmed or closed and returns its last state.
// The scripted inputs come first; headless there is no window and a launcher still
// open after them is closed. EError when its pictures or the window fail.
TSplashState RunSplash(const TSplashState& start, bool headless, std::span<const TSplashInput> script);

// The desktop the launcher opens on (the headless one: 1024 x 768, 32 bits).
TDesktop SplashDesktop(bool headless);

// Reads launcher keys written as "down,enter" (enter, esc, up, down, tab, space);
// std::invalid_argument for a name it does not know.
std::vector<TSplashInput> ParseSplashKeys(std::string_view text);

} // namespace dm
