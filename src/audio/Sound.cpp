// The sound system and its thread; see Sound.h.
#include "audio/Sound.h"

#include "audio/MusicSources.h"
#include "audio/SampleDecoders.h"
#include "foundation/Console.h"
#include "foundation/ControlFiles2.h"
#include "foundation/EventMan.h"
#include "foundation/MyServis.h"
#include "foundation/Structs.h"
#include "platform/Clock.h"
#include "platform/Files.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace dm {

namespace {

// Every definition lives in "sounds.ctl": sound events are the string keys of the first section,
// music pieces are the subsections of the second, and the preload list is a single key.
constexpr std::string_view kEventsSection = "sounds.ctl:\\SoundEvents";
constexpr std::string_view kMusicSection = "sounds.ctl:\\Music";
constexpr std::string_view kPreloadKey = "sounds.ctl:\\Settings\\PreloadSamples";

// A console line that is not important (it reaches the log in debug mode).
void Note(const std::string& text) {
    ConsolePut(text, false, 0);
}

// A refused command only leaves a note in the log and throws nothing, so the handler returns
// normally and the queue goes on with the next event.
void Refuse(std::string_view name, const std::string& why) {
    Note("SOUND: refused " + std::string(name) + " - " + why);
}

// The bytes of "audio\" + file. Throws TAudioError when it is missing.
std::vector<std::uint8_t> ReadAudioFile(const std::string& file) {
    const std::optional<std::filesystem::path> path = FindGameFile("audio\\" + file);
    if (!path) throw TAudioError("no file audio\\" + file);
    return ReadWholeFile(*path);
}

bool IsSection(std::string_view path) {
    return CtlKeyType(path) == ctSection;
}

} // namespace

// Only stores the output. Nothing is opened or read until Begin.
TSoundSystem::TSoundSystem(std::unique_ptr<IAudioOutput> output) : output_(std::move(output)) {}

TSoundSystem::~TSoundSystem() {
    // End can throw, for example when the output fails to close. The error is only logged, because
    // an exception leaving a destructor would end the program.
    try {
        End();
    } catch (const std::exception& e) {
        ConsoleImportant(std::string("SOUND: ") + e.what(), -1);
    }
}

void TSoundSystem::Begin() {
    // Set before anything can fail. End therefore still unsubscribes, frees and closes after a
    // Begin that threw partway.
    begun_ = true;
    try {
        // The callback runs on the output's own thread. It takes mixerLock_, so every other use of
        // mixer_ or changer_ must hold the same lock.
        output_->Open(mixer_.Rate(), [this](std::span<float> stereo) {
            const std::lock_guard guard(mixerLock_);
            mixer_.Render(stereo);
        });
    } catch (const TAudioOutputError& e) {
        // The error is turned into ESoundDevice, which RunSoundThread reports as unimportant
        // because a machine without sound is no error.
        throw ESoundDevice(std::string("IMX initialization failed - ") + e.what());
    }
    try {
        output_->Start();
    } catch (const TAudioOutputError& e) {
        throw ESoundDevice(std::string("IMX can't start - ") + e.what());
    }
    // Loaded only after the output runs. If CtlLoad throws, ctlHandle_ stays 0 and End skips
    // CtlFree.
    ctlHandle_ = CtlLoad(kSoundControlFile);
    ReadDefinitions();
    // The handler is subscribed last, so no event can reach it before the tables exist. Because it
    // is queued (edQueued), it runs only inside this thread's ProcessEvents calls, never on the
    // signalling thread.
    EventSubscribe(
        "SOUND", this, [this](std::string_view name, std::int32_t tag) { HandleEvent(name, tag); }, edQueued);
}

void TSoundSystem::ProcessEvents() {
    EventProcessQueue();
}

void TSoundSystem::StartDueMusic() {
    const std::lock_guard guard(mixerLock_);
    // Passes the changer the current time. While it still has a change pending, nothing changes
    // here. In the call where it finishes, the pending name becomes the playing one.
    if (!changer_.HasPending()) return;
    changer_.Pass(ClockNowMs());
    if (changer_.HasPending()) return;
    playingMusic_ = std::move(pendingMusic_);
    pendingMusic_.clear();
}

