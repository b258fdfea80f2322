// Deck measures, prices and the deck rules; the list operations the deck screens
// drive (store, delete, the chosen deck following its deck).
#include "league/Decks.h"

#include "LeagueFixtures.h"

#include <gtest/gtest.h>

namespace dm {
namespace {

using test::MakeDeck;
using test::MakeList;
using test::ThirtyCards;

// Cards by element and price: Fire Spirit 30, Orc Soldier 5, Minotaur 25 (Fire);
// Justice 5 (Water); Faerie Apprentice 5 (Air); Forest Sprite 5 (Earth).
constexpr CardId kFireSpirit = 1, kOrcSoldier = 2, kMinotaur = 5, kJustice = 50, kApprentice = 11,
                 kForestSprite = 18;

struct TPriceCase {
    const char* what;
    TDeck deck;
    int elements;
    int cost;
    int price;
};

// The element count scales the raw cost, with the result truncated. Fire Spirit 3×30 + Orc 5 = 95,
// and at one element 95×90% = 85.5 gives 85. Three elements: 2×30 + 25 + 5 + 5 = 95, and ×130% =
// 123. Four elements: 90 + 5 + 5 + 5 = 105, and ×150% = 157. The classic price name makes a
// four-element deck count as two, so 105 stays 105.
TEST(DeckPrice, ElementCountScalesTheCardsCost) {
    const TPriceCase cases[] = {
        {"empty", TDeck{}, 0, 0, 0},
        {"one element, 95", MakeDeck({{kFireSpirit, 3}, {kOrcSoldier, 1}}), 1, 95, 85},
        {"two elements", MakeDeck({{kFireSpirit, 3}, {kJustice, 1}}), 2, 95, 95},
        {"three elements, 95", MakeDeck({{kFireSpirit, 2}, {kMinotaur, 1}, {kJustice, 1}, {kApprentice, 1}}),
         3, 95, 123},
        {"four elements", MakeDeck({{kFireSpirit, 3}, {kJustice, 1}, {kApprentice, 1}, {kForestSprite, 1}}),
         4, 105, 157},
        {"classic name",
         MakeDeck({{kFireSpirit, 3}, {kJustice, 1}, {kApprentice, 1}, {kForestSprite, 1}},
                  kClassicDeckPriceName),
         2, 105, 105},
    };
    for (const TPriceCase& c : cases) {
        // Each failing expectation is labelled with the case's text, so one loop can cover every
        // row.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DeckElementCount(c.deck), c.elements);
        EXPECT_EQ(DeckCardsCost(c.deck), c.cost);
        EXPECT_EQ(DeckPrice(c.deck), c.price);
    }
    // These percentages are the factors behind the prices above: 90, 100, 130 and 150 for one to
    // four elements.
    EXPECT_EQ(CostCoefficientText(1), "90%");
    EXPECT_EQ(CostCoefficientText(2), "100%");
    EXPECT_EQ(CostCoefficientText(3), "130%");
    EXPECT_EQ(CostCoefficientText(4), "150%");
}

// League pricing charges nothing for an owned card. Here only the Orc Soldier is paid for: 5 at
// one element, ×9/10 = 4.5, truncated to 4.
TEST(DeckPrice, OwnedCardsCostNothingInTheLeague) {
    // The owned table is indexed by card id minus one, so slot 0 is card 1.
    std::array<std::uint8_t, kOwnedCardSlots> owned{};
    owned[kFireSpirit - 1] = 1;
    TDeckPricing league;
    league.owned = owned;
    const TDeck deck = MakeDeck({{kFireSpirit, 3}, {kOrcSoldier, 1}});
    EXPECT_EQ(CardPrice(kFireSpirit), 30);
    EXPECT_EQ(CardPrice(kFireSpirit, league), 0);
    EXPECT_EQ(CardPrice(kOrcSoldier, league), 5);
    EXPECT_EQ(DeckPrice(deck, league), 4); // 5 * 9 / 10
}

// With one default deck, decks 2 and 3 take their prices from server.prices[1] and
// server.prices[2]. The default deck is priced from its cards. Without online pricing every deck
// is priced locally, and a position past the list's count gives 0.
TEST(DeckPrice, OnlineListPricesDecksAfterTheDefaultsAsTheServerSaid) {
    TDeckList list = MakeList(3, 1);
    TServerDecks server;
    server.prices[1] = 777;
    server.prices[2] = 12;
    TDeckPricing online;
    online.server = &server;
    EXPECT_EQ(ListDeckPrice(list, 1, online), DeckPrice(list.Deck(1)));
    EXPECT_EQ(ListDeckPrice(list, 2, online), 777);
    EXPECT_EQ(ListDeckPrice(list, 3, online), 12);
    EXPECT_EQ(ListDeckPrice(list, 3), DeckPrice(list.Deck(3)));
    EXPECT_EQ(ListDeckPrice(list, 4), 0);
}

// One row of the rule table: a deck, the rules it is checked under and the text CheckDeckRules
// must return.
struct TRuleCase {
    const char* what;
    TDeck deck;
    TDeckRules rules;
    std::string_view message; // empty: the deck passes
};

// Rules with only a mental-power limit set. A limit of 0 skips the price check, as the cases below
// show.
TDeckRules Limit(int limit) {
    TDeckRules rules;
    rules.mentalPowerLimit = limit;
    return rules;
}

// Tournament rules. The kind and number together decide which minimum applies.
TDeckRules Tournament(int kind, std::int64_t number) {
    TDeckRules rules;
    rules.tournament = true;
    rules.tournamentKind = kind;
    rules.tournamentNumber = number;
    return rules;
}

// The checks run in a fixed order: price, then size, then name. Only the first failure is
// returned, so the small deck with Limit(1) reports the price. The tournament rows show the
// exceptions. Kind 1 drops both the minimum and the name. Kind 2 keeps the 30-card minimum. Kind 3
// needs 15 cards once the number reaches 1000000, and below that it has no minimum.
TEST(DeckRules, EachRuleHasItsTextAndTheFirstFailingOneIsShown) {
    TDeck unnamed = ThirtyCards();
    unnamed.name = {};
    TDeck small = ThirtyCards();
    // Clearing the tenth entry removes its three copies, leaving 27 cards.
    small.Entry(10) = {};
    // 3+3+3+3+2 = 14 cards; the next deck has 15, one on each side of the round-table minimum.
    TDeck fourteen = MakeDeck({{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 2}});
    TDeck fifteen = MakeDeck({{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}});
    // The price comes from the same deck, so Limit(price) sits exactly on the limit and
    // Limit(price - 1) is one over it.
    const int price = DeckPrice(ThirtyCards());
    const TRuleCase cases[] = {
        {"price first, though small", small, Limit(1), kPriceTooHighText},
        {"price at the limit", ThirtyCards(), Limit(price), ""},
        {"price above the limit", ThirtyCards(), Limit(price - 1), kPriceTooHighText},
        {"no limit outside league and online", ThirtyCards(), Limit(0), ""},
        {"29 cards", small, {}, kTooFewCardsText},
        {"size before name",
         [&] {
             TDeck d = small;
             d.name = {};
             return d;
         }(),
         {},
         kTooFewCardsText},
        {"no name", unnamed, {}, kNoDeckNameText},
        {"tournament deck: no minimum, no name",
         [&] {
             TDeck d = fourteen;
             d.name = {};
             return d;
         }(),
         Tournament(1, 5), ""},
        {"tournament of kind 2 keeps 30", small, Tournament(2, 5), kTooFewCardsText},
        {"round table needs 15", fourteen, Tournament(3, 1000000), kTooFewTableCardsText},
        {"round table with 15", fifteen, Tournament(3, 1000000), ""},
        {"kind 3 below the round-table numbers", fourteen, Tournament(3, 999999), ""},
    };
    for (const TRuleCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CheckDeckRules(c.deck, c.rules), c.message);
    }
    // The message texts are pinned exactly, with their markers, because the screens show them as
    // they are.
    EXPECT_EQ(kPriceTooHighText, "^Your deck price cannot~be greater than~your Mental Power.^");
    EXPECT_EQ(kTooFewCardsText, "^Your deck must contain~at least 30 cards.^");
    EXPECT_EQ(kTooFewTableCardsText, "^Your deck must contain~at least 15 cards.^");
    EXPECT_EQ(kNoDeckNameText, "^You should enter name of the deck.^");
}

// DeckAddCard refuses silently: a fourth copy, an id outside 1..224 or a card past 50 leaves the
// deck unchanged. DeckCanAdd gives the same answer ahead of time.
TEST(DeckEditing, AddingKeepsThreeCopiesAndFiftyCards) {
    TDeck deck = MakeDeck({{7, 3}, {8, 1}});
    DeckAddCard(deck, 7);
    EXPECT_EQ(deck, MakeDeck({{7, 3}, {8, 1}})) << "a fourth copy";
    DeckAddCard(deck, 8);
    DeckAddCard(deck, 9);
    EXPECT_EQ(deck, MakeDeck({{7, 3}, {8, 2}, {9, 1}}));
    DeckAddCard(deck, 0);
    DeckAddCard(deck, 225);
    EXPECT_EQ(deck, MakeDeck({{7, 3}, {8, 2}, {9, 1}})) << "no card ids outside 1..224";

    TDeck full;
    // Cards 1..16 at three copies make 48; card 17 at two copies brings the deck to exactly 50.
    for (CardId c = 1; c <= 17; ++c) {
        for (int copy = 0; copy < (c == 17 ? 2 : 3); ++copy) DeckAddCard(full, c);
    }
    ASSERT_EQ(DeckSize(full), 50);
    const TDeck before = full;
    EXPECT_FALSE(DeckCanAdd(full, 18));
    DeckAddCard(full, 18);
    // Even a third copy of card 17, allowed by the copy rule, is refused at 50 cards.
    DeckAddCard(full, 17);
    EXPECT_EQ(full, before) << "the 51st card";

    TDeck fifty;
    // Fifty distinct single copies fill every entry slot, 1..50, so the 50-card cap applies, not
    // the copy rule.
    for (CardId c = 1; c <= 50; ++c) fifty.Entry(c) = {c, 1};
    EXPECT_FALSE(DeckCanAdd(fifty, 51));
    EXPECT_TRUE(DeckCanAdd(MakeDeck({{7, 2}}), 7));
    EXPECT_FALSE(DeckCanAdd(MakeDeck({{7, 3}}), 7));
}

// Removing an entry takes off one copy. When the last copy goes, the later entries move up and the
// last used slot is cleared. Indices 0, -1, 51 and an empty slot are ignored. DeckClear empties
// the cards but keeps the name.
TEST(DeckEditing, RemovingTheLastCopyClosesTheGap) {
    TDeck deck = MakeDeck({{7, 1}, {8, 2}, {9, 3}});
    DeckRemoveEntry(deck, 2);
    EXPECT_EQ(deck, MakeDeck({{7, 1}, {8, 1}, {9, 3}}));
    DeckRemoveEntry(deck, 1);
    EXPECT_EQ(deck, MakeDeck({{8, 1}, {9, 3}}));
    EXPECT_EQ(deck.Entry(3), TDeckEntry{});
    for (const int outside : {0, 3, 51, -1}) DeckRemoveEntry(deck, outside);
    EXPECT_EQ(deck, MakeDeck({{8, 1}, {9, 3}}));
    EXPECT_EQ(DeckCopiesOf(deck, 9), 3);
    EXPECT_EQ(DeckDistinctCards(deck), 2);
    DeckClear(deck);
    EXPECT_EQ(DeckSize(deck), 0);
    EXPECT_EQ(deck.name.Str(), "Test");
}

// The first two decks are defaults. "deck 1" matches a default regardless of case and is refused,
// with the list untouched. "DECK 3" replaces Deck 3: it is removed, decks 4 and 5 move up, and the
// edited deck is appended at 5, so the count stays 5. A new name appends at 6.
TEST(StoreDeck, ReplacesASameNamedDeckAndRefusesDefaultNames) {
    TDeckList list = MakeList(5, 2);
    const TDeckList before = list;

    TStoreOutcome refused = StoreDeck(list, ThirtyCards(100, "deck 1"));
    EXPECT_FALSE(refused.stored);
    EXPECT_EQ(refused.message, kOverwriteDefaultText);
    EXPECT_EQ(list, before);

    const TDeck edited = ThirtyCards(100, "DECK 3");
    const TStoreOutcome replaced = StoreDeck(list, edited);
    EXPECT_TRUE(replaced.stored);
    EXPECT_EQ(replaced.removed, 3);
    EXPECT_EQ(replaced.position, 5);
    EXPECT_EQ(list.count, 5);
    EXPECT_EQ(list.Deck(3).name.Str(), "Deck 4");
    EXPECT_EQ(list.Deck(5), edited);

    const TStoreOutcome appended = StoreDeck(list, ThirtyCards(100, "New"));
    EXPECT_TRUE(appended.stored);
    EXPECT_EQ(appended.removed, 0);
    EXPECT_EQ(appended.position, 6);
    EXPECT_EQ(list.count, 6);
}

// The stored "^Storm^" is matched by "storm", so names are compared in their translated form, not
// as raw text.
TEST(StoreDeck, NamesAreComparedAfterTranslation) {
    TDeckList list = MakeList(2);
    list.Deck(2).name = {};
    list.Deck(2).name.Set("^Storm^");
    const TStoreOutcome outcome = StoreDeck(list, ThirtyCards(100, "storm"));
    EXPECT_EQ(outcome.removed, 2);
    EXPECT_EQ(list.count, 2);
}

// At kDeckListLimit a new name is refused with the list unchanged. A same-named deck can still
// replace, because it removes one before it appends. The smaller online limit applies only in
// TDeckMode::Online; a local list of that size still accepts.
TEST(StoreDeck, AFullListRefusesNewDecksButStillReplaces) {
    TDeckList list = MakeList(kDeckListLimit, 10);
    const TDeckList before = list;
    const TStoreOutcome full = StoreDeck(list, ThirtyCards(100, "Another"));
    EXPECT_FALSE(full.stored);
    EXPECT_EQ(full.message, kTooManyDecksText);
    EXPECT_EQ(list, before);
    EXPECT_TRUE(StoreDeck(list, ThirtyCards(100, "Deck 20")).stored);
    EXPECT_EQ(list.count, kDeckListLimit);

    TDeckList online = MakeList(kOnlineDeckListLimit, 2);
    EXPECT_EQ(StoreDeck(online, ThirtyCards(100, "x"), TDeckMode::Online).message, kTooManyDecksText);
    TDeckList local = MakeList(kOnlineDeckListLimit, 2);
    EXPECT_TRUE(StoreDeck(local, ThirtyCards(100, "x"), TDeckMode::Local).stored);
}

// A deck that breaks the copy rule is refused before the list is touched. The message only has to
// mention copies.
TEST(StoreDeck, ABrokenDeckIsNeverStored) {
    TDeckList list = MakeList(2);
    const TDeckList before = list;
    const TStoreOutcome outcome = StoreDeck(list, MakeDeck({{7, 4}}, "Four"));
    EXPECT_FALSE(outcome.stored);
    EXPECT_NE(outcome.message.find("copies"), std::string::npos);
    EXPECT_EQ(list, before);
}

// Default decks and positions outside 1..count are refused with a text and no change. Deleting
// deck 3 moves decks 4 and 5 up and clears slot 5. The server arrays, indexed by position minus
// one, shift with them: ids[2] becomes 103, prices[3] becomes 204, and ids[4] is zeroed.
TEST(DeleteDeck, DefaultDecksStayAndServerDataMovesWithItsDeck) {
    TDeckList list = MakeList(5, 2);
    TServerDecks server;
    for (int i = 0; i < 5; ++i) {
        server.ids[static_cast<std::size_t>(i)] = 100 + i;
        server.prices[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(200 + i);
    }
    EXPECT_EQ(DeleteDeck(list, 2, &server), kDeleteDefaultText);
    EXPECT_EQ(DeleteDeck(list, 0, &server), "^Choose some deck^");
    EXPECT_EQ(DeleteDeck(list, 6, &server), "^Choose some deck^");
    EXPECT_EQ(list.count, 5);

    EXPECT_EQ(DeleteDeck(list, 3, &server), "");
    EXPECT_EQ(list.count, 4);
    EXPECT_EQ(list.Deck(3).name.Str(), "Deck 4");
    EXPECT_EQ(list.Deck(4).name.Str(), "Deck 5");
    EXPECT_EQ(list.Deck(5), TDeck{});
    EXPECT_EQ(server.ids[2], 103);
    EXPECT_EQ(server.prices[3], 204);
    EXPECT_EQ(server.ids[4], 0);
    EXPECT_EQ(DeleteDeckQuestion(list.Deck(3)), "^Do you really want to delete^~Deck 4 ^deck?^");
}

// Replacing "Deck 2" online removes it, reports its server id 41 and shifts id 42 down to slot 1.
// The appended deck at position 3 gets id 0.
TEST(DeleteDeck, OnlineReplacementReportsTheOldServerId) {
    TDeckList list = MakeList(3, 1);
    TServerDecks server;
    server.ids = {0, 41, 42};
    const TStoreOutcome outcome = StoreDeck(list, ThirtyCards(100, "Deck 2"), TDeckMode::Online, &server);
    EXPECT_EQ(outcome.removedServerId, 41);
    EXPECT_EQ(server.ids[1], 42);
    EXPECT_EQ(server.ids[2], 0) << "the new deck has no server id until the list is fetched again";
}

// FollowStoredDeck maps the chosen position across a store, using removed and position. The edited
// chosen deck follows to its new position. Removing an earlier deck moves the choice down one.
// Removing a later deck, or storing with nothing removed, leaves it alone, and 0 (none chosen)
// stays 0. FollowDeletedDeck returns 0 when the chosen deck itself goes, chosen - 1 when an
// earlier one goes, and the same value otherwise.
TEST(ChosenDeck, FollowsItsDeckThroughStoresAndDeletions) {
    struct TCase {
        int chosen;
        int removed;
        int position;
        int expected;
    } const stores[] = {
        {3, 0, 6, 3}, // a new deck: nothing moves
        {3, 3, 5, 5}, // the chosen deck was edited: it moved to the end
        {4, 2, 5, 3}, // a deck before it went
        {2, 4, 5, 2}, // a deck after it went
        {0, 2, 5, 0}, // nothing chosen
    };
    for (const TCase& c : stores) {
        TStoreOutcome outcome;
        outcome.stored = true;
        outcome.removed = c.removed;
        outcome.position = c.position;
        EXPECT_EQ(FollowStoredDeck(c.chosen, outcome), c.expected) << c.chosen << " after " << c.removed;
    }
    EXPECT_EQ(FollowStoredDeck(3, TStoreOutcome{}), 3) << "a refused store changes nothing";
    EXPECT_EQ(FollowDeletedDeck(3, 3), 0);
    EXPECT_EQ(FollowDeletedDeck(3, 1), 2);
    EXPECT_EQ(FollowDeletedDeck(3, 4), 3);
}

// DeckElements returns the distinct elements in ascending order, whatever the card order in the
// deck. Unlike the price count, the classic name does not reduce them: all four are listed.
TEST(DeckElements, TheSetOfElementsWhateverTheName) {
    struct TCase {
        const char* what;
        TDeck deck;
        std::vector<std::int32_t> elements;
        const char* text;
    };
    const TCase cases[] = {
        {"empty", TDeck{}, {}, ""},
        {"fire only, three cards",
         MakeDeck({{kFireSpirit, 3}, {kOrcSoldier, 1}, {kMinotaur, 2}}),
         {1},
         "^Fire^"},
        {"air before fire in the deck",
         MakeDeck({{kApprentice, 1}, {kFireSpirit, 1}}),
         {1, 3},
         "^Fire^, ^Air^"},
        {"classic name keeps its real elements",
         MakeDeck({{kForestSprite, 1}, {kJustice, 1}, {kApprentice, 1}, {kFireSpirit, 1}},
                  kClassicDeckPriceName),
         {1, 2, 3, 4},
         "^Fire^, ^Water^, ^Air^, ^Earth^"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::int32_t> elements = DeckElements(c.deck);
        EXPECT_EQ(elements, c.elements);
        EXPECT_EQ(ElementsText(elements), c.text);
    }
}

// AvailableCards lists one element's cards by ascending mental power, with free = 3 minus the
// copies already in the deck. Offline it leaves out online-only cards, 53 fire cards against 56.
// Elements outside 1..4 give an empty list.
TEST(AvailableCards, OneElementCheapestFirstWithTheDecksCopiesTakenOff) {
    // Fire: Orc Soldier and Fire Bolt cost 5 (in catalogue order), then Fire Ball,
    // Hammer of Ancients and Orcish Mage at 10; Dragon (275) is the dearest. Orc
    // Battlemage, Adept of Ridave and Dark Servant are online-only.
    constexpr CardId kDragon = 186;
    const std::vector<CardId> onlineOnlyFire = {213, 214, 215};
    const TDeck deck = MakeDeck({{kOrcSoldier, 2}, {kFireSpirit, 3}, {kJustice, 1}, {kDragon, 1}});
    struct TCase {
        const char* what;
        std::int32_t element;
        bool online;
        std::size_t size;
        std::vector<TAvailableCard> head;
    };
    const TCase cases[] = {
        {"fire offline", 1, false, 53, {{kOrcSoldier, 1}, {27, 3}, {28, 3}, {117, 3}, {202, 3}}},
        {"fire online", 1, true, 56, {{kOrcSoldier, 1}, {27, 3}, {28, 3}, {117, 3}, {202, 3}}},
        {"water offline", 2, false, 53, {}},
        {"no element", 0, true, 0, {}},
        {"beyond earth", 5, true, 0, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<TAvailableCard> cards = AvailableCards(deck, c.element, c.online);
        ASSERT_EQ(cards.size(), c.size);
        // Only the listed head is compared as a prefix; an empty head checks nothing here, and the
        // loop below checks every card.
        EXPECT_TRUE(std::equal(c.head.begin(), c.head.end(), cards.begin()));
        for (std::size_t i = 0; i < cards.size(); ++i) {
            const TCardInfo& info = CardInfo(cards[i].card);
            EXPECT_EQ(info.element, c.element);
            EXPECT_TRUE(c.online || info.onlineOnly == 0) << cards[i].card;
            EXPECT_EQ(cards[i].free, 3 - DeckCopiesOf(deck, cards[i].card));
            if (i > 0) {
                // The order is non-decreasing, so cards of equal mental power may sit together in
                // either order.
                EXPECT_LE(CardInfo(cards[i - 1].card).mentalPower, info.mentalPower);
            }
        }
    }
    const std::vector<TAvailableCard> online = AvailableCards(deck, 1, true);
    for (const CardId card : onlineOnlyFire) {
        // Each online-only fire card appears exactly once and, being absent from the deck, with
        // all three copies free.
        EXPECT_EQ(std::count(online.begin(), online.end(), TAvailableCard{card, 3}), 1) << card;
    }
    const auto spirit =
        std::find_if(online.begin(), online.end(), [](auto& a) { return a.card == kFireSpirit; });
    ASSERT_NE(spirit, online.end());
    EXPECT_EQ(spirit->free, 0) << "a card with all its copies in the deck stays listed";
    // Dragon has the highest mental power, so it comes last. One copy is in the deck, leaving 2
    // free.
    EXPECT_EQ(online.back(), (TAvailableCard{kDragon, 2}));
}

} // namespace
} // namespace dm
