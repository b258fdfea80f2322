// An OpenGL 3.3 core context to draw with: either in an SDL window (the game) or
// headless through EGL on Mesa's surfaceless platform (tests, tools and machines
// without a display), where an off-screen framebuffer of the requested size stands
// in for the window. Entry points come from libepoxy. One thread owns a context:
// it is made current on the creating thread. Relies on SDL2, EGL and libepoxy.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct SDL_Window;

namespace dm {

// What a windowed context asks of its window.
struct TWindowOptions {
    std::string caption = "Duelmoor";
    int width = 1024, height = 768;
    bool fullScreen = false; // full screen on the desktop's own mode
    bool resizable = true;
    bool vsync = true;
};

class TGLContext {
public:
    // Opens an SDL window with a context (EError with SDL's reason on failure).
    static std::unique_ptr<TGLContext> CreateWindowed(const TWindowOptions& options);
    // Opens a context in a window the caller makes from the SDL window flags OpenGL needs
    // (a shaped one, say); the context owns the window from then on. EError when open
    // returns nullptr or the context fails.
    static std::unique_ptr<TGLContext>
    CreateInWindow(const std::function<SDL_Window*(std::uint32_t flags)>& open, bool vsync);
    // A context with no window; the "window" is an off-screen framebuffer of the given size.
    static std::unique_ptr<TGLContext> CreateHeadless(int width = 1024, int height = 768);

    ~TGLContext();
    TGLContext(const TGLContext&) = delete;
    TGLContext& operator=(const TGLContext&) = delete;

    bool Headless() const { return window_ == nullptr; }
    // The SDL window (nullptr when headless).
    SDL_Window* Window() const { return window_; }
    // Makes this context current on the calling thread.
    void MakeCurrent();
    // Shows the drawn window picture (nothing when headless).
    void SwapBuffers();
    // The framebuffer that stands for the window: 0, or the headless stand-in.
    std::uint32_t WindowFramebuffer() const { return windowFbo_; }
    // The window's drawable size in pixels.
    void DrawableSize(int& width, int& height) const;
    // Resizes the window (or the headless stand-in).
    void Resize(int width, int height);
    // Switches the window between full screen on the desktop mode and windowed.
    void SetFullScreen(bool on);
    // GL_RENDERER, for the log and the device's adapter name.
    std::string Renderer() const;

private:
    TGLContext() = default;
    void CreateStandIn(int width, int height);

    SDL_Window* window_ = nullptr;
    void* sdlContext_ = nullptr;
    void* eglDisplay_ = nullptr;
    void* eglContext_ = nullptr;
    std::uint32_t windowFbo_ = 0, windowColour_ = 0;
    int standInWidth_ = 0, standInHeight_ = 0;
};

} // namespace dm
