// Picture readers and writers on the fixture files of tests/engine2/data (made by
// MakeFixtures.cpp), their error texts, and damaged copies of every fixture.
#include "engine2/ImageCodecs.h"

#include "Engine2Support.h"
#include "engine2/DirectText.h"
#include "engine2/engineTools.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

namespace dm {
namespace {

using test::ErrorOf;
using test::Fixture;

// Packing any pixel format to ARGB lets every test compare one 32-bit value.
std::uint32_t Argb(const TBitmapImage& image, int x, int y) {
    return PackArgb(ReadPixel(image.Raw(), image.Raw().Row(y), x));
}

// The picture every true-colour TGA fixture holds (row 0 at the top).
constexpr std::uint32_t kPicture[3][4] = {
    {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF},
    {0x80102030, 0x00000000, 0xFF808080, 0xC0FFFF00},
    {0xFF000000, 0xFF00FFFF, 0x40FF00FF, 0xFF123456},
};

// Used for files without alpha, which read back opaque.
std::uint32_t Opaque(std::uint32_t c) {
    return c | 0xFF000000u;
}
// The 1555 form keeps the top 5 bits of each colour and one alpha bit. For example 0xC0FFFF00
// becomes 0xFFF8F800 and 0x40FF00FF becomes 0x00F800F8.
std::uint32_t As1555(std::uint32_t c) {
    const std::uint32_t rgb = c & 0x00F8F8F8u;
    return (c >> 24) >= 128 ? rgb | 0xFF000000u : rgb;
}

TEST(TgaReader, EveryKindDecodesToThePictureInItsOwnFormat) {
    struct TCase {
        const char* file;
        int format;
        std::uint32_t (*expect)(std::uint32_t);
        bool noAttributeBits = false; // the descriptor's attribute bits cleared
    };
    const TCase cases[] = {
        {"rgb24.tga", pfRGB, Opaque},
        {"rgb24_top.tga", pfRGB, Opaque}, // top-first rows and a 5-byte id field
        {"argb32.tga", pfARGB, [](std::uint32_t c) { return c; }},
        {"argb32_top.tga", pfARGB, [](std::uint32_t c) { return c; }},
        {"argb32.tga", pfARGB, [](std::uint32_t c) { return c; }, true}, // 32 bits keep their alpha
        {"argb16.tga", pf1555, As1555},
        {"argb16.tga", pf1555, [](std::uint32_t c) { return Opaque(As1555(c)); }, true},
        {"pal24.tga", pf8Bit, Opaque},                                // 24-bit palette entries
        {"pal32_top.tga", pf8Bit, [](std::uint32_t c) { return c; }}, // 32-bit entries starting at 3
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.noAttributeBits ? " without attribute bits" : ""));
        std::vector<std::uint8_t> bytes = Fixture(c.file);
        // Byte 17 is the TGA image descriptor. Clearing its low four bits, the attribute-bit
        // count, keeps the row-order bit.
        if (c.noAttributeBits) bytes[17] &= 0xF0;
        ASSERT_EQ(DetectImageKind(bytes), TImageKind::Tga);
        const TBitmapImage image = DecodeTga(bytes);
        ASSERT_EQ(image.Format(), c.format);
        ASSERT_EQ(image.Width(), 4);
        ASSERT_EQ(image.Height(), 3);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(Argb(image, x, y), c.expect(kPicture[y][x])) << x << "," << y;
        }
    }
}

TEST(TgaReader, RunLengthPacketsMayCrossRows) {
    const std::uint32_t run = 0xFF336699;
    // The two expectations mirror each other: six run pixels fill the first stored row and two
    // pixels of the next, then six literal pixels follow, bottom-up in one file and top-first in
    // the other.
    const std::uint32_t expectBottomUp[3][4] = {{0xFF000003, 0xFF000004, 0xFF000005, 0xFF000006},
                                                {run, run, 0xFF000001, 0xFF000002},
                                                {run, run, run, run}};
    const std::uint32_t expectTopFirst[3][4] = {{run, run, run, run},
                                                {run, run, 0xFF000001, 0xFF000002},
                                                {0xFF000003, 0xFF000004, 0xFF000005, 0xFF000006}};
    const TBitmapImage bottomUp = DecodeTga(Fixture("rle24.tga"));
    const TBitmapImage topFirst = DecodeTga(Fixture("rle32_top.tga"));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(Argb(bottomUp, x, y), expectBottomUp[y][x]) << x << "," << y;
            EXPECT_EQ(Argb(topFirst, x, y), expectTopFirst[y][x]) << x << "," << y;
        }
    }
}

