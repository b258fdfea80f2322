// What moves on the duel screen while a duel-log line comes in: the line's own
// scroll, card flights between hand, slots, draw pile and sacrifice place, floating
// changes of life with their particles, and the hop of a creature whose rule fires.
// The duel log fills it from the engine's reports and steps its clock; the screen
// reads it under the logic lock and turns places into pixels. Nothing here draws,
// and the particles take their scatter from a generator of their own, never the duel's.
#pragma once

#include "duel/DuelHost.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <span>

namespace dm {

inline constexpr int kLogScrollPx = 21;            // a new line scrolls in by this much
inline constexpr std::size_t kLifeParticles = 256; // particles alive at once
inline constexpr std::size_t kCardFlights = 16;    // card flights in one step
inline constexpr int kHopPx = 16;                  // how far a creature hops toward the middle
inline constexpr int kParticleScatterPx = 40;      // start offset and travel of a particle

// The clock of the newest line's animation.
struct TLogAnimation {
    int durationMs = 0; // 0 when nothing is animated
    int elapsedMs = 0;
    // Pixels the newest line still lies below its place.
    int ScrollOffset() const {
        return durationMs <= 0 ? 0
                               : kLogScrollPx - kLogScrollPx * std::min(elapsedMs, durationMs) / durationMs;
    }
    // Part of the animation done, applied to a distance: distance at the end.
    int Along(int distance) const {
        return durationMs <= 0 ? distance : distance * std::min(elapsedMs, durationMs) / durationMs;
    }
};

// A particle thrown out of a change of life, relative to the slot (or player panel,
// slot 0) it belongs to: where it starts and how far it travels in the step.
struct TLifeParticle {
    int player = 0;
    int slot = 0;
    int x = 0, y = 0;
    int dx = 0, dy = 0;
    bool gain = false;
};

// The animation data of one duel-log step.
class TDuelAnimation : public TLogAnimation {
public:
    // seed drives the particles' scatter only.
    explicit TDuelAnimation(std::uint32_t seed = std::random_device{}()) : scatter_(seed) {}

    // A card flies during the step; flights beyond kCardFlights are not shown.
    void AddFlight(const TCardFlight& flight);
    // Adds amount to the floating change of the player (slot 0) or slot; when shown and
    // not 0, |amount| x 3 / 2 + 10 particles are thrown out, as many as fit.
    void LifeChange(int player, int slot, int amount, bool show);
    // The creature in slot of player hops during the step.
    void Highlight(int player, int slot);
    // The step is over: its clock and everything that moved in it are cleared.
    void EndStep();

    std::span<const TCardFlight> Flights() const { return {flights_.data(), flightCount_}; }
    std::span<const TLifeParticle> Particles() const { return {particles_.data(), particleCount_}; }
    // The floating change of the player (slot 0) or of his creature in slot.
    std::int32_t LifeFloat(int player, int slot) const;
    // Vertical offset of the creature in slot of player: toward the middle of the board
    // (down for player 1, up for player 2), up to kHopPx halfway through the step.
    int HopOffset(int player, int slot) const;

private:
    std::array<TCardFlight, kCardFlights> flights_{};
    std::size_t flightCount_ = 0;
    std::array<TLifeParticle, kLifeParticles> particles_{};
    std::size_t particleCount_ = 0;
    std::array<std::array<std::int32_t, 7>, 2> lifeFloats_{};
    int hopPlayer_ = 0, hopSlot_ = 0;
    std::minstd_rand scatter_;
};

} // namespace dm
