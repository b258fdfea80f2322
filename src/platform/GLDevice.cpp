// The OpenGL render device: textures as RGBA8, one shader for every vertex kind,
// batches flushed on a change of state.
#include "platform/GLDevice.h"

#include "foundation/MyServis.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <epoxy/gl.h>
#include <string>

namespace dm {
namespace {

// Positions are pre-transformed: +0.5 puts whole numbers on pixel centres. Row 0
// of every target is the top line, so no target is drawn upside down.
constexpr const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec4 aColour;
layout(location = 2) in vec2 aUv0;
layout(location = 3) in vec2 aUv1;
layout(location = 4) in vec2 aUv2;
uniform vec2 uTargetSize;
out vec4 vColour;
out vec2 vUv0, vUv1, vUv2;
void main() {
    gl_Position = vec4((aPos + 0.5) / uTargetSize * 2.0 - 1.0, 0.0, 1.0);
    vColour = aColour;
    vUv0 = aUv0; vUv1 = aUv1; vUv2 = aUv2;
}
)";

// Colour arithmetic in whole bytes, so that 0x80 reproduces a texel exactly. The
// bytes are held in floats (exact up to 255 x 255; no integer division, which the
// software renderer cannot vectorise): x / 128 is exact, and x / 255 is never
// within float error of a rounding tie.
// Stage ops: 0 off, 1 current, 2 texture, 3 texture x current, 4 2 x texture x current,
// 5 2 x texture x vertex colour. Layered samples are clamped to uClampN (min uv, max uv).
// STAGES (0 untextured, 1 textured, 3 layered) is defined in front: each vertex kind
// gets a program of its own, so the untextured one stays trivial. AS_STORED serves
// textured batches whose every vertex has the colour 0xFF808080: the arithmetic
// gives back the texel, so the software renderer is spared it.
constexpr const char* kFragmentShader = R"(
in vec4 vColour;
in vec2 vUv0, vUv1, vUv2;
uniform ivec2 uOps1, uOps2;
uniform vec4 uClamp0, uClamp1, uClamp2;
uniform sampler2D uTex0, uTex1, uTex2;
out vec4 oColour;
vec4 Bytes(vec4 v) { return floor(v * 255.0 + 0.5); }
vec4 Combine(int op, vec4 t, vec4 c, vec4 d) {
    if (op == 1) return c;
    if (op == 2) return t;
    if (op == 3) return floor(t * c / 255.0 + 0.5);
    if (op == 5) return min(vec4(255.0), floor(t * d / 128.0));
    return min(vec4(255.0), floor(t * c / 128.0));
}
vec4 Stage(ivec2 ops, vec4 t, vec4 c, vec4 d) {
    return vec4(Combine(ops.x, t, c, d).rgb, Combine(ops.y, t, c, d).a);
}
void main() {
#if STAGES == 0
    oColour = vColour;
#elif AS_STORED
    oColour = texture(uTex0, vUv0);
#else
    vec4 d = Bytes(vColour);
#if STAGES == 3
    vec4 t = Bytes(texture(uTex0, clamp(vUv0, uClamp0.xy, uClamp0.zw)));
#else
    vec4 t = Bytes(texture(uTex0, vUv0));
#endif
    vec4 c = vec4(min(vec3(255.0), floor(t.rgb * d.rgb / 128.0)), floor(t.a * d.a / 255.0 + 0.5));
#if STAGES == 3
    if (uOps1.x != 0) {
        c = Stage(uOps1, Bytes(texture(uTex1, clamp(vUv1, uClamp1.xy, uClamp1.zw))), c, d);
        if (uOps2.x != 0) c = Stage(uOps2, Bytes(texture(uTex2, clamp(vUv2, uClamp2.xy, uClamp2.zw))), c, d);
    }
#endif
    oColour = c / 255.0;
#endif
}
)";

// A clamp area as the shader's (min u, min v, max u, max v), half a texel inside the
// area so that linear filtering takes no texel from outside; no area clamps nothing.
void ClampUniform(int location, const std::optional<TTexArea>& area, int width, int height) {
    // A zero or negative size is what ApplyState passes for a texture the device does not know. It
    // takes the same unbounded range as a missing area, so the shader's clamp leaves every
    // coordinate as it is.
    if (!area || width <= 0 || height <= 0) {
        glUniform4f(location, -1e30f, -1e30f, 1e30f, 1e30f);
        return;
    }
    // Example: width 64 gives du = 0.0078125, so an area from u 0.25 to 0.5 becomes 0.2578125 to
    // 0.4921875. An area narrower than one texel has its max raised to its min and collapses to a
    // single coordinate.
    const float du = 0.5f / static_cast<float>(width), dv = 0.5f / static_cast<float>(height);
    glUniform4f(location, area->left + du, area->top + dv, std::max(area->left + du, area->right - du),
                std::max(area->top + dv, area->bottom - dv));
}

// Compiles one stage. On failure the shader object is deleted, and up to 1023 characters of the
// driver's log go into the thrown EError.
unsigned CompileShader(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == 0) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        glDeleteShader(shader);
        throw EError(std::string("Shader compilation failed: ") + log);
    }
    return shader;
}