TEST(TgaReader, DecodingIntoAnExistingImageChecksPalettesAndConverts) {
    const std::vector<std::uint8_t> palette = Fixture("pal32_top.tga");
    // A 10-entry palette cannot hold the file's palette. A 256-entry 8 x 8 image takes it, with
    // the picture in its top-left 4 x 3.
    TBitmapImage small(4, 3, pf8Bit, 10);
    EXPECT_EQ(ErrorOf([&] { DecodeTgaInto(palette, small.Raw()); }), "Too small palette!");
    TBitmapImage enough(8, 8, pf8Bit, 256);
    DecodeTgaInto(palette, enough.Raw());
    EXPECT_EQ(Argb(enough, 3, 2), 0xFF123456u);
    TBitmapImage indexed(4, 3, pf8Bit, 256);
    EXPECT_EQ(ErrorOf([&] { DecodeTgaInto(Fixture("argb32.tga"), indexed.Raw()); }),
              "No conversion to 8bit palette in loader!");
    // Decoding into a smaller 4444 image is accepted. Pixel (0, 1), 0x80102030, keeps 4 bits per
    // channel, and each nibble reads back doubled: 0x88112233.
    TBitmapImage smaller(2, 2, pf4444);
    DecodeTgaInto(Fixture("argb32.tga"), smaller.Raw());
    EXPECT_EQ(Argb(smaller, 0, 1), 0x88112233u);
}

TEST(TgaReader, WrittenTgaReadsBackTheSamePixels) {
    const TBitmapImage original = DecodeTga(Fixture("argb32.tga"));
    for (const bool topFirst : {true, false}) {
        const std::vector<std::uint8_t> bytes = EncodeTga32(original.Raw(), topFirst);
        // 0x08 is eight attribute bits, and 0x20 is added for top-first rows.
        EXPECT_EQ(bytes[17], topFirst ? 0x28 : 0x08);
        const TBitmapImage again = DecodeTga(bytes);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 4; ++x) EXPECT_EQ(Argb(again, x, y), kPicture[y][x]);
        }
    }
}

TEST(DdsReader, DxtBlocksDecodeToKnownColours) {
    const TBitmapImage dxt1 = DecodeImage(Fixture("dxt1.dds"));
    ASSERT_EQ(dxt1.Width(), 8);
    // DXT colours are stored as 565, so full red reads back as F8 and full green as FC.
    EXPECT_EQ(Argb(dxt1, 0, 0), 0xFFF80000u);
    EXPECT_EQ(Argb(dxt1, 7, 3), 0xFF00FC00u);
    EXPECT_EQ(Argb(dxt1, 0, 4), 0xFFF80000u); // gradient block: colour 0, 1, 2/3 mix, 1/3 mix
    EXPECT_EQ(Argb(dxt1, 1, 4), 0xFF0000F8u);
    // Two thirds red and one third blue: 0xF8 * 2 / 3 = 0xA5 and 0xF8 / 3 rounds to 0x52.
    EXPECT_EQ(Argb(dxt1, 2, 4), 0xFFA50052u);
    EXPECT_EQ(Argb(dxt1, 6, 7), 0xFF7C007Cu); // three-colour block: midpoint
    EXPECT_EQ(Argb(dxt1, 7, 7), 0x00000000u); // and transparent black

    const std::vector<std::uint8_t> dxt3 = Fixture("dxt3.dds");
    // ReadDdsInfo reads only the header: the format and the number of mip levels.
    const TImageInfo info = ReadDdsInfo(dxt3);
    EXPECT_EQ(info.format, pfDXT3);
    EXPECT_EQ(info.mipLevels, 2);
    const TBitmapImage level0 = DecodeImage(dxt3);
    // Explicit 4-bit alpha i becomes i * 17, mapping 0..15 onto 0..255, over 565 white.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Argb(level0, i % 4, i / 4), static_cast<std::uint32_t>(i * 17) << 24 | 0xF8FCF8u);
    // Unlike DecodeImage, DecodeDdsLevel returns the level still in its DXT3 format.
    const TBitmapImage level1 = DecodeDdsLevel(dxt3, 1);
    EXPECT_EQ(level1.Format(), pfDXT3);
    EXPECT_EQ(level1.Width(), 1);

    const TBitmapImage dxt5 = DecodeImage(Fixture("dxt5.dds"));
    EXPECT_EQ(Argb(dxt5, 0, 0), 0xFF00FC00u);
    EXPECT_EQ(Argb(dxt5, 1, 0) >> 24, 218u);
    EXPECT_EQ(Argb(dxt5, 5, 0), 0xFAF80000u); // six-level block, index 1 = 250
    EXPECT_EQ(Argb(dxt5, 6, 0) >> 24, 50u);
    EXPECT_EQ(Argb(DecodeImage(Fixture("dxt2.dds")), 0, 0),
              0x88808080u); // decoded like DXT3, colours as stored
}