void TSoundSystem::End() {
    // End runs at most once per Begin: an explicit End followed by the destructor's End does
    // nothing the second time.
    if (!begun_) return;
    begun_ = false;
    // Unsubscribing comes first, so no handler can run against tables that are being cleared.
    EventUnsubscribe(this);
    if (ctlHandle_ != 0) CtlFree(ctlHandle_);
    ctlHandle_ = 0;
    // Events are cleared before samples because each event points into samples_. Voices that are
    // still playing keep their own reference to sample data.
    events_.clear();
    samples_.clear();
    musics_.clear();
    output_->Close(); // last, as a file output may fail to write
}

// ---- Definitions ----

void TSoundSystem::ReadDefinitions() {
    // Only string keys become events; other key types are skipped. A parse error throws EError out
    // of Begin.
    if (IsSection(kEventsSection)) {
        for (const std::string& key : CtlListKeyNames(kEventsSection)) {
            const std::string path = std::string(kEventsSection) + "\\" + key;
            if (CtlKeyType(path) != ctString) continue;
            const TSoundEventDef def = ParseSoundEventDef(UpperCase(CtlGetStr(path)));
            // operator[] creates one TSample per file name. Every event naming that file shares
            // it, and its address stays valid because unordered_map nodes do not move on rehash.
            TSample& sample = samples_[def.file];
            sample.file = def.file;
            const std::string name = UpperCase(key);
            // Keys that differ only in case map to the same name, so the later one replaces the
            // earlier.
            events_[name] = {name, &sample, def.volume, def.pan};
        }
    }
    // "ALL" loads every sample named by an event, "NONE" (the default) loads none, and anything
    // else is a comma-separated list of file names. Names that no event uses are silently ignored.
    const std::string preload = UpperCase(CtlGetStrDef(kPreloadKey, "NONE"));
    if (preload == "ALL") {
        for (auto& [file, sample] : samples_) LoadSample(sample);
    } else if (preload != "NONE") {
        // Trace of "A.WAV, B.WAV" (length 12). First pass: from=0, comma=5, looks up "A.WAV".
        // Second pass: from=6, find gives npos, clamped to 12, looks up the trimmed "B.WAV". Then
        // from=13 ends the loop. The <= also lets an empty text after a trailing comma be looked
        // up, where it finds nothing.
        for (std::size_t from = 0; from <= preload.size();) {
            const std::size_t comma = std::min(preload.find(',', from), preload.size());
            const auto it =
                samples_.find(std::string(TrimText(std::string_view(preload).substr(from, comma - from))));
            if (it != samples_.end()) LoadSample(it->second);
            from = comma + 1;
        }
    }
    // Plain keys under the music section are ignored; only subsections define pieces.
    if (IsSection(kMusicSection)) {
        for (const std::string& key : CtlListKeyNames(kMusicSection)) {
            if (IsSection(std::string(kMusicSection) + "\\" + key)) ReadMusic(key);
        }
    }
}

void TSoundSystem::ReadMusic(const std::string& key) {
    // base ends in a backslash, so each setting below is a key inside the piece's subsection.
    const std::string base = std::string(kMusicSection) + "\\" + key + "\\";
    TMusic music;
    music.name = UpperCase(key);
    const std::string file = CtlGetStrDef(base + "file", "");
    const bool loop = CtlGetBoolDef(base + "loop", false);
    music.loopPos = CtlGetIntDef(base + "LoopPos", 0);
    const std::string library = CtlGetStrDef(base + "lib", "");
    music.volume = CtlGetIntDef(base + "volume", kSoundDefaultVolume);
    // Any file name not ending in ".OGG", in any case, is treated as a module.
    music.isModule = !UpperCase(file).ends_with(".OGG");
    try {
        std::vector<std::uint8_t> bytes = ReadAudioFile(file);
        if (music.isModule) {
            music.source = std::make_shared<TModuleSource>(bytes, loop, mixer_.Rate());
        } else {
            // Only the stream takes the bytes by move. The module source above is handed the
            // vector as an lvalue.
            music.source = std::make_shared<TStreamSource>(std::move(bytes), loop, music.loopPos);
        }
    } catch (const std::exception& e) {
        // A piece that cannot be opened is left out, as if it were not defined.
        Note("SOUND: cannot load music - " + music.name + ": " + e.what());
        // Returning before the insert leaves the piece out of musics_. A later PlayMusic for it
        // then logs "music not found" and stops the music.
        return;
    }
    // insert(...).second is true only the first time a library name (upper case) is seen, so each
    // unsupported library is logged once. Because of the short-circuit, only modules with a
    // library are recorded.
    if (music.isModule && !library.empty() && librariesNoted_.insert(UpperCase(library)).second) {
        Note("SOUND: instrument library " + library + " is not supported; " + music.name +
             " plays on its own instruments");
    }
    musics_[music.name] = std::move(music);
}

