// Sample decoding; see SampleDecoders.h.
#include "audio/SampleDecoders.h"

#include "audio/MusicSources.h"
#include "platform/ByteCodec.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace dm {

namespace {

// WAV rates from 1 up to this limit are accepted; others throw.
constexpr std::uint32_t kMaxSampleRate = 384000;

// Whether tag appears at offset `at`. Input too short for it gives false.
bool StartsWith(std::span<const std::uint8_t> bytes, std::string_view tag, std::size_t at = 0) {
    return bytes.size() >= at + tag.size() && std::equal(tag.begin(), tag.end(), bytes.begin() + at);
}

std::string ChunkId(TByteReader& reader) {
    const auto id = reader.Take(4);
    return {id.begin(), id.end()};
}

TSampleData DecodeWav(std::span<const std::uint8_t> bytes) {
    TByteReader reader(bytes, "WAV file");
    // DecodeSample has already checked the "RIFF" and "WAVE" tags.
    reader.Skip(12); // "RIFF", size, "WAVE"
    int format = 0, bits = 0;
    TSampleData sample;
    sample.channels = 0;
    while (reader.Remaining() > 0) {
        const std::string id = ChunkId(reader);
        const std::uint32_t size = reader.U32();
        const auto body = reader.Take(size);
        // RIFF pads odd-sized chunks with one byte not counted in size. Skipping it keeps the next
        // chunk id aligned.
        if (size % 2 != 0 && reader.Remaining() > 0) reader.Skip(1);
        TByteReader chunk(body, "WAV chunk " + id);
        if (id == "fmt ") {
            format = chunk.U16();
            sample.channels = chunk.U16();
            const std::uint32_t rate = chunk.U32();
            chunk.Skip(6); // byte rate, block alignment
            bits = chunk.U16();
            // In WAVE_FORMAT_EXTENSIBLE the 8 skipped bytes are the extension size, valid bits and
            // channel mask. The sub-format GUID then opens with the real format code.
            if (format == 0xFFFE) { // extensible: the real format opens the sub-format
                chunk.Skip(8);
                format = chunk.U16();
            }
            if (sample.channels < 1 || sample.channels > 2)
                throw TAudioError("a WAV sample needs one or two channels, not " +
                                  std::to_string(sample.channels));
            if (rate < 1 || rate > kMaxSampleRate)
                throw TAudioError("a WAV sample's rate must be 1 to 384000, not " + std::to_string(rate));
            sample.rate = static_cast<int>(rate);
            if (!((format == 1 && (bits == 8 || bits == 16)) || (format == 3 && bits == 32)))
                throw TAudioError("WAV samples are 8- or 16-bit PCM or 32-bit float, not format " +
                                  std::to_string(format) + " with " + std::to_string(bits) + " bits");
        } else if (id == "data") {
            // format stays 0 until a fmt chunk is read, and bits is validated there, so bits / 8
            // below is never 0.
            if (format == 0) throw TAudioError("a WAV file's data comes before its format");
            TByteReader data(body, "WAV data");
            // Trailing values that do not fill a frame are dropped. For example, 10 bytes of
            // 16-bit stereo give 5 values, cut to 4.
            const std::size_t count = body.size() / static_cast<std::size_t>(bits / 8);
            sample.samples.resize(count - count % static_cast<std::size_t>(sample.channels));
            for (float& v : sample.samples) {
                // 8-bit is unsigned around 128, and 16-bit signed is divided by 32768, both giving
                // about -1 to 1. 32-bit floats are taken as they are.
                v = bits == 8 ? (data.U8() - 128) / 128.0f : bits == 16 ? data.I16() / 32768.0f : data.F32();
            }
            // Returns at the first data chunk. Chunks other than fmt and data before it are
            // skipped unread.
            return sample;
        }
    }
    throw TAudioError("a WAV file without data");
}

TSampleData DecodeOgg(std::span<const std::uint8_t> bytes) {
    // Decoded in full without looping, so Read ends with 0. The result is stereo because
    // TStreamSource duplicates a mono channel.
    TStreamSource stream(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), false);
    TSampleData sample;
    sample.rate = stream.Rate();
    sample.channels = 2;
    std::vector<float> block(2 * 4096);
    while (const std::size_t frames = stream.Read(block))
        sample.samples.insert(sample.samples.end(), block.begin(), block.begin() + 2 * frames);
    return sample;
}

} // namespace

TSampleData DecodeSample(std::span<const std::uint8_t> bytes) {
    // Chooses the decoder by magic: "OggS" at the start, or "RIFF" at 0 with "WAVE" at 8.
    if (StartsWith(bytes, "OggS")) return DecodeOgg(bytes);
    if (!StartsWith(bytes, "RIFF") || !StartsWith(bytes, "WAVE", 8))
        throw TAudioError("not a WAV or OGG sample");
    try {
        return DecodeWav(bytes);
    } catch (const TDecodeError& e) {
        throw TAudioError(std::string("a cut or damaged WAV file: ") + e.what());
    }
}

} // namespace dm
