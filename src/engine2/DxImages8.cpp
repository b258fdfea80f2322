// The texture manager: slots, atlas packing with scored free rectangles,
// least-recently-used eviction under a byte budget, restoring after device loss,
// palettes, the dump, and the format choice.
#include "engine2/DxImages8.h"

#include "platform/Clock.h"
#include "platform/Files.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <sstream>

namespace dm {
namespace {

// Holds the process-wide manager returned by TextureMan(); the destructor clears it only when it
// still points at the manager being destroyed, so a newer manager set meanwhile stays in place.
std::atomic<TDxTextureMan*> gTextureMan{nullptr};

// Smallest power of two not below v, found by doubling from 1; for example 100 gives 128 and 64
// stays 64, while any v of 1 or less gives 1.
int NextPowerOfTwo(int v) {
    int p = 1;
    while (p < v) p <<= 1;
    return p;
}

// The preferred atlas side: the given one, or the smallest power of two from 64
// up that holds the image when the given one is too small.
int AtlasSide(int given, int imageSide) {
    // A given side is kept only when it is at least 64 and at least the image side; otherwise
    // doubling starts at 64, so given 32 with a 100-pixel image gives 128, and given 0 with a
    // 40-pixel image gives 64.
    if (given >= imageSide && given >= 64) return given;
    int side = 64;
    while (side < imageSide) side <<= 1;
    return side;
}

// Keeps at most the first 15 characters; shorter names are copied unchanged.
std::string CutName(std::string_view name) {
    return std::string(name.substr(0, 15));
}

// One step of the fallback chain ChooseFormat walks after the sibling swap; from pf565 the chain
// runs pf555, pfXRGB, pfRGB and back to pf565, and unknown formats jump to pfARGB.
int ChainNext(int format) {
    switch (format) {
    case pf8Bit:
        return pfARGB;
    case pf555:
        return pfXRGB;
    case pf1555:
        return pf4444;
    case pf565:
        return pf555;
    case pf4444:
        return pfARGB;
    case pfRGB:
        return pf565;
    case pfXRGB:
        return pfRGB;
    case pfARGB:
        return pf4444;
    case pfDXT1:
        return pf565;
    default:
        return pfARGB;
    }
}

// True only when the two rectangles share a full edge, with the same column span meeting
// vertically or the same row span meeting horizontally, so their union covers exactly their
// combined area and nothing more.
bool Touching(const TRectI& a, const TRectI& b) {
    if (a.left == b.left && a.right == b.right) return a.bottom == b.top || b.bottom == a.top;
    if (a.top == b.top && a.bottom == b.bottom) return a.right == b.left || b.right == a.left;
    return false;
}

// Bounding box of two rectangles; MergeFreeRects only calls it for Touching pairs, where the box
// adds no area that was not free.
TRectI Union(const TRectI& a, const TRectI& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

} // namespace

// Runs work under section_. The flush guard is built before the lock, so it is destroyed after the
// lock is released and pending dump files are written outside the section, also when work throws.
template <class F>
void TDxTextureMan::Locked(F&& work) {
    struct TFlush {
        TDxTextureMan& man;
        ~TFlush() { man.WritePendingDumps(); }
    } flush{*this};
    const TSectionLock lock(section_);
    work();
}

// ---- images ----------------------------------------------------------------

TDxManagedTexture::~TDxManagedTexture() = default;

// Only images with a system copy can be locked, once at a time, and only at an existing mip level;
// the caller then writes into that level's copy through lockedPixels and lockedPitch.
void TDxManagedTexture::Lock(int mipLevel) {
    const TSectionLock lock(owner_.section_);
    if (locked_ || !(caps & tcSystemCopy) || mipLevel < 0 || mipLevel >= static_cast<int>(copy_.size())) {
        throw EError("Can't lock surface");
    }
    TRawImage& raw = copy_[static_cast<std::size_t>(mipLevel)].Raw();
    lockedPixels = raw.pixels;
    lockedPitch = raw.pitch;
    lockedLevel_ = mipLevel;
    locked_ = true;
}

// Valid only between Lock and Unlock; when the image holds a palette slot, the returned view
// points at the image's 256-entry palette so 8-bit pixels can be read as colours.
TRawImage TDxManagedTexture::GetRawImage() {
    const TSectionLock lock(owner_.section_);
    if (!locked_) throw EError("Texture not locked!");
    TRawImage raw = copy_[static_cast<std::size_t>(lockedLevel_)].Raw();
    if (paletteSlot >= 0) {
        raw.palette = palette_.data();
        raw.paletteKind = pkARGB;
        raw.paletteEntries = 256;
    }
    return raw;
}

// Clearing resident_ makes the next MakeOnline upload the edited copy again while the image keeps
// its place in video memory.
void TDxManagedTexture::Unlock() {
    const TSectionLock lock(owner_.section_);
    locked_ = false;
    lockedPixels = nullptr;
    lockedPitch = 0;
    resident_ = false;
}

// The first call takes a manager palette slot, which throws when every slot is taken; FreeImage
// returns it. Each entry is stored as four bytes in blue, green, red, alpha order.
void TDxManagedTexture::SetPalette(std::span<const std::uint32_t, 256> entries) {
    const TSectionLock lock(owner_.section_);
    if (paletteSlot < 0) paletteSlot = owner_.TakePaletteSlot();
    for (std::size_t i = 0; i < 256; ++i) {
        const TColor8 c = UnpackArgb(entries[i]);
        palette_[i * 4] = c.b;
        palette_[i * 4 + 1] = c.g;
        palette_[i * 4 + 2] = c.r;
        palette_[i * 4 + 3] = c.a;
    }
    // Only 8-bit levels get the palette pointer; resident_ is then cleared so the changed colours
    // reach the device on the next MakeOnline.
    for (TBitmapImage& level : copy_) {
        if (level.Format() == pf8Bit) {
            level.Raw().palette = palette_.data();
            level.Raw().paletteKind = pkARGB;
            level.Raw().paletteEntries = 256;
        }
    }
    resident_ = false;
}

// The texture is read under the lock but the device call is made after it is released; 0 means the
// image currently has no device texture, for example after ReleaseSlot.
void TDxManagedTexture::SetAsRenderTarget() {
    TDeviceTexture texture = 0;
    {
        const TSectionLock lock(owner_.section_);
        texture = deviceTexture;
    }
    if (texture == 0) throw EError("SART: Texture is nil!");
    owner_.device_.SetRenderTarget(texture);
}

// ---- manager -----------------------------------------------------------------

TDxTextureMan::TDxTextureMan(TRenderDevice& device, std::int64_t budgetBytes)
    : device_(device), budget_(budgetBytes) {
    // Own slots are pushed from the highest down, so back() is the lowest free own slot and is
    // taken first; slots below kMetaSlots are never in this list and are used only for atlases.
    for (int slot = kTextureSlots - 1; slot >= kMetaSlots; --slot) freeOwnSlots_.push_back(slot);
    formats_ = device_.Caps().textureFormats;
}

TDxTextureMan::~TDxTextureMan() {
    if (gTextureMan.load() == this) gTextureMan.store(nullptr);
    // Destroys every device texture still held; the image objects in images_ are not touched here.
    for (int slot = 0; slot < kTextureSlots; ++slot) {
        if (slots_[static_cast<std::size_t>(slot)].texture != 0) {
            device_.DestroyTexture(slots_[static_cast<std::size_t>(slot)].texture);
        }
    }
}

std::int64_t TDxTextureMan::Budget() const {
    const TSectionLock lock(section_);
    return budget_;
}
void TDxTextureMan::SetBudget(std::int64_t bytes) {
    const TSectionLock lock(section_);
    budget_ = bytes;
}
std::int64_t TDxTextureMan::MemoryInUse() const {
    const TSectionLock lock(section_);
    return inUse_;
}
int TDxTextureMan::OwnTexturesInUse() const {
    const TSectionLock lock(section_);
    // Own slots in use are the own-slot range minus the free list.
    return kTextureSlots - kMetaSlots - static_cast<int>(freeOwnSlots_.size());
}
std::size_t TDxTextureMan::ImageCount() const {
    const TSectionLock lock(section_);
    return images_.size();
}

// A snapshot per atlas, with its free rectangles and image pointers copied, so the caller can read
// it after the lock is released.
std::vector<TMetaTextureInfo> TDxTextureMan::MetaTextures() const {
    const TSectionLock lock(section_);
    std::vector<TMetaTextureInfo> result;
    for (const int slot : metaInUse_) {
        const TSlot& s = slots_[static_cast<std::size_t>(slot)];
        const TMeta& m = metas_[static_cast<std::size_t>(slot)];
        result.push_back({slot, s.texture, s.width, s.height, s.format, s.lastUse, m.freeRects,
                          std::vector<const TDxManagedTexture*>(m.images.begin(), m.images.end())});
    }
    return result;
}

void TDxTextureMan::RefreshFormats() {
    const TSectionLock lock(section_);
    formats_ = device_.Caps().textureFormats;
}

// Returns the format itself when the device supports it, then its sibling (pf555 and pf565, pfRGB
// and pfXRGB), then up to four ChainNext steps; for example an unsupported pf565 tries pf555, then
// pfXRGB, pfRGB, pf565 and pf555 before throwing.
int TDxTextureMan::ChooseFormat(int format) const {
    const auto supported = [this](int f) {
        // Values outside 1..kPixelFormatCount-1 count as unsupported, so they never reach the
        // bitset test.
        return f > 0 && f < kPixelFormatCount && formats_.test(static_cast<std::size_t>(f));
    };
    if (supported(format)) return format;
    int f = format;
    if (f == pf555)
        f = pf565;
    else if (f == pf565)
        f = pf555;
    else if (f == pfRGB)
        f = pfXRGB;
    else if (f == pfXRGB)
        f = pfRGB;
    if (supported(f)) return f;
    for (int step = 0; step < 4; ++step) {
        f = ChainNext(f);
        if (supported(f)) return f;
    }
    throw EError("Failed to choose valid pixel format!");
}

int TDxTextureMan::TakePaletteSlot() {
    for (int i = 0; i < kPaletteSlots; ++i) {
        if (!paletteUsed_[static_cast<std::size_t>(i)]) {
            paletteUsed_[static_cast<std::size_t>(i)] = true;
            return i;
        }
    }
    throw EError("Cannot allocate palette - no available slots");
}

// Builds the image object and its system copy without the lock; only Register takes the lock, and
// it also creates the device texture of a render target.
TDxManagedTexture* TDxTextureMan::AllocImage(int width, int height, std::string_view name,
                                             std::uint32_t flags, int format, int atlasWidth,
                                             int atlasHeight) {
    if (format <= pfNone || format >= kPixelFormatCount || width < 1 || height < 1) {
        throw EError("Images: Invalid parameters in TBMI.Create");
    }
    auto image = std::unique_ptr<TDxManagedTexture>(new TDxManagedTexture(*this));
    image->name = CutName(name);
    image->pixelFormat = static_cast<std::uint8_t>(format);

    // Render targets get no system copy and no atlas: their device texture is created at once in
    // an own slot, power-of-two rounded when asked.
    if (flags & afRenderTarget) {
        if (IsCompressed(format)) throw EError("Can't create compressed RT texture");
        if (flags & afPowerOfTwo) {
            width = NextPowerOfTwo(width);
            height = NextPowerOfTwo(height);
        }
        image->width = width;
        image->height = height;
        image->caps = tcRenderTargetCaps;
        image->atlasWidth_ = width;
        image->atlasHeight_ = height;
        return Register(std::move(image), flags, true);
    }

    // Compressed images always get their own power-of-two texture and never share an atlas.
    if (IsCompressed(format)) flags |= afOwnTexture | afPowerOfTwo;
    if (flags & afPowerOfTwo) {
        width = NextPowerOfTwo(width);
        height = NextPowerOfTwo(height);
    }
    image->width = width;
    image->height = height;
    image->atlasWidth_ = AtlasSide(atlasWidth, width);
    image->atlasHeight_ = AtlasSide(atlasHeight, height);
    image->caps = tcSystemCopy;
    if (flags & afOwnTexture) image->caps |= tcOwnTexture;
    // Tile images keep only their copy; MakeOnline returns early for them, so they never get a
    // device texture.
    if (flags & afForTiles) image->caps |= tcNeverResident;
    const int levels = (flags & afMipChain) ? FullMipLevels(width, height) : 1;
    image->mipLevels = static_cast<std::uint8_t>(levels);

    // Each mip level halves both sides with a floor of 1, and compressed levels are stored as 4x4
    // blocks, so a 10x6 level becomes 3x2 blocks; clearing first lets the retry start from an
    // empty list.
    const auto makeCopy = [&] {
        image->copy_.clear();
        for (int level = 0; level < levels; ++level) {
            const int w = std::max(1, width >> level);
            const int h = std::max(1, height >> level);
            if (IsCompressed(format)) {
                image->copy_.emplace_back((w + 3) / 4, (h + 3) / 4, format);
            } else {
                image->copy_.emplace_back(w, h, format, format == pf8Bit ? 256 : 0);
            }
        }
    };
    // Running out of host memory is retried once after 250 ms only for own-texture images; atlas
    // images fail on the first attempt.
    try {
        makeCopy();
    } catch (const std::bad_alloc&) {
        if (!(flags & afOwnTexture)) throw EError("DxTexMan: cannot create sysmem surface - out of memory");
        LogWrite("DxTexMan: cannot create sysmem texture - out of memory");
        ClockSleepMs(250);
        try {
            makeCopy();
        } catch (const std::bad_alloc&) {
            throw EError("DxTexMan: cannot create sysmem texture - out of memory");
        }
    }

    return Register(std::move(image), flags, false);
}

// The handle is taken under the lock, after the render target has been created, so a failed
// creation throws, frees the image through the unique_ptr and uses up no handle; the log line is
// written after the lock is released.
TDxManagedTexture* TDxTextureMan::Register(std::unique_ptr<TDxManagedTexture> image, std::uint32_t flags,
                                           bool renderTarget) {
    TDxManagedTexture* result = image.get();
    std::string line;
    Locked([&] {
        if (renderTarget) CreateRenderTarget(*image);
        image->handle_ = nextHandle_++;
        line = "AllocImage(" + std::to_string(image->width) + "," + std::to_string(image->height) + "," +
               std::to_string(image->pixelFormat) + "," + std::to_string(flags) + "," + image->name +
               ")=" + std::to_string(image->handle_) + " thread: " + CurrentThreadName();
        images_.push_back(std::move(image));
    });
    LogDebug(line);
    return result;
}

// The budget is checked before the device is asked, so with 60 MB in use, a 64 MB budget and an 8
// MB texture it returns false without a device call; device out-of-memory also gives false so
// callers can evict and retry, and any other failure throws.
bool TDxTextureMan::CreateSlotTexture(int slot, int width, int height, int format, int levels,
                                      bool renderTarget) {
    const std::int64_t size = TextureBytes(width, height, format, levels);
    if (inUse_ + size > budget_) return false;
    const TCreateResult created = device_.CreateTexture({width, height, format, levels, renderTarget});
    if (created.status == TDeviceStatus::OutOfMemory) return false;
    if (created.status != TDeviceStatus::Ok || created.texture == 0) {
        throw EError("DxTexMan: cannot create texture - " + created.reason);
    }
    TSlot& s = slots_[static_cast<std::size_t>(slot)];
    s = TSlot{};
    s.texture = created.texture;
    s.width = width;
    s.height = height;
    s.format = format;
    s.mipLevels = levels;
    s.size = size;
    s.inUse = true;
    inUse_ += size;
    return true;
}

// The slot is only peeked and is popped after success, so a failed attempt leaves the free list
// unchanged. Up to five attempts are made with an eviction between them, and the fifth failure
// queues a dump and throws.
void TDxTextureMan::CreateRenderTarget(TDxManagedTexture& image) {
    if (freeOwnSlots_.empty()) throw EError("Out of texture descriptors");
    const int slot = freeOwnSlots_.back();
    for (int stage = 1;; ++stage) {
        LogDebug("Allocation stage " + std::to_string(stage));
        if (CreateSlotTexture(slot, image.width, image.height, image.pixelFormat, 1, true)) break;
        if (stage == 5) {
            DumpLocked("no memory for RT texture");
            throw EError("Failed to allocate RT texture - no memory");
        }
        LogDebug("Free vidmem for " + image.name);
        FreeVidMemLocked();
    }
    freeOwnSlots_.pop_back();
    TSlot& s = slots_[static_cast<std::size_t>(slot)];
    s.caps = image.caps;
    s.owner = &image;
    // A lastUse of -1 marks a render target; eviction skips render-target slots in any case.
    s.lastUse = -1;
    image.slot_ = slot;
    image.deviceTexture = s.texture;
    image.x = image.y = 0;
    image.uLeft = image.vTop = 0;
    image.uRight = image.vBottom = 1;
    image.halfTexelU = 0.5f / static_cast<float>(image.width);
    image.halfTexelV = 0.5f / static_cast<float>(image.height);
    image.allocated_ = true;
    image.resident_ = true;
}

// A single attempt: false leaves the slot free and lets MakeOnline evict and try again.
bool TDxTextureMan::PlaceOwn(TDxManagedTexture& image, std::int64_t stamp) {
    if (freeOwnSlots_.empty()) throw EError("Out of texture descriptors");
    const int slot = freeOwnSlots_.back();
    if (!CreateSlotTexture(slot, image.width, image.height, image.pixelFormat, image.mipLevels, false))
        return false;
    freeOwnSlots_.pop_back();
    TSlot& s = slots_[static_cast<std::size_t>(slot)];
    s.caps = image.caps;
    s.owner = &image;
    s.lastUse = static_cast<double>(stamp);
    image.slot_ = slot;
    image.deviceTexture = s.texture;
    image.x = image.y = 0;
    image.uLeft = image.vTop = 0;
    image.uRight = image.vBottom = 1;
    image.halfTexelU = 0.5f / static_cast<float>(image.width);
    image.halfTexelV = 0.5f / static_cast<float>(image.height);
    return true;
}

// Scores every free rectangle of same-format atlases: an exact fit scores 10000 and ends the
// search, one matching side 5000, and a larger rectangle 4999 minus its spare perimeter minus a
// tenth of the milliseconds since the atlas was used. For example a 32x32 image in a 64x64
// rectangle of an atlas used 1000 ms ago scores 4999+64-128-100 = 4835.
bool TDxTextureMan::PlaceInAtlas(TDxManagedTexture& image, std::int64_t stamp) {
    const int w = image.width;
    const int h = image.height;
    int bestScore = 0;
    int bestMeta = -1;
    std::size_t bestRect = 0;
    bool found5000 = false;
    for (const int slot : metaInUse_) {
        const TSlot& s = slots_[static_cast<std::size_t>(slot)];
        const TMeta& m = metas_[static_cast<std::size_t>(slot)];
        // Atlases that have reached the free-rectangle or image limit take no more images.
        if (s.format != image.pixelFormat || m.freeRects.size() >= kMaxFreeRects ||
            m.images.size() >= kMaxMetaImages) {
            continue;
        }
        for (std::size_t i = 0; i < m.freeRects.size(); ++i) {
            const TRectI& r = m.freeRects[i];
            int score = 0;
            if (r.Width() == w && r.Height() == h) {
                score = 10000;
            } else if ((r.Width() == w && r.Height() > h) || (r.Height() == h && r.Width() > w)) {
                score = 5000;
                found5000 = true;
            } else if (r.Width() > w && r.Height() > h && !found5000) {
                const double age = (static_cast<double>(stamp) - s.lastUse) * 0.1;
                score = w + h - r.Width() - r.Height() - static_cast<int>(std::nearbyint(age)) + 4999;
            }
            if (score > bestScore) {
                bestScore = score;
                bestMeta = slot;
                bestRect = i;
            }
            if (score == 10000) break;
        }
        if (bestScore == 10000) break;
    }

    // With no positive score a new atlas is made in the first unused atlas slot, sized by the
    // image's atlasWidth_ and atlasHeight_, unless the atlas count or slots are used up or the
    // texture cannot be created.
    if (bestScore <= 0) {
        if (static_cast<int>(metaInUse_.size()) >= kMaxMetaTextures) return false;
        int slot = -1;
        for (int i = 0; i < kMetaSlots; ++i) {
            if (!slots_[static_cast<std::size_t>(i)].inUse) {
                slot = i;
                break;
            }
        }
        if (slot < 0) return false;
        if (!CreateSlotTexture(slot, image.atlasWidth_, image.atlasHeight_, image.pixelFormat, 1, false))
            return false;
        TSlot& s = slots_[static_cast<std::size_t>(slot)];
        s.lastUse = static_cast<double>(stamp);
        metaInUse_.push_back(slot);
        TMeta& m = metas_[static_cast<std::size_t>(slot)];
        m = TMeta{};
        m.freeRects.push_back({0, 0, image.atlasWidth_, image.atlasHeight_});
        bestMeta = slot;
        bestRect = 0;
        const bool sameW = image.atlasWidth_ == w;
        const bool sameH = image.atlasHeight_ == h;
        // The score is set again so the cutting below treats the whole new atlas like any free
        // rectangle: a 64x64 image in a 64x64 atlas scores 10000, and a 64x32 image scores 5000.
        bestScore = sameW && sameH ? 10000 : (sameW || sameH) ? 5000 : 1;
    }

    TSlot& s = slots_[static_cast<std::size_t>(bestMeta)];
    TMeta& m = metas_[static_cast<std::size_t>(bestMeta)];
    const TRectI r = m.freeRects[bestRect];
    image.x = r.left;
    image.y = r.top;
    // An exact fit removes the rectangle, and a one-side match shrinks it from the top or left;
    // otherwise it is cut in two, with the longer leftover kept whole.
    if (bestScore == 10000) {
        m.freeRects.erase(m.freeRects.begin() + static_cast<std::ptrdiff_t>(bestRect));
    } else if (bestScore == 5000) {
        TRectI& rest = m.freeRects[bestRect];
        if (r.Width() == w)
            rest.top += h;
        else
            rest.left += w;
    } else if (r.Width() - w < r.Height() - h) {
        m.freeRects[bestRect] = {r.left, r.top + h, r.left + w, r.bottom};
        m.freeRects.push_back({r.left + w, r.top, r.right, r.bottom});
    } else {
        m.freeRects[bestRect] = {r.left + w, r.top, r.right, r.top + h};
        m.freeRects.push_back({r.left, r.top + h, r.right, r.bottom});
    }
    m.images.push_back(&image);

    const auto aw = static_cast<float>(s.width);
    const auto ah = static_cast<float>(s.height);
    image.slot_ = bestMeta;
    image.deviceTexture = s.texture;
    image.uLeft = static_cast<float>(image.x) / aw;
    image.uRight = static_cast<float>(image.x + w) / aw;
    image.vTop = static_cast<float>(image.y) / ah;
    image.vBottom = static_cast<float>(image.y + h) / ah;
    image.halfTexelU = 0.5f / aw;
    image.halfTexelV = 0.5f / ah;
    // The atlas age moves 30% of the way toward the current stamp at each placement, so an atlas
    // that keeps receiving images stays late in the eviction order.
    s.lastUse = 0.3 * static_cast<double>(stamp) + 0.7 * s.lastUse;
    return true;
}

// Atlas images upload only level 0 at their place in the shared texture; own textures upload every
// mip level from the top-left corner, with the palette attached when one is set.
void TDxTextureMan::Upload(TDxManagedTexture& image) {
    if (image.slot_ < kMetaSlots) {
        device_.UploadTexture(image.deviceTexture, 0, image.x, image.y, image.copy_.front().Raw());
        return;
    }
    for (std::size_t level = 0; level < image.copy_.size(); ++level) {
        TRawImage raw = image.copy_[level].Raw();
        if (image.paletteSlot >= 0) {
            raw.palette = image.palette_.data();
            raw.paletteKind = pkARGB;
            raw.paletteEntries = 256;
        }
        device_.UploadTexture(image.deviceTexture, static_cast<int>(level), 0, 0, raw);
    }
}

void TDxTextureMan::MakeOnline(TDxManagedTexture* image) {
    if (image == nullptr) throw EError("MakeOnline: image=nil");
    Locked([&] {
        try {
            if (image->caps & tcRenderTarget) {
                // A render target lost with the device is created again (its content is gone).
                if (!image->allocated_) {
                    CreateRenderTarget(*image);
                    image->contentLost_ = true;
                }
                return;
            }
            if (image->caps & tcNeverResident) return;
            // Ages are measured in milliseconds: the painter makes images online before
            // every draw, so a count of calls would age an idle atlas within moments.
            const std::int64_t stamp = ClockNowMs();
            // A resident image only refreshes its ages: the slot's lastUse moves 10% toward now,
            // an average that favours slots used often.
            if (image->resident_) {
                image->useStamp_ = stamp;
                TSlot& s = slots_[static_cast<std::size_t>(image->slot_)];
                s.lastUse = 0.1 * static_cast<double>(stamp) + 0.9 * s.lastUse;
                return;
            }
            // Placement is tried up to five times with an eviction between attempts; the fifth
            // failure queues a dump and throws.
            if (!image->allocated_) {
                const bool own = (image->caps & tcOwnTexture) != 0;
                for (int stage = 0;; ++stage) {
                    if (own ? PlaceOwn(*image, stamp) : PlaceInAtlas(*image, stamp)) break;
                    if (stage == 4) {
                        DumpLocked("Failed to allocate image in vidmem");
                        throw EError("DxTexMan: Failed to allocate image in VidMem");
                    }
                    LogDebug("Free vidmem for next stage");
                    FreeVidMemLocked();
                }
                image->allocated_ = true;
            } else {
                TSlot& s = slots_[static_cast<std::size_t>(image->slot_)];
                s.lastUse = 0.1 * static_cast<double>(stamp) + 0.9 * s.lastUse;
            }
            image->useStamp_ = stamp;
            if (!(image->caps & (tcNoUpload | tcNeverResident))) Upload(*image);
            image->resident_ = true;
        } catch (const TBaseException& e) {
            throw EError("MakeOnline of " + image->name + ": " + e.Text());
        }
    });
}

// Own slots reset their owner image, if any, and go back on the free list; atlas slots reset every
// image they hold and leave metaInUse_. Either way the device texture is destroyed and its size
// comes off the memory count.
void TDxTextureMan::ReleaseSlot(int slot) {
    TSlot& s = slots_[static_cast<std::size_t>(slot)];
    if (slot >= kMetaSlots) {
        if (s.owner != nullptr) {
            s.owner->resident_ = false;
            s.owner->allocated_ = false;
            s.owner->slot_ = -1;
            s.owner->deviceTexture = 0;
        }
        // A slot already on the free list is logged and dumped rather than pushed twice, so the
        // list never holds a slot twice.
        if (std::find(freeOwnSlots_.begin(), freeOwnSlots_.end(), slot) != freeOwnSlots_.end()) {
            LogWrite("FreeTexMemSpace: index not found - " + std::to_string(slot));
            DumpLocked("FTMS - no index");
        } else {
            freeOwnSlots_.push_back(slot);
        }
    } else {
        LogDebug("Deleting metatexture - " + std::to_string(slot));
        TMeta& m = metas_[static_cast<std::size_t>(slot)];
        for (TDxManagedTexture* image : m.images) {
            image->resident_ = false;
            image->allocated_ = false;
            image->slot_ = -1;
            image->deviceTexture = 0;
        }
        m = TMeta{};
        const auto it = std::find(metaInUse_.begin(), metaInUse_.end(), slot);
        if (it == metaInUse_.end()) {
            LogWrite("FreeTexMemSpace: index not found - " + std::to_string(slot));
            DumpLocked("FTMS - no index");
        } else {
            metaInUse_.erase(it);
        }
    }
    device_.DestroyTexture(s.texture);
    inUse_ -= s.size;
    s = TSlot{};
}

// Candidates are sorted by descending lastUse and taken from the back, oldest first; the stable
// sort keeps atlas order, then slot order, among equal ages.
void TDxTextureMan::FreeVidMemLocked() {
    LogDebug("FreeVidMem called");
    std::vector<int> order;
    for (const int slot : metaInUse_) order.push_back(slot);
    for (int slot = kMetaSlots; slot < kTextureSlots; ++slot) {
        const TSlot& s = slots_[static_cast<std::size_t>(slot)];
        // Render targets cannot be refilled from a copy, so eviction leaves them alone.
        if (s.inUse && s.texture != 0 && !(s.caps & tcRenderTarget)) order.push_back(slot);
    }
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return slots_[static_cast<std::size_t>(a)].lastUse > slots_[static_cast<std::size_t>(b)].lastUse;
    });
    // The target is a quarter of the memory in use plus a sixteenth of the budget plus 256 KiB,
    // capped at a sixth of the budget; with 40 MiB in use and a 64 MiB budget that is
    // min(14942208, 11184810), about 10.7 MiB. Slots are freed until the freed amount exceeds the
    // target or no candidates remain.
    const std::int64_t amount = std::min(inUse_ / 4 + budget_ / 16 + 262144, budget_ / 6);
    std::int64_t freed = 0;
    while (freed <= amount && !order.empty()) {
        const int slot = order.back();
        order.pop_back();
        freed += slots_[static_cast<std::size_t>(slot)].size;
        ReleaseSlot(slot);
    }
}