// The shaders are deleted right after linking; GL keeps them alive while they stay attached to the
// program. The program is left current. Its sampler uniforms are fixed once here to units 0, 1 and
// 2, the units ApplyState binds. A uniform a program does not use has location -1, and glUniform
// calls on -1 are ignored, so all programs share one TProgram layout.
TGLDevice::TProgram LinkProgram(const char* vertexSource, const char* fragmentSource) {
    const GLuint vs = CompileShader(GL_VERTEX_SHADER, vertexSource);
    const GLuint fs = CompileShader(GL_FRAGMENT_SHADER, fragmentSource);
    TGLDevice::TProgram program;
    program.name = glCreateProgram();
    glAttachShader(program.name, vs);
    glAttachShader(program.name, fs);
    glLinkProgram(program.name);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program.name, GL_LINK_STATUS, &ok);
    if (ok == 0) throw EError("Shader program link failed");
    glUseProgram(program.name);
    glUniform1i(glGetUniformLocation(program.name, "uTex0"), 0);
    glUniform1i(glGetUniformLocation(program.name, "uTex1"), 1);
    glUniform1i(glGetUniformLocation(program.name, "uTex2"), 2);
    program.targetSize = glGetUniformLocation(program.name, "uTargetSize");
    program.ops1 = glGetUniformLocation(program.name, "uOps1");
    program.ops2 = glGetUniformLocation(program.name, "uOps2");
    for (int stage = 0; stage < 3; ++stage)
        program.clamps[stage] =
            glGetUniformLocation(program.name, ("uClamp" + std::to_string(stage)).c_str());
    return program;
}

// These formats have no alpha channel. Their textures sample alpha as 1 through a swizzle and
// count as opaque from creation.
bool Opaque(int format) {
    return format == pf555 || format == pf565 || format == pfRGB || format == pfXRGB;
}

// Must run with the context current, because it queries GL_MAX_TEXTURE_SIZE.
TDeviceCaps GLCaps(std::int64_t textureMemory, const std::string& renderer) {
    TDeviceCaps caps;
    // Every uncompressed format is kept as RGBA8; DXT pictures are decoded by the texture manager.
    for (int f = pf555; f <= pfARGB; ++f) caps.textureFormats.set(static_cast<std::size_t>(f));
    // Render targets accept only these five formats.
    for (const int f : {pf555, pf565, pf4444, pfXRGB, pfARGB})
        caps.targetFormats.set(static_cast<std::size_t>(f));
    caps.availableTextureMemory = textureMemory;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // The reported limit is the driver's maximum, but never above 4096.
    caps.maxTextureSize = std::min(maxSize, 4096);
    caps.adapterName = renderer;
    return caps;
}

// The shader's op numbers are the TStageOp values themselves, so the cast is the whole mapping.
int OpNumber(TStageOp op) {
    return static_cast<int>(op);
}

// True when the alpha byte (offset 3 of each 4-byte pixel) is 0xFF in every pixel. An image with
// no pixels counts as opaque.
bool AllOpaque(const TRawImage& argb) {
    for (int y = 0; y < argb.height; ++y) {
        const std::uint8_t* row = argb.Row(y);
        for (int x = 0; x < argb.width; ++x)
            if (row[x * 4 + 3] != 0xFF) return false;
    }
    return true;
}

// Whether each triangle of textured vertices maps pixels one to one onto texels of
// a width x height texture with every pixel centre on a texel centre. Positions
// address pixel centres at whole numbers, so a centre lies half a texel past a
// whole position.
bool TexelAligned(std::span<const TGLDevice::TGpuVertex> vertices, int width, int height) {
    constexpr float kSlack = 1.0f / 1024; // far below the filter's weight steps
    auto whole = [](float value) { return std::fabs(value - std::round(value)) < kSlack; };
    // Checks one triangle at a time. A trailing one or two vertices are not checked, and an empty
    // span passes. Example for a first vertex: width 256, x 10 and u 10.5/256 give 10.5 - 10 - 0.5
    // = 0, so pixel centre 10 samples texel centre 10.
    for (std::size_t i = 0; i + 2 < vertices.size(); i += 3) {
        const TGLDevice::TGpuVertex& a = vertices[i];
        if (!whole(a.uv[0] * width - a.x - 0.5f) || !whole(a.uv[1] * height - a.y - 0.5f)) return false;
        // The other two corners must move through the texture exactly as far as across the screen.
        // This rules out any scaling, mirroring or rotation.
        for (std::size_t k = 1; k < 3; ++k) {
            const TGLDevice::TGpuVertex& b = vertices[i + k];
            if (std::fabs((b.uv[0] - a.uv[0]) * width - (b.x - a.x)) > kSlack ||
                std::fabs((b.uv[1] - a.uv[1]) * height - (b.y - a.y)) > kSlack)
                return false;
        }
    }
    return true;
}

} // namespace

// The calling thread becomes the owner that CheckThread demands. The context is made current
// before GLCaps and CreateObjects issue GL calls.
TGLDevice::TGLDevice(TGLContext& context, std::int64_t textureMemory)
    : context_(context), owner_(std::this_thread::get_id()) {
    context_.MakeCurrent();
    caps_ = GLCaps(textureMemory, context_.Renderer());
    CreateObjects();
}

TGLDevice::~TGLDevice() {
    DestroyObjects();
}

