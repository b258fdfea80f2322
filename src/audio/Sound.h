// The sound system: the thread "Sound(E2)" that owns the mixer and handles every
// "Sound\..." event, and its tables of samples, sound events and music read from
// "sounds.ctl". Other threads never touch the mixer: they signal "Sound\Play\" +
// event, "Sound\PlayMusic\" + music, "Sound\SetVolume\Sound|Music" and
// "Sound\CLEARCACHE\" + event, which reach the sound thread through its event
// queue. The output renders the mixer from its own thread under the mixer lock.
// TSoundSystem is the thread's work without the thread, so tests drive it on a
// virtual clock with a pulled output. Relies on the mixer core (Mixer,
// MusicChanger, MusicSources, SampleDecoders), foundation (events, control files,
// console, thread registry) and platform/AudioOutput.
#pragma once

#include "audio/Mixer.h"
#include "audio/MusicChanger.h"
#include "audio/SoundDefs.h"
#include "foundation/MyServis.h"
#include "platform/AudioOutput.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

namespace dm {

inline constexpr std::int64_t kSoundPassMs = 20;         // one pass of the sound thread
inline constexpr std::int64_t kSoundStartLimitMs = 5000; // a start not answered by then runs silent
inline constexpr std::string_view kSoundControlFile = "sounds.ctl";

// A sample file, shared by every sound event that names it.
struct TSample {
    std::string file;                        // upper case, relative to "audio"
    std::shared_ptr<const TSampleData> data; // null: not loaded (voices keep their own reference)
};

// A sound event of "sounds.ctl".
struct TSoundEvent {
    std::string name; // upper case
    TSample* sample = nullptr;
    int volume = kSoundDefaultVolume;
    int pan = 0;
};

// A music piece of "sounds.ctl"; loaded (opened) when the definitions are read.
struct TMusic {
    std::string name; // upper case
    std::shared_ptr<IMusicSource> source;
    int volume = kSoundDefaultVolume;
    bool isModule = false; // else a stream (a file ending in ".OGG")
    int loopPos = 0;       // ms; where a looping stream goes on at its later ends
};

// The output cannot be opened or started: the game runs silent.
class ESoundDevice : public EError {
public:
    using EError::EError;
};

class TSoundSystem {
public:
    explicit TSoundSystem(std::unique_ptr<IAudioOutput> output);
    // Ends the system when Begin ran (End).
    ~TSoundSystem();
    TSoundSystem(const TSoundSystem&) = delete;
    TSoundSystem& operator=(const TSoundSystem&) = delete;

    // Opens and starts the output, reads "sounds.ctl" and registers the queued "SOUND"
    // handler for the calling thread. Throws ESoundDevice when the output fails, EError for
    // "sounds.ctl"; End still tidies up after a failure.
    void Begin();
    // Runs the calling thread's queued events.
    void ProcessEvents();
    // Starts the pending music once its start time has come.
    void StartDueMusic();
    // Unregisters the handler, closes the output, frees "sounds.ctl" and the tables.
    void End();
    // What the "SOUND" handler does with one event (the full name as signalled).
    void HandleEvent(std::string_view name, std::int32_t tag);

    // The music that plays now (faded in or fading in), or empty.
    std::string PlayingMusic() const;
    // The music waiting for its start, or empty.
    std::string PendingMusic() const;
    // Whether a sample file (any case) is loaded.
    bool SampleLoaded(std::string_view file) const;
    // The volumes last set, 0..100.
    int SoundVolume() const { return soundVolume_; }
    int MusicVolume() const { return musicVolume_; }

private:
    void ReadDefinitions();
    void ReadMusic(const std::string& key);
    void LoadSample(TSample& sample);
    void Play(std::string_view request, std::int32_t tag);
    void ClearCache(std::string_view event);
    void SetVolume(std::string_view which, std::int32_t tag);
    void ChangeMusic(std::string_view name, std::int32_t kind);
    TSoundEvent* FindEvent(const std::string& name);

    std::unique_ptr<IAudioOutput> output_;
    std::mutex mixerLock_; // the mixer and the music changer; held by the output while it renders
    TMixer mixer_;
    TMusicChanger changer_{mixer_};
    bool begun_ = false;
    int ctlHandle_ = 0;
    std::unordered_map<std::string, TSample> samples_; // by file; nodes stay put, events point at them
    std::unordered_map<std::string, TSoundEvent> events_;
    std::unordered_map<std::string, TMusic> musics_;
    std::set<std::string> librariesNoted_; // instrument libraries already logged as unsupported
    std::string playingMusic_;
    std::string pendingMusic_;
    int soundVolume_ = 100;
    int musicVolume_ = 100;
};

// Where the sound thread stands.
enum class TSoundStatus {
    NotStarted, // never started, or stopped
    Starting,   // SoundStart is waiting for it
    Ready,      // handles events
    Failed,     // its start failed: the game runs silent
    TimedOut,   // it did not answer in time: the game runs silent, the thread ends when it can
    Ended,      // it has ended by itself and waits for SoundStop
};

// Starts the sound thread on output and waits, checking every 20 ms, until it is
// ready, has failed, or limitMs have passed; true when ready. A thread that does not
// answer in time is told to end as soon as it can, and the game runs silent.
bool SoundStart(std::unique_ptr<IAudioOutput> output, std::int64_t limitMs = kSoundStartLimitMs);
// Asks the sound thread to end and waits for it; a thread that never answered its
// start is not waited for (it ends by itself). Harmless when none runs.
void SoundStop();
// Where the sound thread stands now.
TSoundStatus SoundStatus();
// Signals "Sound\SetVolume\Sound" and "Sound\SetVolume\Music" with the volumes of the
// settings file (default 75).
void SoundSignalStoredVolumes();

} // namespace dm
