// Music changes: the playing music fades out while the next one starts after a delay
// and may fade in, so two pieces overlap during a change. Five kinds of change set
// the fade-out, delay and fade-in times. The changer drives a TMixer on the time the
// caller passes in (the sound thread's pass, or a virtual clock in tests) and owns
// no thread. Relies on Mixer.h.
#pragma once

#include "audio/Mixer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace dm {

// The timings of one kind of music change, in ms.
struct TMusicTransition {
    int fadeOutMs = 0; // the playing music slides to silence over this, then stops
    int delayMs = 0;   // the next music starts this long after the change (at once when none plays)
    int fadeInMs = 0;  // 0: the next starts at its volume; else it rises from volume 1 over this
};

// The timings of kinds 0 to 4; no value for any other kind.
std::optional<TMusicTransition> MusicTransition(int kind);

class TMusicChanger {
public:
    explicit TMusicChanger(TMixer& mixer) : mixer_(mixer) {}

    // Fades out every playing music and, with a next music, makes it pending: it starts
    // at nowMs + the delay, or at nowMs when no music was started since the last change. next = nullptr stops
    // the music. A change replaces a music still pending.
    void Change(std::shared_ptr<IMusicSource> next, int volume, const TMusicTransition& transition,
                std::int64_t nowMs);
    // Starts the pending music once its start time has come.
    void Pass(std::int64_t nowMs);
    // The voice of the music that plays (or fades in) now; invalid when none.
    TVoiceId Current() const { return current_; }
    bool HasPending() const { return pending_ != nullptr; }

private:
    TMixer& mixer_;
    TVoiceId current_;
    std::shared_ptr<IMusicSource> pending_;
    int pendingVolume_ = 0;
    int pendingFadeInMs_ = 0;
    std::int64_t pendingStartMs_ = 0;
};

} // namespace dm