TEST(JpegReader, DecodesAndTakesAlphaFromTheRawFile) {
    const std::vector<std::uint8_t> photo = Fixture("photo.jpg");
    const TBitmapImage rgb = DecodeJpeg(photo);
    EXPECT_EQ(rgb.Format(), pfRGB);
    // JPEG is lossy, so only the RGB channels are compared, each within 12.
    const auto near = [](std::uint32_t a, std::uint32_t b) {
        for (int shift = 0; shift < 24; shift += 8) {
            if (std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255)) > 12)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(near(Argb(rgb, 2, 2), 0xFFFF0000)) << std::hex << Argb(rgb, 2, 2);
    EXPECT_TRUE(near(Argb(rgb, 13, 13), 0xFF0000FF)) << std::hex << Argb(rgb, 13, 13);

    const std::vector<std::uint8_t> alpha = Fixture("masked.raw");
    const TBitmapImage argb = DecodeJpeg(Fixture("masked.jpg"), TBytes(alpha));
    EXPECT_EQ(argb.Format(), pfARGB);
    // Raw alpha values are scaled from 0..31 up to 0..255: 16 * 255 / 31 is about 131.6, which
    // reads back as 132.
    EXPECT_EQ(Argb(argb, 3, 0) >> 24, 255u); // raw 31
    EXPECT_EQ(Argb(argb, 3, 5) >> 24, 132u); // raw 16
    EXPECT_EQ(Argb(argb, 3, 12) >> 24, 0u);
    const std::vector<std::uint8_t> shortAlpha(alpha.begin(), alpha.end() - 1);
    EXPECT_EQ(ErrorOf([&] { DecodeJpeg(photo, TBytes(shortAlpha)); }), "JPEG alpha file is too short");
    std::vector<std::uint8_t> loud(alpha.size(), 200); // out-of-range raw values saturate
    EXPECT_EQ(Argb(DecodeJpeg(photo, TBytes(loud)), 0, 0) >> 24, 255u);
}

TEST(JpegWriter, RefusesFormatsItCannotSaveAndRoundTrips) {
    for (const int format : {pf8Bit, pf4444, pfDXT1}) {
        // A palette image needs its 256 entries to be built at all.
        TBitmapImage image(4, 4, format, format == pf8Bit ? 256 : 0);
        EXPECT_EQ(ErrorOf([&] { EncodeJpeg(image.Raw(), 90); }), "Can't save JPEG: wrong pixel format!")
            << format;
    }
    TBitmapImage grey(8, 8, pf565);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) WritePixel(pf565, grey.Raw().Row(y), x, {128, 128, 128, 255});
    }
    // At quality 100 the mid grey comes back within 3 of 128.
    const TBitmapImage back = DecodeJpeg(EncodeJpeg(grey.Raw(), 100));
    EXPECT_NEAR(static_cast<int>(Argb(back, 4, 4) & 255), 128, 3);
}

