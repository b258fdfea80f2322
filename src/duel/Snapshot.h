// The 1162-byte duel snapshot: the duel state and the two participants, as a league
// save stores a running duel and as the peer of a network duel receives it.
#pragma once

#include "duel/Duel.h"
#include "duel/DuelState.h"

#include <cstdint>
#include <span>

namespace dm {

// The snapshot of duel: state (618 bytes), participant 1, participant 2 (272 bytes each).
TSnapshotBytes SaveSnapshot(const TDuel& duel);

// Takes a snapshot into duel (state and participants; seed, flags and links stay) and
// tells the duel's computer that a duel starts.
// A snapshot of the wrong size, or whose ids, counts or players are out of range, is
// refused with TDecodeError and duel is left unchanged.
void LoadSnapshot(TDuel& duel, std::span<const std::uint8_t> bytes);

} // namespace dm
