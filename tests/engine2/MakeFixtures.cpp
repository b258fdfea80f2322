// Writes the small picture and font files the engine2 tests read from
// tests/engine2/data. Every byte is spelled out here (JPEG data comes from
// libjpeg through EncodeJpeg), so the files can be made again and compared.
// Not part of the normal build: `ninja engine2-make-fixtures` and run it with the
// data folder as its argument.
#include "engine2/ImageCodecs.h"
#include "engine2/ImageFormats.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<std::uint8_t>;
// Writes the TGA, DDS, JPEG, font and text files that the engine2 tests read, each built byte by
// byte in memory and then written whole under the folder held in gOut. main sets gOut from its
// only argument and creates the folder, then calls each Make function once. Those functions build
// headers with TgaHeader or DdsHeader and add pixel data with PutPixel and PutColourBlock. Every
// helper appends to a caller-owned byte vector in little-endian order, so the order of calls is
// the order of bytes in the file. gOut must be set before any Write call, because every file path
// is relative to it.
std::filesystem::path gOut;

// Replaces any existing file of that name; the stream is not checked, so a failed open writes
// nothing and reports nothing.
void Write(const std::string& name, const TBytes& bytes) {
    std::ofstream out(gOut / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Low byte first; only the low 16 bits of v are kept.
void Put16(TBytes& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Little-endian: the low half is written first, so 0x12345678 becomes 78 56 34 12.
void Put32(TBytes& b, std::uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// The test picture: 4 x 3 pixels, ARGB, row 0 at the top.
constexpr std::uint32_t kPicture[3][4] = {
    {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF},
    {0x80102030, 0x00000000, 0xFF808080, 0xC0FFFF00},
    {0xFF000000, 0xFF00FFFF, 0x40FF00FF, 0xFF123456},
};

// Builds the 18-byte TGA header for a 4 x 3 picture; the origin fields are written as 0, 0 and the
// size as 4, 3. After it come idLength filler bytes 'a', 'b', ... as the image ID, so readers must
// skip them before the colour map or the pixels.
TBytes TgaHeader(int idLength, int mapType, int type, int mapFirst, int mapLength, int mapBits, int bpp,
                 int descriptor) {
    TBytes b{static_cast<std::uint8_t>(idLength), static_cast<std::uint8_t>(mapType),
             static_cast<std::uint8_t>(type)};
    Put16(b, static_cast<unsigned>(mapFirst));
    Put16(b, static_cast<unsigned>(mapLength));
    b.push_back(static_cast<std::uint8_t>(mapBits));
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, 4);
    Put16(b, 3);
    b.push_back(static_cast<std::uint8_t>(bpp));
    b.push_back(static_cast<std::uint8_t>(descriptor));
    for (int i = 0; i < idLength; ++i) b.push_back(static_cast<std::uint8_t>('a' + i % 26));
    return b;
}

// Appends one pixel in TGA order, which is blue, green, red and then alpha for 32 bpp. At 16 bpp
// it packs 1-5-5-5 and keeps only the top five bits of each channel, with the alpha bit set when
// alpha is at least 128. For example, 0xFFFF0000 becomes 0x8000 | (31 << 10) = 0xFC00.
void PutPixel(TBytes& b, std::uint32_t argb, int bpp) {
    const unsigned a = argb >> 24, r = (argb >> 16) & 255, g = (argb >> 8) & 255, bl = argb & 255;
    if (bpp == 16) {
        Put16(b, ((a >= 128) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (bl >> 3));
    } else {
        b.push_back(static_cast<std::uint8_t>(bl));
        b.push_back(static_cast<std::uint8_t>(g));
        b.push_back(static_cast<std::uint8_t>(r));
        if (bpp == 32) b.push_back(static_cast<std::uint8_t>(a));
    }
}

void MakeTrueColour(const std::string& name, int bpp, bool topFirst, int idLength) {
    // The low descriptor bits give the alpha bit count: 8 for 32 bpp, 1 for the 1-5-5-5 layout and
    // none for 24 bpp.
    const int attr = bpp == 32 ? 8 : bpp == 16 ? 1 : 0;
    TBytes b = TgaHeader(idLength, 0, 2, 0, 0, 0, bpp, attr | (topFirst ? 0x20 : 0));
    for (int n = 0; n < 3; ++n) {
        // Bottom-up files store picture row 2 first, so readers that flip rows get back kPicture's
        // top-to-bottom order.
        const int y = topFirst ? n : 2 - n;
        for (int x = 0; x < 4; ++x) PutPixel(b, kPicture[y][x], bpp);
    }
    Write(name, b);
}

// Run-length data whose packets cross rows: a run of 6, then 6 literal pixels.
void MakeRle(const std::string& name, int bpp, bool topFirst) {
    // Image type 10 is run-length true colour, with the same alpha bits as MakeTrueColour.
    TBytes b = TgaHeader(0, 0, 10, 0, 0, 0, bpp, (bpp == 32 ? 8 : 0) | (topFirst ? 0x20 : 0));
    const std::uint32_t run = 0xFF336699;
    const std::uint32_t literal[6] = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004, 0xFF000005, 0xFF000006};
    // The high bit marks a run packet, and the count is one less than the pixel count, so 0x85
    // repeats the next pixel 6 times. With 4-pixel rows, that fills row one and half of row two.
    b.push_back(0x80 | 5);
    PutPixel(b, run, bpp);
    // A raw packet of 6 pixels: it finishes row two and fills row three.
    b.push_back(5);
    for (const std::uint32_t p : literal) PutPixel(b, p, bpp);
    Write(name, b);
}

// Palette pictures: indices 0..11 in reading order, entries k -> colour k.
void MakePalette(const std::string& name, int mapBits, int first, bool topFirst) {
    // Colour-mapped type 1 with 12 map entries starting at index first and 8-bit indices. The map
    // entries are written at mapBits per entry, right after the header.
    TBytes b = TgaHeader(0, 1, 1, first, 12, mapBits, 8, topFirst ? 0x20 : 0);
    for (int k = 0; k < 12; ++k) PutPixel(b, kPicture[k / 4][k % 4], mapBits);
    for (int n = 0; n < 3; ++n) {
        const int y = topFirst ? n : 2 - n;
        // Indices are offset by first, so with first = 3 the stored indices run from 3 to 14 and
        // still select entries 0 to 11 of the written map.
        for (int x = 0; x < 4; ++x) b.push_back(static_cast<std::uint8_t>(first + y * 4 + x));
    }
    Write(name, b);
}

// Builds the 128-byte DDS header: the magic, a header size of 124, and flags for caps, height,
// width and pixel format, plus the mip-count flag when there is more than one level. The first
// zero fill runs up to the pixel-format block at byte 76, whose size is 32 and whose flag 4 marks
// a FourCC code. Four characters of fourCC are copied, so the argument must have at least four.
TBytes DdsHeader(int width, int height, int mips, const char* fourCC) {
    TBytes b{'D', 'D', 'S', ' '};
    Put32(b, 124);
    Put32(b, 0x1007 | (mips > 1 ? 0x20000 : 0));
    Put32(b, static_cast<std::uint32_t>(height));
    Put32(b, static_cast<std::uint32_t>(width));
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, static_cast<std::uint32_t>(mips));
    while (b.size() < 76) b.push_back(0);
    Put32(b, 32);
    Put32(b, 4);
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(fourCC[i]));
    while (b.size() < 128) b.push_back(0);
    return b;
}

// A DXT1 colour block: two 565 endpoints and 2-bit indices (row by row).
void PutColourBlock(TBytes& b, unsigned c0, unsigned c1, const int (&index)[16]) {
    Put16(b, c0);
    Put16(b, c1);
    // Each row of four 2-bit indices fills one byte with column 0 in the low bits. For example,
    // the gradient row 0,1,2,3 packs to 0xE4.
    for (int row = 0; row < 4; ++row) {
        std::uint8_t bits = 0;
        for (int col = 0; col < 4; ++col)
            bits |= static_cast<std::uint8_t>(index[row * 4 + col] << (2 * col));
        b.push_back(bits);
    }
}

constexpr int kZero[16] = {};
constexpr int kGradient[16] = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3};

