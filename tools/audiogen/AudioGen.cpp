// The module and OGG writers; see AudioGen.h.
#include "audiogen/AudioGen.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vorbis/vorbisenc.h>

namespace dm {

namespace {

// Writes the low 16 bits of value, high byte first; higher bits are dropped.
void PutBigEndian16(std::vector<std::uint8_t>& out, std::size_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

// Writes exactly size bytes: longer text is cut and shorter text is padded with zeros, so "M.K."
// in four bytes has no terminator.
void PutText(std::vector<std::uint8_t>& out, std::string_view text, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        out.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
}

} // namespace

// The output is laid out as a 20-byte title, 31 sample headers of 30 bytes, the song length, an
// order list of 128 entries, the "M.K." tag, the patterns at 1024 bytes each (64 rows × 4 channels
// × 4 bytes), and then the sample data.
std::vector<std::uint8_t> WriteModule(std::string_view title, std::span<const TModuleSample> samples,
                                      std::span<const TModuleRow> rows) {
    if (samples.size() > kModuleMaxSamples) throw std::invalid_argument("a module holds at most 31 samples");
    // Rounds up to whole patterns, with a minimum of one, so empty rows still give one empty
    // pattern; 130 rows give 3 patterns, the last padded with 62 empty rows.
    const std::size_t patterns =
        std::max<std::size_t>(1, (rows.size() + kModuleRowsPerPattern - 1) / kModuleRowsPerPattern);
    if (patterns > 128) throw std::invalid_argument("a module holds at most 128 patterns");

    std::vector<std::uint8_t> out;
    PutText(out, title, 20);
    for (int i = 0; i < kModuleMaxSamples; ++i) {
        PutText(out, "", 22);
        // An unused slot has zero length, finetune and volume, a repeat start of 0 and a repeat
        // length of 1 word, the format's mark for no loop.
        if (i >= static_cast<int>(samples.size())) {
            PutBigEndian16(out, 0);
            out.insert(out.end(), {0, 0});
            PutBigEndian16(out, 0);
            PutBigEndian16(out, 1);
            continue;
        }
        const TModuleSample& s = samples[static_cast<std::size_t>(i)];
        // The length is counted in 16-bit words, rounded up: 5 bytes is 3 words, and the padding
        // byte written with the data makes up the sixth byte.
        const std::size_t words = (s.data.size() + 1) / 2;
        PutBigEndian16(out, words);
        out.push_back(0); // finetune
        out.push_back(static_cast<std::uint8_t>(std::clamp(s.volume, 0, 64)));
        PutBigEndian16(out, 0);
        // A looping sample repeats from its start over all its words; otherwise the repeat length
        // is the no-loop 1.
        PutBigEndian16(out, s.loop ? words : 1);
    }
    out.push_back(static_cast<std::uint8_t>(patterns));
    out.push_back(127);
    // The order plays patterns 0 to patterns - 1 once each; the unused entries are zero.
    for (std::size_t i = 0; i < 128; ++i) out.push_back(static_cast<std::uint8_t>(i < patterns ? i : 0));
    PutText(out, "M.K.", 4);

    for (std::size_t r = 0; r < patterns * kModuleRowsPerPattern; ++r) {
        for (int c = 0; c < kModuleChannels; ++c) {
            const TModuleNote note = r < rows.size() ? rows[r][static_cast<std::size_t>(c)] : TModuleNote{};
            // A cell with no sample writes zero for both sample and period, so a period given
            // without a sample is dropped.
            const int sample = note.sample > 0 ? note.sample : 0;
            const int period = note.sample > 0 ? note.period & 0xFFF : 0;
            // Each cell packs into four bytes: the sample's high nibble and the period's top 4
            // bits, then the period's low byte, then the sample's low nibble, then no effect;
            // sample 17 at period 428 gives 0x11, 0xAC, 0x10, 0x00.
            out.push_back(static_cast<std::uint8_t>((sample & 0xF0) | (period >> 8)));
            out.push_back(static_cast<std::uint8_t>(period & 0xFF));
            out.push_back(static_cast<std::uint8_t>((sample & 0x0F) << 4));
            out.push_back(0);
        }
    }
    // Sample data follows in header order, each sample padded to an even length so its size
    // matches the word count written above.
    for (const TModuleSample& s : samples) {
        for (const std::int8_t v : s.data) out.push_back(static_cast<std::uint8_t>(v));
        if (s.data.size() % 2 != 0) out.push_back(0);
    }
    return out;
}

namespace {

// Writes the low bytes of value, least significant first.
void PutLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Every limit failure throws std::invalid_argument naming the field, so the caller gets no partial
// output.
void CheckRange(int value, int low, int high, const char* what) {
    if (value < low || value > high) throw std::invalid_argument(std::string("extended module: bad ") + what);
}

// The cells are row-major, one row of channels after another; their count must be a whole number
// of rows, from 1 to 256.
void PutXmPattern(std::vector<std::uint8_t>& out, const std::vector<TXmCell>& cells, int channels) {
    const std::size_t rows = cells.size() / static_cast<std::size_t>(channels);
    if (rows < 1 || rows > 256 || cells.size() % static_cast<std::size_t>(channels) != 0)
        throw std::invalid_argument("extended module: a pattern holds 1 to 256 whole rows");
    std::vector<std::uint8_t> packed;
    for (const TXmCell& cell : cells) {
        CheckRange(cell.note, 0, kXmNoteOff, "note");
        CheckRange(cell.volume, -1, 64, "volume");
        CheckRange(cell.panning, -1, 255, "panning");
        CheckRange(cell.instrument, 0, 128, "instrument");
        // Each cell is packed as a flag byte with its top bit set, followed only by the fields
        // present; note 49 with instrument 1 and nothing else gives 0x83, 49, 1, and an empty cell
        // is the single byte 0x80.
        std::uint8_t flags = 0x80;
        if (cell.note > 0) flags |= 1;
        if (cell.instrument > 0) flags |= 2;
        if (cell.volume >= 0) flags |= 4;
        if (cell.panning >= 0) flags |= 8 | 16;
        packed.push_back(flags);
        if (cell.note > 0) packed.push_back(static_cast<std::uint8_t>(cell.note));
        if (cell.instrument > 0) packed.push_back(static_cast<std::uint8_t>(cell.instrument));
        // The volume column stores the volume as 0x10 + volume, so volumes 0 to 64 become 0x10 to
        // 0x50.
        if (cell.volume >= 0) packed.push_back(static_cast<std::uint8_t>(0x10 + cell.volume));
        if (cell.panning >= 0) {
            packed.push_back(0x08); // set panning
            packed.push_back(static_cast<std::uint8_t>(cell.panning));
        }
    }
    // The pattern header is its length of 9, a zero packing type, the row count and the packed
    // size.
    PutLittleEndian(out, 9, 4);
    out.push_back(0);
    PutLittleEndian(out, static_cast<std::uint32_t>(rows), 2);
    PutLittleEndian(out, static_cast<std::uint32_t>(packed.size()), 2);
    out.insert(out.end(), packed.begin(), packed.end());
}

// Writes an instrument header padded to 263 bytes, then one 40-byte sample header, then the
// sample's 16-bit data as deltas.
void PutXmInstrument(std::vector<std::uint8_t>& out, const TXmInstrument& in) {
    CheckRange(in.volume, 0, 64, "instrument volume");
    CheckRange(in.relativeNote, -96, 95, "relative note");
    CheckRange(in.finetune, -128, 127, "finetune");
    CheckRange(static_cast<int>(in.envelope.size()), 0, 12, "envelope");
    CheckRange(in.fadeout, 0, 4095, "fadeout");
    // The sustain point must be -1 or an existing envelope index; with no points, only -1 passes.
    CheckRange(in.sustainPoint, -1, static_cast<int>(in.envelope.size()) - 1, "sustain point");
    CheckRange(in.vibratoDepth, 0, 15, "vibrato depth");
    CheckRange(in.vibratoRate, 0, 63, "vibrato rate");
    CheckRange(in.vibratoSweep, 0, 255, "vibrato sweep");
    // A loop must end within the data; when loopLength is 0 this check is skipped and no loop is
    // written.
    if (in.loopLength > 0 && in.loopStart + in.loopLength > in.data.size())
        throw std::invalid_argument("extended module: a loop past the sample's end");
    const std::size_t start = out.size();
    PutLittleEndian(out, 263, 4);
    PutText(out, in.name, 22);
    out.push_back(0);
    PutLittleEndian(out, 1, 2); // one sample
    PutLittleEndian(out, 40, 4);
    out.insert(out.end(), 96, 0); // every note plays sample 0
    // Twelve envelope points are always written, with unused ones as zero. A bad point throws
    // after part of the header is already out, but the caller's vector is dropped along with the
    // exception.
    for (std::size_t i = 0; i < 12; ++i) {
        const auto point = i < in.envelope.size() ? in.envelope[i] : std::pair<int, int>{0, 0};
        CheckRange(point.first, 0, 0xFFFF, "envelope tick");
        CheckRange(point.second, 0, 64, "envelope level");
        PutLittleEndian(out, static_cast<std::uint32_t>(point.first), 2);
        PutLittleEndian(out, static_cast<std::uint32_t>(point.second), 2);
    }
    out.insert(out.end(), 48, 0); // no panning envelope
    out.push_back(static_cast<std::uint8_t>(in.envelope.size()));
    out.push_back(0);
    out.push_back(static_cast<std::uint8_t>(std::max(in.sustainPoint, 0)));
    out.insert(out.end(), {0, 0, 0, 0, 0});
    // The envelope type is 0 with no points, 1 for an envelope on, and 3 for on with sustain.
    out.push_back(static_cast<std::uint8_t>(in.envelope.empty() ? 0 : (in.sustainPoint >= 0 ? 3 : 1)));
    out.push_back(0);
    out.push_back(0); // sine vibrato
    out.push_back(static_cast<std::uint8_t>(in.vibratoSweep));
    out.push_back(static_cast<std::uint8_t>(in.vibratoDepth));
    out.push_back(static_cast<std::uint8_t>(in.vibratoRate));
    PutLittleEndian(out, static_cast<std::uint32_t>(in.fadeout), 2);
    // Pads or cuts the header to exactly 263 bytes from where it began.
    out.resize(start + 263, 0);

    // Lengths are given in bytes, two per 16-bit value; the loop start is written as 0 when there
    // is no loop.
    PutLittleEndian(out, static_cast<std::uint32_t>(in.data.size() * 2), 4);
    PutLittleEndian(out, static_cast<std::uint32_t>(in.loopLength > 0 ? in.loopStart * 2 : 0), 4);
    PutLittleEndian(out, static_cast<std::uint32_t>(in.loopLength * 2), 4);
    out.push_back(static_cast<std::uint8_t>(in.volume));
    out.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(in.finetune)));
    // 0x10 marks 16-bit data and bit 0 a forward loop.
    out.push_back(static_cast<std::uint8_t>(0x10 | (in.loopLength > 0 ? 1 : 0)));
    out.push_back(128);
    out.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(in.relativeNote)));
    out.push_back(0);
    PutText(out, in.name, 22);
    std::int16_t previous = 0; // samples are stored as differences
    for (const std::int16_t v : in.data) {
        // The difference is taken in unsigned 16 bits so the wrap is well defined: 100 followed by
        // -100 stores 0xFF38.
        const auto delta =
            static_cast<std::uint16_t>(static_cast<std::uint16_t>(v) - static_cast<std::uint16_t>(previous));
        PutLittleEndian(out, delta, 2);
        previous = v;
    }
}

} // namespace

