// Music changes; see MusicChanger.h.
#include "audio/MusicChanger.h"

#include <array>

namespace dm {

std::optional<TMusicTransition> MusicTransition(int kind) {
    static constexpr std::array<TMusicTransition, 5> kTransitions{{
        {1200, 1000, 0},
        {400, 300, 0},
        {2500, 3000, 0},
        {2000, 800, 2000},
        {2500, 2000, 2000},
    }};
    if (kind < 0 || kind >= static_cast<int>(kTransitions.size())) return std::nullopt;
    return kTransitions[static_cast<std::size_t>(kind)];
}

void TMusicChanger::Change(std::shared_ptr<IMusicSource> next, int volume, const TMusicTransition& transition,
                           std::int64_t nowMs) {
    // A music started and not faded out since counts as playing, even if it has ended.
    const bool wasPlaying = current_.Valid();
    // A faded-out music stops at the end of its fade, so no silent decoder runs on.
    if (wasPlaying) mixer_.Slide(current_, 0, kPanUnchanged, 0, transition.fadeOutMs, true);
    current_ = {};
    pending_ = std::move(next);
    pendingVolume_ = volume;
    pendingFadeInMs_ = transition.fadeInMs;
    pendingStartMs_ = nowMs + (wasPlaying ? transition.delayMs : 0);
}

void TMusicChanger::Pass(std::int64_t nowMs) {
    if (!pending_ || nowMs < pendingStartMs_) return;
    if (pendingFadeInMs_ <= 0) {
        current_ = mixer_.PlayMusic(std::move(pending_), pendingVolume_);
    } else {
        current_ = mixer_.PlayMusic(std::move(pending_), 1);
        mixer_.Slide(current_, pendingVolume_, kPanUnchanged, 0, pendingFadeInMs_);
    }
    pending_.reset();
}

} // namespace dm