// Each DDS file is built in b, written out, and then b is reassigned with a fresh header for the
// next file.
void MakeDds() {
    // DXT1 8 x 8: red, green, a 4-colour gradient, and a 3-colour block with transparency.
    TBytes b = DdsHeader(8, 8, 1, "DXT1");
    // The four 565 blocks run left to right and then top to bottom across the 2 x 2 block grid of
    // the 8 x 8 image.
    PutColourBlock(b, 0xF800, 0x0000, kZero);
    PutColourBlock(b, 0x07E0, 0x0000, kZero);
    PutColourBlock(b, 0xF800, 0x001F, kGradient);
    // Here c0 is not greater than c1, which selects DXT1's three-colour mode, where index 3 is
    // transparent.
    PutColourBlock(b, 0x001F, 0xF800, kGradient);
    Write("dxt1.dds", b);

    // DXT3 4 x 4 with two mip levels: explicit alpha 0..15 over a white block, then a 2 x 2 level.
    b = DdsHeader(4, 4, 2, "DXT3");
    // Explicit alpha uses 4 bits per texel, two per byte with the lower texel in the low nibble,
    // so the sixteen texels get alpha 0 to 15 in order.
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>((2 * i) | ((2 * i + 1) << 4)));
    PutColourBlock(b, 0xFFFF, 0x0000, kZero);
    // The 2 x 2 mip level still takes a whole 16-byte block: fully opaque alpha over a blue colour
    // block.
    for (int i = 0; i < 8; ++i) b.push_back(0xFF);
    PutColourBlock(b, 0x001F, 0x0000, kZero);
    Write("dxt3.dds", b);

    // DXT5 4 x 4: an 8-level alpha ramp (255 down to 0) and a 6-level block.
    b = DdsHeader(8, 4, 1, "DXT5");
    // A DXT5 alpha block: two endpoint bytes, then sixteen 3-bit indices packed little-endian into
    // 48 bits, of which the low 6 bytes of bits are written.
    const auto alphaBlock = [&](int a0, int a1, const int(&index)[16]) {
        b.push_back(static_cast<std::uint8_t>(a0));
        b.push_back(static_cast<std::uint8_t>(a1));
        std::uint64_t bits = 0;
        for (int i = 0; i < 16; ++i) bits |= static_cast<std::uint64_t>(index[i]) << (3 * i);
        for (int i = 0; i < 6; ++i) b.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    };
    constexpr int kRamp[16] = {0, 2, 3, 4, 5, 6, 7, 1, 0, 0, 0, 0, 1, 1, 1, 1};
    // a0 > a1 selects eight interpolated levels between 255 and 0.
    alphaBlock(255, 0, kRamp);
    PutColourBlock(b, 0x07E0, 0x0000, kZero);
    constexpr int kSix[16] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 0, 0, 0, 0, 0};
    // a0 <= a1 selects the six-level mode, in which indices 6 and 7 stand for fixed 0 and 255.
    alphaBlock(0, 250, kSix);
    PutColourBlock(b, 0xF800, 0x0000, kZero);
    Write("dxt5.dds", b);

    // DXT2 shares the DXT3 layout.
    b = DdsHeader(4, 4, 1, "DXT2");
    // Every alpha nibble is 8 over a mid-grey 565 colour.
    for (int i = 0; i < 8; ++i) b.push_back(0x88);
    PutColourBlock(b, 0x8410, 0x0000, kZero);
    Write("dxt2.dds", b);
}

