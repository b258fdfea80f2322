// The duel seeds of the setup window: the seed table "indexes.dat" (one 32-bit
// seed per 4-byte record) and the position of the last seed used in
// "inf\index.dmr". Each duel moves the position by a step: 0 for a duel of this
// machine alone, the peer's index for a network duel (so that both machines land on
// the same record), −1 for a fixed move of 11. Relies on platform/Files, the
// log and platform/ByteCodec.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace dm {

// A random number 0..limit−1 for a limit above 0.
using TRandomBelow = std::function<std::int32_t(std::int32_t limit)>;

// The next position in a table of count (> 0) records after stored (none when no
// position was stored yet), for step. The result is always within 0..count−1, also
// for a stored position or step outside the table.
std::int32_t NextSeedPosition(std::optional<std::int32_t> stored, std::int32_t step, std::int32_t count,
                              const TRandomBelow& random);

// Moves the stored position by step and returns the seed found there, storing the
// new position; nothing (and no file touched) when the seed table is missing or empty.
std::optional<std::uint32_t> PickDuelSeed(std::int32_t step, const TRandomBelow& random);
// The same with a generator seeded from the clock.
std::optional<std::uint32_t> PickDuelSeed(std::int32_t step);

// Writes "Sum of indexes is = " and the sum of all seeds to the log.
void LogSeedTableSum();

} // namespace dm