void TSoundSystem::LoadSample(TSample& sample) {
    // An already loaded sample is kept. After a failure data stays null, so every later play
    // retries the load and logs again.
    if (sample.data) return;
    try {
        // Decoding errors are caught below rather than thrown, so Play simply finds no data and
        // plays nothing.
        sample.data = std::make_shared<const TSampleData>(DecodeSample(ReadAudioFile(sample.file)));
    } catch (const std::exception& e) {
        Note("Warning: cannot load sample " + sample.file + " - " + e.what());
    }
}

// ---- Events ----

void TSoundSystem::HandleEvent(std::string_view name, std::int32_t tag) {
    try {
        // Drops the six characters of "Sound\", clamped for shorter names, and upper-cases the
        // rest. "Sound\Play\Challenged" becomes "PLAY\CHALLENGED", so commands and names match in
        // any case. Every command function receives upper-case text.
        const std::string rest = UpperCase(name.substr(std::min<std::size_t>(6, name.size())));
        // Returns the text after prefix as a view into rest, which outlives every branch below.
        const auto after = [&rest](std::string_view prefix) -> std::optional<std::string_view> {
            if (!rest.starts_with(prefix)) return std::nullopt;
            return std::string_view(rest).substr(prefix.size());
        };
        if (const auto music = after("PLAYMUSIC\\")) {
            ChangeMusic(*music, tag);
        } else if (const auto play = after("PLAY\\")) {
            Play(*play, tag);
        } else if (const auto event = after("CLEARCACHE\\")) {
            ClearCache(*event);
        } else if (const auto which = after("SETVOLUME\\")) {
            SetVolume(*which, tag);
        } else {
            Refuse(name, "unknown sound command");
        }
    } catch (const std::exception& e) {
        // A handler error is logged as important and swallowed, so one bad event does not stop the
        // queue or the thread.
        ConsoleImportant(std::string("SOUND: ") + e.what(), -1);
    }
}

// Keys of events_ are upper case, and callers pass text that HandleEvent has already upper-cased.
TSoundEvent* TSoundSystem::FindEvent(const std::string& name) {
    const auto it = events_.find(name);
    if (it != events_.end()) return &it->second;
    Note("SOUND: sound event not found - " + name);
    return nullptr;
}

void TSoundSystem::Play(std::string_view text, std::int32_t tag) {
    TPlayRequest request;
    // The refusal names the request as written after "Sound\Play\", upper-cased.
    if (const std::string why = ParsePlayRequest(text, request); !why.empty())
        return Refuse("Sound\\Play\\" + std::string(text), why);
    TSoundEvent* event = FindEvent(request.event);
    if (!event) return;
    // Samples that were not preloaded are loaded here on first play, outside the mixer lock.
    // Decoding therefore never holds up the output's rendering.
    LoadSample(*event->sample);
    if (!event->sample->data) return;
    const TPlayTag overrides = UnpackPlayTag(tag);
    TSamplePlay play;
    play.data = event->sample->data;
    // A tag volume of 0 means the event's own volume.
    play.volume = overrides.volume != 0 ? overrides.volume : event->volume;
    // Pan comes from the request's PAN first, then the tag's pan byte, then the event's pan.
    play.pan = request.pan.value_or(overrides.pan.value_or(event->pan));
    play.frequency = overrides.frequency;
    const std::lock_guard guard(mixerLock_);
    const TVoiceId voice = mixer_.PlaySample(play);
    // A slide happens only with SLIDE above 0. It never changes volume, and a missing NP or NF
    // keeps that value as it is.
    if (request.slideMs > 0) {
        mixer_.Slide(voice, kVolumeUnchanged, request.newPan.value_or(kPanUnchanged),
                     request.newFreq.value_or(kFreqUnchanged), request.slideMs);
    }
}

void TSoundSystem::ClearCache(std::string_view event) {
    // Drops the shared sample data for every event naming that file. Voices that are playing keep
    // their reference, and the next Play reloads the file.
    if (TSoundEvent* found = FindEvent(std::string(event))) found->sample->data.reset();
}