// A 16 x 16 JPEG: left half red, right half blue; an alpha file of 0, 16 and 31 stripes.
void MakeJpeg() {
    dm::TBitmapImage picture(16, 16, dm::pfXRGB);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // The first 8 columns get one colour and the last 8 the other, so the JPEG edge falls
            // on an 8-pixel block boundary.
            dm::WritePixel(dm::pfXRGB, picture.Raw().Row(y), x,
                           x < 8 ? dm::TColor8{0, 0, 255, 255} : dm::TColor8{255, 0, 0, 255});
        }
    }
    const TBytes jpeg = dm::EncodeJpeg(picture.Raw(), 95);
    Write("photo.jpg", jpeg);
    // Both names get identical bytes; masked.jpg is paired with masked.raw as its alpha.
    Write("masked.jpg", jpeg);
    TBytes alpha;
    for (int y = 0; y < 16; ++y) {
        // One alpha byte per pixel (256 in all): rows 0 to 3 are 31, rows 4 to 7 are 16, and the
        // rest are 0.
        for (int x = 0; x < 16; ++x) alpha.push_back(static_cast<std::uint8_t>(y < 4 ? 31 : y < 8 ? 16 : 0));
    }
    Write("masked.raw", alpha);
}

// A software font with 8 x 16 cells drawn from text rows ('#' = 15, '+' = 8).
void MakeFont() {
    struct TGlyphArt {
        int code;
        int advance;
        const char* rows[8];
    };
    const TGlyphArt glyphs[] = {
        {'L', 8, {"#", "#", "#", "#", "#", "#", "#", "#"}},
        {'I', 8, {"...##", "...##", "...##", "...##", "...##", "...##", "...##", "...##"}},
        {'J',
         8,
         {".......#", ".......#", ".......#", ".......#", ".......#", ".......#", ".......#", ".......#"}},
        {'V', 8, {"#......#", "#......#", ".#....#", ".#....#", "..#..#", "..#..#", "...##", "...##"}},
        {'P',
         8,
         {".......+", ".......+", ".......+", ".......+", ".......+", ".......+", ".......+", ".......+"}},
        {'Q', 8, {"+", "+", "+", "+", "+", "+", "+", "+"}},
        {'a', 6, {"", "", "", "", "####", "#..#", "#..#", "####"}},
        {'-', 4, {"", "", "", "", "####", "", "", ""}},
        {'#', 5, {"#####", "#####", "", "", "", "", "", ""}},
    };
    constexpr int kCellWidth = 16;
    constexpr int kCellHeight = 8;
    constexpr int kRowBytes = kCellWidth / 2;
    constexpr int kCellBytes = kRowBytes * kCellHeight;
    // The 480-byte header holds a cell index per character code in bytes 0 to 223 and an advance
    // width in bytes 224 + code. 224 + 255 = 479 fits exactly, so any 8-bit code is in range.
    TBytes b(480, 0);
    b[20] = kCellHeight;
    b[21] = kCellWidth;
    b[22] = 1; // baseline shift 1
    b[24] = kCellBytes;
    // Cell 0 stays all zeros, so codes with no glyph, whose header byte is still 0, point at an
    // empty cell.
    TBytes cells(kCellBytes, 0); // cell 0: empty
    int next = 1;
    for (const TGlyphArt& g : glyphs) {
        TBytes cell(kCellBytes, 0);
        for (int row = 0; row < 8; ++row) {
            const std::string art = g.rows[row];
            for (int col = 0; col < static_cast<int>(art.size()); ++col) {
                // Characters other than '#' and '+', such as '.', leave the pixel at 0. Rows
                // shorter than the cell leave the remaining pixels empty.
                const int v = art[static_cast<std::size_t>(col)] == '#'   ? 15
                              : art[static_cast<std::size_t>(col)] == '+' ? 8
                                                                          : 0;
                // Two 4-bit pixels per byte: even columns in the low nibble and odd columns in the
                // high nibble.
                cell[static_cast<std::size_t>(row * kRowBytes + col / 2)] |=
                    static_cast<std::uint8_t>((col & 1) ? v << 4 : v);
            }
        }
        cells.insert(cells.end(), cell.begin(), cell.end());
        // Glyphs take cells 1, 2, ... in table order; the codes must stay below 224 or the index
        // would land in the advance area.
        b[static_cast<std::size_t>(g.code)] = static_cast<std::uint8_t>(next++);
        b[static_cast<std::size_t>(224 + g.code)] = static_cast<std::uint8_t>(g.advance);
    }
    // Space has no cell, only an advance of 3.
    b[224 + ' '] = 3;
    b.insert(b.end(), cells.begin(), cells.end());
    Write("tiny.fnt", b);
}