// Checks every count and limit first, fills in a default order, then writes the header, the
// 256-entry order table, every pattern and every instrument in the order the header's counts
// announce.
std::vector<std::uint8_t> WriteExtendedModule(const TXmSong& song) {
    CheckRange(song.channels, 1, 32, "channel count");
    CheckRange(song.speed, 1, 31, "speed");
    CheckRange(song.tempo, 32, 255, "tempo");
    CheckRange(static_cast<int>(song.patterns.size()), 1, 256, "pattern count");
    CheckRange(static_cast<int>(song.instruments.size()), 1, 128, "instrument count");
    std::vector<int> order = song.order;
    // An empty order plays each pattern once, in number order.
    if (order.empty())
        for (std::size_t i = 0; i < song.patterns.size(); ++i) order.push_back(static_cast<int>(i));
    CheckRange(static_cast<int>(order.size()), 1, 256, "order length");
    // Every order entry must name an existing pattern.
    for (const int number : order) CheckRange(number, 0, static_cast<int>(song.patterns.size()) - 1, "order");
    std::vector<std::uint8_t> out;
    PutText(out, "Extended Module: ", 17);
    PutText(out, song.title, 20);
    out.push_back(0x1A);
    PutText(out, "duelmoor", 20);
    PutLittleEndian(out, 0x0104, 2);
    PutLittleEndian(out, 276, 4);
    PutLittleEndian(out, static_cast<std::uint32_t>(order.size()), 2);
    PutLittleEndian(out, 0, 2); // restart at the start
    PutLittleEndian(out, static_cast<std::uint32_t>(song.channels), 2);
    PutLittleEndian(out, static_cast<std::uint32_t>(song.patterns.size()), 2);
    PutLittleEndian(out, static_cast<std::uint32_t>(song.instruments.size()), 2);
    PutLittleEndian(out, 1, 2); // linear frequency table
    PutLittleEndian(out, static_cast<std::uint32_t>(song.speed), 2);
    PutLittleEndian(out, static_cast<std::uint32_t>(song.tempo), 2);
    for (std::size_t i = 0; i < 256; ++i)
        out.push_back(static_cast<std::uint8_t>(i < order.size() ? order[i] : 0));
    for (const auto& pattern : song.patterns) PutXmPattern(out, pattern, song.channels);
    for (const TXmInstrument& instrument : song.instruments) PutXmInstrument(out, instrument);
    return out;
}

