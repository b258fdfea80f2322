// The module and OGG writers; see AudioGen.h.
#include "audiogen/AudioGen.h"

#include <algorithm>
#include <stdexcept>
#include <vorbis/vorbisenc.h>

namespace dm {

namespace {

void PutBigEndian16(std::vector<std::uint8_t>& out, std::size_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void PutText(std::vector<std::uint8_t>& out, std::string_view text, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        out.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
}

} // namespace

std::vector<std::uint8_t> WriteModule(std::string_view title, std::span<const TModuleSample> samples,
                                      std::span<const TModuleRow> rows) {
    if (samples.size() > kModuleMaxSamples) throw std::invalid_argument("a module holds at most 31 samples");
    const std::size_t patterns =
        std::max<std::size_t>(1, (rows.size() + kModuleRowsPerPattern - 1) / kModuleRowsPerPattern);
    if (patterns > 128) throw std::invalid_argument("a module holds at most 128 patterns");

    std::vector<std::uint8_t> out;
    PutText(out, title, 20);
    for (int i = 0; i < kModuleMaxSamples; ++i) {
        PutText(out, "", 22);
        if (i >= static_cast<int>(samples.size())) {
            PutBigEndian16(out, 0);
            out.insert(out.end(), {0, 0});
            PutBigEndian16(out, 0);
            PutBigEndian16(out, 1);
            continue;
        }
        const TModuleSample& s = samples[static_cast<std::size_t>(i)];
        const std::size_t words = (s.data.size() + 1) / 2;
        PutBigEndian16(out, words);
        out.push_back(0); // finetune
        out.push_back(static_cast<std::uint8_t>(std::clamp(s.volume, 0, 64)));
        PutBigEndian16(out, 0);
        PutBigEndian16(out, s.loop ? words : 1);
    }
    out.push_back(static_cast<std::uint8_t>(patterns));
    out.push_back(127);
    for (std::size_t i = 0; i < 128; ++i) out.push_back(static_cast<std::uint8_t>(i < patterns ? i : 0));
    PutText(out, "M.K.", 4);

    for (std::size_t r = 0; r < patterns * kModuleRowsPerPattern; ++r) {
        for (int c = 0; c < kModuleChannels; ++c) {
            const TModuleNote note = r < rows.size() ? rows[r][static_cast<std::size_t>(c)] : TModuleNote{};
            const int sample = note.sample > 0 ? note.sample : 0;
            const int period = note.sample > 0 ? note.period & 0xFFF : 0;
            out.push_back(static_cast<std::uint8_t>((sample & 0xF0) | (period >> 8)));
            out.push_back(static_cast<std::uint8_t>(period & 0xFF));
            out.push_back(static_cast<std::uint8_t>((sample & 0x0F) << 4));
            out.push_back(0);
        }
    }
    for (const TModuleSample& s : samples) {
        for (const std::int8_t v : s.data) out.push_back(static_cast<std::uint8_t>(v));
        if (s.data.size() % 2 != 0) out.push_back(0);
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

void AppendPage(std::vector<std::uint8_t>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

} // namespace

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
        const std::size_t n = std::min(kBlock, mono.size() - done);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&enc.dsp, static_cast<int>(n));
            std::copy_n(mono.begin() + static_cast<std::ptrdiff_t>(done), n, buffer[0]);
        }
        vorbis_analysis_wrote(&enc.dsp, static_cast<int>(n)); // 0 marks the end
        done += n;
        while (vorbis_analysis_blockout(&enc.dsp, &enc.block) == 1) {
            vorbis_analysis(&enc.block, nullptr);
            vorbis_bitrate_addblock(&enc.block);
            ogg_packet packet{};
            while (vorbis_bitrate_flushpacket(&enc.dsp, &packet) == 1) {
                ogg_stream_packetin(&enc.stream, &packet);
                while (ogg_stream_pageout(&enc.stream, &page) != 0) AppendPage(out, page);
            }
        }
        if (n == 0) break;
    }
    while (ogg_stream_flush(&enc.stream, &page) != 0) AppendPage(out, page);
    return out;
}

} // namespace dm
