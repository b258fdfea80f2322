// The animation data of a duel-log step (see DuelAnimation.h).
#include "duel/DuelAnimation.h"

#include <cstdlib>

namespace dm {
namespace {

// Slot 0 is the player's panel and 1..6 are creature slots; callers return early on anything else
// instead of indexing the arrays with it.
bool ValidPlace(int player, int slot) {
    return (player == 1 || player == 2) && slot >= 0 && slot <= 6;
}

} // namespace

void TDuelAnimation::AddFlight(const TCardFlight& flight) {
    // Flights past the 16th in one step are dropped without notice; EndStep sets the count back to
    // 0.
    if (flightCount_ < kCardFlights) flights_[flightCount_++] = flight;
}

void TDuelAnimation::LifeChange(int player, int slot, int amount, bool show) {
    if (!ValidPlace(player, slot)) return;
    // Floats add up over the step: changes of -3 and then +5 to the same slot show +2.
    lifeFloats_[static_cast<std::size_t>(player - 1)][static_cast<std::size_t>(slot)] += amount;
    if (!show || amount == 0) return;
    std::uniform_int_distribution<int> offset(-kParticleScatterPx, kParticleScatterPx);
    // Example: amount -4 gives 4 * 3 / 2 + 10 = 16 particles; the loop stops early once the
    // 256-particle pool is full, and only EndStep empties it.
    const long count = std::labs(static_cast<long>(amount)) * 3 / 2 + 10;
    for (long n = 0; n < count && particleCount_ < kLifeParticles; ++n) {
        TLifeParticle& p = particles_[particleCount_++];
        // Four draws from the animation's own generator give the start x, y and the travel dx, dy,
        // each in -40..40.
        p = {player,           slot,      offset(scatter_), offset(scatter_), offset(scatter_),
             offset(scatter_), amount > 0};
    }
}

void TDuelAnimation::Highlight(int player, int slot) {
    // The panel (slot 0) cannot hop; a later highlight in the same step replaces the earlier one.
    if (!ValidPlace(player, slot) || slot == 0) return;
    hopPlayer_ = player;
    hopSlot_ = slot;
}

void TDuelAnimation::EndStep() {
    durationMs = elapsedMs = 0;
    flightCount_ = 0;
    particleCount_ = 0;
    lifeFloats_ = {};
    hopPlayer_ = hopSlot_ = 0;
}

std::int32_t TDuelAnimation::LifeFloat(int player, int slot) const {
    if (!ValidPlace(player, slot)) return 0;
    return lifeFloats_[static_cast<std::size_t>(player - 1)][static_cast<std::size_t>(slot)];
}

int TDuelAnimation::HopOffset(int player, int slot) const {
    if (player != hopPlayer_ || slot != hopSlot_ || hopSlot_ == 0 || durationMs <= 0) return 0;
    // Out to the full height halfway, back by the end.
    const int half = durationMs / 2;
    const int t = std::min(elapsedMs, durationMs);
    // Example: a duration of 200 gives half = 100; t = 50 and t = 150 both give 16 * 50 / 100 = 8,
    // and t = 100 gives the full 16; a duration of 1 gives half = 0 and no hop.
    const int height = half <= 0 ? 0 : kHopPx * (t <= half ? t : durationMs - t) / half;
    return player == 1 ? height : -height;
}

} // namespace dm
