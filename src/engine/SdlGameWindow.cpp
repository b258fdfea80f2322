// The SDL window with its OpenGL context and device.
#include "engine/SdlGameWindow.h"

#include "foundation/MyServis.h"
#include "platform/CodePage.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <cstring>

namespace dm {

TSdlGameWindow::TSdlGameWindow(bool headless) : headless_(headless) {}

TSdlGameWindow::~TSdlGameWindow() {
    Close();
    // Close runs first, so the context and device are gone before SDL's video is quit, and video
    // is quit only if Desktop started it.
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TDesktop TSdlGameWindow::Desktop() const {
    // Headless, the desktop is the logical frame at 32 bits, so InitGraph sizes the EGL surface to
    // the picture itself.
    if (headless_) return {setup_.logicalWidth, setup_.logicalHeight, 32};
    // Video is started lazily because the desktop may be asked for before any window exists; the
    // mutable flag lets this const query start it once.
    if (!videoStarted_) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw EError(std::string("SDL video: ") + SDL_GetError());
        videoStarted_ = true;
    }
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
        throw EError(std::string("Desktop mode: ") + SDL_GetError());
    return {mode.w, mode.h, static_cast<int>(SDL_BITSPERPIXEL(mode.format))};
}

void TSdlGameWindow::FrameExtents(int& width, int& height) const {
    width = height = 0;
    if (headless_) return;
    if (context_ != nullptr) {
        int top = 0, left = 0, bottom = 0, right = 0;
        // With a window, the frame is whatever its borders measure; if SDL cannot report them, the
        // estimate below is used.
        if (SDL_GetWindowBordersSize(context_->Window(), &top, &left, &bottom, &right) == 0) {
            width = left + right;
            height = top + bottom;
            return;
        }
    }
    // Before a window exists: the desktop's panels take what a frame would need.
    SDL_Rect usable{};
    const TDesktop desktop = Desktop();
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        // For example, a 1920×1080 desktop whose usable area is 1920×1040 gives 0 and 40; the max
        // below then raises the width to 1.
        width = desktop.width - usable.w;
        height = desktop.height - usable.h;
    }
    // a window manager's frame is not known yet, but a framed window never fits a
    // desktop of its own size: count at least a pixel of frame
    width = std::max(width, 1);
    height = std::max(height, 1);
}

void TSdlGameWindow::Open(const TWindowSetup& setup) {
    // Only the first Open creates the context and device; later calls keep them and only restyle,
    // so a settings change does not recreate the GL device.
    const bool first = context_ == nullptr;
    setup_ = setup;
    if (first) {
        if (headless_) {
            context_ = TGLContext::CreateHeadless(setup.width, setup.height);
        } else {
            TWindowOptions options;
            options.caption = Cp1251ToUtf8(setup.caption);
            options.width = setup.width;
            options.height = setup.height;
            options.fullScreen = setup.fullScreen;
            context_ = TGLContext::CreateWindowed(options);
        }
        device_ = std::make_unique<TGLDevice>(*context_);
    }
    Restyle(setup);
}

void TSdlGameWindow::Restyle(const TWindowSetup& setup) {
    if (headless_) {
        context_->Resize(setup.width, setup.height);
        return;
    }
    SDL_Window* window = context_->Window();
    context_->SetFullScreen(setup.fullScreen);
    // Full screen returns before border, size and position are set, so those setup fields have no
    // effect there.
    if (setup.fullScreen) return;
    SDL_SetWindowBordered(window, setup.popup ? SDL_FALSE : SDL_TRUE);
    SDL_SetWindowSize(window, setup.width, setup.height);
    if (setup.popup) {
        SDL_SetWindowPosition(window, setup.x, setup.y);
    } else {
        // A framed window is centred on the desktop; only a popup uses setup.x and setup.y.
        SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
}

void TSdlGameWindow::Close() {
    device_.reset();
    context_.reset();
}

void TSdlGameWindow::SetCaption(std::string_view caption) {
    setup_.caption = caption;
    if (context_ != nullptr && !headless_)
        SDL_SetWindowTitle(context_->Window(), Cp1251ToUtf8(caption).c_str());
}

void TSdlGameWindow::Place(int x, int y, int width, int height) {
    // While closed nothing happens, and the requested size is not stored either.
    if (context_ == nullptr) return;
    if (width > 0 && height > 0) {
        setup_.width = width;
        setup_.height = height;
        context_->Resize(width, height);
    }
    if (!headless_) SDL_SetWindowPosition(context_->Window(), x, y);
}

void TSdlGameWindow::ClientSize(int& width, int& height) const {
    width = setup_.width;
    height = setup_.height;
    // The real window size replaces the stored one, since the window system may have changed it
    // since the last Open or Place.
    if (context_ != nullptr && !headless_) SDL_GetWindowSize(context_->Window(), &width, &height);
}

bool TSdlGameWindow::PollEvent(SDL_Event& event) {
    if (headless_ || context_ == nullptr) return false;
    return SDL_PollEvent(&event) != 0;
}

TPresentResult TSdlGameWindow::Present(const TWindowRect& render) {
    // The render rectangle is passed edge by edge, and a false result from the device is reported
    // as Lost.
    const bool shown = device_->Present({render.left, render.top, render.right, render.bottom});
    return shown ? TPresentResult::Ok : TPresentResult::Lost;
}

bool TSdlGameWindow::ResetDevice() {
    // Always reports success, so RestoreGraph refreshes the texture formats and the painter right
    // after it.
    device_->Reset();
    return true;
}

TBitmapImage TSdlGameWindow::ReadFrame() {
    const TArgbPicture picture = device_->ReadTarget(0);
    // An empty picture is taken to mean a lost device and raises EError; the game's callers run
    // this inside Guarded and turn it into a console message.
    if (picture.width <= 0 || picture.height <= 0)
        throw EError("The frame cannot be read while the device is lost");
    TBitmapImage frame(picture.width, picture.height, pfXRGB);
    for (int y = 0; y < picture.height; ++y) {
        // Copies row by row because the image's row pitch may differ from width × 4, while the
        // picture's pixels are packed.
        std::memcpy(frame.Raw().Row(y), &picture.pixels[static_cast<std::size_t>(y) * picture.width],
                    static_cast<std::size_t>(picture.width) * 4);
    }
    return frame;
}

void TSdlGameWindow::ShowSystemCursor(bool visible) {
    if (!headless_) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void TSdlGameWindow::CaptureMouse(bool capture) {
    if (!headless_) SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
}

void TSdlGameWindow::WarpMouse(int x, int y) {
    if (!headless_ && context_ != nullptr) SDL_WarpMouseInWindow(context_->Window(), x, y);
}

TGraphics MakeGameGraphics(bool headless) {
    TGraphics graphics;
    graphics.window = std::make_unique<TSdlGameWindow>(headless);
    // The factory is called later, in StartUp, once the texture manager and device exist.
    graphics.makePainter = [](TDxTextureMan& manager, TRenderDevice& device) {
        return std::make_unique<TGamePainter>(device, manager);
    };
    return graphics;
}

} // namespace dm
