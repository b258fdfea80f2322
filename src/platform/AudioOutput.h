// Audio output: where the mixer's stereo float frames go. The output asks for
// frames through a render function, from its own thread: SDL2 audio on the
// sound device, or, for tests and benchmarks, an output that renders only when
// asked (Pull), on the caller's virtual clock, and may keep what it rendered
// as a WAV file. Relies on SDL2 and platform/Files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <vector>

namespace dm {

// An output that cannot be opened or started; the text says why.
class TAudioOutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Fills interleaved stereo float frames, overwriting them.
using TAudioRender = std::function<void(std::span<float> stereo)>;

class IAudioOutput {
public:
    virtual ~IAudioOutput() = default;
    // Opens the output at rate frames per second; render fills every block it plays,
    // from the output's own thread. Throws TAudioOutputError.
    virtual void Open(int rate, TAudioRender render) = 0;
    // Starts playing. Throws TAudioOutputError.
    virtual void Start() = 0;
    // Stops and closes; render is never called once it returns. Harmless when not open.
    virtual void Close() = 0;
};

// The default sound device through SDL2 audio (SDL_AUDIODRIVER chooses the driver).
std::unique_ptr<IAudioOutput> MakeSdlAudioOutput();

// An output with no device: frames are rendered only when Pull asks, and thrown away.
class TNullAudioOutput : public IAudioOutput {
public:
    void Open(int rate, TAudioRender render) override;
    void Start() override;
    void Close() override;
    // Renders frames stereo frames and returns them; silence when not started or closed.
    std::vector<float> Pull(std::size_t frames);
    // The rate it was opened at (0 before).
    int Rate() const;

protected:
    // Called with every block pulled while started.
    virtual void Keep(std::span<const float> /*stereo*/) {}
    mutable std::mutex lock_;
    int rate_ = 0;

private:
    TAudioRender render_;
    bool started_ = false;
};

// A pulled output that keeps every frame and writes them to a WAV file (32-bit
// float stereo) when it closes. A failed write is logged by the caller's error
// handling: Close throws TFileError.
class TWavFileOutput : public TNullAudioOutput {
public:
    explicit TWavFileOutput(std::filesystem::path path) : path_(std::move(path)) {}
    void Close() override;

protected:
    void Keep(std::span<const float> stereo) override;

private:
    std::filesystem::path path_;
    std::vector<float> frames_;
    bool written_ = false;
};

// A RIFF WAVE file of 32-bit float samples, interleaved over channels.
std::vector<std::uint8_t> EncodeWavFloat(std::span<const float> samples, int channels, int rate);

} // namespace dm