// Throws on any thread but the one that constructed the device. DestroyTexture does not call it.
void TGLDevice::CheckThread() const {
    if (std::this_thread::get_id() != owner_) throw EError("Render device used outside the render thread");
}

void TGLDevice::CreateObjects() {
    // One fragment program per entry, in the order TBatchTraits::program indexes: 0 untextured, 1
    // textured, 2 layered, 3 textured with every colour 0xFF808080.
    const char* const defines[kProgramCount] = {
        "#define STAGES 0\n#define AS_STORED 0\n", "#define STAGES 1\n#define AS_STORED 0\n",
        "#define STAGES 3\n#define AS_STORED 0\n", "#define STAGES 1\n#define AS_STORED 1\n"};
    for (int i = 0; i < kProgramCount; ++i) {
        // GLSL requires #version to come first, so the version line is prepended here, ahead of
        // the defines, rather than written into kFragmentShader.
        const std::string fragment = std::string("#version 330 core\n") + defines[i] + kFragmentShader;
        programs_[i] = LinkProgram(kVertexShader, fragment.c_str());
    }
    // The vertex array records the attribute layout below against vbo_. vboBytes_ starts at 0 so
    // that the first Flush allocates the store.
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    vboBytes_ = 0;
    constexpr GLsizei stride = sizeof(TGpuVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(TGpuVertex, x)));
    glEnableVertexAttribArray(1);
    // ARGB words are B, G, R, A in memory: GL_BGRA reads them as red, green, blue, alpha.
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(TGpuVertex, diffuse)));
    // Attributes 2, 3 and 4 read the three uv pairs, at offsets of 0, 2 and 4 floats into uv.
    for (GLuint i = 0; i < 3; ++i) {
        glEnableVertexAttribArray(2 + i);
        glVertexAttribPointer(2 + i, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(TGpuVertex, uv) + i * 2 * sizeof(float)));
    }

    // Filters 0..3: point; linear with point mips; linear with linear mips; anisotropic.
    // The second set serves textures of one level: no mip selection to work out per pixel.
    glGenSamplers(8, samplers_);
    // Indices 0..3 serve mipmapped textures and 4..7 the same filters for one-level textures, so
    // ApplyState adds 4 for a texture of one level.
    const GLint minFilters[8] = {GL_NEAREST_MIPMAP_NEAREST,
                                 GL_LINEAR_MIPMAP_NEAREST,
                                 GL_LINEAR_MIPMAP_LINEAR,
                                 GL_LINEAR_MIPMAP_LINEAR,
                                 GL_NEAREST,
                                 GL_LINEAR,
                                 GL_LINEAR,
                                 GL_LINEAR};
    for (int i = 0; i < 8; ++i) {
        glSamplerParameteri(samplers_[i], GL_TEXTURE_MIN_FILTER, minFilters[i]);
        // Only filter 0 (indices 0 and 4) magnifies with point sampling; all the others magnify
        // linearly.
        glSamplerParameteri(samplers_[i], GL_TEXTURE_MAG_FILTER, i % 4 == 0 ? GL_NEAREST : GL_LINEAR);
        glSamplerParameteri(samplers_[i], GL_TEXTURE_WRAP_S, GL_REPEAT);
        glSamplerParameteri(samplers_[i], GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
    // Without the extension, filter 3 stays plain trilinear (index 3) or linear (index 7).
    if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic")) {
        glSamplerParameterf(samplers_[3], GL_TEXTURE_MAX_ANISOTROPY_EXT, 8.0f);
        glSamplerParameterf(samplers_[7], GL_TEXTURE_MAX_ANISOTROPY_EXT, 8.0f);
    }

    // The frame has a single RGBA8 level. MAX_LEVEL 0 makes that level a complete texture under
    // the default mipmapping min filter. Its framebuffer must be complete, or construction throws.
    glGenTextures(1, &frameTexture_);
    glBindTexture(GL_TEXTURE_2D, frameTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kFrameWidth, kFrameHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glGenFramebuffers(1, &frameFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, frameFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frameTexture_, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        throw EError("Frame framebuffer is incomplete");
    // Drawing is 2D, so there is no face culling and no depth test. The frame starts opaque black.
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // A default state and an invalid applied flag make the first Flush call ApplyState.
    state_ = TDrawState{};
    appliedValid_ = false;
}

// Makes the context current first, so the GL deletions reach this device's objects whichever
// context was current. A texture whose framebuffer was never made holds 0, which
// glDeleteFramebuffers ignores.
void TGLDevice::DestroyObjects() {
    context_.MakeCurrent();
    for (auto& [id, t] : textures_) {
        glDeleteFramebuffers(1, &t.framebuffer);
        glDeleteTextures(1, &t.name);
    }
    textures_.clear();
    glDeleteFramebuffers(1, &frameFbo_);
    glDeleteTextures(1, &frameTexture_);
    glDeleteSamplers(8, samplers_);
    glDeleteBuffers(1, &vbo_);
    glDeleteVertexArrays(1, &vao_);
    for (const auto& program : programs_) glDeleteProgram(program.name);
    batch_.clear();
}

// ---- textures ----

TCreateResult TGLDevice::CreateTexture(const TTextureDesc& desc) {
    CheckThread();
    // A lost device refuses every creation until Reset.
    if (lost_)
        return {
            0, TDeviceStatus::Failed,
            "The device is lost and cannot be restored at the current time, so rendering is not possible."};
    const auto& formats = desc.renderTarget ? caps_.targetFormats : caps_.textureFormats;
    // Render targets are checked against the target formats and others against the texture
    // formats. The format must lie strictly between 0 and kPixelFormatCount, and both sides must
    // be between 1 and maxTextureSize.
    if (desc.format <= 0 || desc.format >= kPixelFormatCount ||
        !formats.test(static_cast<std::size_t>(desc.format)) || desc.width < 1 || desc.height < 1 ||
        desc.width > caps_.maxTextureSize || desc.height > caps_.maxTextureSize) {
        return {0, TDeviceStatus::Failed, "The pixel format of the texture surface is not valid."};
    }
    // The pending batch is drawn before any GL binding changes here.
    Flush();
    TGLTexture t;
    t.desc = desc;
    glGenTextures(1, &t.name);
    glBindTexture(GL_TEXTURE_2D, t.name);
    // A mipLevels of 0 or less means one level. Each level halves both sides, with a floor of 1: a
    // 100 x 40 texture has level 3 at 12 x 5 and level 6 at 1 x 1. The storage stays undefined
    // until UploadTexture fills it.
    const int levels = std::max(1, desc.mipLevels);
    for (int level = 0; level < levels; ++level) {
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, std::max(1, desc.width >> level),
                     std::max(1, desc.height >> level), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    }
    // Without this a texture of one level is incomplete and samples black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
    // Alpha-less formats are opaque from here on and stay so. Other formats start not opaque until
    // an upload shows otherwise.
    t.opaque = Opaque(desc.format);
    if (t.opaque) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    // Only an out-of-memory error is acted on: the texture is freed and no id is handed out.
    if (glGetError() == GL_OUT_OF_MEMORY) {
        glDeleteTextures(1, &t.name);
        return {0, TDeviceStatus::OutOfMemory,
                "Direct3D does not have enough display memory to perform the operation."};
    }
    if (desc.renderTarget) {
        // A new target starts out transparent black rather than with stale memory.
        const TDeviceTexture id = nextTexture_++;
        textures_[id] = t;
        glBindFramebuffer(GL_FRAMEBUFFER, TargetFramebuffer(id));
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        // The clear changed the framebuffer binding, scissor, mask and clear colour behind
        // ApplyState, so the next Flush applies the state again.
        appliedValid_ = false;
        return {id, TDeviceStatus::Ok, {}};
    }
    const TDeviceTexture id = nextTexture_++;
    textures_[id] = t;
    return {id, TDeviceStatus::Ok, {}};
}

void TGLDevice::UploadTexture(TDeviceTexture texture, int level, int x, int y, const TRawImage& pixels) {
    CheckThread();
    const auto it = textures_.find(texture);
    // An unknown id or a lost device makes the upload do nothing, with no error.
    if (it == textures_.end() || lost_) return;
    Flush();
    TBitmapImage converted;
    const TRawImage* source = &pixels;
    // Only ARGB and XRGB rows go to GL as they are. Every other format is first converted into a
    // temporary ARGB image of the same pixel size.
    if (pixels.format != pfARGB && pixels.format != pfXRGB) {
        converted = TBitmapImage(PixelWidth(pixels), PixelHeight(pixels), pfARGB);
        ConvertRawImage(pixels, converted.Raw());
        source = &converted.Raw();
    }
    TGLTexture& t = it->second;
    if (!Opaque(t.desc.format)) {
        // Drawing into a target may leave any alpha; parts never uploaded are never sampled.
        t.opaque = !t.desc.renderTarget && (t.opaque || !t.uploaded) && AllOpaque(*source);
        t.uploaded = true;
    }
    glBindTexture(GL_TEXTURE_2D, t.name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Row length is in pixels (pitch bytes / 4), so padded rows are stepped over. It is reset to 0
    // afterwards so that no later transfer inherits it.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, source->pitch / 4);
    glTexSubImage2D(GL_TEXTURE_2D, level, x, y, source->width, source->height, GL_BGRA, GL_UNSIGNED_BYTE,
                    source->pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Binding this texture replaced the one on the active unit, so the applied state no longer
    // matches what GL holds.
    appliedValid_ = false;
}

// Callable from any thread. The id is queued under the mutex and released at once only on the
// owning thread; otherwise the next Gather or Present releases it. Id 0 is never queued.
void TGLDevice::DestroyTexture(TDeviceTexture texture) {
    if (texture == 0) return;
    {
        const std::lock_guard lock(pendingMutex_);
        pendingDestroy_.push_back(texture);
    }
    if (std::this_thread::get_id() == owner_) ReleasePending();
}

void TGLDevice::ReleasePending() {
    // Swapping the queue out under the lock lets the GL work run without holding the lock, while
    // other threads keep queueing.
    std::vector<TDeviceTexture> doomed;
    {
        const std::lock_guard lock(pendingMutex_);
        doomed.swap(pendingDestroy_);
    }
    for (const TDeviceTexture id : doomed) {
        const auto it = textures_.find(id);
        if (it == textures_.end()) continue; // gone with a lost device
        // Vertices gathered with this texture are drawn before it goes.
        Flush();
        // Any stage or target still naming the id is reset to 0. Later draws then bind no texture
        // there and render to the frame, instead of using a dead id.
        for (TDeviceTexture& bound : state_.textures)
            if (bound == id) bound = 0;
        if (state_.target == id) state_.target = 0;
        glDeleteFramebuffers(1, &it->second.framebuffer);
        glDeleteTextures(1, &it->second.name);
        textures_.erase(it);
        appliedValid_ = false;
    }
}

// ---- state ----

void TGLDevice::Change(const TDrawState& s) {
    // TDrawState's == compares every field, so setting a value that is already current keeps the
    // batch growing. Any real change first draws the pending batch under the old state.
    if (s == state_) return;
    Flush();
    state_ = s;
}

void TGLDevice::SetRenderTarget(TDeviceTexture texture) {
    TDrawState s = state_;
    // An id the device does not know falls back to the frame (0).
    s.target = textures_.count(texture) != 0 ? texture : 0;
    Change(s);
}

// Clears the whole current target. The scissor is switched off and every channel opened first, so
// neither limits the clear.
void TGLDevice::Clear(std::uint32_t argb) {
    CheckThread();
    if (lost_) return;
    Flush();
    glBindFramebuffer(GL_FRAMEBUFFER, TargetFramebuffer(state_.target));
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const TColor8 c = UnpackArgb(argb);
    // Each byte maps to byte / 255, so 0x80 becomes about 0.502.
    glClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    appliedValid_ = false;
}

void TGLDevice::SetScissor(const TDeviceRect& rect) {
    TDrawState s = state_;
    s.scissor = rect;
    Change(s);
}

void TGLDevice::SetBlendMode(int mode) {
    TDrawState s = state_;
    s.blend = mode;
    Change(s);
}

void TGLDevice::SetTextureFilter(int filter) {
    TDrawState s = state_;
    // Out-of-range filters are clamped: 7 becomes 3 and -1 becomes 0.
    s.filter = std::clamp(filter, 0, 3);
    Change(s);
}

// The bits are as ApplyState reads them: 4 red, 2 green, 1 blue, 8 alpha. 15 writes all channels.
void TGLDevice::SetColorMask(int mask) {
    TDrawState s = state_;
    s.mask = mask;
    Change(s);
}

void TGLDevice::BindTexture(int stage, TDeviceTexture texture) {
    // Stages outside 0..2 are ignored.
    if (stage < 0 || stage > 2) return;
    TDrawState s = state_;
    s.textures[stage] = texture;
    Change(s);
}

void TGLDevice::SetStageOps(int stage, TStageOp colour, TStageOp alpha) {
    // Only stages 1 and 2 take ops. Stage 0's combination of texel and vertex colour is fixed in
    // the shader.
    if (stage < 1 || stage > 2) return;
    TDrawState s = state_;
    s.ops[stage][0] = colour;
    s.ops[stage][1] = alpha;
    Change(s);
}

void TGLDevice::SetStageClamp(int stage, std::optional<TTexArea> area) {
    if (stage < 0 || stage > 2) return;
    TDrawState s = state_;
    s.clamps[stage] = area;
    Change(s);
}

// Target 0 is the frame. A texture's framebuffer is made the first time it is needed and left
// bound; callers bind the result anyway. An unknown id throws from at().
unsigned TGLDevice::TargetFramebuffer(TDeviceTexture target) {
    if (target == 0) return frameFbo_;
    TGLTexture& t = textures_.at(target);
    if (t.framebuffer == 0) {
        glGenFramebuffers(1, &t.framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.name, 0);
    }
    return t.framebuffer;
}

// Sizes come from the texture description, i.e. level 0. The frame is kFrameWidth x kFrameHeight.
void TGLDevice::TargetSize(TDeviceTexture target, int& width, int& height) const {
    if (target == 0) {
        width = kFrameWidth;
        height = kFrameHeight;
    } else {
        const TTextureDesc& d = textures_.at(target).desc;
        width = d.width;
        height = d.height;
    }
}

// Traits depend on the vertices in batch_ as well as on s. They describe the batch about to be
// drawn.
TGLDevice::TBatchTraits TGLDevice::TraitsOf(const TDrawState& s) const {
    TBatchTraits traits;
    const bool opaqueColours = std::all_of(batch_.begin(), batch_.end(),
                                           [](const TGpuVertex& v) { return (v.diffuse >> 24) == 0xFF; });
    // Untextured batches use program 0 and are opaque when every vertex alpha byte is 0xFF.
    if (s.stages == 0) {
        traits.opaque = opaqueColours;
        return traits;
    }
    // Layered batches always use program 2 and never drop blending or filtering.
    if (s.stages == 3) {
        traits.program = 2;
        return traits;
    }
    // Program 3 applies only when every vertex colour is exactly 0xFF808080.
    const bool asStored = std::all_of(batch_.begin(), batch_.end(),
                                      [](const TGpuVertex& v) { return v.diffuse == 0xFF808080u; });
    traits.program = asStored ? 3 : 1;
    const auto it = textures_.find(s.textures[0]);
    if (it == textures_.end()) return traits;
    // Both conditions are needed: shader alpha is texel alpha x vertex alpha / 255, which reaches
    // 255 only when both are 255.
    traits.opaque = opaqueColours && it->second.opaque;
    // Line batches never count as aligned. For triangles, the texture's level-0 size is used.
    traits.texelAligned =
        kind_ == TBatchKind::Triangles && TexelAligned(batch_, it->second.desc.width, it->second.desc.height);
    return traits;
}

// Sets every piece of GL state the draw depends on, rather than only what changed.
void TGLDevice::ApplyState(const TBatchTraits& traits) {
    const TDrawState& s = state_;
    const TProgram& program = programs_[traits.program];
    glUseProgram(program.name);
    glBindVertexArray(vao_);
    int width = 0, height = 0;
    TargetSize(s.target, width, height);
    // The viewport and uTargetSize both take the target's size, so positions map onto its pixels.
    // The vertex shader puts position y on framebuffer row y, so the scissor's top and bottom pass
    // to glScissor unchanged. An inverted rect gives zero width or height and draws nothing.
    glBindFramebuffer(GL_FRAMEBUFFER, TargetFramebuffer(s.target));
    glViewport(0, 0, width, height);
    glUniform2f(program.targetSize, static_cast<float>(width), static_cast<float>(height));
    glEnable(GL_SCISSOR_TEST);
    glScissor(s.scissor.left, s.scissor.top, std::max(0, s.scissor.right - s.scissor.left),
              std::max(0, s.scissor.bottom - s.scissor.top));
    glColorMask((s.mask & 4) != 0, (s.mask & 2) != 0, (s.mask & 1) != 0, (s.mask & 8) != 0);
    // Blending an opaque source over anything gives the source.
    switch (traits.opaque && s.blend == 1 ? 0 : s.blend) {
    case 0:
        glDisable(GL_BLEND);
        break;
    // Mode 2 adds source x source alpha onto the destination.
    case 2:
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        break;
    // Under GL_FUNC_SUBTRACT, mode 3 writes source x source alpha minus the destination.
    case 3:
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_SUBTRACT);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        break;
    // Mode 6 writes the source unchanged, with blending still enabled.
    case 6:
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(GL_ONE, GL_ZERO);
        break;
    // Mode 1, and any number not listed, blends source over destination by source alpha.
    default:
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        break;
    }
    // Only the layered program reads the op uniforms.
    if (s.stages == 3) {
        glUniform2i(program.ops1, OpNumber(s.ops[1][0]), OpNumber(s.ops[1][1]));
        glUniform2i(program.ops2, OpNumber(s.ops[2][0]), OpNumber(s.ops[2][1]));
    }
    for (int stage = 0; stage < 3; ++stage) {
        glActiveTexture(GL_TEXTURE0 + stage);
        const auto it = textures_.find(s.textures[stage]);
        if (s.stages == 3) {
            const bool known = it != textures_.end();
            // Clamps are set only for the layered program. An unknown texture passes size 0, which
            // disables its clamp.
            ClampUniform(program.clamps[stage], s.clamps[stage], known ? it->second.desc.width : 0,
                         known ? it->second.desc.height : 0);
        }
        glBindTexture(GL_TEXTURE_2D, it != textures_.end() ? it->second.name : 0);
        const bool mipmapped = it != textures_.end() && it->second.desc.mipLevels > 1;
        // Example: filter 2 on a one-level texture picks samplers_[6]. A texel-aligned batch
        // forces stage 0 to index 0 or 4, which is point sampling.
        const int filter = stage == 0 && traits.texelAligned ? 0 : s.filter;
        glBindSampler(stage, samplers_[filter + (mipmapped ? 0 : 4)]);
    }
    // Unit 0 is left active, so the glBindTexture calls in CreateTexture and UploadTexture act on
    // it.
    glActiveTexture(GL_TEXTURE0);
    // Recording what GL now holds lets Flush skip ApplyState while the state and traits stay the
    // same.
    applied_ = s;
    appliedTraits_ = traits;
    appliedValid_ = true;
}

// kind_ fixes the primitive of the whole batch, so switching between lines and triangles flushes
// even under the same state.
void TGLDevice::Prepare(const TDrawState& s, TBatchKind kind) {
    if (!(s == state_) || kind != kind_) {
        Flush();
        state_ = s;
        kind_ = kind;
    }
}

void TGLDevice::Flush() {
    // An empty batch costs nothing. A lost device discards the vertices without drawing them.
    if (batch_.empty()) return;
    if (!lost_) {
        const TBatchTraits traits = TraitsOf(state_);
        // ApplyState runs when other code touched GL, when the state changed, or when the same
        // state yields different traits, e.g. a batch whose vertex alphas are no longer all 0xFF.
        if (!appliedValid_ || !(applied_ == state_) || !(traits == appliedTraits_)) ApplyState(traits);
        const std::size_t bytes = batch_.size() * sizeof(TGpuVertex);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        // The store only grows, to at least 1 MiB. A 3 MiB batch makes it 3 MiB, and later smaller
        // batches reuse that size.
        if (bytes > vboBytes_) {
            vboBytes_ = std::max(bytes, std::size_t{1} << 20);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboBytes_), nullptr, GL_STREAM_DRAW);
        } else {
            // A fresh store each time keeps the driver from waiting for the previous draw.
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboBytes_), nullptr, GL_STREAM_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), batch_.data());
        glDrawArrays(kind_ == TBatchKind::Lines ? GL_LINES : GL_TRIANGLES, 0,
                     static_cast<GLsizei>(batch_.size()));
        // Counts GL draw calls for DrawCalls and LastFrameDrawCalls.
        ++drawCalls_;
    }
    batch_.clear();
}