void TDxTextureMan::FreeVidMem() {
    Locked([&] { FreeVidMemLocked(); });
}

// Releases every slot in use, render targets too; afterwards MakeOnline places images again, and a
// render target comes back with contentLost_ set.
void TDxTextureMan::ReleaseAll() {
    Locked([&] {
        for (int slot = 0; slot < kTextureSlots; ++slot) {
            if (slots_[static_cast<std::size_t>(slot)].inUse) ReleaseSlot(slot);
        }
    });
}

// Merges any touching pair and rescans from the start until no pair touches; for example
// {0,0,16,32} and {16,0,64,32} become {0,0,64,32}.
void TDxTextureMan::MergeFreeRects(TMeta& meta) {
    bool merged = true;
    while (merged) {
        merged = false;
        for (std::size_t i = 0; i < meta.freeRects.size() && !merged; ++i) {
            for (std::size_t j = i + 1; j < meta.freeRects.size(); ++j) {
                if (Touching(meta.freeRects[i], meta.freeRects[j])) {
                    meta.freeRects[i] = Union(meta.freeRects[i], meta.freeRects[j]);
                    meta.freeRects.erase(meta.freeRects.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                    break;
                }
            }
        }
    }
}

// A null pointer queues a dump before throwing; a pointer not owned by this manager throws without
// changes.
void TDxTextureMan::FreeImage(TDxManagedTexture* image) {
    if (image == nullptr) {
        Locked([&] { DumpLocked("image=nil"); });
        throw EError("FreeImage: image=nil");
    }
    std::unique_ptr<TDxManagedTexture> owned;
    Locked([&] {
        const auto it =
            std::find_if(images_.begin(), images_.end(), [image](const auto& p) { return p.get() == image; });
        if (it == images_.end()) throw EError("FreeImage: unknown image");
        LogDebug("FreeImage(" + std::to_string(image->handle_) + ")");
        // The owner is cleared first so ReleaseSlot does not write into the image being freed; an
        // atlas image gives its area back as a free rectangle, which is dropped when the atlas
        // already holds the maximum count.
        if (image->allocated_ && image->slot_ >= kMetaSlots) {
            slots_[static_cast<std::size_t>(image->slot_)].owner = nullptr;
            ReleaseSlot(image->slot_);
        } else if (image->allocated_ && image->slot_ >= 0) {
            TMeta& m = metas_[static_cast<std::size_t>(image->slot_)];
            m.images.erase(std::remove(m.images.begin(), m.images.end(), image), m.images.end());
            if (m.freeRects.size() < kMaxFreeRects) {
                m.freeRects.push_back(
                    {image->x, image->y, image->x + image->width, image->y + image->height});
            }
            MergeFreeRects(m);
        }
        if (image->paletteSlot >= 0) paletteUsed_[static_cast<std::size_t>(image->paletteSlot)] = false;
        // The image is moved out of images_ into a local owner declared outside the lambda, so it
        // is destroyed only after the lock has been released.
        owned = std::move(*it);
        images_.erase(it);
    });
}

std::string TDxTextureMan::MemUsageText() const {
    const TSectionLock lock(section_);
    return "MemUsage: " + std::to_string(inUse_) + " of " + std::to_string(budget_);
}

std::string TDxTextureMan::SlotUsageText() const {
    const TSectionLock lock(section_);
    return "Used meta: " + std::to_string(metaInUse_.size()) +
           ", tex: " + std::to_string(kTextureSlots - kMetaSlots - static_cast<int>(freeOwnSlots_.size()));
}

// At most nine dumps are made per manager; each text is queued under its number and written by
// WritePendingDumps as texman1.txt to texman9.txt in the user path.
void TDxTextureMan::DumpLocked(std::string_view reason) {
    if (dumps_ >= 9) return;
    ++dumps_;
    std::ostringstream out;
    const auto texText = [](const TSlot& s, std::string_view name) {
        return "tex" + std::to_string(s.texture) + "(" + std::to_string(s.width) + "x" +
               std::to_string(s.height) + "," + std::string(FormatName(s.format)) + "," + std::string(name) +
               ")";
    };
    out << "Dump reason: " << reason << "\n";
    out << "Memory limit: " << budget_ << "\n";
    out << "Memory used: " << inUse_ << "\n";
    out << "D3D reports: " << device_.Caps().availableTextureMemory << "\n";
    out << "Texture indices:\n";
    out << "Used\n";
    for (int slot = kMetaSlots; slot < kTextureSlots; ++slot) {
        const TSlot& s = slots_[static_cast<std::size_t>(slot)];
        if (s.inUse)
            out << "  " << slot << ": " << texText(s, s.owner != nullptr ? s.owner->name : "") << "\n";
    }
    out << "Free\n ";
    // Free own slots are printed from the back of the list, which is the order in which they will
    // be taken.
    for (auto it = freeOwnSlots_.rbegin(); it != freeOwnSlots_.rend(); ++it) out << " " << *it;
    out << "\nMetatexture indices:\n ";
    for (const int slot : metaInUse_) out << " " << slot;
    out << "\nMetatextures details:\n";
    for (const int slot : metaInUse_) {
        const TSlot& s = slots_[static_cast<std::size_t>(slot)];
        const TMeta& m = metas_[static_cast<std::size_t>(slot)];
        out << "Metatexture " << slot << ": " << texText(s, "meta") << "\n";
        for (const TDxManagedTexture* image : m.images) {
            out << "  " << image->handle_ << " - " << image->width << "x" << image->height << " at "
                << image->x << "," << image->y << " - " << image->name << "\n";
        }
        out << "  Free rects:";
        for (const TRectI& r : m.freeRects) {
            out << " (" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
        }
        out << "\n";
    }
    pendingDumps_.emplace_back(dumps_, out.str());
}

void TDxTextureMan::Dump(std::string_view reason) {
    Locked([&] { DumpLocked(reason); });
}

// Queued dumps are taken under the lock but written outside it; write errors are only logged, so
// this never throws out of the flush guard's destructor.
void TDxTextureMan::WritePendingDumps() {
    std::vector<std::pair<int, std::string>> dumps;
    {
        const TSectionLock lock(section_);
        dumps.swap(pendingDumps_);
    }
    for (const auto& [n, text] : dumps) {
        try {
            WriteFileAtomic(UserPath("texman" + std::to_string(n) + ".txt"), text);
        } catch (const std::exception& e) {
            LogWrite(std::string("Texture manager dump not written: ") + e.what());
        }
    }
}

TDxTextureMan* TextureMan() {
    return gTextureMan.load();
}
void SetTextureMan(TDxTextureMan* manager) {
    gTextureMan.store(manager);
}

// Memory is ample when the device's free texture memory in MiB reaches hintMB; ample memory picks
// the preferred formats, otherwise the low ones.
TFormatClasses ChooseFormatClasses(const TDeviceCaps& caps, int hintMB) {
    const auto tex = [&](int f) { return caps.textureFormats.test(static_cast<std::size_t>(f)); };
    const auto rt = [&](int f) { return caps.targetFormats.test(static_cast<std::size_t>(f)); };
    const bool ample = caps.availableTextureMemory / (1 << 20) >= hintMB;

    std::vector<int> alpha;
    for (const int f : {pfARGB, pf4444}) {
        if (tex(f)) alpha.push_back(f);
    }
    // Both alpha formats also appear in the opaque list, so once an alpha format exists the opaque
    // list is never empty.
    if (alpha.empty()) throw EError("No available pixel formats with alpha!");
    std::vector<int> opaque;
    for (const int f : {pfXRGB, pfARGB, pfRGB, pf565, pf555, pf1555, pf4444}) {
        if (tex(f)) opaque.push_back(f);
    }
    // The first 16-bit opaque format in preference order, or the least preferred opaque format
    // when none has 16 bits.
    int sixteen = opaque.back();
    for (const int f : opaque) {
        if (FormatBits(f) == 16) {
            sixteen = f;
            break;
        }
    }
    TFormatClasses c;
    c.trueColorAlpha = ample ? alpha.front() : alpha.back();
    c.trueColorAlphaLow = alpha.back();
    c.trueColor = ample ? opaque.front() : sixteen;
    c.trueColorLow = sixteen;
    // Render-target classes fall back to 0 when the device can render to none of the listed
    // formats.
    c.alphaNormal = rt(pfARGB) ? pfARGB : rt(pf4444) ? pf4444 : 0;
    c.normal = rt(pf565) ? pf565 : rt(pf555) ? pf555 : rt(pfXRGB) ? pfXRGB : rt(pfRGB) ? pfRGB : 0;

    LogWrite("Selected pixel formats:");
    LogWrite("  TrueColorAlpha: " + std::string(FormatName(c.trueColorAlpha)));
    LogWrite("  TrueColorAlphaLow: " + std::string(FormatName(c.trueColorAlphaLow)));
    LogWrite("  TrueColor: " + std::string(FormatName(c.trueColor)));
    LogWrite("  TrueColorLow: " + std::string(FormatName(c.trueColorLow)));
    LogWrite("  AlphaNormal: " + std::string(FormatName(c.alphaNormal)));
    LogWrite("  Normal: " + std::string(FormatName(c.normal)));
    return c;
}

// Below a configured size the budget lies a third of the way from the configured size to the
// available one: 256 MiB available and 128 configured give (256+256)/3 = 170 MiB. Otherwise, from
// 33 MiB up, a third of the available amount is held back, so 512 available gives 512-170 = 342
// MiB.
std::int64_t TextureBudget(std::int64_t availableBytes, int configuredMB) {
    const std::int64_t a = availableBytes >> 20;
    const std::int64_t s = configuredMB;
    std::int64_t mb = a;
    if (s < a) {
        mb = (a + 2 * s) / 3;
    } else if (availableBytes >= 34603008) {
        mb = a - availableBytes / 3145728;
    }
    return mb << 20;
}

} // namespace dm
