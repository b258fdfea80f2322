// Audio outputs; see AudioOutput.h.
#include "platform/AudioOutput.h"

#include "platform/ByteCodec.h"
#include "platform/Files.h"

#include <SDL.h>
#include <algorithm>
#include <string>

namespace dm {

namespace {

constexpr int kDeviceBlockFrames = 1024; // frames the device asks for at a time (about 23 ms)

class TSdlAudioOutput : public IAudioOutput {
public:
    ~TSdlAudioOutput() override { Close(); }

    void Open(int rate, TAudioRender render) override {
        Close();
        render_ = std::move(render);
        // Audio brings up SDL's event subsystem, which takes SIGINT and SIGTERM over as quit
        // events; with no SDL window to read them (drawing without a display) the program
        // could then not be interrupted, so it keeps its own handling of signals.
        const bool firstEvents = SDL_WasInit(SDL_INIT_EVENTS) == 0;
        if (firstEvents) SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        const int failed = SDL_InitSubSystem(SDL_INIT_AUDIO);
        if (firstEvents) SDL_ResetHint(SDL_HINT_NO_SIGNAL_HANDLERS);
        if (failed != 0) throw TAudioOutputError(SDL_GetError());
        subsystem_ = true;
        SDL_AudioSpec want{};
        want.freq = rate;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = kDeviceBlockFrames;
        want.callback = &TSdlAudioOutput::Fill;
        want.userdata = this;
        SDL_AudioSpec have{};
        // No changes allowed: SDL converts to whatever the device takes.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ == 0) {
            const std::string reason = SDL_GetError();
            Close();
            throw TAudioOutputError(reason);
        }
    }

    void Start() override {
        if (device_ == 0) throw TAudioOutputError("the device is not open");
        SDL_PauseAudioDevice(device_, 0);
    }

    // Closing the device waits for a callback that runs, so render is done with.
    // SDL keeps per-thread data (its error text) that it frees only for its own
    // threads; the sound thread is not one of them, and this is its last SDL call.
    void Close() override {
        if (device_ != 0) SDL_CloseAudioDevice(device_);
        device_ = 0;
        if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystem_ = false;
        SDL_TLSCleanup();
    }

private:
    static void Fill(void* self, Uint8* stream, int bytes) {
        auto& output = *static_cast<TSdlAudioOutput*>(self);
        const std::span<float> frames(reinterpret_cast<float*>(stream),
                                      static_cast<std::size_t>(bytes) / sizeof(float));
        output.render_(frames);
    }

    TAudioRender render_;
    SDL_AudioDeviceID device_ = 0;
    bool subsystem_ = false;
};

} // namespace

std::unique_ptr<IAudioOutput> MakeSdlAudioOutput() {
    return std::make_unique<TSdlAudioOutput>();
}

void TNullAudioOutput::Open(int rate, TAudioRender render) {
    const std::lock_guard guard(lock_);
    rate_ = rate;
    render_ = std::move(render);
}

void TNullAudioOutput::Start() {
    const std::lock_guard guard(lock_);
    if (!render_) throw TAudioOutputError("the output is not open");
    started_ = true;
}

void TNullAudioOutput::Close() {
    const std::lock_guard guard(lock_);
    started_ = false;
    render_ = nullptr;
}

std::vector<float> TNullAudioOutput::Pull(std::size_t frames) {
    std::vector<float> out(2 * frames, 0.0f);
    const std::lock_guard guard(lock_);
    if (!started_) return out;
    render_(out);
    Keep(out);
    return out;
}

int TNullAudioOutput::Rate() const {
    const std::lock_guard guard(lock_);
    return rate_;
}

void TWavFileOutput::Keep(std::span<const float> stereo) {
    frames_.insert(frames_.end(), stereo.begin(), stereo.end());
}

void TWavFileOutput::Close() {
    TNullAudioOutput::Close();
    const std::lock_guard guard(lock_);
    if (written_ || rate_ == 0) return;
    written_ = true;
    WriteFileAtomic(path_, EncodeWavFloat(frames_, 2, rate_));
}

std::vector<std::uint8_t> EncodeWavFloat(std::span<const float> samples, int channels, int rate) {
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * sizeof(float));
    const auto blockAlign = static_cast<std::uint16_t>(channels * sizeof(float));
    TByteWriter out(44 + dataBytes);
    out.Bytes({reinterpret_cast<const std::uint8_t*>("RIFF"), 4});
    out.U32(36 + dataBytes);
    out.Bytes({reinterpret_cast<const std::uint8_t*>("WAVEfmt "), 8});
    out.U32(16);
    out.U16(3); // IEEE float
    out.U16(static_cast<std::uint16_t>(channels));
    out.U32(static_cast<std::uint32_t>(rate));
    out.U32(static_cast<std::uint32_t>(rate) * blockAlign);
    out.U16(blockAlign);
    out.U16(32);
    out.Bytes({reinterpret_cast<const std::uint8_t*>("data"), 4});
    out.U32(dataBytes);
    for (const float v : samples) out.F32(v);
    return out.Take();
}

} // namespace dm
