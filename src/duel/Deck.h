// The deck record (`TDeck`, 234 bytes): a name and 50 entries of card id and copy
// count, as deck files, league saves, the duel state and network messages hold it.
// Also the deck measures the duel uses and the check a deck passes before a duel.
// Relies on the binary codec for its byte layout.
#pragma once

#include "duel/CardCatalogue.h"
#include "platform/ByteCodec.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace dm {

// One entry of a deck: card id (0 = empty) and its copies.
struct TDeckEntry {
    CardId card = 0;
    std::uint16_t copies = 0;
    bool operator==(const TDeckEntry&) const = default;
};

inline constexpr std::size_t kDeckEntries = 50;
inline constexpr std::size_t kDeckEntrySize = 2 + 2;
inline constexpr std::size_t kDeckNameSize = TShortString<33>::kWireSize;
inline constexpr std::size_t kDeckSize = kDeckNameSize + kDeckEntries * kDeckEntrySize;
static_assert(kDeckSize == 234);

// The deck record. Entries are numbered 1..50 by the rules; Entry(i) reads them so.
struct TDeck {
    TShortString<33> name;
    std::array<TDeckEntry, kDeckEntries> entries{};

    // Entry number i, 1..50.
    TDeckEntry& Entry(std::size_t i) { return entries.at(i - 1); }
    const TDeckEntry& Entry(std::size_t i) const { return entries.at(i - 1); }
    bool operator==(const TDeck&) const = default;
};

// The sum of the copies of the non-empty entries.
int DeckTotal(const TDeck& deck);
// The number of non-empty entries.
int DeckDistinct(const TDeck& deck);

// Why a deck may not enter a duel, as a marked text for the player; empty when it
// may. A deck enters a duel when every card id is 0..224, every card's copies add
// up to at most 3, non-empty entries hold 1..3 copies and come before the empty
// ones, and it holds 7 to 50 cards. A deck that is not shuffled at duel start
// (kept in the given order) must hold single copies, since it is drawn entry by entry.
std::string CheckDuelDeck(const TDeck& deck, bool keptInOrder);

// Reads and writes the 234-byte record.
void EncodeDeck(TByteWriter& out, const TDeck& deck);
TDeck DecodeDeck(TByteReader& in);

} // namespace dm