TEST(TextImage, DrawsFillBorderAndTexts) {
    UnloadSoftFonts();
    const std::vector<std::uint8_t> card = Fixture("card.txt");
    EXPECT_EQ(DetectImageKind(card), TImageKind::Text);
    // The table was just emptied, so a text image that draws texts fails until SetTextImageFonts
    // names fonts.
    EXPECT_EQ(ErrorOf([&] { DecodeImage(card); }), "TXT: undefined fonts");

    const TBitmapImage plain = DecodeImage(Fixture("plain.txt")); // CR LF lines, no texts: no fonts needed
    EXPECT_EQ(Argb(plain, 0, 0), 0xFF040506u);
    EXPECT_EQ(Argb(plain, 5, 4), 0xFF040506u);
    EXPECT_EQ(Argb(plain, 2, 2), 0xFF010203u);

    const int font = LoadSoftFontBytes(Fixture("tiny.fnt"), "tiny.fnt");
    ASSERT_NE(font, 0);
    SetTextImageFonts(font, font);
    const TBitmapImage drawn = DecodeImage(card);
    ASSERT_EQ(drawn.Width(), 100);
    ASSERT_EQ(drawn.Height(), 40);
    // The top, bottom and right edges carry one colour, and (5, 30) inside carries another.
    for (int x = 0; x < 100; ++x) {
        EXPECT_EQ(Argb(drawn, x, 0), 0xFFC86432u);
        EXPECT_EQ(Argb(drawn, x, 39), 0xFFC86432u);
    }
    for (int y = 0; y < 40; ++y) EXPECT_EQ(Argb(drawn, 99, y), 0xFFC86432u);
    EXPECT_EQ(Argb(drawn, 5, 30), 0xFF0A141Eu);
    int white = 0;
    for (int y = 1; y < 39; ++y) {
        // Only the inner area, inside the one-pixel edges, is counted.
        for (int x = 1; x < 99; ++x) white += Argb(drawn, x, y) == 0xFFFFFFFFu;
    }
    EXPECT_GT(white, 10) << "the texts are drawn in the text colour";
    UnloadSoftFonts();
}

// A valid JPEG with its frame size patched to width x height.
std::vector<std::uint8_t> JpegClaiming(int width, int height) {
    // The scan looks for the first SOF0 marker (FF C0). After the marker come a 2-byte length and
    // a precision byte, then the height and width as big-endian 16-bit values. If no marker is
    // found, the bytes come back unchanged.
    std::vector<std::uint8_t> bytes = Fixture("photo.jpg");
    for (std::size_t i = 0; i + 8 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            bytes[i + 5] = static_cast<std::uint8_t>(height >> 8);
            bytes[i + 6] = static_cast<std::uint8_t>(height);
            bytes[i + 7] = static_cast<std::uint8_t>(width >> 8);
            bytes[i + 8] = static_cast<std::uint8_t>(width);
            break;
        }
    }
    return bytes;
}

