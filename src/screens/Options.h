// The player's options record `GameOptions` (146 bytes) and its file
// "Inf\Options.dmr" in the user root: volumes, the faces and names of the duel
// setup, the computer level, the description switches, auto end turn and the
// remembered-login switch. The record is read once at start-up; a missing, short or
// broken file gives the defaults, which are written back at once. Every write is
// atomic. The record lives behind a lock, so screens on any thread may read and set
// it. Relies on platform/ByteCodec, platform/Files, the log and the dictionary.
#pragma once

#include "platform/ByteCodec.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace dm {

inline constexpr std::size_t kOptionsNameSize = TShortString<32>::kWireSize;
inline constexpr std::size_t kGameOptionsSize = 5 * 4 + 3 * kOptionsNameSize + 1 + 4 + 4 + 18;
static_assert(kGameOptionsSize == 146);
inline constexpr std::string_view kOptionsFile = "Inf\\Options.dmr";
// The portraits that ship with the game, numbered 1..kShippedFaces.
inline constexpr std::int32_t kShippedFaces = 37;
inline constexpr std::int32_t kMaxComputerLevel = 5;
inline constexpr std::int32_t kMaxVolume = 100;

// The options record as it lies in the file, field for field.
struct TGameOptions {
    std::int32_t soundVolume = 50;
    std::int32_t musicVolume = 50;
    std::int32_t face1 = 6;     // player 1 in the duel setup, 1..kShippedFaces
    std::int32_t spareFace = 6; // kept as read; no screen uses it
    std::int32_t face2 = 7;     // player 2 of a hotseat duel
    TShortString<32> name1;
    TShortString<32> spareName; // kept as read; no screen uses it
    TShortString<32> name2;
    std::uint8_t padding = 0;
    std::int32_t computerLevel = 1; // 1..kMaxComputerLevel
    bool ShowDescSpells = true;
    bool ShowDescCreatures = true;
    bool AutoEndTurn = false;
    bool rememberLogin = false;
    std::array<std::uint8_t, 18> reserved{};

    bool operator==(const TGameOptions&) const = default;
};

// The defaults, the names translated through the loaded dictionary.
TGameOptions DefaultOptions();

// The 146 bytes of a record.
std::vector<std::uint8_t> EncodeOptions(const TGameOptions& options);
// A record from the first 146 bytes; throws TDecodeError when they are too few or a
// field is out of its range (a name over 32 characters, a volume outside 0..100, a
// face of the setup outside 1..37, a computer level outside 1..5).
TGameOptions DecodeOptions(std::span<const std::uint8_t> bytes);

// Reads "Inf\Options.dmr" into the record; a missing, short or broken file gives the
// defaults, which are written at once, and a line in the log says why.
void ReadOptions();
// Writes the record atomically to the user root; false (and a log line) when the
// write failed, the old file then being left as it was.
bool WriteOptions();

// A copy of the record in force.
TGameOptions GameOptions();
// Replaces the record in force (WriteOptions stores it).
void SetGameOptions(const TGameOptions& options);

} // namespace dm
