// The module and stream decoders; see MusicSources.h.
#include "audio/MusicSources.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <libopenmpt/libopenmpt.h>
#include <string>
#include <vorbis/vorbisfile.h>

namespace dm {

// ---- Modules ----

struct TModuleSource::TModule {
    // The handle is destroyed with TModule, so it lives exactly as long as the source.
    openmpt_module* handle = nullptr;
    ~TModule() {
        if (handle) openmpt_module_destroy(handle);
    }
};

TModuleSource::TModuleSource(std::span<const std::uint8_t> bytes, bool loop, int rate)
    : module_(std::make_unique<TModule>()), rate_(rate) {
    int error = 0;
    const char* message = nullptr;
    module_->handle =
        openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr,
                                           openmpt_error_func_ignore, nullptr, &error, &message, nullptr);
    // libopenmpt's error text, when present, joins the thrown message and is freed before the
    // throw.
    if (!module_->handle) {
        std::string text = "not a module";
        if (message) {
            text += std::string(": ") + message;
            openmpt_free_string(message);
        }
        throw TAudioError(text);
    }
    if (message) openmpt_free_string(message);
    // A repeat count of -1 repeats forever and 0 plays once, so a non-looping module eventually
    // makes Read return 0.
    openmpt_module_set_repeat_count(module_->handle, loop ? -1 : 0);
}

TModuleSource::~TModuleSource() = default;

std::size_t TModuleSource::Read(std::span<float> out) {
    // Renders at the source's rate. The frame count returned is 0 once a non-looping module has
    // ended.
    return openmpt_module_read_interleaved_float_stereo(module_->handle, rate_, out.size() / 2, out.data());
}

void TModuleSource::Rewind() {
    openmpt_module_set_position_seconds(module_->handle, 0.0);
}

// ---- Streams ----

namespace {

// The encoded bytes and the read position that libvorbisfile's callbacks move.
struct TMemoryFile {
    std::vector<std::uint8_t> bytes;
    std::size_t pos = 0;
};

// Acts like fread and copies only whole items. For example, size 4 and count 3 with 10 bytes left
// copy 2 items (8 bytes).
std::size_t ReadMemory(void* to, std::size_t size, std::size_t count, void* source) {
    auto& file = *static_cast<TMemoryFile*>(source);
    if (size == 0) return 0;
    const std::size_t items = std::min(count, (file.bytes.size() - file.pos) / size);
    if (items == 0) return 0;
    std::memcpy(to, file.bytes.data() + file.pos, items * size);
    file.pos += items * size;
    return items;
}

// Acts like fseek: 0 on success, or -1 for a target before the start or past the end, with pos
// left unchanged.
int SeekMemory(void* source, ogg_int64_t offset, int whence) {
    auto& file = *static_cast<TMemoryFile*>(source);
    const ogg_int64_t base = whence == SEEK_SET   ? 0
                             : whence == SEEK_CUR ? static_cast<ogg_int64_t>(file.pos)
                                                  : static_cast<ogg_int64_t>(file.bytes.size());
    const ogg_int64_t to = base + offset;
    if (to < 0 || to > static_cast<ogg_int64_t>(file.bytes.size())) return -1;
    file.pos = static_cast<std::size_t>(to);
    return 0;
}

long TellMemory(void* source) {
    return static_cast<long>(static_cast<TMemoryFile*>(source)->pos);
}

} // namespace

struct TStreamSource::TStream {
    TMemoryFile file;
    // Reads its bytes through the callbacks from `file`, which lives in the same struct and so
    // lasts as long as the decoder.
    OggVorbis_File vf{};
    // Set only after ov_open_callbacks succeeds, so the destructor never clears a decoder that
    // failed to open.
    bool open = false;
    int channels = 0;
    int rate = 0;
    ~TStream() {
        if (open) ov_clear(&vf);
    }
};

TStreamSource::TStreamSource(std::vector<std::uint8_t> bytes, bool loop, int loopPosMs)
    : stream_(std::make_unique<TStream>()), loop_(loop), loopPosMs_(std::max(loopPosMs, 0)) {
    stream_->file.bytes = std::move(bytes);
    // There is no close callback because the bytes belong to the TStream.
    const ov_callbacks callbacks{ReadMemory, SeekMemory, nullptr, TellMemory};
    const int result = ov_open_callbacks(&stream_->file, &stream_->vf, nullptr, 0, callbacks);
    if (result != 0) throw TAudioError("not an OGG Vorbis stream (" + std::to_string(result) + ")");
    stream_->open = true;
    const vorbis_info* info = ov_info(&stream_->vf, -1);
    // Only mono and stereo are accepted. A throw here still clears the decoder, since stream_ is
    // built and open is set.
    if (!info || info->channels < 1 || info->channels > 2 || info->rate <= 0)
        throw TAudioError("an OGG stream needs one or two channels");
    stream_->channels = info->channels;
    stream_->rate = static_cast<int>(info->rate);
}

TStreamSource::~TStreamSource() = default;

int TStreamSource::Rate() const {
    return stream_->rate;
}

std::size_t TStreamSource::Read(std::span<float> out) {
    const std::size_t wanted = out.size() / 2;
    std::size_t done = 0;
    bool emptyLoop = false; // an end right after a loop jump: nothing left to play
    while (done < wanted) {
        float** pcm = nullptr;
        int section = 0;
        // Asks for at most the frames still wanted. pcm receives one float array per channel.
        const long got = ov_read_float(&stream_->vf, &pcm, static_cast<int>(wanted - done), &section);
        // OV_HOLE reports a gap in the data, and decoding continues past it.
        if (got == OV_HOLE) continue;
        if (got > 0) {
            for (long i = 0; i < got; ++i, ++done) {
                out[2 * done] = pcm[0][i];
                // For mono, channels - 1 is 0, so both output channels take the one channel.
                out[2 * done + 1] = pcm[stream_->channels - 1][i];
            }
            emptyLoop = false;
            continue;
        }
        // The end (or a decoding error, which ends the stream the same way).
        ++endsSeen_;
        // Stops on a decoding error, when not looping, or when the stream ends again right after a
        // jump with nothing decoded, which would otherwise loop forever.
        if (!loop_ || emptyLoop || got < 0) break;
        // For example, loopPosMs 1500 at 44100 Hz gives frame 66150.
        const auto loopFrame =
            static_cast<std::size_t>(static_cast<std::int64_t>(loopPosMs_) * stream_->rate / 1000);
        // If the loop frame cannot be reached, the start is tried. If neither works, Read returns
        // what it has.
        if (ov_pcm_seek(&stream_->vf, static_cast<ogg_int64_t>(LoopRestartFrame(endsSeen_, loopFrame))) !=
                0 &&
            ov_pcm_seek(&stream_->vf, 0) != 0)
            break;
        emptyLoop = true;
    }
    // Fewer frames than wanted come back only at an end or error, and 0 means nothing more.
    return done;
}

void TStreamSource::Rewind() {
    ov_pcm_seek(&stream_->vf, 0);
    // Resetting the count makes the next end go back to the start again, not to the loop position.
    endsSeen_ = 0;
}

} // namespace dm