// Writes a 44-byte header and then the data; for 1000 values the data is 2000 bytes and the RIFF
// size field is 2036.
std::vector<std::uint8_t> EncodeWave(std::span<const float> mono, int rate) {
    std::vector<std::uint8_t> out;
    const auto dataBytes = static_cast<std::uint32_t>(mono.size() * 2);
    PutText(out, "RIFF", 4);
    PutLittleEndian(out, 36 + dataBytes, 4);
    PutText(out, "WAVEfmt ", 8);
    PutLittleEndian(out, 16, 4);
    PutLittleEndian(out, 1, 2); // PCM
    PutLittleEndian(out, 1, 2); // one channel
    PutLittleEndian(out, static_cast<std::uint32_t>(rate), 4);
    // The byte rate is rate × 2 and the block align is 2, for one channel of 16 bits.
    PutLittleEndian(out, static_cast<std::uint32_t>(rate) * 2, 4);
    PutLittleEndian(out, 2, 2);
    PutLittleEndian(out, 16, 2);
    PutText(out, "data", 4);
    PutLittleEndian(out, dataBytes, 4);
    for (const float v : mono) {
        // Values are clipped, scaled by 32767 and rounded half away from zero: 0.5 becomes 16384
        // and -1 becomes -32767.
        const auto sample = static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
        PutLittleEndian(out, static_cast<std::uint16_t>(sample), 2);
    }
    return out;
}