// ---- vertices ----

namespace {

// Untextured vertices leave all six coordinates at 0. Textured ones fill the first pair; layered
// ones fill all three.
template <class V>
void CopyUv(const V& v, float uv[6]) {
    std::fill(uv, uv + 6, 0.0f);
    if constexpr (std::is_same_v<V, TTexturedVertex>) {
        uv[0] = v.u;
        uv[1] = v.v;
    } else if constexpr (std::is_same_v<V, TLayeredVertex>) {
        const float all[6] = {v.u0, v.v0, v.u1, v.v1, v.u2, v.v2};
        std::copy(all, all + 6, uv);
    }
}

} // namespace

// Adds one segment as triangles or as a GL line. Each call may flush, because Prepare switches the
// batch kind.
template <class V>
void TGLDevice::AddLine(const V& a, const V& b) {
    auto gpu = [](const V& v, float x, float y) {
        TGpuVertex g{x, y, v.diffuse, {}};
        CopyUv(v, g.uv);
        return g;
    };
    // A single point (a equal to b) counts as horizontal and becomes a 1 x 1 quad over that pixel.
    const bool horizontal = a.y == b.y, vertical = a.x == b.x;
    if (horizontal || vertical) {
        // An axis-aligned line is a one-pixel-wide quad over both end pixels: exact on
        // every rasteriser, and an outline's corners are closed.
        const bool forward = horizontal ? a.x <= b.x : a.y <= b.y;
        // p is the lower end, so the corners always run the same way. Each side takes its colour
        // and uv from the end vertex on that side.
        const V& p = forward ? a : b;
        const V& q = forward ? b : a;
        TGpuVertex c[4];
        // Example: from (2, 7) to (5, 7) the quad spans x 1.5..5.5 and y 6.5..7.5. That covers the
        // centres of pixels 2 to 5 on row 7: four pixels, both ends included.
        if (horizontal) {
            c[0] = gpu(p, p.x - 0.5f, p.y - 0.5f);
            c[1] = gpu(q, q.x + 0.5f, q.y - 0.5f);
            c[2] = gpu(q, q.x + 0.5f, q.y + 0.5f);
            c[3] = gpu(p, p.x - 0.5f, p.y + 0.5f);
        } else {
            c[0] = gpu(p, p.x - 0.5f, p.y - 0.5f);
            c[1] = gpu(p, p.x + 0.5f, p.y - 0.5f);
            c[2] = gpu(q, q.x + 0.5f, q.y + 0.5f);
            c[3] = gpu(q, q.x - 0.5f, q.y + 0.5f);
        }
        Prepare(state_, TBatchKind::Triangles);
        // Two triangles, with corners 0 1 2 and 0 2 3.
        for (const int i : {0, 1, 2, 0, 2, 3}) batch_.push_back(c[i]);
        return;
    }
    // Other lines end a little past the end pixel's centre so the diamond rule draws it.
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float major = std::max(std::fabs(dx), std::fabs(dy));
    // major is above 0 here, since a point went to the quad path. Example: dx 3 and dy 6 give
    // extend 0.1, which moves the end by (0.3, 0.6), i.e. 0.6 pixel along the major axis.
    const float extend = 0.6f / major;
    Prepare(state_, TBatchKind::Lines);
    batch_.push_back(gpu(a, a.x, a.y));
    batch_.push_back(gpu(b, b.x + dx * extend, b.y + dy * extend));
}

