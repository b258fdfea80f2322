// Pixel formats and their conversions: plain bit-field conversions through an
// 8-bit-per-channel pixel, rows converted in chunks of 1024 pixels, and a
// software S3TC decoder for the DXT block formats.
#include "engine2/ImageFormats.h"

#include "foundation/MyServis.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace dm {
namespace {

// Number of pixels converted per pass in ConvertRawImage; it sizes a stack buffer of 1024 TColor8
// values, about 4 KB, so very wide rows are handled in pieces.
constexpr int kChunk = 1024;

// Reads a 16-bit word low byte first whatever the host byte order, matching the little-endian
// pixel layout.
std::uint16_t Load16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
void Store16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Widening keeps the plain shift for 5- and 6-bit channels; 4-bit channels
// replicate their nibble; a 1-bit alpha is either fully clear or fully opaque.
constexpr std::uint8_t From5(unsigned v) {
    // Examples: 31 widens to 248 and 63 to 252, so a full channel reads back slightly below 255,
    // while From4(15) gives 255 and From4(8) gives 136.
    return static_cast<std::uint8_t>((v & 31) << 3);
}
constexpr std::uint8_t From6(unsigned v) {
    return static_cast<std::uint8_t>((v & 63) << 2);
}
constexpr std::uint8_t From4(unsigned v) {
    return static_cast<std::uint8_t>((v & 15) * 17);
}

// A 565 word keeps blue in bits 0..4, green in 5..10 and red in 11..15; TColor8 lists b, g, r, a,
// so the braces follow that order.
TColor8 From565(std::uint16_t v) {
    return {From5(v), From6(v >> 5), From5(v >> 11), 255};
}

} // namespace

std::string_view FormatName(int format) {
    switch (format) {
    case pf8Bit:
        return "8bit";
    case pf555:
        return "555";
    case pf1555:
        return "1555";
    case pf565:
        return "565";
    case pf4444:
        return "4444";
    case pfRGB:
        return "RGB";
    case pfXRGB:
        return "XRGB";
    case pfARGB:
        return "ARGB";
    case pfDXT1:
        return "DXT1";
    case pfDXT2:
        return "DXT2";
    case pfDXT3:
        return "DXT3";
    default:
        return "unknown";
    }
}

int FormatBits(int format) {
    // Indexed by format number, so the order must match TPixelFormat; DXT entries hold the bits of
    // a whole 4 x 4 block, 64 for DXT1 and 128 for the rest.
    static constexpr std::array<int, kPixelFormatCount> kBits = {0,  1,  4,  8,  16,  16,  16, 16,
                                                                 24, 32, 32, 64, 128, 128, 128};
    return format >= 0 && format < kPixelFormatCount ? kBits[static_cast<std::size_t>(format)] : 0;
}

bool FormatHasAlpha(int format) {
    return format == pf1555 || format == pf4444 || format == pfARGB || IsCompressed(format);
}

int BlockBytes(int format) {
    if (format == pfDXT1) return 8;
    return IsCompressed(format) ? 16 : 0;
}

std::size_t RowBytes(int format, int width) {
    // Bit counts round up to whole bytes, so a 1-bit row of 10 pixels takes (10 + 7) / 8 = 2
    // bytes; DXT rows are widths in blocks times the block size.
    if (width <= 0) return 0;
    if (IsCompressed(format))
        return static_cast<std::size_t>(width) * static_cast<std::size_t>(BlockBytes(format));
    return (static_cast<std::size_t>(width) * static_cast<std::size_t>(FormatBits(format)) + 7) / 8;
}

std::int32_t BitmapPitch(int format, int width) {
    const std::size_t row = RowBytes(format, width);
    // Example: ARGB at width 3 needs 12 bytes, rounded to 16; RGB at width 3 needs 9, rounded to
    // 12; DXT1 at 5 blocks stays 40, since block rows are not padded.
    const std::size_t align = FormatBits(format) == 32 ? 8 : IsCompressed(format) ? 1 : 4;
    return static_cast<std::int32_t>((row + align - 1) / align * align);
}

