// The mixer core: renders stereo float frames from sample voices and music voices.
// Each voice resamples its source by linear interpolation, applies its volume and a
// balance pan, and can slide volume, pan and frequency linearly, sample by sample.
// Voices sum into a sound bus and a music bus, each with its own volume. The core has
// no threads, no locks, no device and no global state: the sound thread drives it
// under its lock from the output callback, tests and benchmarks call Render on a
// virtual clock. Relies only on the standard library; music sources (modules,
// streams) come in through IMusicSource.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace dm {

inline constexpr int kMixRate = 44100;      // output frames per second
inline constexpr int kSampleVoices = 32;    // sample voices; a new sample takes the oldest when all play
inline constexpr int kMusicVoices = 8;      // music voices (fading pieces overlap)
inline constexpr int kVolumeUnchanged = -1; // volume argument that keeps the current volume
inline constexpr int kPanUnchanged = -101;  // pan argument that keeps the current pan
inline constexpr int kFreqUnchanged = -1;   // frequency argument that keeps the current one (0 too)
inline constexpr int kMaxFrequency = 65535; // frequencies are 16-bit

// A decoded sample: interleaved frames of one or two channels at its own rate. Voices
// share it, so unloading a sample while it still plays frees nothing under them.
struct TSampleData {
    int rate = kMixRate;
    int channels = 1;
    std::vector<float> samples;
    std::size_t Frames() const { return channels > 0 ? samples.size() / channels : 0; }
};

// A music source: a decoder of stereo frames at its own rate.
class IMusicSource {
public:
    virtual ~IMusicSource() = default;
    // Frames per second of what Read returns.
    virtual int Rate() const = 0;
    // Writes up to out.size() / 2 interleaved stereo frames; returns the frames written, 0 at the end.
    virtual std::size_t Read(std::span<float> out) = 0;
    // Goes back to the start, as playing a music again does.
    virtual void Rewind() = 0;
};

// Where a looping voice goes on at the end of its data: back to the start at the first
// end, to the loop position at every later one (a loop position of 0 is the start).
std::size_t LoopRestartFrame(int endsSeen, std::size_t loopFrame);

// A voice handle. The generation makes a stale handle miss a voice that was reused.
struct TVoiceId {
    std::uint32_t slot = 0;
    std::uint32_t generation = 0; // 0: no voice
    bool Valid() const { return generation != 0; }
    bool operator==(const TVoiceId&) const = default;
};

// How to play a sample.
struct TSamplePlay {
    std::shared_ptr<const TSampleData> data;
    int volume = 100;          // 0..100, linear amplitude
    int pan = 0;               // -100 (left only) .. 100 (right only)
    int frequency = 0;         // frames per second to read the sample at; 0 = its own rate
    bool loop = false;         // loop at the end of the data
    std::size_t loopFrame = 0; // where later loops restart (see LoopRestartFrame)
};

// The two buses a voice sums into.
enum class TBus : std::uint8_t { Sound, Music };

class TMixer {
public:
    // rate: output frames per second (a bad rate falls back to kMixRate).
    explicit TMixer(int rate = kMixRate);
    ~TMixer();
    TMixer(const TMixer&) = delete;
    TMixer& operator=(const TMixer&) = delete;

    // Output frames per second.
    int Rate() const { return rate_; }

    // Starts a sample on the sound bus; a sample with no frames plays nothing (invalid id).
    TVoiceId PlaySample(const TSamplePlay& play);
    // Rewinds the source and plays it on the music bus; a source already on a voice restarts there.
    TVoiceId PlayMusic(std::shared_ptr<IMusicSource> source, int volume, int pan = 0);
    // Sets a voice's attributes at once; kVolumeUnchanged, kPanUnchanged and
    // kFreqUnchanged keep a value.
    void SetAttributes(TVoiceId voice, int volume, int pan, int frequency);
    // Slides a voice's attributes linearly to the targets over ms (the same "unchanged"
    // values, and frequency 0, keep one). With stopAtEnd the voice stops when the slide ends.
    void Slide(TVoiceId voice, int volume, int pan, int frequency, int ms, bool stopAtEnd = false);
    // Ends a voice at once; a stale handle does nothing.
    void Stop(TVoiceId voice);
    // Whether the voice still plays (false for a stale handle).
    bool IsPlaying(TVoiceId voice) const;
    // A bus volume, 0..100 (linear amplitude); both start at 100.
    void SetBusVolume(TBus bus, int volume);

    // Renders out.size() / 2 interleaved stereo frames, overwriting out.
    void Render(std::span<float> out);

private:
    struct TVoice;
    TVoice* Find(TVoiceId id);
    const TVoice* Find(TVoiceId id) const;
    TVoiceId Start(std::size_t slot, TBus bus);
    std::size_t ChooseSlot(TBus bus) const;

    int rate_;
    float busGain_[2] = {1.0f, 1.0f};
    std::uint64_t started_ = 0; // start order, for taking the oldest voice
    std::vector<std::unique_ptr<TVoice>> voices_;
};

} // namespace dm