// Shared by the three Draw overloads. stages records the vertex kind and so which program family
// the batch uses.
template <class V>
void TGLDevice::Gather(TPrimitive primitive, std::span<const V> vertices, int stages) {
    CheckThread();
    // Deferred destroys run first, so no freed id is still bound when these vertices are gathered.
    ReleasePending();
    if (lost_) return;
    TDrawState s = state_;
    s.stages = stages;
    // A change of vertex kind alone flushes, because it selects a different program.
    if (!(s == state_)) {
        Flush();
        state_ = s;
    }
    auto gpu = [](const V& v) {
        TGpuVertex g{v.x, v.y, v.diffuse, {}};
        CopyUv(v, g.uv);
        return g;
    };
    switch (primitive) {
    case TPrimitive::TriangleList:
        Prepare(state_, TBatchKind::Triangles);
        // Only whole triangles are kept: seven vertices give two, and the seventh is dropped.
        for (std::size_t i = 0; i + 2 < vertices.size(); i += 3)
            for (std::size_t k = 0; k < 3; ++k) batch_.push_back(gpu(vertices[i + k]));
        break;
    case TPrimitive::TriangleFan:
        Prepare(state_, TBatchKind::Triangles);
        // A fan of n vertices gives n - 2 triangles around vertices[0]; fewer than 3 vertices give
        // none.
        for (std::size_t i = 1; i + 1 < vertices.size(); ++i) {
            batch_.push_back(gpu(vertices[0]));
            batch_.push_back(gpu(vertices[i]));
            batch_.push_back(gpu(vertices[i + 1]));
        }
        break;
    case TPrimitive::LineList:
        // Vertices pair up; an odd last vertex is dropped.
        for (std::size_t i = 0; i + 1 < vertices.size(); i += 2) AddLine(vertices[i], vertices[i + 1]);
        break;
    case TPrimitive::LineStrip:
        // n vertices give n - 1 segments. Mixing axis-aligned and slanted segments flushes at each
        // change of kind.
        for (std::size_t i = 0; i + 1 < vertices.size(); ++i) AddLine(vertices[i], vertices[i + 1]);
        break;
    }
}

