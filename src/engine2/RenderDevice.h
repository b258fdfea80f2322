// The drawing device as the texture manager and the painter see it: a small
// interface of our own over the graphics library. The OpenGL device implements it
// for the game; RecordingDevice implements it for tests. Device textures are
// plain numbers; 0 means none. Texture calls come from the texture manager under
// its lock; an implementation bound to one thread (OpenGL) queues a destruction
// that arrives from another thread and carries it out on its own thread.
// Relies on ImageFormats for TRawImage.
#pragma once

#include "engine2/ImageFormats.h"

#include <bitset>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace dm {

using TDeviceTexture = std::uint32_t;

// What the device offers. Palette (8-bit) textures are never offered: the
// format choice then loads 8-bit pictures as ARGB.
struct TDeviceCaps {
    std::bitset<kPixelFormatCount> textureFormats;
    std::bitset<kPixelFormatCount> targetFormats;
    // Video memory for textures, in bytes: the texture budget is computed from it.
    std::int64_t availableTextureMemory = 256ll << 20;
    int maxTextureSize = 4096;
    std::string adapterName;
};

// A texture to create. Sizes are in pixels, also for DXT formats.
struct TTextureDesc {
    int width = 0;
    int height = 0;
    int format = pfNone;
    int mipLevels = 1;
    bool renderTarget = false;
};

enum class TDeviceStatus { Ok, OutOfMemory, Failed };

// The answer to CreateTexture; reason explains a failure.
struct TCreateResult {
    TDeviceTexture texture = 0;
    TDeviceStatus status = TDeviceStatus::Ok;
    std::string reason;
};

// A pre-transformed textured vertex as the painter sends it (32 bytes).
struct TTexturedVertex {
    float x = 0, y = 0, z = 0, rhw = 1;
    std::uint32_t diffuse = 0;
    std::uint32_t specular = 0;
    float u = 0, v = 0;
};
static_assert(sizeof(TTexturedVertex) == 32);

// A pre-transformed untextured vertex (24 bytes).
struct TColorVertex {
    float x = 0, y = 0, z = 0, rhw = 1;
    std::uint32_t diffuse = 0;
    std::uint32_t specular = 0;
};
static_assert(sizeof(TColorVertex) == 24);

// A pre-transformed vertex with three texture coordinate pairs, one per stage (48 bytes).
struct TLayeredVertex {
    float x = 0, y = 0, z = 0, rhw = 1;
    std::uint32_t diffuse = 0;
    std::uint32_t specular = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0, u2 = 0, v2 = 0;
};
static_assert(sizeof(TLayeredVertex) == 48);

// How texture stage 1 or 2 combines its texture with what the stages before it gave
// ("current"); stage 0 is fixed (colour 2 x texture x diffuse, alpha texture x diffuse).
enum class TStageOp {
    Disable,           // the stage and every later one are off
    SelectCurrent,     // current
    SelectTexture,     // texture
    Modulate,          // texture x current
    Modulate2X,        // 2 x texture x current, saturating
    Modulate2XDiffuse, // 2 x texture x the vertex colour, saturating (colour only)
};

// A part of a texture in texture coordinates (0..1), right and bottom at the part's far edge.
struct TTexArea {
    float left = 0, top = 0, right = 1, bottom = 1;
    bool operator==(const TTexArea&) const = default;
};

enum class TPrimitive { TriangleList, TriangleFan, LineList, LineStrip };

// Integer rectangle, right and bottom exclusive.
struct TDeviceRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const TDeviceRect&) const = default;
};

class TRenderDevice {
public:
    virtual ~TRenderDevice() = default;

    // ---- textures (used by the texture manager) ----
    virtual const TDeviceCaps& Caps() const = 0;
    // Creates a texture in video memory; OutOfMemory makes the manager evict and retry.
    virtual TCreateResult CreateTexture(const TTextureDesc& desc) = 0;
    // Copies pixels into mip level `level` at (x, y); DXT positions and the raw
    // image's sizes count blocks. The pixels are in the texture's own format.
    virtual void UploadTexture(TDeviceTexture texture, int level, int x, int y, const TRawImage& pixels) = 0;
    // Releases a texture (0 is ignored).
    virtual void DestroyTexture(TDeviceTexture texture) = 0;

    // ---- drawing (used by the painter) ----
    // Draws into a render-target texture, or into the frame when texture is 0.
    virtual void SetRenderTarget(TDeviceTexture texture) = 0;
    // Clears the whole current target to an ARGB colour.
    virtual void Clear(std::uint32_t argb) = 0;
    // Limits drawing to a rectangle of the current target.
    virtual void SetScissor(const TDeviceRect& rect) = 0;
    // Blending mode 0, 1, 2, 3 or 6 and texture filter 0..3 as the painter numbers them.
    virtual void SetBlendMode(int mode) = 0;
    virtual void SetTextureFilter(int filter) = 0;
    // Write mask: 8 alpha, 7 colour, 15 both.
    virtual void SetColorMask(int mask) = 0;
    // Binds a texture to a stage (0..2); 0 unbinds.
    virtual void BindTexture(int stage, TDeviceTexture texture) = 0;
    // Draws textured or untextured vertices.
    virtual void Draw(TPrimitive primitive, std::span<const TTexturedVertex> vertices) = 0;
    virtual void Draw(TPrimitive primitive, std::span<const TColorVertex> vertices) = 0;
    // Sets how stage 1 or 2 combines colour and alpha (both Disable after creation).
    virtual void SetStageOps(int stage, TStageOp colour, TStageOp alpha) = 0;
    // Keeps the samples of stage 0..2 of layered vertices inside a part of its texture
    // (the part's edge texels repeat outward), so a picture in an atlas never shows its
    // neighbours; nullopt, as after creation, lets coordinates reach the whole texture.
    virtual void SetStageClamp(int stage, std::optional<TTexArea> area) = 0;
    // Draws vertices textured by stages 0..2.
    virtual void Draw(TPrimitive primitive, std::span<const TLayeredVertex> vertices) = 0;
};

} // namespace dm