void TSoundSystem::SetVolume(std::string_view which, std::int32_t tag) {
    const bool sound = which == "SOUND";
    if (!sound && which != "MUSIC")
        return Refuse("Sound\\SetVolume\\" + std::string(which), "neither Sound nor Music");
    // The tag is clamped: 150 gives 100, and -5 gives 0.
    const int volume = Clamp(tag, 0, 100);
    (sound ? soundVolume_ : musicVolume_) = volume;
    const std::lock_guard guard(mixerLock_);
    mixer_.SetBusVolume(sound ? TBus::Sound : TBus::Music, volume);
}

void TSoundSystem::ChangeMusic(std::string_view name, std::int32_t kind) {
    // The tag selects the kind of change. An unknown kind is refused before the name is even
    // looked at.
    const std::optional<TMusicTransition> transition = MusicTransition(kind);
    if (!transition)
        return Refuse("Sound\\PlayMusic\\" + std::string(name), "no change kind " + std::to_string(kind));
    if (name.empty()) return Refuse("Sound\\PlayMusic\\", "no music named");
    // "NONE" stops the music. An unknown name is noted and then also leads to no music: the
    // changer gets a null source with volume 0.
    const auto it = name == "NONE" ? musics_.end() : musics_.find(std::string(name));
    if (name != "NONE" && it == musics_.end()) Note("SOUND: music not found - " + std::string(name));
    const bool found = it != musics_.end();
    const std::lock_guard guard(mixerLock_);
    changer_.Change(found ? it->second.source : nullptr, found ? it->second.volume : 0, *transition,
                    ClockNowMs());
    // The old name stops counting as playing at once. StartDueMusic later moves the pending name
    // across; for no music, both names stay empty.
    playingMusic_.clear();
    pendingMusic_ = found ? it->second.name : "";
}

std::string TSoundSystem::PlayingMusic() const {
    return playingMusic_;
}

std::string TSoundSystem::PendingMusic() const {
    return pendingMusic_;
}

bool TSoundSystem::SampleLoaded(std::string_view file) const {
    // File keys are upper case, so the lookup upper-cases the argument.
    const auto it = samples_.find(UpperCase(file));
    return it != samples_.end() && it->second.data != nullptr;
}

// ---- The thread ----

namespace {

// What the sound thread and the threads that start and stop it share.
struct TSoundShared {
    // SoundStart and the sound thread move the status only with compare_exchange from Starting.
    // Whichever side acts first decides between Ready, Failed and TimedOut.
    std::atomic<TSoundStatus> status{TSoundStatus::Starting};
    std::atomic<bool> stop{false};
};

struct TSoundThread {
    std::mutex lock; // start and stop
    std::thread thread;
    // Shared ownership keeps the flags alive for a detached thread after SoundStop has reset this
    // pointer.
    std::shared_ptr<TSoundShared> shared;
    // A thread still stuck in its start at the program's end is left to the process's end.
    ~TSoundThread() {
        // A std::thread still joinable when destroyed calls std::terminate, so a leftover thread
        // is detached here.
        if (thread.joinable()) thread.detach();
    }
};

TSoundThread& SoundThread() {
    // A function-local static, created on first use.
    static TSoundThread instance;
    return instance;
}

void RunSoundThread(const std::shared_ptr<TSoundShared>& shared, std::unique_ptr<IAudioOutput> output) {
    // The system lives on this thread's stack. Its destructor runs End on the thread that
    // subscribed the handler, including after the early returns below.
    TSoundSystem sound(std::move(output));
    try {
        sound.Begin();
    } catch (const std::exception& e) {
        // Told only while the caller still waits, before it learns of the failure; a
        // machine without sound is no error to show.
        if (shared->status != TSoundStatus::Starting) return;
        const auto* own = dynamic_cast<const TBaseException*>(&e);
        ConsolePut("SOUND: " + (own ? own->Text() : std::string(e.what())),
                   dynamic_cast<const ESoundDevice*>(&e) == nullptr, -1);
        TSoundStatus starting = TSoundStatus::Starting;
        // A compare-exchange, not a store, so a status already set to TimedOut is kept.
        shared->status.compare_exchange_strong(starting, TSoundStatus::Failed);
        return;
    }
    // A start that answers after the caller gave up does not play.
    TSoundStatus starting = TSoundStatus::Starting;
    // Fails when SoundStart has already set TimedOut. The thread then returns without handling
    // events, and End runs in the destructor.
    if (!shared->status.compare_exchange_strong(starting, TSoundStatus::Ready)) return;
    // Each pass handles queued events, sleeps one pass of kSoundPassMs, then starts music that has
    // become due. An error in one pass is logged and the loop goes on.
    while (!shared->stop) {
        try {
            ThreadPing();
            sound.ProcessEvents();
            ClockSleepMs(kSoundPassMs);
            sound.StartDueMusic();
        } catch (const std::exception& e) {
            ConsoleImportant(std::string("SOUND: ") + e.what(), -1);
        }
    }
}

void SoundThreadMain(std::shared_ptr<TSoundShared> shared, std::unique_ptr<IAudioOutput> output) {
    ThreadRegister("Sound(E2)");
    try {
        RunSoundThread(shared, std::move(output));
    } catch (const std::exception& e) {
        ConsoleImportant(std::string("SOUND: ") + e.what(), -1);
    }
    ThreadUnregister();
    // Ready and TimedOut both end as Ended. Failed is kept, so SoundStatus still reports the
    // failed start.
    if (shared->status != TSoundStatus::Failed) shared->status = TSoundStatus::Ended;
}

} // namespace

