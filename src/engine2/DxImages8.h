// The texture manager. Every picture the painter draws is a TDxManagedTexture:
// a system-memory copy in its pixel format plus, while resident, a place in video
// memory. Small pictures share atlas textures (metatextures, slots 0..63),
// others own a texture (slots 64..1023). When the video-memory budget runs out
// the least recently used textures are released and later uploaded again from
// their copies. Also here: the supported-format choice, the format classes the
// game loads its kinds of pictures in, and the texture budget.
// Relies on RenderDevice (the device), ImageFormats, foundation/MyServis (the
// "TexMan" section, the log, EError) and platform/Files (dumps).
#pragma once

#include "engine2/ImageFormats.h"
#include "engine2/RenderDevice.h"
#include "foundation/MyServis.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dm {

// Capability flags of an image.
enum : std::uint32_t {
    tcSystemCopy = 0x2,      // has a system-memory copy
    tcRenderTarget = 0x10,   // can be drawn into
    tcNoUpload = 0x100,      // never uploaded from a copy
    tcNeverResident = 0x200, // never made resident by MakeOnline
    tcOwnTexture = 0x400,    // owns a whole texture of its own size
    tcRenderTargetCaps = 0x511,
};

// Flags of AllocImage.
enum : std::uint32_t {
    afMipChain = 0x1,     // a full mip chain
    afOwnTexture = 0x2,   // the image owns its texture
    afRenderTarget = 0x4, // a render target, created in video memory at once
    afForTiles = 0x8,     // a picture to be cut into tiles: a copy only, never resident
    afPowerOfTwo = 0x10,  // width and height enlarged to powers of two
};

inline constexpr int kTextureSlots = 1024;
inline constexpr int kMetaSlots = 64;
inline constexpr int kMaxMetaTextures = 63;
inline constexpr int kMaxFreeRects = 16;
inline constexpr int kMaxMetaImages = 32;
inline constexpr int kPaletteSlots = 256;

// An integer rectangle, right and bottom exclusive.
struct TRectI {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const TRectI&) const = default;
};

// An image the painter can draw: where it lies inside its texture.
class TTexture {
public:
    std::uint8_t pixelFormat = pfNone;
    std::int32_t x = 0, y = 0;          // position inside its texture, pixels
    std::int32_t width = 0, height = 0; // pixels
    float uLeft = 0, vTop = 0, uRight = 1, vBottom = 1;
    std::uint8_t mipLevels = 1;
    std::uint32_t caps = 0;
    std::string name; // at most 15 characters
};

// An image whose pixels can be locked.
class TTextureImage : public TTexture {
public:
    std::uint8_t* lockedPixels = nullptr;
    std::int32_t lockedPitch = 0;
};

// An image with a device texture.
class TDxTexture : public TTextureImage {
public:
    TDeviceTexture deviceTexture = 0;
    int paletteSlot = -1;
    float halfTexelU = 0, halfTexelV = 0;
};

class TDxTextureMan;

// An image of the texture manager. Created by AllocImage, destroyed by FreeImage;
// callers hold it by pointer in between.
class TDxManagedTexture : public TDxTexture {
public:
    // Locks a mip level of the system copy ("Can't lock surface" when there is none).
    void Lock(int mipLevel = 0);
    // The locked pixels ("Texture not locked!"); DXT images report sizes in blocks;
    // an image with a palette slot carries its 256-entry 32-bit palette.
    TRawImage GetRawImage();
    // Ends a lock; the next MakeOnline uploads the pixels again.
    void Unlock();
    // Gives the image a palette of 256 ARGB entries, taking a palette slot
    // ("Cannot allocate palette - no available slots").
    void SetPalette(std::span<const std::uint32_t, 256> entries);
    // Makes the image the device's render target ("SART: Texture is nil!" without a texture).
    void SetAsRenderTarget();

    std::int32_t Handle() const { return handle_; }
    int Slot() const { return slot_; }
    bool Locked() const { return locked_; }
    bool Resident() const { return resident_; }
    bool Allocated() const { return allocated_; }
    int AtlasWidth() const { return atlasWidth_; }
    int AtlasHeight() const { return atlasHeight_; }
    // When the image was last made online (ClockNowMs).
    std::int64_t UseStamp() const { return useStamp_; }
    // Set when a render target had to be created again after its texture was lost.
    bool ContentLost() const { return contentLost_; }
    void ClearContentLost() { contentLost_ = false; }

    TDxManagedTexture(const TDxManagedTexture&) = delete;
    TDxManagedTexture& operator=(const TDxManagedTexture&) = delete;
    ~TDxManagedTexture();

private:
    friend class TDxTextureMan;
    explicit TDxManagedTexture(TDxTextureMan& owner) : owner_(owner) {}

    TDxTextureMan& owner_;
    std::int32_t handle_ = 0;
    std::vector<TBitmapImage> copy_; // one per mip level
    std::array<std::uint8_t, 1024> palette_{};
    int slot_ = -1;
    std::int64_t useStamp_ = 0;
    int atlasWidth_ = 0, atlasHeight_ = 0;
    int lockedLevel_ = 0;
    bool locked_ = false;
    bool resident_ = false;
    bool allocated_ = false;
    bool contentLost_ = false;
};

// A metatexture as the dump and the tests see it.
struct TMetaTextureInfo {
    int slot = 0;
    TDeviceTexture texture = 0;
    int width = 0, height = 0, format = 0;
    double lastUse = 0;
    std::vector<TRectI> freeRects;
    std::vector<const TDxManagedTexture*> images;
};

