// The render device on OpenGL 3.3 core. Every frame is drawn into an off-screen
// 1024 x 768 picture and presented, scaled, into a rectangle of the window, so
// the picture can be read back for screenshots. Pixels follow the painter's
// rules: pre-transformed positions address pixel centres at whole numbers,
// textured colour is texel x byte / 128 (saturating) and textured alpha texel x
// byte / 255, lines cover both end pixels. Draws are gathered into one vertex
// stream while the state stays the same, so a frame costs few draw calls, and each
// batch is drawn the cheapest way that gives the same pixels. Device
// loss is emulated: SimulateLoss drops every texture as a lost device would.
// All calls come from the thread that owns the context, except DestroyTexture,
// which other threads may call (the texture is released at the next flush).
// Relies on GLContext, engine2/RenderDevice and ImageFormats, and libepoxy.
#pragma once

#include "engine2/RenderDevice.h"
#include "platform/GLContext.h"

#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace dm {

inline constexpr int kFrameWidth = 1024;
inline constexpr int kFrameHeight = 768;

// A picture read back from the device: ARGB values, rows top-down.
struct TArgbPicture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

class TGLDevice : public TRenderDevice {
public:
    // textureMemory is what Caps reports as available texture memory (GL cannot tell).
    explicit TGLDevice(TGLContext& context, std::int64_t textureMemory = 256ll << 20);
    ~TGLDevice() override;
    TGLDevice(const TGLDevice&) = delete;
    TGLDevice& operator=(const TGLDevice&) = delete;

    const TDeviceCaps& Caps() const override { return caps_; }
    TCreateResult CreateTexture(const TTextureDesc& desc) override;
    void UploadTexture(TDeviceTexture texture, int level, int x, int y, const TRawImage& pixels) override;
    void DestroyTexture(TDeviceTexture texture) override;

    void SetRenderTarget(TDeviceTexture texture) override;
    void Clear(std::uint32_t argb) override;
    void SetScissor(const TDeviceRect& rect) override;
    void SetBlendMode(int mode) override;
    void SetTextureFilter(int filter) override;
    void SetColorMask(int mask) override;
    void BindTexture(int stage, TDeviceTexture texture) override;
    void Draw(TPrimitive primitive, std::span<const TTexturedVertex> vertices) override;
    void Draw(TPrimitive primitive, std::span<const TColorVertex> vertices) override;
    void SetStageOps(int stage, TStageOp colour, TStageOp alpha) override;
    void SetStageClamp(int stage, std::optional<TTexArea> area) override;
    void Draw(TPrimitive primitive, std::span<const TLayeredVertex> vertices) override;

    // Sends the gathered vertices to GL.
    void Flush();
    // Shows the frame scaled into rect (window pixels, top-left origin), black
    // around it; false while the device is lost.
    bool Present(const TDeviceRect& rect);
    // Waits until GL has drawn everything sent so far (for timing).
    void Finish();
    // Reads the frame (texture 0) or a render-target texture back.
    TArgbPicture ReadTarget(TDeviceTexture texture = 0);
    // Reads what the last Present put into the window.
    TArgbPicture ReadWindow();

    // Draw calls issued since the last Present, and in the frame before it.
    int DrawCalls() const { return drawCalls_; }
    int LastFrameDrawCalls() const { return lastFrameDrawCalls_; }

    // Loses the device: every texture is gone and drawing does nothing until Reset.
    void SimulateLoss();
    bool Lost() const { return lost_; }
    // Brings a lost device back with no textures; the texture manager uploads again.
    void Reset();

    // A linked shader program and its uniforms.
    struct TProgram {
        unsigned name = 0;
        int targetSize = -1, ops1 = -1, ops2 = -1;
        int clamps[3] = {-1, -1, -1};
    };
    // The vertex as the shader reads it.
    struct TGpuVertex {
        float x, y;
        std::uint32_t diffuse;
        float uv[6];
    };

private:
    struct TGLTexture {
        unsigned name = 0;
        unsigned framebuffer = 0; // for render targets, made on first use
        TTextureDesc desc;
        bool opaque = false;   // every texel that can be sampled has alpha 255
        bool uploaded = false; // opaque was decided by an upload
    };
    // What a batch's vertices allow beyond its state: the cheapest program, no
    // blending where every pixel drawn is opaque, point sampling where pixels
    // fall on texel centres (linear filtering would return the same texels).
    struct TBatchTraits {
        int program = 0;
        bool opaque = false;
        bool texelAligned = false;
        bool operator==(const TBatchTraits&) const = default;
    };
    enum class TBatchKind { Triangles, Lines };
    struct TDrawState {
        TDeviceTexture target = 0;
        TDeviceRect scissor{0, 0, kFrameWidth, kFrameHeight};
        int blend = 1, filter = 1, mask = 15;
        TDeviceTexture textures[3] = {0, 0, 0};
        TStageOp ops[3][2] = {};
        std::optional<TTexArea> clamps[3];
        int stages = 0; // textured stages of the vertices: 0 untextured, 1, or 3 layered
        bool operator==(const TDrawState&) const = default;
    };

    void CreateObjects();
    void DestroyObjects();
    void ReleasePending();
    void CheckThread() const;
    // Makes the pending batch draw with state s and kind k, flushing when they change.
    void Prepare(const TDrawState& s, TBatchKind kind);
    void Change(const TDrawState& s);
    TBatchTraits TraitsOf(const TDrawState& s) const;
    void ApplyState(const TBatchTraits& traits);
    unsigned TargetFramebuffer(TDeviceTexture target);
    void TargetSize(TDeviceTexture target, int& width, int& height) const;
    template <class V>
    void Gather(TPrimitive primitive, std::span<const V> vertices, int stages);
    template <class V>
    void AddLine(const V& a, const V& b);

    TGLContext& context_;
    TDeviceCaps caps_;
    std::thread::id owner_;
    std::unordered_map<TDeviceTexture, TGLTexture> textures_;
    TDeviceTexture nextTexture_ = 1;
    std::mutex pendingMutex_;
    std::vector<TDeviceTexture> pendingDestroy_;

    static constexpr int kProgramCount = 4;
    // Untextured, textured, layered, textured with every colour 0xFF808080.
    TProgram programs_[kProgramCount];
    TBatchTraits appliedTraits_;
    unsigned vao_ = 0, vbo_ = 0, frameTexture_ = 0, frameFbo_ = 0;
    unsigned samplers_[8] = {}; // per filter: for mipmapped textures, then for one level
    std::size_t vboBytes_ = 0;

    TDrawState state_;   // what the next vertices draw with
    TDrawState applied_; // what GL has
    bool appliedValid_ = false;
    TBatchKind kind_ = TBatchKind::Triangles;
    std::vector<TGpuVertex> batch_;
    int drawCalls_ = 0, lastFrameDrawCalls_ = 0;
    bool lost_ = false;
};

} // namespace dm
