// Pixel formats, raw pixel views and owned bitmaps, and the conversions between
// formats (including the software decoding of DXT blocks for devices that lack
// them). Everything the texture manager, the loaders and the fonts exchange is a
// TRawImage. Pixels are stored the way the little-endian device formats lay them
// out: 16- and 32-bit pixels as little-endian words, 24-bit pixels as B, G, R.
// Relies on foundation/MyServis for EError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace dm {

// Pixel format numbers as the image files and the texture manager use them.
enum TPixelFormat : std::uint8_t {
    pfNone = 0,
    pf1Bit = 1,
    pf4Bit = 2,
    pf8Bit = 3,  // palette index
    pf555 = 4,   // X1R5G5B5
    pf1555 = 5,  // A1R5G5B5
    pf565 = 6,   // R5G6B5
    pf4444 = 7,  // A4R4G4B4
    pfRGB = 8,   // R8G8B8, bytes B, G, R
    pfXRGB = 9,  // X8R8G8B8
    pfARGB = 10, // A8R8G8B8
    pfDXT1 = 11,
    pfDXT2 = 12,
    pfDXT3 = 13,
    pfDXT5 = 14,
};
inline constexpr int kPixelFormatCount = 15;

// The format's name for logs and dumps ("565", "ARGB"...); "unknown" for the rest.
std::string_view FormatName(int format);
// Bits per pixel; for DXT formats the bits of one 4 x 4 block.
int FormatBits(int format);
// Whether the format is one of the DXT block formats.
constexpr bool IsCompressed(int format) {
    return format >= pfDXT1 && format <= pfDXT5;
}
// Whether pixels of the format carry alpha (DXT1 counts: it has a transparent colour).
bool FormatHasAlpha(int format);
// Bytes of one DXT block (8 or 16), 0 for other formats.
int BlockBytes(int format);
// Bytes a row of width pixels takes before padding (DXT: a row of blocks, width in blocks).
std::size_t RowBytes(int format, int width);

// Palette kinds of a raw image.
enum TPaletteKind : std::uint8_t { pkNone = 0, pkRGB = 1, pkARGB = 3 };

// A view of pixels it does not own. DXT images count width and height in blocks.
// Palette entries are stored blue first (B, G, R for kind 1; B, G, R, A for kind 3).
struct TRawImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint8_t format = pfNone;
    std::uint8_t paletteKind = pkNone;
    std::uint8_t* pixels = nullptr;
    std::int32_t pitch = 0;
    std::uint8_t* palette = nullptr;
    std::int32_t paletteEntries = 0;

    // The first byte of row y.
    std::uint8_t* Row(int y) const { return pixels + static_cast<std::ptrdiff_t>(y) * pitch; }
};

// A raw image that owns its pixels and palette. The pitch is the row size rounded
// up to 4 bytes for 8-, 16- and 24-bit formats and to 8 bytes for 32-bit formats.
class TBitmapImage {
public:
    TBitmapImage() = default;
    // width and height >= 1 and paletteEntries >= 0, else EError
    // "Images: Invalid parameters in TBMI.Create". DXT sizes are in blocks.
    TBitmapImage(int width, int height, int format, int paletteEntries = 0, int paletteKind = pkARGB);

    // The view of the pixels (and palette); valid while this object lives.
    const TRawImage& Raw() const { return raw_; }
    TRawImage& Raw() { return raw_; }
    int Width() const { return raw_.width; }
    int Height() const { return raw_.height; }
    int Format() const { return raw_.format; }
    bool Empty() const { return raw_.pixels == nullptr; }

    TBitmapImage(TBitmapImage&& other) noexcept { *this = std::move(other); }
    TBitmapImage& operator=(TBitmapImage&& other) noexcept;
    TBitmapImage(const TBitmapImage&) = delete;
    TBitmapImage& operator=(const TBitmapImage&) = delete;

private:
    TRawImage raw_;
    std::vector<std::uint8_t> pixels_;
    std::vector<std::uint8_t> palette_;
};

// The pitch a TBitmapImage uses for a row of width pixels (blocks for DXT).
std::int32_t BitmapPitch(int format, int width);

// One pixel as 8-bit channels, the common ground of all conversions.
struct TColor8 {
    std::uint8_t b = 0, g = 0, r = 0, a = 255;
};

// Reads pixel x of a row in an uncompressed format (8-bit through the palette).
TColor8 ReadPixel(const TRawImage& image, const std::uint8_t* row, int x);
// Writes pixel x of a row in an uncompressed format other than 8-bit.
void WritePixel(int format, std::uint8_t* row, int x, TColor8 c);
// Packs a colour as a 32-bit ARGB value and back.
constexpr std::uint32_t PackArgb(TColor8 c) {
    return (std::uint32_t{c.a} << 24) | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}
constexpr TColor8 UnpackArgb(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

// Decodes one 4 x 4 DXT block into 16 pixels, row by row.
void DecodeDxtBlock(int format, const std::uint8_t* block, TColor8 out[16]);

// Copies the smaller of both sizes from src to dst, converting pixels when the
// formats differ. DXT sources are decoded (dst sizes count pixels then, src sizes
// blocks); DXT destinations need the same DXT source. An 8-bit destination needs an
// 8-bit source ("No conversion to 8bit palette in loader!") and is copied as
// indices. Other impossible pairs raise "image format not supported".
void ConvertRawImage(const TRawImage& src, const TRawImage& dst);

// The size in bytes of a texture of width x height pixels with mipLevels levels.
std::int64_t TextureBytes(int width, int height, int format, int mipLevels);
// The number of levels of a full mip chain down to 1 x 1.
int FullMipLevels(int width, int height);

// Width and height in pixels of a raw image (blocks times 4 for DXT).
int PixelWidth(const TRawImage& image);
int PixelHeight(const TRawImage& image);

} // namespace dm