class TDxTextureMan {
public:
    // budgetBytes: video memory the manager may fill (see TextureBudget).
    TDxTextureMan(TRenderDevice& device, std::int64_t budgetBytes);
    ~TDxTextureMan();
    TDxTextureMan(const TDxTextureMan&) = delete;
    TDxTextureMan& operator=(const TDxTextureMan&) = delete;

    // Creates an image (see the af* flags); atlasWidth/atlasHeight is the preferred
    // metatexture size. The image is not resident yet (render targets are).
    TDxManagedTexture* AllocImage(int width, int height, std::string_view name, std::uint32_t flags,
                                  int format, int atlasWidth = 512, int atlasHeight = 512);
    // Releases an image and its place in video memory.
    void FreeImage(TDxManagedTexture* image);
    // Makes an image resident (placing, evicting and uploading as needed).
    void MakeOnline(TDxManagedTexture* image);
    // Always true: the manager can take images at any time.
    bool Ready() const { return true; }
    // Releases every video-memory texture (device loss); images become non-resident.
    void ReleaseAll();
    // Releases the least recently used textures.
    void FreeVidMem();

    // "MemUsage: <used> of <budget>".
    std::string MemUsageText() const;
    // "Used meta: <metatextures>, tex: <own textures>".
    std::string SlotUsageText() const;
    // Writes "texman<n>.txt" (n = 1..9, then no more) into the user folder.
    void Dump(std::string_view reason);

    // The supported replacement of a format ("Failed to choose valid pixel format!").
    int ChooseFormat(int format) const;
    // Asks the device again which formats it supports (after a reset).
    void RefreshFormats();

    TRenderDevice& Device() const { return device_; }
    std::int64_t Budget() const;
    void SetBudget(std::int64_t bytes);
    std::int64_t MemoryInUse() const;
    int OwnTexturesInUse() const;
    std::vector<TMetaTextureInfo> MetaTextures() const;
    // How many images exist.
    std::size_t ImageCount() const;

private:
    friend class TDxManagedTexture;

    struct TSlot {
        TDeviceTexture texture = 0;
        int width = 0, height = 0, format = 0;
        std::uint32_t caps = 0;
        int mipLevels = 1;
        TDxManagedTexture* owner = nullptr;
        std::int64_t size = 0;
        double lastUse = 0; // smoothed ClockNowMs of its uses; -1 for render targets
        bool inUse = false;
    };
    struct TMeta {
        std::vector<TRectI> freeRects;
        std::vector<TDxManagedTexture*> images;
    };

    // Runs work under the section, then writes the dumps it produced outside it.
    template <class F>
    void Locked(F&& work);
    // Enters a new image in the table (creating a render target's texture) and logs it.
    TDxManagedTexture* Register(std::unique_ptr<TDxManagedTexture> image, std::uint32_t flags,
                                bool renderTarget);
    bool PlaceOwn(TDxManagedTexture& image, std::int64_t stamp);
    bool PlaceInAtlas(TDxManagedTexture& image, std::int64_t stamp);
    bool CreateSlotTexture(int slot, int width, int height, int format, int levels, bool renderTarget);
    void Upload(TDxManagedTexture& image);
    void CreateRenderTarget(TDxManagedTexture& image);
    void ReleaseSlot(int slot);
    void FreeVidMemLocked();
    void MergeFreeRects(TMeta& meta);
    void DumpLocked(std::string_view reason);
    void WritePendingDumps();
    int TakePaletteSlot();

    TRenderDevice& device_;
    mutable TMyCriticalSection section_{"TexMan"};
    std::bitset<kPixelFormatCount> formats_;
    std::int64_t budget_ = 0;
    std::int64_t inUse_ = 0;
    std::array<TSlot, kTextureSlots> slots_{};
    std::array<TMeta, kMetaSlots> metas_{};
    std::vector<int> freeOwnSlots_;
    std::vector<int> metaInUse_;
    std::vector<std::unique_ptr<TDxManagedTexture>> images_;
    std::array<bool, kPaletteSlots> paletteUsed_{};
    std::int32_t nextHandle_ = 1;
    int dumps_ = 0;
    std::vector<std::pair<int, std::string>> pendingDumps_;
};

// The process-wide texture manager the loaders use (nullptr when there is none).
TDxTextureMan* TextureMan();
// Installs the process-wide texture manager (nullptr removes it).
void SetTextureMan(TDxTextureMan* manager);

// The pixel formats each kind of picture is loaded in.
struct TFormatClasses {
    int trueColorAlpha = 0;    // UI pictures, skins, spell cards, help and style images
    int trueColorAlphaLow = 0; // card masks, style images marked LOW
    int trueColor = 0;         // creature card pictures, the card back
    int trueColorLow = 0;      // tiled background textures
    int alphaNormal = 0;       // render targets with alpha (0 when none)
    int normal = 0;            // opaque render targets (0 when none)
};
// Chooses the classes from the device's formats and available memory (memory is
// ample when it is at least hintMB); logs "Selected pixel formats:".
// EError "No available pixel formats with alpha!" without 4444 and ARGB.
TFormatClasses ChooseFormatClasses(const TDeviceCaps& caps, int hintMB = 20);

// The texture budget in bytes from the device's available texture memory and the
// configured video memory in MB.
std::int64_t TextureBudget(std::int64_t availableBytes, int configuredMB);

} // namespace dm
