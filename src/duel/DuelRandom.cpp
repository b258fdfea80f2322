// The duel generator, the two shuffling passes, the duel hash and the refill.
#include "duel/DuelRandom.h"

#include <algorithm>
#include <array>
#include <utility>

namespace dm {
namespace {

// A random entry number 1..50 that holds a card; the deck must hold one.
std::size_t RandomFilledEntry(const TDeck& deck, std::uint32_t& seed) {
    for (;;) {
        const auto j = static_cast<std::size_t>(Random(seed, 50) + 1);
        if (deck.Entry(j).card != 0) return j;
    }
}

// The lowest entry whose card repeats within the next five entries, or 0.
std::size_t FirstRepeat(const TDeck& deck) {
    for (std::size_t i = 1; i <= kDeckEntries; ++i) {
        const CardId card = deck.Entry(i).card;
        if (card == 0) continue;
        for (std::size_t j = i + 1; j <= std::min(i + 5, kDeckEntries); ++j) {
            if (deck.Entry(j).card == card) return i;
        }
    }
    return 0;
}

// Whether the cards can stand so that every six entries in a row differ: with m the
// most copies of one card and k the number of cards that have m copies, that needs
// (m - 1) * 6 + k entries. Decks of up to 3 copies and 30 cards always can; a deck
// swollen by replaced online-only cards may not, and would never finish separating.
bool CanSeparate(const TDeck& deck) {
    std::array<CardId, kDeckEntries> cards{};
    std::size_t total = 0;
    for (const TDeckEntry& e : deck.entries) {
        if (e.card != 0) cards[total++] = e.card;
    }
    std::sort(cards.begin(), cards.begin() + static_cast<std::ptrdiff_t>(total));
    int most = 0;
    int withMost = 0;
    for (std::size_t at = 0; at < total;) {
        std::size_t end = at;
        while (end < total && cards[end] == cards[at]) ++end;
        const auto run = static_cast<int>(end - at);
        if (run > most) {
            most = run;
            withMost = 0;
        }
        if (run == most) ++withMost;
        at = end;
    }
    return (most - 1) * 6 + withMost <= static_cast<int>(total);
}

std::int64_t RecordHash(const TPlayerBytes& bytes) {
    std::uint64_t h = kPlayerStateSize;
    for (std::uint64_t i = 1; i <= kPlayerStateSize; ++i) {
        const std::uint64_t b = bytes[i - 1];
        h = h ^ (b << ((i * i) % 56)) ^ (b << ((11 * i) % 56));
    }
    return static_cast<std::int64_t>(h);
}

} // namespace

std::int32_t Random(std::uint32_t& seed, std::int32_t n) {
    if (n <= 0) return 0;
    seed = seed * 1664525u + 1013904223u;
    return static_cast<std::int32_t>(seed % static_cast<std::uint32_t>(n));
}

std::uint32_t PlayerBytesSum(const TDuelState& state) {
    std::uint32_t sum = 0;
    for (const TPlayerState& p : state.players) {
        for (const std::uint8_t b : PlayerBytes(p)) sum += b;
    }
    return sum;
}

void ReseedFromState(const TDuelState& state, std::uint32_t& seed) {
    seed = PlayerBytesSum(state);
}

void SplitCopies(TDeck& deck, std::size_t entry) {
    TDeckEntry& e = deck.Entry(entry);
    while (e.copies > 1) {
        const auto empty = std::find_if(deck.entries.begin(), deck.entries.end(),
                                        [](const TDeckEntry& x) { return x.card == 0; });
        if (empty == deck.entries.end()) return;
        empty->card = e.card;
        empty->copies = 1;
        --e.copies;
    }
}

void SpreadDeck(TDeck& deck, std::uint32_t& seed) {
    for (std::size_t i = 1; i <= kDeckEntries; ++i) {
        if (deck.Entry(i).card == 0) continue;
        if (deck.Entry(i).copies <= 1) {
            std::swap(deck.Entry(i), deck.Entry(RandomFilledEntry(deck, seed)));
        }
        // What the exchange brought in may itself hold several copies.
        SplitCopies(deck, i);
    }
}

void SeparateDeck(TDeck& deck, std::uint32_t& seed) {
    if (deck.name.View() == "Cheater" || DeckTotal(deck) < 30 || !CanSeparate(deck)) return;
    // A separable deck with one card crowding it (nine copies in fifty) leaves random
    // exchanges almost no order to find; both peers stop at the same exchange.
    int swaps = 0;
    for (std::size_t i = FirstRepeat(deck); i != 0 && swaps < kMaxSeparationSwaps; i = FirstRepeat(deck)) {
        std::swap(deck.Entry(i), deck.Entry(RandomFilledEntry(deck, seed)));
        ++swaps;
    }
}

void ShuffleDeck(TDeck& deck, std::uint32_t& seed) {
    SpreadDeck(deck, seed);
    SeparateDeck(deck, seed);
}

std::int32_t DuelHash(const TDuelState& state) {
    const auto sum =
        static_cast<std::int64_t>(static_cast<std::uint64_t>(RecordHash(PlayerBytes(state.Player(1)))) +
                                  static_cast<std::uint64_t>(RecordHash(PlayerBytes(state.Player(2)))));
    return static_cast<std::int32_t>(sum % 1000000);
}

bool CheckOpponentHash(TDuel& duel, std::int32_t received) {
    const std::int32_t own = DuelHash(duel.state);
    if (own == received) return true;
    DuelLogFile(duel, "Wrong hash received from opponent");
    DuelLogFile(duel, "Own hash = " + std::to_string(own) + ", received hash = " + std::to_string(received));
    if (!duel.outOfSyncShown) {
        duel.outOfSyncShown = true;
        DuelMessage(duel, "^The duel is out of sync with the opponent^");
    }
    return false;
}

int RefillDrawPile(TDuel& duel, int player) {
    TPlayerState& p = duel.state.Player(player);
    p.deck = duel.Info(player).deck;
    DuelLogFile(duel, "Deck shuffling");
    ReseedFromState(duel.state, duel.seed);
    if (!IsSimulating(duel)) {
        std::string line = "Players bytes are:";
        line.reserve(line.size() + 4 * kPlayerRecordsSize);
        for (const TPlayerState& each : duel.state.players) {
            for (const std::uint8_t b : PlayerBytes(each)) {
                line += ' ';
                line += std::to_string(b);
            }
        }
        duel.host.log->WriteFile(line);
        duel.host.log->WriteFile("new myseed = " + std::to_string(duel.seed));
    }
    ShuffleDeck(p.deck, duel.seed);
    p.deckCount = static_cast<std::uint8_t>(std::clamp(DeckTotal(p.deck), 0, static_cast<int>(kDeckEntries)));
    return p.deckCount;
}

} // namespace dm
