// The duel generator, the reseed sum, the shuffling passes, the duel hash and the
// refill: the worked values, the properties both peers rely on (the same seed gives
// the same deck, the order of the players changes neither sum nor hash), and the
// separation pass on decks that can and cannot be separated.
#include "duel/DuelFixtures.h"
#include "duel/DuelRandom.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>

namespace dm {
namespace {

using test::MakeDeck;
using test::TripleDeck;

std::map<CardId, int> Cards(const TDeck& deck) {
    std::map<CardId, int> count;
    for (const TDeckEntry& e : deck.entries) {
        if (e.card != 0) count[e.card] += e.copies;
    }
    return count;
}

// The lowest entry whose card repeats within the next five, or 0.
std::size_t RepeatAt(const TDeck& deck) {
    for (std::size_t i = 1; i <= 50; ++i) {
        for (std::size_t j = i + 1; j <= std::min<std::size_t>(i + 5, 50); ++j) {
            if (deck.Entry(i).card != 0 && deck.Entry(i).card == deck.Entry(j).card) return i;
        }
    }
    return 0;
}

TEST(DuelRandom, GeneratorFollowsItsFormula) {
    std::uint32_t seed = 0;
    EXPECT_EQ(Random(seed, 50), 23);
    EXPECT_EQ(Random(seed, 50), 12);
    EXPECT_EQ(Random(seed, 50), 47);
    const std::uint32_t before = seed;
    EXPECT_EQ(Random(seed, 0), 0);
    EXPECT_EQ(Random(seed, -3), 0);
    EXPECT_EQ(seed, before);
    std::uint32_t wraps = 0xFFFFFFFFu;
    Random(wraps, 7);
    EXPECT_EQ(wraps, 0xFFFFFFFFu * 1664525u + 1013904223u);
}

TEST(DuelHash, WorkedValues) {
    TDuelState state;
    EXPECT_EQ(DuelHash(state), 592);
    state.Player(1).life = 40;
    EXPECT_EQ(DuelHash(state), 82592);
    state.Player(2).life = 40;
    EXPECT_EQ(DuelHash(state), 164592);
    // Both record hashes reach bit 62: the sum passes 2^63, reads negative, and the
    // remainder keeps the sign.
    TDuelState high;
    high.Player(1).mana = 255;
    high.Player(2).mana = 255;
    EXPECT_EQ(DuelHash(high), -167024);
}

TEST(DuelHash, SeesOnlyThePlayerRecordsInEitherOrder) {
    TDuelState a;
    a.Player(1).life = 33;
    a.Player(1).Hand(3) = 17;
    a.Player(2).deck.Entry(9) = {120, 1};
    TDuelState b = a;
    b.current = 2;
    b.winner = 1;
    b.turnNumber = 44;
    b.target = -3;
    b.uiSelection = {1, 2, 3};
    b.aiCardsDrawn = 9;
    EXPECT_EQ(DuelHash(b), DuelHash(a));
    EXPECT_EQ(PlayerBytesSum(b), PlayerBytesSum(a));
    std::swap(b.players[0], b.players[1]);
    EXPECT_EQ(DuelHash(b), DuelHash(a));
    EXPECT_EQ(PlayerBytesSum(b), PlayerBytesSum(a));
    b.Player(2).Slot(6).attackBonus = 1; // one stale byte is enough
    EXPECT_NE(DuelHash(b), DuelHash(a));
}

TEST(DuelRandom, ReseedSumsThe592PlayerBytes) {
    TDuelState state;
    state.Player(1).life = 40;
    state.Player(2).deck.name.Set("AB");
    state.Player(2).deck.Entry(50) = {224, 3};
    state.current = 2;
    state.reserved[0] = 200;
    std::uint32_t seed = 12345;
    ReseedFromState(state, seed);
    EXPECT_EQ(seed, 40u + 2 + 'A' + 'B' + 224 + 3);
}

TEST(ShuffleDeck, SpreadingSplitsCopiesIntoTheFirstEmptyEntries) {
    const CardId a = 10;
    const CardId b = 20;
    TDeck deck = MakeDeck({{a, 3}, {b, 1}});
    SplitCopies(deck, 1);
    EXPECT_EQ(deck.Entry(1), (TDeckEntry{a, 1}));
    EXPECT_EQ(deck.Entry(2), (TDeckEntry{b, 1}));
    EXPECT_EQ(deck.Entry(3), (TDeckEntry{a, 1}));
    EXPECT_EQ(deck.Entry(4), (TDeckEntry{a, 1}));
    EXPECT_EQ(deck.Entry(5).card, 0);

    for (std::uint32_t seed : {0u, 1u, 99u}) {
        TDeck spread = MakeDeck({{a, 3}, {b, 1}});
        SpreadDeck(spread, seed);
        for (std::size_t i = 1; i <= 4; ++i) EXPECT_EQ(spread.Entry(i).copies, 1);
        EXPECT_EQ(Cards(spread), (std::map<CardId, int>{{a, 3}, {b, 1}}));
        EXPECT_EQ(spread.Entry(5).card, 0);
    }
}

TEST(ShuffleDeck, KeepsTheCardsAndSeparatesRepeats) {
    struct TCase {
        const char* what;
        TDeck deck;
    };
    TDeck mixed =
        MakeDeck({{1, 3}, {2, 1}, {3, 2}, {4, 3}, {5, 3}, {6, 3}, {7, 3}, {8, 3}, {9, 3}, {10, 3}, {11, 3}});
    const TCase cases[] = {
        {"30 cards as triples", TripleDeck(1, 30)},
        {"50 cards as triples and singles",
         [] {
             TDeck d = TripleDeck(100, 48);
             d.Entry(17) = {200, 1};
             d.Entry(18) = {201, 1};
             return d;
         }()},
        {"mixed copies", mixed},
    };
    for (const TCase& c : cases) {
        for (std::uint32_t start : {0u, 7u, 123456u, 0xDEADBEEFu}) {
            SCOPED_TRACE(std::string(c.what) + ", seed " + std::to_string(start));
            TDeck deck = c.deck;
            std::uint32_t seed = start;
            ShuffleDeck(deck, seed);
            EXPECT_EQ(Cards(deck), Cards(c.deck));
            const int total = DeckTotal(c.deck);
            for (int i = 1; i <= 50; ++i) {
                EXPECT_EQ(deck.Entry(static_cast<std::size_t>(i)).copies, i <= total ? 1 : 0) << i;
            }
            EXPECT_EQ(RepeatAt(deck), 0u);
            // The same seed gives the same deck on every machine.
            TDeck again = c.deck;
            std::uint32_t sameSeed = start;
            ShuffleDeck(again, sameSeed);
            EXPECT_EQ(again, deck);
            EXPECT_EQ(sameSeed, seed);
        }
    }
}

TEST(ShuffleDeck, SeparationIsSkippedWhereTheRulesSaySo) {
    // Spread but unseparated: three copies side by side.
    const TDeck adjacent = [] {
        TDeck d;
        for (std::size_t i = 1; i <= 30; ++i) d.Entry(i) = {static_cast<CardId>((i - 1) / 3 + 1), 1};
        return d;
    }();
    struct TCase {
        const char* what;
        std::string_view name;
        std::size_t cards;
        bool separated;
    };
    const TCase cases[] = {
        {"a 30-card deck", "Mine", 30, true},
        {"the deck named Cheater", "Cheater", 30, false},
        {"a 29-card deck", "Mine", 29, false},
        {"a name that only starts with Cheater", "Cheaters", 30, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TDeck deck = adjacent;
        deck.name.Set(c.name);
        for (std::size_t i = c.cards + 1; i <= 50; ++i) deck.Entry(i) = {};
        const TDeck before = deck;
        std::uint32_t seed = 5;
        SeparateDeck(deck, seed);
        EXPECT_EQ(RepeatAt(deck) == 0, c.separated);
        if (!c.separated) {
            EXPECT_EQ(deck, before);
        }
    }
}

// Nine copies of one card in fifty can be kept apart, but random exchanges almost
// never find the one order: the pass stops at its limit, keeping every card.
TEST(ShuffleDeck, EndsOnADeckCrowdedByOneCard) {
    TDeck crowded = MakeDeck({{51, 3}, {51, 3}, {51, 3}});
    for (CardId id = 1; id <= 41; ++id) crowded.Entry(3 + id) = {id, 1};
    ASSERT_EQ(DeckTotal(crowded), 50);
    std::uint32_t seed = 9;
    TDeck deck = crowded;
    ShuffleDeck(deck, seed);
    EXPECT_EQ(Cards(deck), Cards(crowded));
}

// Replacing online-only cards can leave one card with many copies, which no order
// keeps five entries apart: the shuffle must still end, with every card kept.
TEST(ShuffleDeck, EndsOnADeckThatCannotBeSeparated) {
    TDeck swollen =
        MakeDeck({{51, 3}, {51, 3}, {51, 3}, {51, 3}, {51, 3}, {6, 3}, {6, 3}, {6, 3}, {6, 3}, {6, 3}});
    std::uint32_t seed = 1;
    TDeck deck = swollen;
    ShuffleDeck(deck, seed);
    EXPECT_EQ(Cards(deck), Cards(swollen));
    EXPECT_EQ(DeckDistinct(deck), 30);
}

TEST(DuelHash, OpponentHashMismatchIsReportedOnce) {
    test::TRecordingHost host;
    TDuel duel;
    duel.host = host.Links();
    duel.state.Player(1).life = 40;
    const std::int32_t own = DuelHash(duel.state);
    EXPECT_TRUE(CheckOpponentHash(duel, own));
    EXPECT_TRUE(host.fileLines.empty());
    EXPECT_FALSE(CheckOpponentHash(duel, own + 1));
    EXPECT_FALSE(CheckOpponentHash(duel, own + 2));
    EXPECT_EQ(std::count(host.fileLines.begin(), host.fileLines.end(), "Wrong hash received from opponent"),
              2);
    EXPECT_TRUE(
        host.Logged("Own hash = " + std::to_string(own) + ", received hash = " + std::to_string(own + 1)));
    EXPECT_EQ(host.messages, (std::vector<std::string>{"^The duel is out of sync with the opponent^"}));
}

TEST(Refill, CopiesReseedsAndShuffles) {
    test::TRecordingHost host;
    TDuel duel;
    duel.host = host.Links();
    duel.seed = 999;
    duel.Info(2) = test::MakeInfo("Bo", kLocalHuman, TripleDeck(30, 30));
    duel.state.Player(1).life = 12;
    duel.state.Player(2).deck = TripleDeck(1, 9); // the spent working copy

    TDuelState copied = duel.state;
    copied.Player(2).deck = duel.Info(2).deck;
    const std::uint32_t expectedSeed = PlayerBytesSum(copied);
    TDeck expectedDeck = duel.Info(2).deck;
    std::uint32_t seed = expectedSeed;
    ShuffleDeck(expectedDeck, seed);

    EXPECT_EQ(RefillDrawPile(duel, 2), 30);
    EXPECT_EQ(duel.state.Player(2).deckCount, 30);
    EXPECT_EQ(duel.state.Player(2).deck, expectedDeck);
    EXPECT_EQ(duel.seed, seed);
    ASSERT_EQ(host.fileLines.size(), 3u);
    EXPECT_EQ(host.fileLines[0], "Deck shuffling");
    EXPECT_EQ(host.fileLines[1].rfind("Players bytes are: 12 0 0 0 ", 0), 0u);
    EXPECT_EQ(std::count(host.fileLines[1].begin(), host.fileLines[1].end(), ' '), 2 + 592);
    EXPECT_EQ(host.fileLines[2], "new myseed = " + std::to_string(expectedSeed));
}

// Two peers hold the players in opposite order; a refill must give both the same deck.
TEST(Refill, MirroredPeersDrawTheSameDeck) {
    TDuel a;
    a.seed = 4;
    a.info = {test::MakeInfo("P", kLocalHuman, TripleDeck(1, 30)),
              test::MakeInfo("Q", kRemotePeer, TripleDeck(60, 30))};
    a.state.Player(1).life = 17;
    a.state.Player(2).life = 29;
    a.state.Player(2).Hand(1) = 5;
    TDuel b = a;
    std::swap(b.info[0], b.info[1]);
    std::swap(b.state.players[0], b.state.players[1]);
    b.seed = 1234; // whatever each side held before, the refill reseeds
    RefillDrawPile(a, 1);
    RefillDrawPile(b, 2);
    EXPECT_EQ(a.seed, b.seed);
    EXPECT_EQ(a.state.Player(1).deck, b.state.Player(2).deck);
    EXPECT_EQ(DuelHash(a.state), DuelHash(b.state));
}

} // namespace
} // namespace dm