TBitmapImage::TBitmapImage(int width, int height, int format, int paletteEntries, int paletteKind) {
    // Limits are checked before any allocation, so a bad size throws without touching the object;
    // DXT sizes here are in blocks.
    constexpr int kMaxSide = 1 << 16;
    if (width < 1 || height < 1 || paletteEntries < 0 || width > kMaxSide || height > kMaxSide ||
        paletteEntries > 256 || format <= pfNone || format >= kPixelFormatCount) {
        throw EError("Images: Invalid parameters in TBMI.Create");
    }
    raw_.width = width;
    raw_.height = height;
    raw_.format = static_cast<std::uint8_t>(format);
    raw_.pitch = BitmapPitch(format, width);
    // Pixels start zeroed, and raw_ points into the owned vectors, so the view stays valid only
    // while this object lives and is not moved from.
    pixels_.assign(static_cast<std::size_t>(raw_.pitch) * static_cast<std::size_t>(height), 0);
    raw_.pixels = pixels_.data();
    if (paletteEntries > 0) {
        // Any palette kind other than pkRGB is stored as pkARGB, giving 3 or 4 bytes per entry in
        // the palette buffer.
        raw_.paletteKind = static_cast<std::uint8_t>(paletteKind == pkRGB ? pkRGB : pkARGB);
        palette_.assign(static_cast<std::size_t>(paletteEntries) * (raw_.paletteKind == pkRGB ? 3 : 4), 0);
        raw_.palette = palette_.data();
        raw_.paletteEntries = paletteEntries;
    }
}

TBitmapImage& TBitmapImage::operator=(TBitmapImage&& other) noexcept {
    if (this != &other) {
        pixels_ = std::move(other.pixels_);
        palette_ = std::move(other.palette_);
        // The copied view would still point at the other object's buffers, so both pointers are
        // set again from the vectors now owned here; an empty vector gives nullptr.
        raw_ = other.raw_;
        raw_.pixels = pixels_.empty() ? nullptr : pixels_.data();
        raw_.palette = palette_.empty() ? nullptr : palette_.data();
        // Clearing the source view makes the moved-from image report Empty() and hold no pointers
        // into buffers it no longer owns.
        other.raw_ = TRawImage{};
    }
    return *this;
}

TColor8 ReadPixel(const TRawImage& image, const std::uint8_t* row, int x) {
    switch (image.format) {
    case pf8Bit: {
        const int index = row[x];
        // A missing palette or an index past its end reads as opaque black instead of reading
        // outside the palette.
        if (image.palette == nullptr || index >= image.paletteEntries) return {0, 0, 0, 255};
        if (image.paletteKind == pkRGB) {
            const std::uint8_t* e = image.palette + index * 3;
            return {e[0], e[1], e[2], 255};
        }
        const std::uint8_t* e = image.palette + index * 4;
        return {e[0], e[1], e[2], e[3]};
    }
    case pf555: {
        const std::uint16_t v = Load16(row + 2 * x);
        return {From5(v), From5(v >> 5), From5(v >> 10), 255};
    }
    case pf1555: {
        const std::uint16_t v = Load16(row + 2 * x);
        // Only the top bit carries alpha, so it widens to either 0 or 255.
        return {From5(v), From5(v >> 5), From5(v >> 10), static_cast<std::uint8_t>((v & 0x8000) ? 255 : 0)};
    }
    case pf565:
        return From565(Load16(row + 2 * x));
    case pf4444: {
        const std::uint16_t v = Load16(row + 2 * x);
        return {From4(v), From4(v >> 4), From4(v >> 8), From4(v >> 12)};
    }
    case pfRGB: {
        const std::uint8_t* p = row + 3 * x;
        return {p[0], p[1], p[2], 255};
    }
    case pfXRGB: {
        const std::uint8_t* p = row + 4 * x;
        return {p[0], p[1], p[2], 255};
    }
    case pfARGB: {
        const std::uint8_t* p = row + 4 * x;
        return {p[0], p[1], p[2], p[3]};
    }
    default:
        // Compressed and sub-byte formats are not read here; they yield opaque black because
        // TColor8 defaults alpha to 255.
        return {};
    }
}