void MakeTextImages() {
    // Written as raw text bytes, with no terminating zero.
    const std::string card = "100 40\n10 20 30\n200 100 50\n255 255 255\n50 4\n!LIL\n50 20\nVaLa JIV\n";
    Write("card.txt", TBytes(card.begin(), card.end()));
    // Uses CRLF line ends, unlike card.txt.
    const std::string plain = "6 5\r\n1 2 3\r\n4 5 6\r\n7 8 9\r\n";
    Write("plain.txt", TBytes(plain.begin(), plain.end()));
}

} // namespace

int main(int argc, char** argv) {
    // Exit code 2 signals a usage error, and nothing is written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: engine2-make-fixtures DATA_FOLDER\n");
        return 2;
    }
    gOut = argv[1];
    std::filesystem::create_directories(gOut);
    MakeTrueColour("rgb24.tga", 24, false, 0);
    MakeTrueColour("rgb24_top.tga", 24, true, 5);
    MakeTrueColour("argb32.tga", 32, false, 0);
    MakeTrueColour("argb32_top.tga", 32, true, 0);
    MakeTrueColour("argb16.tga", 16, false, 0);
    MakeRle("rle24.tga", 24, false);
    MakeRle("rle32_top.tga", 32, true);
    MakePalette("pal24.tga", 24, 0, false);
    MakePalette("pal32_top.tga", 32, 3, true);
    MakeDds();
    MakeJpeg();
    MakeFont();
    MakeTextImages();
    return 0;
}