bool SoundStart(std::unique_ptr<IAudioOutput> output, std::int64_t limitMs) {
    std::shared_ptr<TSoundShared> shared;
    {
        TSoundThread& sound = SoundThread();
        const std::lock_guard guard(sound.lock);
        // A thread counts as running until SoundStop resets shared, even one that has Ended or
        // Failed. SoundStop must therefore come between two starts.
        if (sound.shared) throw EError("the sound thread runs already");
        // The local copy lets the wait below run without holding sound.lock.
        shared = sound.shared = std::make_shared<TSoundShared>();
        sound.thread = std::thread(SoundThreadMain, shared, std::move(output));
    }
    // With limitMs 5000 the caller waits until the clock passes the deadline, plus at most about
    // one 20 ms pass.
    const std::int64_t deadline = ClockNowMs() + limitMs;
    for (;;) {
        const TSoundStatus status = shared->status;
        if (status != TSoundStatus::Starting) return status == TSoundStatus::Ready;
        TSoundStatus starting = TSoundStatus::Starting;
        // The compare-exchange loses when the thread has just become Ready or Failed. The next
        // iteration then reads that status and returns it.
        if (ClockNowMs() >= deadline &&
            shared->status.compare_exchange_strong(starting, TSoundStatus::TimedOut)) {
            // The flag ends the loop should the thread ever get past its start, though its own
            // compare-exchange already makes it return.
            shared->stop = true;
            // Like a machine without sound, no error to show.
            ConsolePut("SOUND: the sound system did not answer in " + std::to_string(limitMs) +
                           " ms; the game runs silent",
                       false, -1);
            return false;
        }
        ClockSleepMs(kSoundPassMs);
    }
}

void SoundStop() {
    TSoundThread& sound = SoundThread();
    const std::lock_guard guard(sound.lock);
    if (!sound.shared) return;
    sound.shared->stop = true;
    // A timed-out thread may still be stuck in Begin, so it is detached rather than joined. One
    // that has since reached Ended is detached too.
    if (sound.shared->status == TSoundStatus::TimedOut) {
        sound.thread.detach(); // still stuck in its start: it ends by itself
    } else {
        sound.thread.join();
    }
    // Resetting lets SoundStart run again and makes SoundStatus report NotStarted.
    sound.shared.reset();
}

TSoundStatus SoundStatus() {
    TSoundThread& sound = SoundThread();
    const std::lock_guard guard(sound.lock);
    return sound.shared ? sound.shared->status.load() : TSoundStatus::NotStarted;
}

// The signals go through the event queue, so the volumes are applied on the sound thread during
// its next ProcessEvents.
void SoundSignalStoredVolumes() {
    EventSignal("Sound\\SetVolume\\Sound",
                CtlGetIntDef("duelmoor.ctl:\\Options\\SoundVolume", kSoundDefaultVolume));
    EventSignal("Sound\\SetVolume\\Music",
                CtlGetIntDef("duelmoor.ctl:\\Options\\MusicVolume", kSoundDefaultVolume));
}

} // namespace dm
