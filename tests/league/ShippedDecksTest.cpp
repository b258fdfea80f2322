// The deck files the build ships: each one decodes, every deck passes the deck
// rules, and each file has what its users need (33 opponent decks, a starting deck 2
// within a new character's mental power, an empty league default file).
#include "LeagueFixtures.h"
#include "league/Decks.h"

#include <gtest/gtest.h>

namespace dm {
namespace {

struct TShipped {
    std::string_view gamePath;
    std::size_t minDecks;
    bool offline; // no online-only cards: used outside online play
};

constexpr TShipped kShipped[] = {
    {kDefaultDeckFile, 1, true},        {kLeagueDeckFile, 33, true},         {kPlayerDeckFile, 2, true},
    {kOnlineDefaultDeckFile, 1, false}, {kOnlineComputerDeckFile, 1, false},
};

class ShippedDecks : public ::testing::Test {
protected:
    void SetUp() override { test::UseRoots(test::BuiltDataRoot()); }
};

TEST_F(ShippedDecks, EveryDeckPassesTheDeckRules) {
    for (const TShipped& file : kShipped) {
        SCOPED_TRACE(file.gamePath);
        const std::vector<TDeck> decks = ReadDeckFile(file.gamePath);
        EXPECT_GE(decks.size(), file.minDecks);
        for (const TDeck& deck : decks) {
            SCOPED_TRACE(deck.name.Str());
            EXPECT_EQ(CheckDeckRules(deck, {}), "");
            EXPECT_EQ(CheckStoredDeck(deck), "");
            EXPECT_LE(DeckSize(deck), 50);
            for (const TDeckEntry& e : deck.entries) {
                if (file.offline && e.card != 0) {
                    EXPECT_FALSE(CardInfo(e.card).onlineOnly) << e.card;
                }
            }
        }
    }
}

TEST_F(ShippedDecks, ANewCharacterCanAffordItsStartingDeck) {
    const std::vector<TDeck> starting = ReadDeckFile(kPlayerDeckFile);
    ASSERT_GE(starting.size(), 2u);
    EXPECT_LE(DeckPrice(starting[1]), 600);
    const auto path = FindGameFile(kEmptyDeckFile);
    ASSERT_TRUE(path);
    EXPECT_EQ(test::ReadBytes(*path), (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST_F(ShippedDecks, LeagueDecksGrowDearerWithTheLeague) {
    const std::vector<TDeck> decks = ReadDeckFile(kLeagueDeckFile);
    ASSERT_GE(decks.size(), 33u);
    auto average = [&](int from, int to) {
        int sum = 0;
        for (int i = from; i <= to; ++i) sum += DeckPrice(decks[static_cast<std::size_t>(i - 1)]);
        return sum / (to - from + 1);
    };
    EXPECT_LT(average(1, 11), average(12, 22));
    EXPECT_LT(average(12, 22), average(23, 33));
}

} // namespace
} // namespace dm
