// The mixer core; see Mixer.h.
#include "audio/Mixer.h"

#include <algorithm>
#include <array>

namespace dm {

namespace {

// Each music voice's chunk holds twice this many floats, a left and a right value per frame.
// FetchMusic refills it only after every frame in it has been used.
constexpr std::size_t kMusicChunkFrames = 1024; // frames a music source decodes at a time

// A value that moves linearly, frame by frame, to a target.
struct TRamp {
    // The value Render reads each output frame. The slide in progress runs from `from` toward `to`
    // over `steps` frames, and step == steps means no slide is running.
    double value = 0;
    double from = 0;
    double to = 0;
    std::int64_t step = 0;
    std::int64_t steps = 0;

    // Jumps to v at once and cancels any slide, because step and steps both become 0.
    void Set(double v) {
        value = from = to = v;
        step = steps = 0;
    }
    // A slide of zero or fewer frames is a jump. Otherwise the slide starts from the current
    // value, so a new slide started mid-slide carries on from where the old one stood.
    void Start(double target, std::int64_t frames) {
        if (frames <= 0) return Set(target);
        from = value;
        to = target;
        step = 0;
        steps = frames;
    }
    // Computed from the start each time so that long slides do not drift.
    void Advance() {
        // The last step lands exactly on `to`. For example, 0 to 1 over 4 steps gives 0.25, 0.5,
        // 0.75, then 1.
        if (step >= steps) return;
        ++step;
        value =
            step == steps ? to : from + (to - from) * static_cast<double>(step) / static_cast<double>(steps);
    }
};

double VolumeGain(int volume) {
    // Out-of-range volumes saturate rather than fail. For example, 50 gives 0.5 and 150 gives 1.
    return std::clamp(volume, 0, 100) / 100.0;
}
double PanValue(int pan) {
    return std::clamp(pan, -100, 100) / 100.0;
}

} // namespace

std::size_t LoopRestartFrame(int endsSeen, std::size_t loopFrame) {
    // endsSeen already counts the current end: 1 on the first end gives frame 0, and 2 or more
    // gives loopFrame.
    return endsSeen <= 1 ? 0 : loopFrame;
}

struct TMixer::TVoice {
    // Start bumps this each time the slot is reused. Handles carry it, so Find rejects handles
    // from earlier uses of the slot.
    std::uint32_t generation = 0;
    bool active = false;
    TBus bus = TBus::Sound;
    // The value of started_ when the voice began. ChooseSlot takes the smallest among its bus when
    // no slot is free.
    std::uint64_t order = 0;
    TRamp volume; // 0..1
    TRamp pan;    // -1..1
    TRamp freq;   // source frames per second
    int baseRate = kMixRate;
    std::int64_t stopCountdown = 0; // frames until a stopping slide ends; 0 = none

    // Sample source.
    std::shared_ptr<const TSampleData> sample;
    // Index of the next sample frame to fetch. endsSeen counts the data ends reached, as
    // LoopRestartFrame expects.
    std::size_t next = 0;
    bool loop = false;
    std::size_t loopFrame = 0;
    int endsSeen = 0;

    // Music source.
    std::shared_ptr<IMusicSource> music;
    std::vector<float> chunk;
    std::size_t chunkFrames = 0;
    std::size_t chunkPos = 0;

    // Interpolation between the source frames a and b, frac of the way from a.
    std::array<float, 2> a{};
    std::array<float, 2> b{};
    double frac = 0;
    bool sourceEnded = false;

    // A loop restart that lies past the data falls back to frame 0. Mono data gives the same value
    // to both channels.
    bool FetchSample(std::array<float, 2>& frame) {
        const TSampleData& data = *sample;
        const std::size_t frames = data.Frames();
        if (next >= frames) {
            if (!loop) return false;
            next = LoopRestartFrame(++endsSeen, loopFrame);
            if (next >= frames) next = 0;
        }
        const float* s = data.samples.data() + next * data.channels;
        frame = {s[0], data.channels > 1 ? s[1] : s[0]};
        ++next;
        return true;
    }

    // A new chunk is read only after the previous one is used up. A Read of 0 frames marks the
    // source's end.
    bool FetchMusic(std::array<float, 2>& frame) {
        if (chunkPos >= chunkFrames) {
            chunkFrames = music->Read(chunk);
            chunkPos = 0;
            if (chunkFrames == 0) return false;
        }
        frame = {chunk[2 * chunkPos], chunk[2 * chunkPos + 1]};
        ++chunkPos;
        return true;
    }

    // PlaySample and PlayMusic each reset the other pointer, so an active voice has only one
    // source to fetch from.
    bool Fetch(std::array<float, 2>& frame) { return sample ? FetchSample(frame) : FetchMusic(frame); }