void WritePixel(int format, std::uint8_t* row, int x, TColor8 c) {
    switch (format) {
    case pf555:
        // The unused top bit of a 555 word is written as 1.
        Store16(row + 2 * x,
                static_cast<std::uint16_t>(0x8000 | ((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3)));
        break;
    case pf1555:
        // Alpha keeps only its top bit: values 128..255 become opaque and 0..127 clear.
        Store16(row + 2 * x, static_cast<std::uint16_t>(((c.a >> 7) << 15) | ((c.r >> 3) << 10) |
                                                        ((c.g >> 3) << 5) | (c.b >> 3)));
        break;
    case pf565:
        Store16(row + 2 * x, static_cast<std::uint16_t>(((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3)));
        break;
    case pf4444:
        Store16(row + 2 * x, static_cast<std::uint16_t>(((c.a >> 4) << 12) | ((c.r >> 4) << 8) |
                                                        ((c.g >> 4) << 4) | (c.b >> 4)));
        break;
    case pfRGB: {
        std::uint8_t* p = row + 3 * x;
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
        break;
    }
    case pfXRGB:
    case pfARGB: {
        std::uint8_t* p = row + 4 * x;
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
        p[3] = format == pfXRGB ? 255 : c.a;
        break;
    }
    default:
        break;
    }
}

void DecodeDxtBlock(int format, const std::uint8_t* block, TColor8 out[16]) {
    std::array<std::uint8_t, 16> alpha{};
    alpha.fill(255);
    const std::uint8_t* colourBlock = block;
    // For DXT2 and DXT3 the first 8 bytes hold 4-bit alpha, two texels per byte with the low
    // nibble first, and the colour block follows.
    if (format == pfDXT2 || format == pfDXT3) {
        for (int i = 0; i < 16; ++i)
            alpha[static_cast<std::size_t>(i)] = From4(block[i / 2] >> ((i & 1) * 4));
        colourBlock = block + 8;
    } else if (format == pfDXT5) {
        std::array<int, 8> levels{};
        levels[0] = block[0];
        levels[1] = block[1];
        // DXT5 alpha: when the first endpoint is larger, six levels are spread between the two
        // endpoints. Example: 255 and 0 give level 2 = (6 * 255) / 7 = 218. Otherwise four levels
        // lie between them and fixed 0 and 255 fill the last two slots.
        if (levels[0] > levels[1]) {
            for (int i = 1; i < 7; ++i)
                levels[static_cast<std::size_t>(i + 1)] = ((7 - i) * levels[0] + i * levels[1]) / 7;
        } else {
            for (int i = 1; i < 5; ++i)
                levels[static_cast<std::size_t>(i + 1)] = ((5 - i) * levels[0] + i * levels[1]) / 5;
            levels[6] = 0;
            levels[7] = 255;
        }
        std::uint64_t bits = 0;
        // Sixteen 3-bit indices fill the 48 bits of bytes 2..7, taken low byte first, so texel i
        // uses bits 3i..3i+2.
        for (int i = 0; i < 6; ++i) bits |= static_cast<std::uint64_t>(block[2 + i]) << (8 * i);
        for (int i = 0; i < 16; ++i) {
            alpha[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(levels[(bits >> (3 * i)) & 7]);
        }
        colourBlock = block + 8;
    }
    const std::uint16_t c0 = Load16(colourBlock);
    const std::uint16_t c1 = Load16(colourBlock + 2);
    std::array<TColor8, 4> colours{From565(c0), From565(c1), {}, {}};
    const auto mix = [](std::uint8_t a, std::uint8_t b, int wa, int wb, int d) {
        return static_cast<std::uint8_t>((wa * a + wb * b) / d);
    };
    const TColor8& a = colours[0];
    const TColor8& b = colours[1];
    // Four-colour mode interpolates thirds: red endpoints 248 and 0 give 165 and 82. DXT1 with c0
    // <= c1 instead uses the midpoint and a transparent black at index 3.
    if (c0 > c1 || format != pfDXT1) {
        colours[2] = {mix(a.b, b.b, 2, 1, 3), mix(a.g, b.g, 2, 1, 3), mix(a.r, b.r, 2, 1, 3), 255};
        colours[3] = {mix(a.b, b.b, 1, 2, 3), mix(a.g, b.g, 1, 2, 3), mix(a.r, b.r, 1, 2, 3), 255};
    } else {
        colours[2] = {mix(a.b, b.b, 1, 1, 2), mix(a.g, b.g, 1, 1, 2), mix(a.r, b.r, 1, 1, 2), 255};
        colours[3] = {0, 0, 0, 0};
    }
    for (int i = 0; i < 16; ++i) {
        // Each of the four row bytes holds 2-bit indices for one texel row, leftmost texel in the
        // low bits.
        const int index = (colourBlock[4 + i / 4] >> (2 * (i % 4))) & 3;
        TColor8 c = colours[static_cast<std::size_t>(index)];
        // DXT1 keeps the colour's own alpha, 0 only for its transparent index; the other formats
        // take the alpha decoded above.
        if (format != pfDXT1) c.a = alpha[static_cast<std::size_t>(i)];
        out[i] = c;
    }
}

std::int64_t TextureBytes(int width, int height, int format, int mipLevels) {
    std::int64_t total = 0;
    // A mipLevels of 0 or less still counts one level, and each level halves the sides down to 1.
    for (int level = 0; level < std::max(1, mipLevels); ++level) {
        const int w = std::max(1, width >> level);
        const int h = std::max(1, height >> level);
        if (IsCompressed(format)) {
            // Compressed levels round up to whole blocks. Example: 256 x 128 DXT1 with 3 levels
            // gives 16384 + 4096 + 1024 = 21504 bytes.
            total += static_cast<std::int64_t>((w + 3) / 4) * ((h + 3) / 4) * BlockBytes(format);
        } else {
            total += static_cast<std::int64_t>(w) * h * FormatBits(format) / 8;
        }
    }
    return total;
}

int FullMipLevels(int width, int height) {
    int levels = 1;
    // Counts halvings of the longer side. Example: 256 x 100 gives 9 levels, and 100 x 100 gives 7
    // (100, 50, 25, 12, 6, 3, 1).
    for (int side = std::max(width, height); side > 1; side >>= 1) ++levels;
    return levels;
}

int PixelWidth(const TRawImage& image) {
    return IsCompressed(image.format) ? image.width * 4 : image.width;
}
int PixelHeight(const TRawImage& image) {
    return IsCompressed(image.format) ? image.height * 4 : image.height;
}

void ConvertRawImage(const TRawImage& src, const TRawImage& dst) {
    if (src.pixels == nullptr || dst.pixels == nullptr) throw EError("image format not supported");
    // The source range includes pf8Bit, read through the palette, but the destination range starts
    // at pf555 because 8-bit output is handled separately above.
    const bool srcUncompressed = src.format >= pf8Bit && src.format <= pfARGB;
    const bool dstUncompressed = dst.format >= pf555 && dst.format <= pfARGB;

    // The destination cases are tested in this order: 8-bit, then DXT, then the plain formats.
    // Reordering them would send 8-bit or DXT targets down the per-pixel path, which cannot write
    // them.
    if (dst.format == pf8Bit) {
        if (src.format != pf8Bit) throw EError("No conversion to 8bit palette in loader!");
        const int w = std::min(src.width, dst.width);
        const int h = std::min(src.height, dst.height);
        for (int y = 0; y < h; ++y) std::memcpy(dst.Row(y), src.Row(y), static_cast<std::size_t>(w));
        return;
    }
    // A DXT destination only takes the same DXT format, copied as raw block rows, with both sizes
    // in blocks.
    if (IsCompressed(dst.format)) {
        if (src.format != dst.format) throw EError("image format not supported");
        const int w = std::min(src.width, dst.width);
        const int h = std::min(src.height, dst.height);
        for (int y = 0; y < h; ++y) std::memcpy(dst.Row(y), src.Row(y), RowBytes(dst.format, w));
        return;
    }
    if (!dstUncompressed) throw EError("image format not supported");

    if (IsCompressed(src.format)) {
        // The source is counted in blocks and the destination in pixels, so blocks on the edge are
        // decoded whole and only their pixels inside w x h are written.
        const int w = std::min(src.width * 4, dst.width);
        const int h = std::min(src.height * 4, dst.height);
        const int blockBytes = BlockBytes(src.format);
        TColor8 texels[16];
        for (int by = 0; by * 4 < h; ++by) {
            const std::uint8_t* blockRow = src.Row(by);
            for (int bx = 0; bx * 4 < w; ++bx) {
                DecodeDxtBlock(src.format, blockRow + bx * blockBytes, texels);
                for (int py = 0; py < 4 && by * 4 + py < h; ++py) {
                    std::uint8_t* out = dst.Row(by * 4 + py);
                    for (int px = 0; px < 4 && bx * 4 + px < w; ++px) {
                        WritePixel(dst.format, out, bx * 4 + px, texels[py * 4 + px]);
                    }
                }
            }
        }
        return;
    }
    if (!srcUncompressed) throw EError("image format not supported");

    const int w = std::min(src.width, dst.width);
    const int h = std::min(src.height, dst.height);
    // Equal formats copy rows byte for byte, keeping exact values that a widening round trip would
    // alter.
    if (src.format == dst.format) {
        for (int y = 0; y < h; ++y) std::memcpy(dst.Row(y), src.Row(y), RowBytes(dst.format, w));
        return;
    }
    std::array<TColor8, kChunk> chunk;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* in = src.Row(y);
        std::uint8_t* out = dst.Row(y);
        // Each row is read into the chunk and then written, at most 1024 pixels at a time.
        for (int x0 = 0; x0 < w; x0 += kChunk) {
            const int n = std::min(kChunk, w - x0);
            for (int i = 0; i < n; ++i) chunk[static_cast<std::size_t>(i)] = ReadPixel(src, in, x0 + i);
            for (int i = 0; i < n; ++i)
                WritePixel(dst.format, out, x0 + i, chunk[static_cast<std::size_t>(i)]);
        }
    }
}

} // namespace dm
