// The flat records of a duel: `TDuelState` (618 bytes: two 296-byte player records
// and the turn bytes), `TPlayerInfo` (272 bytes, filled by the screens before a duel)
// and their byte layout. The byte images are what is hashed, summed for the random
// seed, saved and sent to the peer, so every byte, reserved and stale ones too,
// round-trips exactly. Relies on the binary codec; sizes are checked at compile time.
#pragma once

#include "duel/Deck.h"
#include "platform/ByteCodec.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace dm {

// Player numbers are 1 and 2; slots and hand positions are numbered from 1.
inline constexpr bool ValidPlayer(int p) {
    return p == 1 || p == 2;
}
inline constexpr bool ValidSlot(int s) {
    return s >= 1 && s <= 6;
}

// One creature slot.
struct TSlot {
    std::uint8_t summonedThisTurn = 0;
    std::uint8_t abilityUsed = 0;
    std::int8_t life = 0;        // current life
    std::int8_t attackBonus = 0; // permanent attack bonus
    CardId card = 0;             // 0: empty slot
    bool operator==(const TSlot&) const = default;
};

// One player's part of the duel.
struct TPlayerState {
    std::int32_t life = 0;
    std::int16_t mana = 0;
    std::int16_t power = 0; // Vyrean power
    std::array<TSlot, 6> slots{};
    std::uint8_t deckCount = 0; // cards left in the draw pile: entries 1..deckCount of deck
    std::uint8_t handCount = 0; // 0..8
    std::array<CardId, 8> hand{};
    TDeck deck; // the working copy of the player's deck

    // Slot 1..6.
    TSlot& Slot(int i) { return slots.at(static_cast<std::size_t>(i - 1)); }
    const TSlot& Slot(int i) const { return slots.at(static_cast<std::size_t>(i - 1)); }
    // Hand position 1..8.
    CardId& Hand(int i) { return hand.at(static_cast<std::size_t>(i - 1)); }
    CardId Hand(int i) const { return hand.at(static_cast<std::size_t>(i - 1)); }
    bool operator==(const TPlayerState&) const = default;
};

// The whole duel; players are numbered 1 and 2.
struct TDuelState {
    std::array<TPlayerState, 2> players{};
    std::uint8_t current = 0; // whose turn it is
    std::array<std::uint8_t, 7> reserved{};
    std::uint8_t winner = 0; // 0 while the duel runs
    std::uint8_t sacrificedThisTurn = 0;
    std::array<std::int16_t, 3> uiSelection{}; // pending action, hovered ability, hovered hand card
    std::int16_t target = 0;                   // 1..6 own slot, -1..-6 opponent's slot, or a choice entry
    std::uint16_t hoveredLogItem = 0;          // with hoveredSlot: the screen's uiSelection2
    std::int8_t hoveredSlot = 0;
    std::uint8_t ritualsThisTurn = 0;
    std::uint8_t handAnimIndex = 0;
    std::uint8_t airWaterSpellsThisTurn = 0;
    std::uint8_t aiCardsDrawn = 0;
    std::uint8_t turnNumber = 0;

    // Player 1 or 2.
    TPlayerState& Player(int p) { return players.at(static_cast<std::size_t>(p - 1)); }
    const TPlayerState& Player(int p) const { return players.at(static_cast<std::size_t>(p - 1)); }
    // The player not on move.
    int Opponent() const { return 3 - current; }
    bool operator==(const TDuelState&) const = default;
};

// A participant, as the screen that starts the duel describes him.
struct TPlayerInfo {
    TShortString<24> name; // may hold translation markers
    TDeck deck;
    std::uint8_t reserved = 0;
    std::int32_t deckKind = 0;   // 0 classic (kept in order), 1 league/computer deck, 2 chosen, -1 not chosen
    std::int32_t controller = 0; // 0 local human, -1 remote peer, 1..5 computer of that level
    std::int32_t face = 0;       // portrait number
    bool operator==(const TPlayerInfo&) const = default;
};

// Controllers.
inline constexpr std::int32_t kLocalHuman = 0;
inline constexpr std::int32_t kRemotePeer = -1;
inline bool IsComputer(std::int32_t controller) {
    return controller >= 1 && controller <= 5;
}

// Byte sizes of the records.
inline constexpr std::size_t kSlotSize = 1 + 1 + 1 + 1 + 2;
inline constexpr std::size_t kPlayerStateSize = 4 + 2 + 2 + 6 * kSlotSize + 1 + 1 + 8 * 2 + kDeckSize;
inline constexpr std::size_t kPlayerRecordsSize = 2 * kPlayerStateSize;
inline constexpr std::size_t kDuelStateSize =
    kPlayerRecordsSize + 1 + 7 + 1 + 1 + 3 * 2 + 2 + 2 + 1 + 1 + 1 + 1 + 1 + 1;
inline constexpr std::size_t kPlayerInfoSize = TShortString<24>::kWireSize + kDeckSize + 1 + 4 + 4 + 4;
inline constexpr std::size_t kSnapshotSize = kDuelStateSize + 2 * kPlayerInfoSize;
static_assert(kSlotSize == 6);
static_assert(kPlayerStateSize == 296);
static_assert(kDuelStateSize == 618);
static_assert(kPlayerInfoSize == 272);
static_assert(kSnapshotSize == 1162);

using TPlayerBytes = std::array<std::uint8_t, kPlayerStateSize>;
using TDuelStateBytes = std::array<std::uint8_t, kDuelStateSize>;
using TSnapshotBytes = std::array<std::uint8_t, kSnapshotSize>;

// Field-by-field codec of the records.
void EncodePlayerState(TByteWriter& out, const TPlayerState& player);
TPlayerState DecodePlayerState(TByteReader& in);
void EncodeDuelState(TByteWriter& out, const TDuelState& state);
TDuelState DecodeDuelState(TByteReader& in);
void EncodePlayerInfo(TByteWriter& out, const TPlayerInfo& info);
TPlayerInfo DecodePlayerInfo(TByteReader& in);

// The byte images.
TPlayerBytes PlayerBytes(const TPlayerState& player);
TDuelStateBytes DuelStateBytes(const TDuelState& state);

} // namespace dm