namespace {

// The encoder's state, cleared in the reverse order of its set-up.
struct TVorbisEncoder {
    vorbis_info info{};
    vorbis_comment comment{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    ogg_stream_state stream{};
    // These flags record which later stages were set up, so the destructor clears only those; if
    // setting the rate or quality throws, only the comment and the info are cleared.
    bool analysing = false;
    bool streaming = false;

    TVorbisEncoder() {
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
    }
    ~TVorbisEncoder() {
        if (streaming) ogg_stream_clear(&stream);
        if (analysing) {
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
        }
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }
};

// An Ogg page is its header bytes followed by its body bytes.
void AppendPage(std::vector<std::uint8_t>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

} // namespace

// The three header packets are flushed onto pages of their own; the audio then goes in blocks of
// 1024, and after each write every ready block is analysed and its packets are paged out as the
// pages fill.
std::vector<std::uint8_t> EncodeOggVorbis(std::span<const float> mono, int rate, float quality) {
    TVorbisEncoder enc;
    if (vorbis_encode_init_vbr(&enc.info, 1, rate, quality) != 0)
        throw std::runtime_error("the OGG Vorbis encoder refuses this rate or quality");
    vorbis_analysis_init(&enc.dsp, &enc.info);
    vorbis_block_init(&enc.dsp, &enc.block);
    enc.analysing = true;
    ogg_stream_init(&enc.stream, 1); // a fixed serial number keeps the output reproducible
    enc.streaming = true;

    std::vector<std::uint8_t> out;
    ogg_packet header{}, comments{}, codebooks{};
    vorbis_analysis_headerout(&enc.dsp, &enc.comment, &header, &comments, &codebooks);
    ogg_stream_packetin(&enc.stream, &header);
    ogg_stream_packetin(&enc.stream, &comments);
    ogg_stream_packetin(&enc.stream, &codebooks);
    ogg_page page{};
    while (ogg_stream_flush(&enc.stream, &page) != 0) AppendPage(out, page);

    constexpr std::size_t kBlock = 1024;
    for (std::size_t done = 0;;) {
        // n is 1024 until the last partial block and then 0; 2500 values go in as 1024, 1024, 452
        // and then 0. An empty input goes straight to the end-of-stream write.
        const std::size_t n = std::min(kBlock, mono.size() - done);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&enc.dsp, static_cast<int>(n));
            std::copy_n(mono.begin() + static_cast<std::ptrdiff_t>(done), n, buffer[0]);
        }
        vorbis_analysis_wrote(&enc.dsp, static_cast<int>(n)); // 0 marks the end
        done += n;
        // Each ready block passes through analysis and the bitrate manager, whose packets then
        // enter the stream.
        while (vorbis_analysis_blockout(&enc.dsp, &enc.block) == 1) {
            vorbis_analysis(&enc.block, nullptr);
            vorbis_bitrate_addblock(&enc.block);
            ogg_packet packet{};
            while (vorbis_bitrate_flushpacket(&enc.dsp, &packet) == 1) {
                ogg_stream_packetin(&enc.stream, &packet);
                while (ogg_stream_pageout(&enc.stream, &page) != 0) AppendPage(out, page);
            }
        }
        // The loop stops only after the 0 write, so the blocks released by end of stream are
        // drained first.
        if (n == 0) break;
    }
    while (ogg_stream_flush(&enc.stream, &page) != 0) AppendPage(out, page);
    return out;
}

} // namespace dm
