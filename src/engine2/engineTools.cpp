// Picture loading into the texture manager, cutting parts and tiles, and saving JPEGs.
#include "engine2/engineTools.h"

#include "foundation/MyServis.h"
#include "platform/Clock.h"
#include "platform/Files.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

namespace dm {
namespace {

// Counters read by ImageLoadStats. They are atomic so loads on several threads can add to them
// without a lock. Only LoadImageFromFile adds to them, once per successful load.
std::atomic<std::int64_t> gLoadCount{0};
std::atomic<std::int64_t> gLoadMs{0};

// The same cap is given to ReadWholeFile for every picture and for its ".raw" alpha file: 256 <<
// 20 bytes, which is 256 MiB.
constexpr std::uintmax_t kMaxImageFileBytes = 256u << 20;

// Takes the text after the last backslash or slash ("a\b.c/d" gives "d"), or the whole name when
// there is none. FindImageFile uses it so that a dot in a folder name is not taken for an
// extension.
std::string_view FilePart(std::string_view name) {
    const std::size_t cut = name.find_last_of("\\/");
    return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

// Flags of AllocImage for the atlas size a caller asks for.
std::uint32_t AtlasFlags(int atlasWidth, int atlasHeight) {
    // Only matching pairs of -1, -2 or -3 give own-texture flags. Mixed pairs such as (-1, 512),
    // and positive sizes, give 0, which leaves the placement in a shared atlas to AllocImage.
    if (atlasWidth == -1 && atlasHeight == -1) return afOwnTexture;
    if (atlasWidth == -2 && atlasHeight == -2) return afOwnTexture | afPowerOfTwo;
    if (atlasWidth == -3 && atlasHeight == -3) return afOwnTexture | afPowerOfTwo | afMipChain;
    return 0;
}

// The image name: the file name from after its first "\", at most 16 characters.
std::string ImageName(std::string_view name) {
    const std::size_t cut = name.find('\\');
    const std::string_view rest = cut == std::string_view::npos ? name : name.substr(cut + 1);
    return std::string(rest.substr(0, 16));
}

// Releases an image unless released first; keeps a failed load from leaving it behind.
class TImageGuard {
public:
    // A null pointer means there is nothing to free. The destructor swallows every exception
    // because it runs while a failed load is unwinding, and a second throw there would terminate
    // the program.
    TImageGuard(TDxTextureMan& manager, TDxManagedTexture* image) : manager_(manager), image_(image) {}
    ~TImageGuard() {
        if (image_ == nullptr) return;
        try {
            if (image_->Locked()) image_->Unlock();
            manager_.FreeImage(image_);
        } catch (...) {
        }
    }
    // Hands the image over to the caller. Call it last, after every write has succeeded, so that
    // an earlier throw still frees the image.
    TDxManagedTexture* Release() { return std::exchange(image_, nullptr); }
    TImageGuard(const TImageGuard&) = delete;
    TImageGuard& operator=(const TImageGuard&) = delete;

private:
    TDxTextureMan& manager_;
    TDxManagedTexture* image_;
};

// Locks a level for a scope.
class TLevelLock {
public:
    // Unlocking in the destructor keeps a decoding exception from leaving the level locked. The
    // TRawImage from Raw() is only valid while the lock object lives.
    TLevelLock(TDxManagedTexture& image, int level) : image_(image) { image_.Lock(level); }
    ~TLevelLock() { image_.Unlock(); }
    TRawImage Raw() { return image_.GetRawImage(); }
    TLevelLock(const TLevelLock&) = delete;
    TLevelLock& operator=(const TLevelLock&) = delete;

private:
    TDxManagedTexture& image_;
};

TDxManagedTexture* LoadInto(TDxTextureMan& manager, const TImageFile& file, int atlasWidth, int atlasHeight,
                            int format, bool forTiles) {
    const TBytes bytes(file.bytes);
    TImageInfo info;
    // This first pass reads only the header, which sizes the allocation. The pixels are decoded by
    // the second switch, after AllocImage has succeeded.
    switch (DetectImageKind(bytes)) {
    case TImageKind::Dds:
        info = ReadDdsInfo(bytes);
        break;
    case TImageKind::Tga:
        info = ReadTgaInfo(bytes);
        break;
    case TImageKind::Jpeg:
        info = ReadJpegInfo(bytes);
        // A JPEG with a ".raw" alpha file is forced to pfARGB so that the image has an alpha
        // channel to hold it.
        if (file.alpha) info.format = pfARGB;
        break;
    case TImageKind::Text: {
        const TTextImage text = ParseTextImage(bytes);
        // A text image is parsed here only for its size, then parsed again when it is rendered
        // below.
        info = {TImageKind::Text, text.width, text.height, pfARGB, 1};
        break;
    }
    default:
        throw EError("image format not supported");
    }

    // A format of 0 asks for the file's own format. ChooseFormat still decides which format the
    // image actually gets.
    const int chosen = manager.ChooseFormat(format == 0 ? info.format : format);
    std::uint32_t flags = AtlasFlags(atlasWidth, atlasHeight);
    if (forTiles) flags |= afForTiles;
    // A DDS with more than one mip level gets a mip chain whatever the atlas arguments asked for.
    if (info.kind == TImageKind::Dds && info.mipLevels > 1) flags |= afMipChain;

    TDxManagedTexture* image = manager.AllocImage(info.width, info.height, ImageName(file.name), flags,
                                                  chosen, atlasWidth, atlasHeight);
    TImageGuard keep(manager, image);

    switch (info.kind) {
    case TImageKind::Dds: {
        // Only the levels that both the file and the allocated image have are copied. A file with
        // 9 levels going into an image with 1 fills level 0 only.
        const int levels = std::min<int>(info.mipLevels, image->mipLevels);
        for (int level = 0; level < levels; ++level) {
            const TBitmapImage blocks = DecodeDdsLevel(bytes, level);
            TLevelLock lock(*image, level);
            ConvertRawImage(blocks.Raw(), lock.Raw());
        }
        break;
    }
    case TImageKind::Tga: {
        TLevelLock lock(*image, 0);
        const TRawImage raw = lock.Raw();
        DecodeTgaInto(bytes, raw);
        // For an 8-bit TGA with a palette, each index 0..255 is read as a pixel to get its colour.
        // Entries past paletteEntries stay zero in the table given to SetPalette.
        if (raw.format == pf8Bit && raw.palette != nullptr) {
            std::array<std::uint32_t, 256> entries{};
            for (int i = 0; i < std::min(256, raw.paletteEntries); ++i) {
                const auto index = static_cast<std::uint8_t>(i);
                entries[static_cast<std::size_t>(i)] = PackArgb(ReadPixel(raw, &index, 0));
            }
            image->SetPalette(entries);
        }
        break;
    }
    case TImageKind::Jpeg: {
        const TBitmapImage decoded = file.alpha ? DecodeJpeg(bytes, TBytes(*file.alpha)) : DecodeJpeg(bytes);
        TLevelLock lock(*image, 0);
        ConvertRawImage(decoded.Raw(), lock.Raw());
        break;
    }
    case TImageKind::Text: {
        const TBitmapImage drawn = RenderTextImage(ParseTextImage(bytes));
        TLevelLock lock(*image, 0);
        ConvertRawImage(drawn.Raw(), lock.Raw());
        break;
    }
    default:
        break;
    }
    return keep.Release();
}

} // namespace

std::optional<std::string> FindImageFile(std::string_view name) {
    // A name whose file part already has an extension is looked up as given, with no fallback to
    // the list of extensions.
    if (FilePart(name).find('.') != std::string_view::npos) {
        if (FindGameFile(name)) return std::string(name);
        return std::nullopt;
    }
    // The first extension that exists wins, so "x.dds" shadows "x.tga".
    for (const char* extension : {".dds", ".tga", ".jpg", ".txt"}) {
        std::string candidate = std::string(name) + extension;
        if (FindGameFile(candidate)) return candidate;
    }
    return std::nullopt;
}

TImageFile ReadImageFile(std::string_view name) {
    const std::optional<std::string> found = FindImageFile(name);
    if (!found) throw EError(std::string(name) + " not found");
    TImageFile file;
    file.name = *found;
    try {
        file.bytes = ReadWholeFile(*FindGameFile(file.name), kMaxImageFileBytes);
        // A JPEG can have a sidecar alpha file: "pics\sky.jpg" looks for "pics\sky.raw". A missing
        // sidecar is not an error, and the alpha is then left empty.
        if (DetectImageKind(file.bytes) == TImageKind::Jpeg) {
            const std::size_t dot = file.name.rfind('.');
            const std::string rawName = file.name.substr(0, dot) + ".raw";
            if (const auto rawPath = FindGameFile(rawName))
                file.alpha = ReadWholeFile(*rawPath, kMaxImageFileBytes);
        }
    } catch (const TFileError& e) {
        // File errors are rethrown as EError so that callers need to catch only one kind.
        throw EError(e.what());
    }
    return file;
}

TImageRead ReadImageAhead(std::string_view name) {
    TImageRead read{std::string(name), std::nullopt, {}};
    try {
        // Both kinds of exception are caught, so the read never throws. The stored text is what
        // LoadReadImage reports later.
        read.file = ReadImageFile(name);
    } catch (const TBaseException& e) {
        read.error = e.Text();
    } catch (const std::exception& e) {
        read.error = e.what();
    }
    return read;
}

TDxManagedTexture* LoadReadImage(const TImageRead& read, int atlasWidth, int atlasHeight, int format,
                                 bool forTiles) {
    TDxTextureMan* manager = TextureMan();
    if (manager == nullptr) {
        throw EError(read.name + " - Loading failed: texture manager doesn't exist!");
    }
    // The manager is checked before the read result, so a missing manager is reported even when
    // the read has also failed.
    if (!read.file) throw EError(read.name + " - Loading failed: " + read.error);
    try {
        // Decoding and allocation errors get the same "<name> - Loading failed: " prefix as read
        // errors.
        return LoadInto(*manager, *read.file, atlasWidth, atlasHeight, format, forTiles);
    } catch (const TBaseException& e) {
        throw EError(read.name + " - Loading failed: " + e.Text());
    } catch (const std::exception& e) {
        throw EError(read.name + " - Loading failed: " + e.what());
    }
}

TDxManagedTexture* LoadImageFromFile(std::string_view name, int atlasWidth, int atlasHeight, int format,
                                     bool forTiles) {
    // The manager is checked here, before anything is read from disk.
    if (TextureMan() == nullptr) {
        throw EError(std::string(name) + " - Loading failed: texture manager doesn't exist!");
    }
    const std::int64_t start = ClockNowMs();
    TDxManagedTexture* image = LoadReadImage(ReadImageAhead(name), atlasWidth, atlasHeight, format, forTiles);
    const std::int64_t spent = ClockNowMs() - start;
    // Samples of 0 ms or of 5000 ms and more are left out of the statistics. A failed load has
    // already thrown above, so it is never counted.
    if (spent > 0 && spent < 5000) {
        gLoadCount.fetch_add(1);
        gLoadMs.fetch_add(spent);
    }
    return image;
}

TImageLoadStats ImageLoadStats() {
    return {gLoadCount.load(), gLoadMs.load()};
}

TDxManagedTexture* CopyImagePart(TDxManagedTexture* image, int x, int y, int width, int height,
                                 int atlasWidth, int atlasHeight) {
    TDxTextureMan* manager = TextureMan();
    if (manager == nullptr || image == nullptr) throw EError("CopyImagePart: no image");
    // Compressed formats are stored in blocks, so a part cannot be taken at an arbitrary pixel
    // offset.
    if (IsCompressed(image->pixelFormat)) throw EError("CopyImagePart: compressed images cannot be cut");
    // The bound is written as x > width - part width instead of x + part width > width, which
    // cannot overflow. For an image 100 wide, x = 90 with width 20 gives 90 > 80, so the part is
    // rejected.
    if (x < 0 || y < 0 || width < 1 || height < 1 || x > image->width - width || y > image->height - height) {
        throw EError("CopyImagePart: part outside the image");
    }
    TDxManagedTexture* part =
        manager->AllocImage(width, height, "p_" + image->name, AtlasFlags(atlasWidth, atlasHeight),
                            image->pixelFormat, atlasWidth, atlasHeight);
    TImageGuard keep(*manager, part);
    {
        TLevelLock source(*image, 0);
        TLevelLock target(*part, 0);
        TRawImage from = source.Raw();
        // The source view is moved to start at the byte of pixel (x, y) and is shrunk to the
        // part's size. ConvertRawImage then copies only that window.
        const std::size_t offset = RowBytes(from.format, x);
        from.pixels = from.Row(y) + offset;
        from.width = width;
        from.height = height;
        ConvertRawImage(from, target.Raw());
        // The palette is copied only for 8-bit sources that have a palette slot. Each index is
        // read through the source view to get its colour.
        if (from.format == pf8Bit && image->paletteSlot >= 0) {
            std::array<std::uint32_t, 256> entries{};
            for (int i = 0; i < 256; ++i) {
                const std::uint8_t index = static_cast<std::uint8_t>(i);
                entries[static_cast<std::size_t>(i)] = PackArgb(ReadPixel(from, &index, 0));
            }
            part->SetPalette(entries);
        }
    }
    // The inner block has ended by now, so both level locks are released before ownership is
    // handed over.
    return keep.Release();
}

void SaveJPEG(const TRawImage& image, std::string_view fileName, int quality) {
    const std::vector<std::uint8_t> bytes = EncodeJpeg(image, quality);
    try {
        WriteFileAtomic(UserPath(fileName), bytes);
    } catch (const TFileError& e) {
        throw EError(e.what());
    }
}

// ---- large images ----

TLargeImage::TLargeImage(std::string_view name, double precache, int atlasWidth, int atlasHeight,
                         int tileSize, int format)
    : manager_(TextureMan()), tileSize_(tileSize) {
    // Rejected before the divisions below, which would fail on 0.
    if (tileSize < 1) throw EError("TLargeImage: invalid tile size");
    TDxManagedTexture* source = LoadImageFromFile(name, atlasWidth, atlasHeight, format, true);
    // The source is needed only while cutting. Its guard frees it when the constructor ends; the
    // tiles are separate copies.
    TImageGuard sourceGuard(*manager_, source);
    width_ = source->width;
    height_ = source->height;
    // The division rounds up: a width of 1000 with tiles of 256 gives 4 columns, the last one 232
    // wide.
    columns_ = (width_ + tileSize - 1) / tileSize;
    rows_ = (height_ + tileSize - 1) / tileSize;
    // More than 16 tiles a side is rejected. This also keeps column and row within the 16 digits
    // of kHex used for the names below.
    if (columns_ > kMaxLargeImageTiles || rows_ > kMaxLargeImageTiles) {
        throw EError("TLargeImage: picture too large - " + std::string(name));
    }
    const std::string_view tail = name.size() > 12 ? name.substr(name.size() - 12) : name;
    static constexpr char kHex[] = "0123456789ABCDEF";
    try {
        for (int column = 0; column < columns_; ++column) {
            for (int row = 0; row < rows_; ++row) {
                const int w = std::min(tileSize, width_ - column * tileSize);
                const int h = std::min(tileSize, height_ - row * tileSize);
                // Full tiles pass -1, -1 and get their own texture. Edge tiles use the caller's
                // atlas size.
                const bool full = w == tileSize && h == tileSize;
                TDxManagedTexture* tile = CopyImagePart(source, column * tileSize, row * tileSize, w, h,
                                                        full ? -1 : atlasWidth, full ? -1 : atlasHeight);
                // The tile is pushed before it is renamed so that the catch below frees it if
                // renaming throws. The pushing order is column by column, which is the order
                // Tile() indexes.
                tiles_.push_back(tile);
                // The name is the column digit, the row digit, "_" and the last 12 characters of
                // the name. Column 10, row 3 gives "A3_" followed by that tail.
                tile->name = std::string{kHex[column], kHex[row], '_'} + std::string(tail);
            }
        }
    } catch (...) {
        // Frees the tiles made so far, because the destructor does not run for a constructor that
        // throws. The source guard frees the source, and the exception is then rethrown.
        for (TDxManagedTexture* tile : tiles_) manager_->FreeImage(tile);
        throw;
    }
    Precache(precache);
}

TLargeImage::~TLargeImage() {
    for (TDxManagedTexture* tile : tiles_) {
        try {
            // Each tile is freed in its own try, so one failure is only logged and the rest are
            // still freed.
            manager_->FreeImage(tile);
        } catch (const std::exception& e) {
            LogWrite(std::string("TLargeImage: ") + e.what());
        }
    }
}

TDxManagedTexture* TLargeImage::Tile(int column, int row) const {
    if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return nullptr;
    // The index counts column by column: with 3 rows, tile (2, 1) is at 2 × 3 + 1 = 7.
    return tiles_[static_cast<std::size_t>(column * rows_ + row)];
}

void TLargeImage::Precache(double fraction) {
    const auto total = static_cast<double>(tiles_.size());
    // The tile count is rounded and clamped: 12 tiles with a fraction of 0.3 gives 3.6, which
    // rounds to 4. A negative fraction makes none resident, and one above 1 makes all of them
    // resident.
    const auto count = static_cast<std::size_t>(std::clamp(std::nearbyint(total * fraction), 0.0, total));
    for (std::size_t i = 0; i < count; ++i) manager_->MakeOnline(tiles_[i]);
}

void TLargeImage::Draw(TCanvas& canvas, int x, int y, std::uint32_t colour) const {
    for (int column = 0; column < columns_; ++column) {
        for (int row = 0; row < rows_; ++row) {
            // Both loops stay inside columns_ and rows_, so Tile() never returns nullptr here.
            canvas.DrawImage(x + column * tileSize_, y + row * tileSize_, *Tile(column, row), colour);
        }
    }
}

} // namespace dm