void TGLDevice::Draw(TPrimitive primitive, std::span<const TTexturedVertex> vertices) {
    Gather(primitive, vertices, 1);
}
void TGLDevice::Draw(TPrimitive primitive, std::span<const TColorVertex> vertices) {
    Gather(primitive, vertices, 0);
}
void TGLDevice::Draw(TPrimitive primitive, std::span<const TLayeredVertex> vertices) {
    Gather(primitive, vertices, 3);
}

// ---- frame ----

bool TGLDevice::Present(const TDeviceRect& rect) {
    // The batch is drawn and deferred destroys are done before the counters roll over, even while
    // the device is lost.
    CheckThread();
    Flush();
    ReleasePending();
    lastFrameDrawCalls_ = drawCalls_;
    drawCalls_ = 0;
    if (lost_) return false;
    int width = 0, height = 0;
    context_.DrawableSize(width, height);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, context_.WindowFramebuffer());
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glViewport(0, 0, width, height);
    // Black shows only around a picture that leaves part of the window uncovered.
    if (rect.left > 0 || rect.top > 0 || rect.right < width || rect.bottom < height) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, frameFbo_);
    // The frame's row 0 is its top line; the window's row 0 is its bottom line.
    // Unscaled, every window pixel lies on a frame pixel's centre: nothing to filter.
    const bool unscaled = rect.right - rect.left == kFrameWidth && rect.bottom - rect.top == kFrameHeight;
    // Destination y runs from height - top to height - bottom, which reverses the rows. Example:
    // window height 800 and rect rows 16..784 give a destination from 784 down to 16.
    glBlitFramebuffer(0, 0, kFrameWidth, kFrameHeight, rect.left, height - rect.top, rect.right,
                      height - rect.bottom, GL_COLOR_BUFFER_BIT, unscaled ? GL_NEAREST : GL_LINEAR);
    context_.SwapBuffers();
    // The framebuffer bindings, scissor, mask and viewport were changed here, so the next Flush
    // applies the state again.
    appliedValid_ = false;
    return true;
}