    // Moves on by one source frame; false once the voice has played its last frame.
    bool Shift() {
        // After the source ends, b is zero. The voice therefore still plays one source frame
        // interpolated toward silence, and only the following Shift reports the end.
        if (sourceEnded) return false;
        a = b;
        if (!Fetch(b)) {
            sourceEnded = true;
            b = {0, 0};
        }
        return true;
    }

    // Ends the voice and lets go of its source.
    void Release() {
        // Dropping the shared pointers lets the sample data or decoder go once no other holder
        // keeps it.
        active = false;
        sample.reset();
        music.reset();
    }

    // Primes the interpolation; false when the source has nothing to play.
    bool Prime() {
        // Sets up the first pair a and b. A one-frame source marks its end at once, so it fades
        // from its only frame to silence.
        frac = 0;
        sourceEnded = false;
        if (!Fetch(a)) return false;
        if (!Fetch(b)) {
            sourceEnded = true;
            b = {0, 0};
        }
        return true;
    }
};

TMixer::TMixer(int rate) : rate_(rate > 0 ? rate : kMixRate) {
    for (int i = 0; i < kSampleVoices + kMusicVoices; ++i) voices_.push_back(std::make_unique<TVoice>());
}

TMixer::~TMixer() = default;

TMixer::TVoice* TMixer::Find(TVoiceId id) {
    // The non-const overload reuses the const lookup, so both apply the same checks.
    return const_cast<TVoice*>(static_cast<const TMixer*>(this)->Find(id));
}

const TMixer::TVoice* TMixer::Find(TVoiceId id) const {
    // An invalid id, an out-of-range slot, an inactive voice or a generation from an earlier use
    // all give nullptr.
    if (!id.Valid() || id.slot >= voices_.size()) return nullptr;
    const TVoice& v = *voices_[id.slot];
    return v.active && v.generation == id.generation ? &v : nullptr;
}

// Sample voices come first, then music voices: a free one of the bus, else its oldest.
std::size_t TMixer::ChooseSlot(TBus bus) const {
    // With the default counts, sound voices use slots 0 to 31 and music voices 32 to 39, so one
    // bus never takes the other's voices.
    const std::size_t first = bus == TBus::Sound ? 0 : kSampleVoices;
    const std::size_t last = bus == TBus::Sound ? kSampleVoices : voices_.size();
    std::size_t oldest = first;
    for (std::size_t i = first; i < last; ++i) {
        if (!voices_[i]->active) return i;
        if (voices_[i]->order < voices_[oldest]->order) oldest = i;
    }
    return oldest;
}

TVoiceId TMixer::Start(std::size_t slot, TBus bus) {
    TVoice& v = *voices_[slot];
    // On wraparound the generation skips 0, because 0 marks an invalid id.
    v.generation = v.generation + 1 == 0 ? 1 : v.generation + 1;
    v.active = true;
    v.bus = bus;
    v.order = ++started_;
    v.stopCountdown = 0;
    return {static_cast<std::uint32_t>(slot), v.generation};
}

TVoiceId TMixer::PlaySample(const TSamplePlay& play) {
    // A missing, empty or channel-less sample returns the default, invalid id and takes no voice.
    if (!play.data || play.data->Frames() == 0 || play.data->channels < 1) return {};
    const TVoiceId id = Start(ChooseSlot(TBus::Sound), TBus::Sound);
    TVoice& v = *voices_[id.slot];
    v.music.reset();
    v.sample = play.data;
    v.next = 0;
    v.loop = play.loop;
    v.loopFrame = play.loopFrame;
    v.endsSeen = 0;
    // Data with a rate of 0 or less plays at the mixer's rate.
    v.baseRate = play.data->rate > 0 ? play.data->rate : rate_;
    v.volume.Set(VolumeGain(play.volume));
    v.pan.Set(PanValue(play.pan));
    // Frequency 0 means the sample's own rate. Higher frequencies are capped at kMaxFrequency.
    v.freq.Set(play.frequency > 0 ? std::min(play.frequency, kMaxFrequency) : v.baseRate);
    v.Prime();
    return id;
}

TVoiceId TMixer::PlayMusic(std::shared_ptr<IMusicSource> source, int volume, int pan) {
    if (!source) return {};
    std::size_t slot = voices_.size();
    // A source already on an active music voice restarts on that voice rather than being read by
    // two voices at once.
    for (std::size_t i = kSampleVoices; i < voices_.size(); ++i) {
        if (voices_[i]->active && voices_[i]->music == source) slot = i;
    }
    if (slot == voices_.size()) slot = ChooseSlot(TBus::Music);
    const TVoiceId id = Start(slot, TBus::Music);
    TVoice& v = *voices_[id.slot];
    v.sample.reset();
    v.music = std::move(source);
    // Rewinding comes before Prime, so the primed frames are the source's first ones.
    v.music->Rewind();
    v.chunk.resize(2 * kMusicChunkFrames);
    v.chunkFrames = v.chunkPos = 0;
    v.baseRate = v.music->Rate() > 0 ? v.music->Rate() : rate_;
    v.volume.Set(VolumeGain(volume));
    v.pan.Set(PanValue(pan));
    v.freq.Set(v.baseRate);
    // A source with nothing to play frees the voice at once. The returned id then finds no voice,
    // so IsPlaying reports false.
    if (!v.Prime()) v.Release();
    return id;
}

void TMixer::SetAttributes(TVoiceId voice, int volume, int pan, int frequency) {
    TVoice* v = Find(voice);
    if (!v) return;
    if (volume != kVolumeUnchanged) v->volume.Set(VolumeGain(volume));
    if (pan != kPanUnchanged) v->pan.Set(PanValue(pan));
    // 0 resets to the base rate, while any negative frequency, kFreqUnchanged included, keeps the
    // current one.
    if (frequency == 0) v->freq.Set(v->baseRate);
    if (frequency > 0) v->freq.Set(std::min(frequency, kMaxFrequency));
}

void TMixer::Slide(TVoiceId voice, int volume, int pan, int frequency, int ms, bool stopAtEnd) {
    TVoice* v = Find(voice);
    if (!v) return;
    // ms becomes output frames: 500 ms at 44100 gives 22050 frames. A negative ms counts as 0, a
    // jump.
    const std::int64_t frames = static_cast<std::int64_t>(std::max(ms, 0)) * rate_ / 1000;
    if (volume != kVolumeUnchanged) v->volume.Start(VolumeGain(volume), frames);
    if (pan != kPanUnchanged) v->pan.Start(PanValue(pan), frames);
    if (frequency > 0) v->freq.Start(std::min(frequency, kMaxFrequency), frames);
    if (stopAtEnd) {
        // A zero-length slide that should stop at its end stops the voice now.
        if (frames == 0) return Stop(voice);
        v->stopCountdown = frames;
    }
}

void TMixer::Stop(TVoiceId voice) {
    if (TVoice* v = Find(voice)) v->Release();
}

bool TMixer::IsPlaying(TVoiceId voice) const {
    return Find(voice) != nullptr;
}

void TMixer::SetBusVolume(TBus bus, int volume) {
    busGain_[static_cast<int>(bus)] = static_cast<float>(VolumeGain(volume));
}

void TMixer::Render(std::span<float> out) {
    // Clearing first lets each voice add into out. A trailing odd float stays 0.
    std::fill(out.begin(), out.end(), 0.0f);
    const std::size_t frames = out.size() / 2;
    for (const std::unique_ptr<TVoice>& voice : voices_) {
        TVoice& v = *voice;
        const float bus = busGain_[static_cast<int>(v.bus)];
        for (std::size_t i = 0; i < frames && v.active; ++i) {
            const float gain = static_cast<float>(v.volume.value) * bus;
            const float pan = static_cast<float>(v.pan.value);
            // A balance pan attenuates only the side opposite the pan. For example, pan 0.5 gives
            // left 0.5 and right 1.
            const float left = pan > 0 ? 1.0f - pan : 1.0f;
            const float right = pan < 0 ? 1.0f + pan : 1.0f;
            // Linear interpolation between the source frames a and b at frac.
            const float t = static_cast<float>(v.frac);
            out[2 * i] += (v.a[0] + (v.b[0] - v.a[0]) * t) * gain * left;
            out[2 * i + 1] += (v.a[1] + (v.b[1] - v.a[1]) * t) * gain * right;

            v.volume.Advance();
            v.pan.Advance();
            v.freq.Advance();
            // A stopping slide turns the voice off on its last frame, leaving it for Release
            // below.
            if (v.stopCountdown > 0 && --v.stopCountdown == 0) v.active = false;
            // frac grows by source frames per output frame. At 22050 Hz with rate 44100 it gains
            // 0.5, so a new source frame arrives every second output frame; at 88200 Hz, Shift
            // runs twice per output frame.
            v.frac += v.freq.value / rate_;
            while (v.active && v.frac >= 1.0) {
                v.frac -= 1.0;
                if (!v.Shift()) v.active = false;
            }
        }
        // Voices that stopped during this call free their sources here. Voices already released
        // hold no source and are skipped.
        if (!v.active && (v.sample || v.music)) v.Release();
    }
}

} // namespace dm
