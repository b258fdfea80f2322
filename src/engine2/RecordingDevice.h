// A render device that draws nothing: it keeps every texture's pixels in memory
// and records each call as a line of text, so that tests can check what the
// texture manager and the painter asked of the device. It can be told to run
// out of video memory or to fail. Thread-safe. Relies on RenderDevice.
#pragma once

#include "engine2/RenderDevice.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace dm {

class TRecordingDevice : public TRenderDevice {
public:
    // A texture the device holds: its description and the pixels of level 0.
    struct TTexture {
        TTextureDesc desc;
        std::int64_t bytes = 0;
        std::vector<std::uint8_t> pixels; // level 0, rows of RowBytes(format, width or blocks)
        int uploads = 0;
    };

    // A device offering every uncompressed format but 8-bit, and the DXT formats.
    TRecordingDevice();
    explicit TRecordingDevice(TDeviceCaps caps);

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

    // One draw call with what it drew: its vertices (textured ones carry their
    // coordinates in u0, v0), the textures bound to the stages, the blending mode
    // and, for layered vertices, the stage set-up.
    struct TDrawRecord {
        enum class TKind { Coloured, Textured, Layered } kind = TKind::Coloured;
        TPrimitive primitive = TPrimitive::TriangleList;
        std::vector<TLayeredVertex> vertices;
        TDeviceTexture textures[3] = {0, 0, 0};
        int blend = 0;
        TStageOp ops[3][2] = {};
        std::optional<TTexArea> clamps[3];
        // The bounding box of the positions.
        float Left() const { return Bound(&TLayeredVertex::x, false); }
        float Top() const { return Bound(&TLayeredVertex::y, false); }
        float Right() const { return Bound(&TLayeredVertex::x, true); }
        float Bottom() const { return Bound(&TLayeredVertex::y, true); }
        // The least or greatest value of one coordinate (0 without vertices).
        float Bound(float TLayeredVertex::*axis, bool greatest) const;
    };
    // The draw calls since the last ClearCalls.
    std::vector<TDrawRecord> Draws() const;

    // Video memory the device itself holds before it reports OutOfMemory (bytes; < 0 unlimited).
    void SetVideoMemory(std::int64_t bytes);
    // Makes the next n CreateTexture calls fail with the given status.
    void FailNextCreates(int n, TDeviceStatus status);
    // Changes the capabilities (texture and target formats...).
    void SetCaps(const TDeviceCaps& caps);

    // The recorded calls, one line each ("create 3 256x256 fmt=10 levels=1", "upload 3 0 0,0 64x64"...).
    std::vector<std::string> Calls() const;
    void ClearCalls();
    // The live textures.
    std::map<TDeviceTexture, TTexture> Textures() const;
    bool Alive(TDeviceTexture texture) const;
    // Bytes of the live textures.
    std::int64_t BytesInUse() const;
    // The ARGB value of pixel (x, y) of level 0 of a live texture (uncompressed formats).
    std::uint32_t PixelArgb(TDeviceTexture texture, int x, int y) const;

private:
    void Record(std::string line);
    template <class V>
    void RecordDraw(TDrawRecord::TKind kind, TPrimitive primitive, std::span<const V> vertices);

    mutable std::mutex mutex_;
    TDeviceCaps caps_;
    std::map<TDeviceTexture, TTexture> textures_;
    std::vector<std::string> calls_;
    std::vector<TDrawRecord> draws_;
    TDrawRecord state_; // the stage set-up and blending the next draw records
    TDeviceTexture next_ = 1;
    std::int64_t memoryLimit_ = -1;
    std::int64_t inUse_ = 0;
    int failCount_ = 0;
    TDeviceStatus failStatus_ = TDeviceStatus::Failed;
};

} // namespace dm
