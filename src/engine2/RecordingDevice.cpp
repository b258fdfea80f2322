// The recording device: textures as byte vectors, calls as text lines.
#include "engine2/RecordingDevice.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <type_traits>

namespace dm {
namespace {

// Textures may use every format from pf555 through pfDXT5 inclusive, while render targets are
// limited to the five listed uncompressed formats; maxTextureSize keeps the TDeviceCaps default.
TDeviceCaps DefaultCaps() {
    TDeviceCaps caps;
    for (int f = pf555; f <= pfDXT5; ++f) caps.textureFormats.set(static_cast<std::size_t>(f));
    for (const int f : {pf555, pf565, pf4444, pfXRGB, pfARGB})
        caps.targetFormats.set(static_cast<std::size_t>(f));
    caps.adapterName = "recording device";
    return caps;
}

// Eight upper-case, zero-padded hex digits, so 0xFF808080 gives "FF808080"; the 16-byte buffer
// holds them and the terminator.
std::string Hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

// Names the primitive in the "draw" call lines; a value outside the four enumerators gives "?".
const char* PrimitiveName(TPrimitive p) {
    switch (p) {
    case TPrimitive::TriangleList:
        return "tris";
    case TPrimitive::TriangleFan:
        return "fan";
    case TPrimitive::LineList:
        return "lines";
    case TPrimitive::LineStrip:
        return "strip";
    }
    return "?";
}

} // namespace

TRecordingDevice::TRecordingDevice() : caps_(DefaultCaps()) {}
TRecordingDevice::TRecordingDevice(TDeviceCaps caps) : caps_(std::move(caps)) {}

// Does not lock: every caller already holds mutex_, which guards calls_.
void TRecordingDevice::Record(std::string line) {
    calls_.push_back(std::move(line));
}

// Starts from a copy of state_, so the blend mode, bound textures, stage ops and clamps are frozen
// as they were at this draw and later state calls leave recorded draws unchanged. Each vertex is
// widened to TLayeredVertex: the shared fields are copied, layered vertices are copied whole, and
// textured ones store u, v in u0, v0. Callers hold mutex_.
template <class V>
void TRecordingDevice::RecordDraw(TDrawRecord::TKind kind, TPrimitive primitive,
                                  std::span<const V> vertices) {
    TDrawRecord draw = state_;
    draw.kind = kind;
    draw.primitive = primitive;
    for (const V& v : vertices) {
        TLayeredVertex l{v.x, v.y, v.z, v.rhw, v.diffuse, v.specular};
        // if constexpr keeps this assignment, and the u, v access below, from being compiled for
        // the other vertex types.
        if constexpr (std::is_same_v<V, TLayeredVertex>) l = v;
        if constexpr (std::is_same_v<V, TTexturedVertex>) l.u0 = v.u, l.v0 = v.v;
        draw.vertices.push_back(l);
    }
    draws_.push_back(std::move(draw));
}

// Seeds with the first vertex rather than 0, so the result is a real extreme even when all values
// share a sign. For x = 3, -2, 7 the least is -2 and the greatest 7.
float TRecordingDevice::TDrawRecord::Bound(float TLayeredVertex::*axis, bool greatest) const {
    float bound = vertices.empty() ? 0 : vertices[0].*axis;
    for (const TLayeredVertex& v : vertices)
        bound = greatest ? std::max(bound, v.*axis) : std::min(bound, v.*axis);
    return bound;
}

// Checks in order: forced failure, then format and size, then the memory limit. A forced failure
// is consumed even for a description that would be refused anyway. The recorded description reads
// like "256x256 fmt=10 levels=1 rt".
TCreateResult TRecordingDevice::CreateTexture(const TTextureDesc& desc) {
    const std::lock_guard lock(mutex_);
    const std::string what = std::to_string(desc.width) + "x" + std::to_string(desc.height) +
                             " fmt=" + std::to_string(desc.format) +
                             " levels=" + std::to_string(desc.mipLevels) + (desc.renderTarget ? " rt" : "");
    // Forced failures return id 0 and touch neither the texture map nor the memory count.
    if (failCount_ > 0) {
        --failCount_;
        Record("create failed " + what);
        return {0, failStatus_, "forced failure"};
    }
    // Format 0 and formats at or above kPixelFormatCount are never supported; render targets are
    // checked against targetFormats, others against textureFormats.
    const bool supported = desc.format > 0 && desc.format < kPixelFormatCount &&
                           (desc.renderTarget ? caps_.targetFormats : caps_.textureFormats)
                               .test(static_cast<std::size_t>(desc.format));
    if (!supported || desc.width < 1 || desc.height < 1 || desc.width > caps_.maxTextureSize ||
        desc.height > caps_.maxTextureSize) {
        Record("create refused " + what);
        return {0, TDeviceStatus::Failed, "The pixel format of the texture surface is not valid."};
    }
    // A negative limit disables the check. With a limit of 1,000,000, 800,000 in use and a
    // 262,144-byte texture, 1,062,144 exceeds the limit and creation is refused. bytes covers all
    // mip levels even though only level 0 is stored.
    const std::int64_t bytes = TextureBytes(desc.width, desc.height, desc.format, desc.mipLevels);
    if (memoryLimit_ >= 0 && inUse_ + bytes > memoryLimit_) {
        Record("create out of memory " + what);
        return {0, TDeviceStatus::OutOfMemory,
                "Direct3D does not have enough display memory to perform the operation."};
    }
    // Ids start at 1 and are never reused, so 0 always means no texture.
    const TDeviceTexture id = next_++;
    TTexture& t = textures_[id];
    t.desc = desc;
    t.bytes = bytes;
    // Compressed formats are stored as 4x4 blocks, rounding up: a width of 10 gives (10 + 3) / 4 =
    // 3 block columns. The pixels start zeroed.
    const int rows = IsCompressed(desc.format) ? (desc.height + 3) / 4 : desc.height;
    const int cols = IsCompressed(desc.format) ? (desc.width + 3) / 4 : desc.width;
    t.pixels.assign(RowBytes(desc.format, cols) * static_cast<std::size_t>(rows), 0);
    inUse_ += bytes;
    Record("create " + std::to_string(id) + " " + what);
    return {id, TDeviceStatus::Ok, {}};
}

// The call is recorded before any check, so an upload that throws still appears in Calls. For
// compressed formats, x, y and the image size are in blocks, since they are compared with block
// columns and rows.
void TRecordingDevice::UploadTexture(TDeviceTexture texture, int level, int x, int y,
                                     const TRawImage& pixels) {
    const std::lock_guard lock(mutex_);
    Record("upload " + std::to_string(texture) + " " + std::to_string(level) + " " + std::to_string(x) + "," +
           std::to_string(y) + " " + std::to_string(pixels.width) + "x" + std::to_string(pixels.height));
    const auto it = textures_.find(texture);
    if (it == textures_.end()) throw std::logic_error("upload to a texture that does not exist");
    TTexture& t = it->second;
    if (pixels.format != t.desc.format) throw std::logic_error("upload in a format other than the texture's");
    ++t.uploads;
    // Uploads to other levels are counted but their pixels are dropped, because only level 0 is
    // kept.
    if (level != 0) return;
    const bool dxt = IsCompressed(t.desc.format);
    const int cols = dxt ? (t.desc.width + 3) / 4 : t.desc.width;
    const int rows = dxt ? (t.desc.height + 3) / 4 : t.desc.height;
    // Example: a 64-column texture takes a 16-wide upload at x = 48, but throws at x = 49.
    if (x < 0 || y < 0 || x + pixels.width > cols || y + pixels.height > rows) {
        throw std::logic_error("upload outside the texture");
    }
    const std::size_t pitch = RowBytes(t.desc.format, cols);
    // Byte offset of column x within a row; the copy length per row is likewise RowBytes of the
    // upload width.
    const std::size_t offset = RowBytes(t.desc.format, x);
    for (int row = 0; row < pixels.height; ++row) {
        std::memcpy(t.pixels.data() + static_cast<std::size_t>(y + row) * pitch + offset, pixels.Row(row),
                    RowBytes(t.desc.format, pixels.width));
    }
}

// Id 0 returns before locking or recording anything. An unknown id is recorded, then throws.
void TRecordingDevice::DestroyTexture(TDeviceTexture texture) {
    if (texture == 0) return;
    const std::lock_guard lock(mutex_);
    Record("destroy " + std::to_string(texture));
    const auto it = textures_.find(texture);
    if (it == textures_.end()) throw std::logic_error("destroying a texture that does not exist");
    inUse_ -= it->second.bytes;
    textures_.erase(it);
}

void TRecordingDevice::SetRenderTarget(TDeviceTexture texture) {
    const std::lock_guard lock(mutex_);
    Record("target " + std::to_string(texture));
}
void TRecordingDevice::Clear(std::uint32_t argb) {
    const std::lock_guard lock(mutex_);
    Record("clear " + Hex(argb));
}
void TRecordingDevice::SetScissor(const TDeviceRect& r) {
    const std::lock_guard lock(mutex_);
    Record("scissor " + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom));
}
// Only the blend mode, bound textures, stage ops and clamps enter state_ for later draw records.
// Filter, mask, scissor, target and clear exist only as text lines.
void TRecordingDevice::SetBlendMode(int mode) {
    const std::lock_guard lock(mutex_);
    Record("blend " + std::to_string(mode));
    state_.blend = mode;
}
void TRecordingDevice::SetTextureFilter(int filter) {
    const std::lock_guard lock(mutex_);
    Record("filter " + std::to_string(filter));
}
void TRecordingDevice::SetColorMask(int mask) {
    const std::lock_guard lock(mutex_);
    Record("mask " + std::to_string(mask));
}
void TRecordingDevice::BindTexture(int stage, TDeviceTexture texture) {
    const std::lock_guard lock(mutex_);
    Record("bind " + std::to_string(stage) + " " + std::to_string(texture));
    // A stage outside 0..2 is still recorded as text but not kept in state_.
    if (stage >= 0 && stage < 3) state_.textures[stage] = texture;
}
void TRecordingDevice::Draw(TPrimitive primitive, std::span<const TTexturedVertex> vertices) {
    const std::lock_guard lock(mutex_);
    Record(std::string("draw textured ") + PrimitiveName(primitive) + " " + std::to_string(vertices.size()));
    RecordDraw(TDrawRecord::TKind::Textured, primitive, vertices);
}
void TRecordingDevice::Draw(TPrimitive primitive, std::span<const TColorVertex> vertices) {
    const std::lock_guard lock(mutex_);
    Record(std::string("draw coloured ") + PrimitiveName(primitive) + " " + std::to_string(vertices.size()));
    RecordDraw(TDrawRecord::TKind::Coloured, primitive, vertices);
}
void TRecordingDevice::SetStageOps(int stage, TStageOp colour, TStageOp alpha) {
    const std::lock_guard lock(mutex_);
    Record("stage " + std::to_string(stage) + " " + std::to_string(static_cast<int>(colour)) + "," +
           std::to_string(static_cast<int>(alpha)));
    if (stage >= 0 && stage < 3) state_.ops[stage][0] = colour, state_.ops[stage][1] = alpha;
}
void TRecordingDevice::SetStageClamp(int stage, std::optional<TTexArea> area) {
    const std::lock_guard lock(mutex_);
    Record("clamp " + std::to_string(stage) +
           (area ? " " + std::to_string(area->left) + "," + std::to_string(area->top) + "," +
                       std::to_string(area->right) + "," + std::to_string(area->bottom)
                 : std::string(" none")));
    if (stage >= 0 && stage < 3) state_.clamps[stage] = area;
}
void TRecordingDevice::Draw(TPrimitive primitive, std::span<const TLayeredVertex> vertices) {
    const std::lock_guard lock(mutex_);
    Record(std::string("draw layered ") + PrimitiveName(primitive) + " " + std::to_string(vertices.size()));
    RecordDraw(TDrawRecord::TKind::Layered, primitive, vertices);
}

