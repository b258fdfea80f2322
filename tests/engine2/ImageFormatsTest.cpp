// Pixel formats: bit-field conversions, bitmap pitches and DXT block decoding.
#include "engine2/ImageFormats.h"

#include "Engine2Support.h"

#include <gtest/gtest.h>

namespace dm {
namespace {

using test::ErrorOf;

// Converts one ARGB pixel into `format` and reads it back as ARGB.
std::uint32_t RoundTrip(std::uint32_t argb, int format) {
    TBitmapImage src(1, 1, pfARGB);
    WritePixel(pfARGB, src.Raw().Row(0), 0, UnpackArgb(argb));
    TBitmapImage mid(1, 1, format);
    ConvertRawImage(src.Raw(), mid.Raw());
    return PackArgb(ReadPixel(mid.Raw(), mid.Raw().Row(0), 0));
}

TEST(ImageFormats, ConversionsTakeTopBitsAndWidenByTheirRules) {
    struct TCase {
        std::uint32_t in;
        int format;
        std::uint32_t out;
    };
    const TCase cases[] = {
        {0xFFFFFFFF, pf555, 0xFFF8F8F8}, // 5 bits shifted into place, no alpha
        {0x00FFFFFF, pf555, 0xFFF8F8F8}, // formats without alpha read as 255
        {0xFF123456, pf565, 0xFF103450}, // 5-6-5 narrowing then widening by shift
        {0xFFFFFFFF, pf565, 0xFFF8FCF8},
        {0x80FF0000, pf1555, 0xFFF80000}, // the one alpha bit reads fully
                                          // opaque
        {0x7FFF0000, pf1555, 0x00F80000}, // or fully clear
        {0xF0A05010, pf4444, 0xFFAA5511}, // 4-bit channels replicate their nibble
        {0x12345678, pfRGB, 0xFF345678},
        {0x12345678, pfXRGB, 0xFF345678},
        {0x12345678, pfARGB, 0x12345678},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(RoundTrip(c.in, c.format), c.out) << "format " << c.format << " in " << std::hex << c.in;
    }
}

TEST(ImageFormats, ConversionCopiesTheSmallerSizeInChunks) {
    TBitmapImage wide(1500, 2, pfRGB); // longer than one 1024-pixel chunk
    for (int x = 0; x < 1500; ++x)
        WritePixel(pfRGB, wide.Raw().Row(1), x, {static_cast<std::uint8_t>(x), 0x50, 0xA0, 255});
    TBitmapImage target(1400, 3, pf4444);
    ConvertRawImage(wide.Raw(), target.Raw());
    EXPECT_EQ(PackArgb(ReadPixel(target.Raw(), target.Raw().Row(1), 1300)),
              0xFFAA5511u); // blue 1300 & 255 = 0x14
    EXPECT_EQ(PackArgb(ReadPixel(target.Raw(), target.Raw().Row(2), 5)), 0u)
        << "rows beyond the source stay untouched";
}

TEST(ImageFormats, BitmapPitchesAndInvalidParameters) {
    EXPECT_EQ(TBitmapImage(3, 1, pf565).Raw().pitch, 8);   // 6 bytes rounded to 4
    EXPECT_EQ(TBitmapImage(3, 1, pfRGB).Raw().pitch, 12);  // 9 bytes rounded to 4
    EXPECT_EQ(TBitmapImage(3, 1, pfARGB).Raw().pitch, 16); // 12 bytes rounded to 8
    EXPECT_EQ(TBitmapImage(2, 1, pfDXT1).Raw().pitch, 16); // two blocks of 8 bytes
    EXPECT_EQ(TBitmapImage(5, 1, pf8Bit, 256).Raw().paletteEntries, 256);
    for (const auto& make : std::vector<std::function<void()>>{[] { TBitmapImage(0, 1, pfARGB); },
                                                               [] { TBitmapImage(1, 0, pfARGB); },
                                                               [] { TBitmapImage(1, 1, pfARGB, -1); }}) {
        EXPECT_EQ(ErrorOf(make), "Images: Invalid parameters in TBMI.Create");
    }
}

TEST(ImageFormats, PaletteImagesExpandThroughTheirEntries) {
    TBitmapImage rgbPalette(2, 1, pf8Bit, 2, pkRGB);
    const std::uint8_t entries[] = {1, 2, 3, 4, 5, 6};
    std::copy(std::begin(entries), std::end(entries), rgbPalette.Raw().palette);
    rgbPalette.Raw().Row(0)[0] = 1;
    rgbPalette.Raw().Row(0)[1] = 200; // beyond the palette: black rather than a read outside it
    TBitmapImage out(2, 1, pfARGB);
    ConvertRawImage(rgbPalette.Raw(), out.Raw());
    EXPECT_EQ(PackArgb(ReadPixel(out.Raw(), out.Raw().Row(0), 0)), 0xFF060504u);
    EXPECT_EQ(PackArgb(ReadPixel(out.Raw(), out.Raw().Row(0), 1)), 0xFF000000u);
    EXPECT_EQ(ErrorOf([&] { ConvertRawImage(out.Raw(), rgbPalette.Raw()); }),
              "No conversion to 8bit palette in loader!");
}

std::array<std::uint32_t, 16> DecodeBlock(int format, std::vector<std::uint8_t> block) {
    TColor8 texels[16];
    DecodeDxtBlock(format, block.data(), texels);
    std::array<std::uint32_t, 16> out{};
    for (int i = 0; i < 16; ++i) out[static_cast<std::size_t>(i)] = PackArgb(texels[i]);
    return out;
}

TEST(ImageFormats, DxtBlocksDecodeToTheirKnownColours) {
    // DXT1 four-colour block: red to blue in thirds.
    const auto four = DecodeBlock(pfDXT1, {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4});
    EXPECT_EQ(four[0], 0xFFF80000u);
    EXPECT_EQ(four[1], 0xFF0000F8u);
    EXPECT_EQ(four[2], 0xFFA50052u);
    EXPECT_EQ(four[3], 0xFF5200A5u);
    // DXT1 three-colour block (c0 <= c1): the midpoint and transparent black.
    const auto three = DecodeBlock(pfDXT1, {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4});
    EXPECT_EQ(three[2], 0xFF7C007Cu);
    EXPECT_EQ(three[3], 0x00000000u);
    // DXT3: explicit 4-bit alpha replicated, colour always four-colour.
    std::vector<std::uint8_t> dxt3 = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE,
                                      0x00, 0x00, 0x00, 0xF8, 0,    0,    0,    0};
    const auto explicitAlpha = DecodeBlock(pfDXT3, dxt3);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(explicitAlpha[static_cast<std::size_t>(i)] >> 24, static_cast<unsigned>(i * 17));
    EXPECT_EQ(explicitAlpha[0] & 0xFFFFFF, 0u) << "c0 < c1 still gives colour 0 = black in DXT3";
    // DXT5: 8-level ramp between 255 and 0, and the 6-level mode with 0 and 255 at the ends.
    const auto dxt5 = [](int a0, int a1) {
        std::vector<std::uint8_t> block = {static_cast<std::uint8_t>(a0), static_cast<std::uint8_t>(a1)};
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(i) << (3 * i); // pixel i uses index i
        for (int i = 0; i < 6; ++i) block.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
        const std::vector<std::uint8_t> colour = {0xE0, 0x07, 0, 0, 0, 0, 0, 0};
        block.insert(block.end(), colour.begin(), colour.end());
        return block;
    };
    const auto eight = DecodeBlock(pfDXT5, dxt5(255, 0));
    const unsigned eightLevels[8] = {255, 0, 218, 182, 145, 109, 72, 36};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(eight[static_cast<std::size_t>(i)] >> 24, eightLevels[i]) << i;
    EXPECT_EQ(eight[0] & 0xFFFFFF, 0x00FC00u);
    const auto six = DecodeBlock(pfDXT5, dxt5(0, 250));
    const unsigned sixLevels[8] = {0, 250, 50, 100, 150, 200, 0, 255};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(six[static_cast<std::size_t>(i)] >> 24, sixLevels[i]) << i;
}

TEST(ImageFormats, CompressedImagesConvertOnlyToUncompressedOrTheirOwnFormat) {
    TBitmapImage blocks(1, 1, pfDXT1);
    TBitmapImage other(1, 1, pfDXT5);
    EXPECT_EQ(ErrorOf([&] { ConvertRawImage(blocks.Raw(), other.Raw()); }), "image format not supported");
    TBitmapImage pixels(3, 3, pf565);
    EXPECT_EQ(ErrorOf([&] { ConvertRawImage(blocks.Raw(), pixels.Raw()); }), "");
}

TEST(ImageFormats, NamesAndSizes) {
    EXPECT_EQ(FormatName(pf565), "565");
    EXPECT_EQ(FormatName(pfDXT3), "DXT3");
    EXPECT_EQ(FormatName(pfDXT5), "unknown");
    EXPECT_EQ(FormatName(99), "unknown");
    EXPECT_EQ(TextureBytes(256, 256, pfARGB, 1), 262144);
    EXPECT_EQ(TextureBytes(4, 4, pfARGB, 3), 64 + 16 + 4);
    EXPECT_EQ(TextureBytes(8, 8, pfDXT1, 1), 32);
    EXPECT_EQ(FullMipLevels(256, 64), 9);
}

} // namespace
} // namespace dm
