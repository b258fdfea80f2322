// Sample files decoded into memory: the WAV layouts taken, the ones refused with
// a reason, and an OGG sample.
#include "audio/SampleDecoders.h"

#include "audio/AudioTestKit.h"
#include "audio/MusicSources.h"
#include "audiogen/AudioGen.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace dm {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes v little-endian, lowest byte first: 0x00011234 gives 34 12 01 00.
void Put32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Put16(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 2; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Writes a RIFF chunk: the four-byte id, a 32-bit size, the body, and a zero pad byte after an
// odd-sized body, which the size does not count. The 0xFFFFFFFF default means "use the body's real
// size"; any other value lets a chunk claim more than it holds, as the "data cut short" case does
// with 400 for a two-byte body.
void PutChunk(Bytes& out, std::string_view id, const Bytes& body, std::uint32_t declared = 0xFFFFFFFF) {
    out.insert(out.end(), id.begin(), id.end());
    Put32(out, declared == 0xFFFFFFFF ? static_cast<std::uint32_t>(body.size()) : declared);
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2 != 0) out.push_back(0);
}
// Builds a "fmt " body: tag, channels, rate, bytes per second and block align derived from them,
// then bits; 2 channels at 44100 Hz and 16 bits give 176400 and 4. The extensible form puts 0xFFFE
// in the tag and adds 22 extra bytes: valid bits, a zero channel mask, and the real format as the
// first two bytes of the 16-byte subformat, whose other 14 bytes the resize zeroes, for 40 bytes
// in all.
Bytes Format(int format, int channels, std::uint32_t rate, int bits, bool extensible = false) {
    Bytes fmt;
    Put16(fmt, extensible ? 0xFFFE : format);
    Put16(fmt, channels);
    Put32(fmt, rate);
    Put32(fmt, rate * channels * bits / 8);
    Put16(fmt, channels * bits / 8);
    Put16(fmt, bits);
    if (extensible) {
        Put16(fmt, 22);
        Put16(fmt, bits);
        Put32(fmt, 0);
        Put16(fmt, format);
        fmt.resize(fmt.size() + 14);
    }
    return fmt;
}
// "RIFF", size, "WAVE" and the chunks.
Bytes Wav(const Bytes& chunks) {
    Bytes out = {'R', 'I', 'F', 'F'};
    // The RIFF size counts "WAVE" and the chunks, so it is the file length minus 8.
    Put32(out, static_cast<std::uint32_t>(4 + chunks.size()));
    out.insert(out.end(), {'W', 'A', 'V', 'E'});
    out.insert(out.end(), chunks.begin(), chunks.end());
    return out;
}
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
Bytes Chunk(std::string_view id, const Bytes& body, std::uint32_t declared = 0xFFFFFFFF) {
    Bytes out;
    PutChunk(out, id, body, declared);
    return out;
}
// Copies each float's bytes as the host stores them.
Bytes Floats(std::initializer_list<float> values) {
    Bytes out(values.size() * 4);
    std::memcpy(out.data(), std::data(values), out.size());
    return out;
}

TEST(SampleDecoders, WavLayoutsDecodeToTheirValues) {
    struct TCase {
        const char* name;
        Bytes file;
        int rate, channels;
        std::vector<float> samples;
    };
    // 8-bit data is unsigned around 128, so 128, 255 and 0 map to 0, 127/128 and -1. 16-bit 0x4000
    // and 0xC000 are +16384 and -16384, half of 32768. In the last case the 3-byte "LIST" is
    // padded to 4 and skipped, and the odd byte after one whole stereo frame is dropped.
    const TCase cases[] = {
        {"8-bit mono",
         Wav(Join({Chunk("fmt ", Format(1, 1, 11025, 8)), Chunk("data", {128, 255, 0})})),
         11025,
         1,
         {0.0f, 127 / 128.0f, -1.0f}},
        {"16-bit stereo",
         Wav(Join({Chunk("fmt ", Format(1, 2, 44100, 16)), Chunk("data", {0, 0x40, 0, 0xC0})})),
         44100,
         2,
         {0.5f, -0.5f}},
        {"float mono",
         Wav(Join({Chunk("fmt ", Format(3, 1, 22050, 32)), Chunk("data", Floats({0.25f, -0.75f}))})),
         22050,
         1,
         {0.25f, -0.75f}},
        {"extensible 16-bit",
         Wav(Join({Chunk("fmt ", Format(1, 1, 8000, 16, true)), Chunk("data", {0xFF, 0x7F})})),
         8000,
         1,
         {32767 / 32768.0f}},
        {"odd chunk before data, half frame at the end",
         Wav(Join(
             {Chunk("fmt ", Format(1, 2, 8000, 8)), Chunk("LIST", {1, 2, 3}), Chunk("data", {128, 128, 0})})),
         8000,
         2,
         {0.0f, 0.0f}},
    };
    // Samples are compared exactly, so every expected value is exact in float.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TSampleData sample = DecodeSample(c.file);
        EXPECT_EQ(sample.rate, c.rate);
        EXPECT_EQ(sample.channels, c.channels);
        EXPECT_EQ(sample.samples, c.samples);
    }
}

TEST(SampleDecoders, BadFilesAreRefusedWithAReason) {
    const Bytes pcm16 = Chunk("fmt ", Format(1, 1, 8000, 16));
    struct TCase {
        const char* name;
        Bytes file;
        const char* reason;
    };
    // "format cut short" has a 4-byte fmt body; the big-endian "RIFX" form is not taken as WAV.
    const TCase cases[] = {
        {"empty", {}, "not a WAV or OGG sample"},
        {"big-endian RIFF", Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'},
         "not a WAV or OGG sample"},
        {"no data", Wav(pcm16), "without data"},
        {"data before format", Wav(Chunk("data", {0, 0})), "before its format"},
        {"data cut short", Wav(Join({pcm16, Chunk("data", {0, 0}, 400)})), "cut or damaged"},
        {"format cut short", Wav(Chunk("fmt ", {1, 0, 1, 0})), "cut or damaged"},
        {"three channels", Wav(Chunk("fmt ", Format(1, 3, 8000, 16))), "one or two channels, not 3"},
        {"24-bit", Wav(Chunk("fmt ", Format(1, 1, 8000, 24))), "not format 1 with 24 bits"},
        {"rate 0", Wav(Chunk("fmt ", Format(1, 1, 0, 16))), "not 0"},
        {"damaged OGG", Bytes{'O', 'g', 'g', 'S', 0, 2, 0, 0}, "not an OGG Vorbis stream"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A decode that returns is a failure; a throw of another type leaves the test as an error.
        try {
            DecodeSample(c.file);
            ADD_FAILURE() << "decoded";
        } catch (const TAudioError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

TEST(SampleDecoders, OggSampleDecodesWhole) {
    // 11025 samples at 22050 Hz is half a second of a mono 441 Hz tone.
    const std::vector<float> tone = test::Sine(441, 22050, 11025);
    const TSampleData sample = DecodeSample(EncodeOggVorbis(tone, 22050));
    EXPECT_EQ(sample.rate, 22050);
    // The mono tone comes back as two channels, with as many frames as it had samples.
    EXPECT_EQ(sample.channels, 2);
    ASSERT_EQ(sample.Frames(), tone.size());
    EXPECT_NEAR(test::MeasureFrequency(test::Channel(sample.samples, 0), 22050), 441, 1);
}

} // namespace
} // namespace dm
