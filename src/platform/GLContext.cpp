// Context creation: SDL for a window, EGL surfaceless for headless drawing.
#include "platform/GLContext.h"

#include "foundation/MyServis.h"

#include <SDL.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

namespace dm {
namespace {

// SDL reads these when the window and context are made, so they are set after the video subsystem
// starts and before open is called. The window's framebuffer gets no depth or stencil buffer.
void SetGLAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

// eglGetError reports the last EGL call on this thread, so this is called right after the call
// that failed.
std::string EglError(std::string_view what) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
    return std::string(what) + " failed (EGL error " + code + ")";
}

} // namespace

std::unique_ptr<TGLContext> TGLContext::CreateWindowed(const TWindowOptions& options) {
    Uint32 extra = 0;
    if (options.resizable) extra |= SDL_WINDOW_RESIZABLE;
    // These flags are added to the OpenGL flags that CreateInWindow passes in.
    if (options.fullScreen) extra |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    return CreateInWindow(
        [&](std::uint32_t flags) {
            return SDL_CreateWindow(options.caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    options.width, options.height, flags | extra);
        },
        options.vsync);
}

std::unique_ptr<TGLContext>
TGLContext::CreateInWindow(const std::function<SDL_Window*(std::uint32_t flags)>& open, bool vsync) {
    // Each path that leaves without a context, by a throw from open or by a null window, calls
    // SDL_QuitSubSystem to balance this.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw EError(std::string("SDL video: ") + SDL_GetError());
    SetGLAttributes();
    SDL_Window* window = nullptr;
    try {
        window = open(SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI);
    } catch (...) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw;
    }
    if (window == nullptr) {
        // The message is copied first, since later SDL calls may replace it.
        const std::string error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw EError("Can't create window: " + error);
    }
    // from here the context's destructor closes the window and the video subsystem
    std::unique_ptr<TGLContext> context(new TGLContext);
    context->window_ = window;
    // If this fails, the unique_ptr's destructor still sees window_ set, so it destroys the window
    // and quits video.
    context->sdlContext_ = SDL_GL_CreateContext(window);
    if (context->sdlContext_ == nullptr)
        throw EError(std::string("Can't create OpenGL 3.3 context: ") + SDL_GetError());
    // SDL_GL_CreateContext made the new context current, which both the swap interval and
    // Renderer's glGetString need.
    SDL_GL_SetSwapInterval(vsync ? 1 : 0);
    LogWrite("OpenGL: " + context->Renderer());
    return context;
}

std::unique_ptr<TGLContext> TGLContext::CreateHeadless(int width, int height) {
    // The context object is made before the display so that a throw further down still runs the
    // destructor, which tears down the EGL context once eglContext_ is set.
    std::unique_ptr<TGLContext> context(new TGLContext);
    const EGLDisplay display =
        eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) throw EError(EglError("Headless EGL display"));
    context->eglDisplay_ = display;
    EGLint major = 0, minor = 0;
    if (eglInitialize(display, &major, &minor) == EGL_FALSE) throw EError(EglError("eglInitialize"));
    if (eglBindAPI(EGL_OPENGL_API) == EGL_FALSE) throw EError(EglError("eglBindAPI"));
    // Name-value pairs ended by EGL_NONE, asking for the same 3.3 core profile as SetGLAttributes.
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 3,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    // Surfaceless drawing needs no config: every picture goes into framebuffer objects.
    const EGLContext egl = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (egl == EGL_NO_CONTEXT) throw EError(EglError("Headless OpenGL 3.3 context"));
    context->eglContext_ = egl;
    context->MakeCurrent();
    context->CreateStandIn(width, height);
    LogWrite("OpenGL (headless): " + context->Renderer());
    return context;
}

// The windowed branch deletes the context before the window it was made for, and quits video last.
TGLContext::~TGLContext() {
    if (window_ != nullptr) {
        if (sdlContext_ != nullptr) SDL_GL_DeleteContext(sdlContext_);
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return;
    }
    if (eglContext_ != nullptr) {
        // The context is made current so the deletes reach this context's objects; it is then
        // released before it is destroyed.
        MakeCurrent();
        glDeleteFramebuffers(1, &windowFbo_);
        glDeleteRenderbuffers(1, &windowColour_);
        eglMakeCurrent(eglDisplay_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(eglDisplay_, eglContext_);
    }
    // The display stays initialised: EGL keeps one per process, and terminating it
    // unloads the driver while other contexts may still come.
}

void TGLContext::MakeCurrent() {
    if (window_ != nullptr) {
        SDL_GL_MakeCurrent(window_, sdlContext_);
    } else if (eglMakeCurrent(eglDisplay_, EGL_NO_SURFACE, EGL_NO_SURFACE, eglContext_) == EGL_FALSE) {
        throw EError(EglError("eglMakeCurrent"));
    }
}

void TGLContext::SwapBuffers() {
    if (window_ != nullptr) SDL_GL_SwapWindow(window_);
}

// With SDL_WINDOW_ALLOW_HIGHDPI, the pixel size can exceed the window's size in screen units.
void TGLContext::DrawableSize(int& width, int& height) const {
    if (window_ != nullptr) {
        SDL_GL_GetDrawableSize(window_, &width, &height);
    } else {
        width = standInWidth_;
        height = standInHeight_;
    }
}

void TGLContext::Resize(int width, int height) {
    if (window_ != nullptr) {
        SDL_SetWindowSize(window_, width, height);
    } else {
        CreateStandIn(width, height);
    }
}

void TGLContext::SetFullScreen(bool on) {
    if (window_ != nullptr) SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

std::string TGLContext::Renderer() const {
    const auto* text = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // Without a current context, glGetString can return null, which is reported as unknown.
    return text != nullptr ? text : "unknown";
}

void TGLContext::CreateStandIn(int width, int height) {
    // Names are made on the first call only; later calls reuse them.
    if (windowFbo_ == 0) {
        glGenFramebuffers(1, &windowFbo_);
        glGenRenderbuffers(1, &windowColour_);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, windowColour_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, windowFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, windowColour_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        throw EError("Headless window framebuffer is incomplete");
    standInWidth_ = width;
    standInHeight_ = height;
}

} // namespace dm