// Affects only later creates; live textures stay. A limit below BytesInUse refuses any create that
// adds bytes until textures are destroyed.
void TRecordingDevice::SetVideoMemory(std::int64_t bytes) {
    const std::lock_guard lock(mutex_);
    memoryLimit_ = bytes;
}
// Replaces any remaining count, so n <= 0 stops forced failures.
void TRecordingDevice::FailNextCreates(int n, TDeviceStatus status) {
    const std::lock_guard lock(mutex_);
    failCount_ = n;
    failStatus_ = status;
}
// Checked only by later CreateTexture calls; textures already created are kept.
void TRecordingDevice::SetCaps(const TDeviceCaps& caps) {
    const std::lock_guard lock(mutex_);
    caps_ = caps;
}
// Returns a copy, so the caller reads it without holding the lock.
std::vector<std::string> TRecordingDevice::Calls() const {
    const std::lock_guard lock(mutex_);
    return calls_;
}
// Clears the text lines and draw records only; textures, memory use and state_ stay.
void TRecordingDevice::ClearCalls() {
    const std::lock_guard lock(mutex_);
    calls_.clear();
    draws_.clear();
}
std::vector<TRecordingDevice::TDrawRecord> TRecordingDevice::Draws() const {
    const std::lock_guard lock(mutex_);
    return draws_;
}
std::map<TDeviceTexture, TRecordingDevice::TTexture> TRecordingDevice::Textures() const {
    const std::lock_guard lock(mutex_);
    return textures_;
}
bool TRecordingDevice::Alive(TDeviceTexture texture) const {
    const std::lock_guard lock(mutex_);
    return textures_.count(texture) != 0;
}
std::int64_t TRecordingDevice::BytesInUse() const {
    const std::lock_guard lock(mutex_);
    return inUse_;
}
// Builds a TRawImage view over the stored level-0 bytes, with the same pitch CreateTexture used
// for uncompressed rows. ReadPixel decodes pixel x of row y, and PackArgb packs it as ARGB.
// Compressed formats throw.
std::uint32_t TRecordingDevice::PixelArgb(TDeviceTexture texture, int x, int y) const {
    const std::lock_guard lock(mutex_);
    const auto it = textures_.find(texture);
    if (it == textures_.end()) throw std::logic_error("no such texture");
    const TTexture& t = it->second;
    if (IsCompressed(t.desc.format) || x < 0 || y < 0 || x >= t.desc.width || y >= t.desc.height) {
        throw std::logic_error("pixel outside the texture");
    }
    TRawImage raw;
    raw.width = t.desc.width;
    raw.height = t.desc.height;
    raw.format = static_cast<std::uint8_t>(t.desc.format);
    raw.pitch = static_cast<std::int32_t>(RowBytes(t.desc.format, t.desc.width));
    // The const_cast only lets the view point at the stored bytes; the view is used solely for
    // this ReadPixel call.
    raw.pixels = const_cast<std::uint8_t*>(t.pixels.data());
    return PackArgb(ReadPixel(raw, raw.Row(y), x));
}

} // namespace dm