// The bytes in with overwrite the fixture from offset at onward. The caller must keep at +
// with.size() within the file.
std::vector<std::uint8_t> Patched(std::string_view fixture, std::size_t at, std::vector<std::uint8_t> with) {
    std::vector<std::uint8_t> bytes = Fixture(fixture);
    std::copy(with.begin(), with.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return bytes;
}

std::vector<std::uint8_t> Text(std::string_view s) {
    return {s.begin(), s.end()};
}

// A keep larger than the file leaves it whole.
std::vector<std::uint8_t> Cut(std::string_view fixture, std::size_t keep) {
    std::vector<std::uint8_t> bytes = Fixture(fixture);
    bytes.resize(std::min(keep, bytes.size()));
    return bytes;
}

// Streams libjpeg reads with a warning load as other readers show them, and the
// warning goes to the log; streams it cannot read are refused.
TEST(JpegReader, WarningsAreLoggedAndThePictureLoads) {
    const std::vector<std::uint8_t> photo = Fixture("photo.jpg");
    const std::uint8_t startOfScan[] = {0xFF, 0xDA};
    // Looks for the start-of-scan marker FF DA; the two stray bytes are inserted just before it.
    const auto scan = std::search(photo.begin(), photo.end(), std::begin(startOfScan), std::end(startOfScan));
    ASSERT_NE(scan, photo.end());
    std::vector<std::uint8_t> padded = photo; // two stray bytes before the start-of-scan marker
    padded.insert(padded.begin() + (scan - photo.begin()), {0x00, 0x00});

    const std::filesystem::path logPath = test::TempDir() / "jpeg-warnings.log";
    // The log goes to a temporary file, so its warnings can be read back below.
    LogOpen(logPath);
    const TBitmapImage clean = DecodeJpeg(photo);
    const TBitmapImage loaded = DecodeJpeg(padded);
    ASSERT_EQ(loaded.Width(), clean.Width());
    ASSERT_EQ(loaded.Height(), clean.Height());
    for (int y = 0; y < clean.Height(); ++y) {
        for (int x = 0; x < clean.Width(); ++x)
            ASSERT_EQ(Argb(loaded, x, y), Argb(clean, x, y)) << x << "," << y;
    }
    // Losing the last 20 bytes still decodes at full size, with a warning instead of an error.
    const TBitmapImage cut = DecodeJpeg(Cut("photo.jpg", photo.size() - 20)); // ends inside its data
    EXPECT_EQ(cut.Width(), clean.Width());
    const std::string log = test::ReadText(logPath);
    EXPECT_NE(log.find("JPEG warning: Corrupt JPEG data: 2 extraneous bytes before marker 0xda"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("JPEG warning: Premature end of JPEG file"), std::string::npos) << log;
    // A cut at 100 bytes falls inside the header and throws; only the "JPEG: " prefix of the
    // message is checked.
    EXPECT_EQ(ErrorOf([&] { DecodeJpeg(Cut("photo.jpg", 100)); }).substr(0, 6), "JPEG: ")
        << "a stream cut inside its header is refused";
}

TEST(ImageReaders, BadHeadersGiveTheirErrorTexts) {
    struct TCase {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* error;
    };
    // The offsets follow the TGA header: 2 is the image type, 3 the first palette index, 7 the
    // palette entry size, 12 the width and 16 the bits per pixel. For DDS, 16 is the width and 84
    // the four-character format code.
    const TCase cases[] = {
        {"grey TGA", Patched("rgb24.tga", 2, {3}), "Unsupported TGA image type - 3"},
        {"RLE palette TGA", Patched("pal24.tga", 2, {9}), "Unsupported TGA image type - 9"},
        {"8-bit true colour", Patched("rgb24.tga", 16, {8}), "Unsupported TGA bpp - 8"},
        {"16-bit RLE", Patched("rle24.tga", 16, {16}), "Unsupported TGA bpp - 16"},
        {"16-bit palette", Patched("pal24.tga", 7, {16}), "Unsupported TGA palette type - 16"},
        {"wide TGA", Patched("rgb24.tga", 12, {0x89, 0x13}), "TGA image is too large"},
        {"empty TGA", Patched("rgb24.tga", 12, {0, 0}), "Images: Invalid parameters in TBMI.Create"},
        {"palette past 256", Patched("pal24.tga", 3, {250, 0}), "Too small palette!"},
        {"truncated pixels", Cut("rgb24.tga", 53), "TGA file is truncated"},
        {"RLE run past the end", Patched("rle24.tga", 18, {0xFF}), "TGA run-length data is corrupt"},
        {"unknown DDS code", Patched("dxt1.dds", 84, {'A', 'T', 'I', '2'}), "image format not supported"},
        {"huge DDS", Patched("dxt1.dds", 16, {0x01, 0x20, 0, 0}), "DDS image is too large"},
        {"short DDS", Cut("dxt1.dds", 150), "DDS file is truncated"},
        {"huge JPEG", JpegClaiming(9000, 16), "JPEG image is too large"},
        {"huge text image", Text("99999 10\n1 1 1\n1 1 1\n1 1 1\n"), "Text image is too large"},
        {"text image without colours", Text("10 10\n1 2\n3 4 5\n6 7 8\n"), "TXT: invalid image description"},
        {"text image with words", Text("10 10 \n1 2 x\n3 4 5\n6 7 8\n"), "TXT: invalid image description"},
        {"not a picture", Text("GIF89a......"), "image format not supported"},
    };
    // DecodeImage detects the kind first, so each error also shows which reader the damaged bytes
    // reached.
    for (const TCase& c : cases) {
        EXPECT_EQ(ErrorOf([&] { DecodeImage(c.bytes); }), c.error) << c.what;
    }
}

TEST(ImageReaders, DetectionOrder) {
    EXPECT_EQ(DetectImageKind(Text("DDS xxxxxxxx")), TImageKind::Dds);
    EXPECT_EQ(DetectImageKind(Fixture("photo.jpg")), TImageKind::Jpeg);
    // A TGA whose id field is 255 bytes long also starts with byte 255.
    std::vector<std::uint8_t> longId = Fixture("rgb24.tga");
    // A 255-byte id field makes the TGA begin with byte 255, so detection has to tell it apart
    // from a JPEG. The 255 inserted bytes make the id field real, so the pixels still decode.
    longId[0] = 255;
    longId.insert(longId.begin() + 18, 255, 'x');
    EXPECT_EQ(DetectImageKind(longId), TImageKind::Tga);
    EXPECT_EQ(Argb(DecodeImage(longId), 3, 2), 0xFF123456u);
    // The two strings differ only in the trailing backspace byte, and that byte decides the kind.
    EXPECT_EQ(DetectImageKind(Text("12 3\b")), TImageKind::Text);
    EXPECT_EQ(DetectImageKind(Text("12 3")), TImageKind::Unknown);
}

// Every fixture file, each of which the damage test below cuts and corrupts.
const char* const kFixtures[] = {"rgb24.tga",     "rgb24_top.tga", "argb32.tga",    "argb32_top.tga",
                                 "argb16.tga",    "rle24.tga",     "rle32_top.tga", "pal24.tga",
                                 "pal32_top.tga", "dxt1.dds",      "dxt2.dds",      "dxt3.dds",
                                 "dxt5.dds",      "photo.jpg",     "card.txt",      "plain.txt"};

// Decodes and reports whether a damaged file was refused cleanly (any crash or
// read outside the data fails the test run under the sanitizers).
void Feed(const std::vector<std::uint8_t>& bytes) {
    // Any TBaseException counts as a refusal, and a successful decode must give a non-empty image.
    // Any other exception escapes and fails the test.
    try {
        const TBitmapImage image = DecodeImage(bytes);
        EXPECT_GT(image.Width(), 0);
    } catch (const TBaseException&) {
    }
}

TEST(ImageReaders, TruncatedAndCorruptedCopiesAreRefusedCleanly) {
    // With fonts set, the damaged text images reach their drawing code instead of stopping at
    // "undefined fonts".
    const int font = LoadSoftFontBytes(Fixture("tiny.fnt"), "tiny.fnt");
    SetTextImageFonts(font, font);
    // A fixed seed makes every run damage the same bytes, so a failure can be repeated.
    std::uint32_t seed = 12345;
    const auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (const char* name : kFixtures) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> whole = Fixture(name);
        // Every prefix is tried, from zero bytes up to one byte short of the whole file.
        for (std::size_t length = 0; length < whole.size(); ++length) {
            Feed(std::vector<std::uint8_t>(whole.begin(),
                                           whole.begin() + static_cast<std::ptrdiff_t>(length)));
        }
        // Each round overwrites 1 to 4 bytes, taking the position from the higher bits of one draw
        // and the value from bits 16 to 23 of another.
        for (int round = 0; round < 300; ++round) {
            std::vector<std::uint8_t> bytes = whole;
            const int flips = 1 + static_cast<int>(next() % 4);
            for (int i = 0; i < flips; ++i)
                bytes[(next() >> 8) % bytes.size()] = static_cast<std::uint8_t>(next() >> 16);
            Feed(bytes);
        }
    }
    UnloadSoftFonts();
}

TEST(ImageReaders, CutFilesNameTheirFault) {
    const auto cut = Cut;
    EXPECT_EQ(ErrorOf([&] { DecodeImage(cut("rgb24.tga", 30)); }), "TGA file is truncated");
    EXPECT_EQ(ErrorOf([&] { DecodeImage(cut("pal24.tga", 40)); }), "TGA file is truncated");
    EXPECT_EQ(ErrorOf([&] { DecodeImage(cut("rle32_top.tga", 30)); }), "TGA file is truncated");
    EXPECT_EQ(ErrorOf([&] { DecodeImage(cut("dxt5.dds", 100)); }), "DDS file is truncated");
    // Cutting at 150 bytes leaves level 1 out of reach, which gives the same truncation message.
    EXPECT_EQ(ErrorOf([&] { DecodeDdsLevel(cut("dxt3.dds", 150), 1); }), "DDS file is truncated");
    EXPECT_EQ(ErrorOf([&] { DecodeImage(cut("photo.jpg", 400)); }).substr(0, 6), "JPEG: ");
}

} // namespace
} // namespace dm
