// Deck measures, the duel's deck check and the deck record's byte layout.
#include "duel/Deck.h"

namespace dm {

// Sums copies over entries with a card; empty entries add nothing.
int DeckTotal(const TDeck& deck) {
    int total = 0;
    for (const TDeckEntry& e : deck.entries) {
        if (e.card != 0) total += e.copies;
    }
    return total;
}

// Counts entries that hold a card. Two entries with the same card count twice.
int DeckDistinct(const TDeck& deck) {
    int distinct = 0;
    for (const TDeckEntry& e : deck.entries) {
        if (e.card != 0) ++distinct;
    }
    return distinct;
}

// Returns the first problem found as a marked message, or an empty string when the deck may duel.
// Cards must be packed before any empty entry. Each entry holds 1 to 3 copies, and each card at
// most 3 across entries (2 + 2 fails). The total must be 7 to 50.
std::string CheckDuelDeck(const TDeck& deck, bool keptInOrder) {
    const std::string prefix = "^Deck^ " + deck.name.Str() + ": ";
    std::array<int, kCardCount + 1> copiesOf{};
    bool seenEmpty = false;
    for (std::size_t i = 1; i <= kDeckEntries; ++i) {
        const TDeckEntry& e = deck.Entry(i);
        const std::string at = std::to_string(i);
        if (e.card == 0) {
            seenEmpty = true;
            continue;
        }
        // The id is checked before it indexes copiesOf.
        if (e.card > kCardCount) return prefix + "^unknown card id^ " + std::to_string(e.card);
        if (seenEmpty) return prefix + "^a card follows an empty entry^ (" + at + ")";
        if (e.copies < 1 || e.copies > 3) {
            return prefix + "^entry^ " + at + " ^holds^ " + std::to_string(e.copies) + " ^copies^";
        }
        if (keptInOrder && e.copies != 1) return prefix + "^a deck kept in order holds single copies^";
        copiesOf[e.card] += e.copies;
        if (copiesOf[e.card] > 3)
            return prefix + "^more than 3 copies of^ " + std::string(CardInfo(e.card).name);
    }
    const int total = DeckTotal(deck);
    if (total < 7 || total > 50) {
        return prefix + "^holds^ " + std::to_string(total) + " ^cards; a duel needs 7 to 50^";
    }
    return {};
}

// Writes the name, then each entry's card and copies as 16-bit fields; DecodeDeck reads them back
// in the same order.
void EncodeDeck(TByteWriter& out, const TDeck& deck) {
    out.Short(deck.name);
    for (const TDeckEntry& e : deck.entries) {
        out.U16(e.card);
        out.U16(e.copies);
    }
}

TDeck DecodeDeck(TByteReader& in) {
    TDeck deck;
    in.Short(deck.name);
    for (TDeckEntry& e : deck.entries) {
        e.card = in.U16();
        e.copies = in.U16();
    }
    return deck;
}

} // namespace dm