// Draws the pending batch, then blocks until GL has completed every command.
void TGLDevice::Finish() {
    Flush();
    glFinish();
}

TArgbPicture TGLDevice::ReadTarget(TDeviceTexture texture) {
    CheckThread();
    Flush();
    TArgbPicture picture;
    // A lost device or an unknown non-zero id yields an empty picture.
    if (lost_ || (texture != 0 && textures_.count(texture) == 0)) return picture;
    TargetSize(texture, picture.width, picture.height);
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    glBindFramebuffer(GL_FRAMEBUFFER, TargetFramebuffer(texture));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Read as BGRA bytes, each pixel lands as one ARGB word. Target rows are already top-down, as
    // row 0 is drawn as the top line.
    glReadPixels(0, 0, picture.width, picture.height, GL_BGRA, GL_UNSIGNED_BYTE, picture.pixels.data());
    appliedValid_ = false;
    return picture;
}

// Nothing is flushed first; this reads whatever the window framebuffer holds now.
TArgbPicture TGLDevice::ReadWindow() {
    CheckThread();
    TArgbPicture picture;
    context_.DrawableSize(picture.width, picture.height);
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, context_.WindowFramebuffer());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, picture.width, picture.height, GL_BGRA, GL_UNSIGNED_BYTE, picture.pixels.data());
    // Window rows come bottom-up.
    for (int y = 0; y < picture.height / 2; ++y) {
        std::swap_ranges(picture.pixels.begin() + static_cast<std::ptrdiff_t>(y) * picture.width,
                         picture.pixels.begin() + static_cast<std::ptrdiff_t>(y + 1) * picture.width,
                         picture.pixels.begin() +
                             static_cast<std::ptrdiff_t>(picture.height - 1 - y) * picture.width);
    }
    appliedValid_ = false;
    return picture;
}

// ---- loss ----

void TGLDevice::SimulateLoss() {
    CheckThread();
    // Pending vertices are discarded undrawn. The frame texture, programs, samplers and buffers
    // survive; only textures made by CreateTexture go.
    batch_.clear();
    for (auto& [id, t] : textures_) {
        glDeleteFramebuffers(1, &t.framebuffer);
        glDeleteTextures(1, &t.name);
    }
    textures_.clear();
    state_ = TDrawState{};
    appliedValid_ = false;
    // While lost, CreateTexture fails, uploads and draws do nothing, and Present returns false.
    lost_ = true;
    LogWrite("Render device lost");
}

// textures_ stays empty and nextTexture_ keeps counting, so ids handed out before the loss never
// match a new texture.
void TGLDevice::Reset() {
    CheckThread();
    lost_ = false;
    state_ = TDrawState{};
    appliedValid_ = false;
    LogWrite("Render device reset");
}

} // namespace dm
