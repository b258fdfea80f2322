// The deck choice and deck editor state: rows, keys, clicks and the wheel of the
// choice with its commands and price checks; the editor's cards, copies, areas,
// labels and the deck rules with their messages.
#include "league/DeckScreens.h"

#include "LeagueFixtures.h"

#include <gtest/gtest.h>

namespace dm {
namespace {

using test::MakeDeck;
using test::MakeList;
using test::ThirtyCards;

// Fire Spirit (30), Orc Soldier (5), Justice (5, Water), Faerie Apprentice (5, Air).
constexpr CardId kFireSpirit = 1, kOrcSoldier = 2, kJustice = 50, kApprentice = 11;

// Ten decks, the first two default decks.
class DeckChoice : public ::testing::Test {
protected:
    // Ten decks, the first two defaults, so each test starts with one open choice over that list.
    void SetUp() override {
        list = MakeList(10, 2);
        TChoiceSetup setup;
        setup.title = "Title";
        choice.Open(setup);
    }
    TDeckList list;
    // Declared after list, so list already exists when choice is built from it; deletes and stores
    // made through choice show up in list.
    TDeckChoice choice{list};
};

// Rows are 25 pixels high with eight visible, and the newest deck is on top. Ten rows need 250
// pixels, so scroll runs 0..50. Deck 2 (row 8) needs scroll 25 to be visible and deck 1 (row 9)
// needs 50. Up moves to a newer deck, and keypad keys act as Home, PageUp, End, PageDown, Up and
// Down.
TEST_F(DeckChoice, KeysMoveTheSelectionWithWrapAndKeepItVisible) {
    struct TCase {
        const char* what;
        int from;
        int key;
        int selected;
        int scroll;
    };
    const TCase cases[] = {
        {"page up: newest", 3, vk::kPageUp, 10, 0},
        {"home", 0, vk::kHome, 10, 0},
        {"numeric 7", 1, vk::kNumpad0 + 7, 10, 0},
        {"numeric 9", 1, vk::kNumpad0 + 9, 10, 0},
        {"page down: deck 1", 0, vk::kPageDown, 1, 50},
        {"end", 10, vk::kEnd, 1, 50},
        {"numeric 1", 10, vk::kNumpad0 + 1, 1, 50},
        {"numeric 3", 10, vk::kNumpad0 + 3, 1, 50},
        {"up: newer", 3, vk::kUp, 4, 0},
        {"up wraps to deck 1", 10, vk::kUp, 1, 50},
        {"up without selection", 0, vk::kUp, 1, 50},
        {"numeric 8", 5, vk::kNumpad0 + 8, 6, 0},
        {"down: older", 5, vk::kDown, 4, 0},
        {"down wraps to the newest", 1, vk::kDown, 10, 0},
        {"down without selection", 0, vk::kDown, 10, 0},
        {"numeric 2", 4, vk::kNumpad0 + 2, 3, 0},
        {"down scrolls a row", 3, vk::kDown, 2, 25},
        {"another key", 4, 'A', 4, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Reopening resets selection and scroll, which cases such as "another key" rely on to read
        // scroll 0.
        choice.Open({});
        choice.Select(c.from);
        // Moving the selection never runs a command.
        EXPECT_EQ(choice.Key(c.key).step, TChoiceStep::Nothing);
        EXPECT_EQ(choice.Selected(), c.selected);
        EXPECT_EQ(choice.Scroll(), c.scroll);
    }
}

TEST_F(DeckChoice, KeysRunTheCommands) {
    struct TCase {
        const char* what;
        int selected;
        int key;
        TChoiceStep step;
        std::string message;
    };
    // Selection 0 means no deck. The delete question joins translated pieces with "~" before the
    // deck's own name.
    const TCase cases[] = {
        {"enter without a deck", 0, vk::kEnter, TChoiceStep::Refused, "^Choose some deck^"},
        {"space chooses", 4, vk::kSpace, TChoiceStep::Chosen, ""},
        {"backspace on a default deck", 2, vk::kBackspace, TChoiceStep::Refused,
         "^Unable to delete default deck^"},
        {"delete asks", 3, vk::kDelete, TChoiceStep::AskDelete,
         "^Do you really want to delete^~Deck 3 ^deck?^"},
        {"delete without a deck", 0, vk::kDelete, TChoiceStep::Refused, "^Choose some deck^"},
        {"escape", 0, vk::kEscape, TChoiceStep::Closed, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        choice.Select(c.selected);
        const TChoiceAnswer answer = choice.Key(c.key);
        EXPECT_EQ(answer.step, c.step);
        EXPECT_EQ(answer.message, c.message);
        if (c.step == TChoiceStep::Chosen) {
            EXPECT_EQ(answer.number, c.selected);
            EXPECT_EQ(answer.deck, list.Deck(c.selected));
        }
    }
    // AskDelete only asks; ConfirmDelete removes the deck.
    EXPECT_EQ(list.count, 10) << "nothing is deleted before the answer";
}

// With scroll s, DeckAt(y) is row (y + s) / 25 counted from the newest. At scroll 0, y 199 is row
// 7, deck 3; at scroll 50 it is row 9, deck 1.
TEST_F(DeckChoice, RowsShowTheNewestFirstAndTheWheelIsClamped) {
    EXPECT_TRUE(choice.ScrollBarShown());
    EXPECT_EQ(choice.MaxScroll(), 50);
    EXPECT_EQ(choice.DeckAtRow(0), 10);
    EXPECT_EQ(choice.DeckAtRow(9), 1);
    EXPECT_EQ(choice.DeckAtRow(10), 0);
    EXPECT_EQ(choice.DeckAt(0), 10);
    EXPECT_EQ(choice.DeckAt(199), 3);
    EXPECT_EQ(choice.DeckAt(200), 0) << "below the eighth row";
    EXPECT_EQ(choice.DeckAt(-1), 0);
    // The wheel subtracts its delta from the scroll, clamped to 0..50: -120 gives 50, then 30
    // gives 20, then 120 gives 0.
    choice.Wheel(-120);
    EXPECT_EQ(choice.Scroll(), 50);
    EXPECT_EQ(choice.DeckAt(199), 1);
    choice.Wheel(30);
    EXPECT_EQ(choice.Scroll(), 20);
    choice.Wheel(120);
    EXPECT_EQ(choice.Scroll(), 0);
    EXPECT_EQ(choice.RowPrice(3), DeckPrice(list.Deck(3)));

    // Three rows take 75 of the 200 pixels, so there is no scroll bar and the wheel cannot move. y
    // 80 is row 3, past the last deck.
    TDeckList few = MakeList(3);
    TDeckChoice small(few);
    small.Open({});
    EXPECT_FALSE(small.ScrollBarShown());
    small.Wheel(-120);
    EXPECT_EQ(small.Scroll(), 0);
    EXPECT_EQ(small.DeckAt(80), 0) << "past the last deck";
}

// Two clicks on the same row at most 500 ms apart choose the deck. y 10 and 12 are both row 0
// (deck 10), and y 30 is row 1 (deck 9).
TEST_F(DeckChoice, ASecondClickOnTheSameRowWithinHalfASecondChooses) {
    struct TClick {
        int y;
        std::uint32_t ms;
        TChoiceStep step;
        int selected;
    };
    const struct {
        const char* what;
        std::vector<TClick> clicks;
    } cases[] = {
        {"double click", {{10, 1000, TChoiceStep::Nothing, 10}, {12, 1500, TChoiceStep::Chosen, 10}}},
        {"too slow", {{10, 1000, TChoiceStep::Nothing, 10}, {12, 1501, TChoiceStep::Nothing, 10}}},
        {"another row", {{10, 1000, TChoiceStep::Nothing, 10}, {30, 1100, TChoiceStep::Nothing, 9}}},
        {"a third click starts again",
         {{30, 0, TChoiceStep::Nothing, 9},
          {30, 100, TChoiceStep::Chosen, 9},
          {30, 200, TChoiceStep::Nothing, 9}}},
        {"the clock wraps", {{30, 0xFFFFFF00u, TChoiceStep::Nothing, 9}, {30, 100, TChoiceStep::Chosen, 9}}},
        {"outside the rows", {{250, 0, TChoiceStep::Nothing, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        choice.Open({});
        for (const TClick& click : c.clicks) {
            EXPECT_EQ(choice.Click(click.y, click.ms).step, click.step);
            EXPECT_EQ(choice.Selected(), click.selected);
        }
    }
}

TEST_F(DeckChoice, OkRefusesADeckAboveThePriceLimit) {
    // Deck 3 is priced with and without its first card owned.
    const int price = DeckPrice(list.Deck(3));
    std::array<std::uint8_t, kOwnedCardSlots> owned{};
    // owned is indexed by card id minus one, so this marks card 3 as owned.
    owned[3 - 1] = 1;
    TDeckPricing ownedPricing;
    ownedPricing.owned = owned;
    const int ownedPrice = DeckPrice(list.Deck(3), ownedPricing);
    ASSERT_LT(ownedPrice, price);
    struct TCase {
        const char* what;
        int limit;
        bool ownFirstCard;
        TChoiceStep step;
    };
    // A limit of 0 means no limit, and a price equal to the limit is accepted.
    const TCase cases[] = {
        {"no limit", 0, false, TChoiceStep::Chosen},
        {"at the limit", price, false, TChoiceStep::Chosen},
        {"above the limit", price - 1, false, TChoiceStep::Refused},
        {"owned cards cost nothing", ownedPrice, true, TChoiceStep::Chosen},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TChoiceSetup setup;
        setup.priceLimit = c.limit;
        if (c.ownFirstCard) setup.pricing = ownedPricing;
        choice.Open(setup);
        choice.Select(3);
        EXPECT_EQ(choice.RowPrice(3), c.ownFirstCard ? ownedPrice : price);
        const TChoiceAnswer answer = choice.Ok();
        EXPECT_EQ(answer.step, c.step);
        EXPECT_EQ(answer.message, c.step == TChoiceStep::Refused ? kPriceTooHighText : "");
    }
}

TEST_F(DeckChoice, DeletingClearsTheSelectionAndTheScroll) {
    // Selecting deck 1 first scrolls to 50, and selecting deck 3 keeps that scroll since row 7
    // stays visible.
    choice.Select(1);
    EXPECT_EQ(choice.ConfirmDelete().message, kDeleteDefaultText);
    choice.Select(3);
    ASSERT_EQ(choice.Scroll(), 50);
    const TChoiceAnswer answer = choice.ConfirmDelete();
    EXPECT_EQ(answer.step, TChoiceStep::Deleted);
    EXPECT_EQ(answer.number, 3);
    EXPECT_EQ(list.count, 9);
    // The later decks move down a number after the delete, so deck 4 now sits in slot 3.
    EXPECT_EQ(list.Deck(3).name.View(), "Deck 4");
    EXPECT_EQ(choice.Selected(), 0);
    EXPECT_EQ(choice.Scroll(), 0);
}

TEST_F(DeckChoice, NewAndEditOpenTheEditorAndStoringSelectsTheDeck) {
    EXPECT_EQ(choice.New().step, TChoiceStep::OpenEditor);
    EXPECT_EQ(choice.New().deck, TDeck{});
    EXPECT_EQ(choice.Edit().message, kChooseSomeDeckText);
    // The name has carets so the test can see that Edit hands over the translated form.
    list.Deck(4).name.Set("^Deck^ four");
    choice.Select(4);
    const TChoiceAnswer edit = choice.Edit();
    EXPECT_EQ(edit.step, TChoiceStep::OpenEditor);
    EXPECT_EQ(edit.deck.name.View(), "Deck four") << "the editor gets the translated name";
    EXPECT_EQ(edit.deck.entries, list.Deck(4).entries);

    TDeck copy = list.Deck(1);
    // A name equal to a default deck's is refused, and the selection stays on deck 4.
    EXPECT_EQ(choice.StoreEdited(copy).message, kOverwriteDefaultText);
    EXPECT_EQ(choice.Selected(), 4);
    // "deck 5" matches "Deck 5" despite the case, so that deck is removed and the copy is appended
    // as deck 10.
    copy.name.Set("deck 5");
    const TStoreOutcome stored = choice.StoreEdited(copy);
    EXPECT_TRUE(stored.stored);
    EXPECT_EQ(stored.removed, 5);
    EXPECT_EQ(choice.Selected(), 10) << "the stored deck moves to the end";
    EXPECT_EQ(list.Deck(10), copy);
}

// Online, New and Ok do nothing before the mental power has arrived, but Back still closes.
TEST(DeckChoiceOnline, CommandsWaitForTheMentalPowerAndOkChecksTheServersPrices) {
    TDeckList list;
    TServerDecks server;
    TDeckChoice choice(list, &server);
    TChoiceSetup setup;
    setup.mode = TDeckMode::Online;
    setup.priceOnline = true;
    choice.Open(setup);
    choice.Select(0);
    EXPECT_EQ(choice.New().step, TChoiceStep::Nothing);
    EXPECT_EQ(choice.Ok().step, TChoiceStep::Nothing);
    EXPECT_EQ(choice.Back().step, TChoiceStep::Closed);

    TDeckList defaults = MakeList(1, 1);
    defaults.Deck(1) = MakeDeck({{kOrcSoldier, 3}}, "Cheap default");
    TServerDeckList received;
    // The price limit is the mental power plus 200, as the title shows: 300 accepts "Cheap" at 300
    // and refuses "Dear" at 301.
    received.mentalPower = 100;
    received.records = {{71, "Cheap", 300}, {72, "Dear", 301}};
    choice.ReceiveDeckList(received, defaults);
    EXPECT_EQ(choice.Title(), "^Your mental power:^ 100+200");
    ASSERT_EQ(list.count, 3);
    EXPECT_EQ(choice.RowPrice(3), 301);

    struct TCase {
        int number;
        TChoiceStep step;
        std::int32_t serverId;
    };
    // A default deck has server id 0; a server deck's Ok carries its server id.
    const TCase cases[] = {
        {1, TChoiceStep::Chosen, 0}, // priced by its cards: 13
        {2, TChoiceStep::Chosen, 71},
        {3, TChoiceStep::Refused, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.number);
        choice.Select(c.number);
        const TChoiceAnswer answer = choice.Ok();
        EXPECT_EQ(answer.step, c.step);
        EXPECT_EQ(answer.serverId, c.serverId);
    }
    choice.Select(3);
    EXPECT_EQ(choice.Edit().serverId, 72) << "a server deck's cards are asked for";
    // 101 raises the limit to 301, so deck 3 is now accepted.
    choice.ReceiveMentalPower(101);
    EXPECT_EQ(choice.Title(), "^Your mental power:^ 101+200");
    EXPECT_EQ(choice.Ok().step, TChoiceStep::Chosen) << "the limit rose to 301";
    // Deleting a server deck removes it locally and returns its id.
    const TChoiceAnswer deleted = choice.ConfirmDelete();
    EXPECT_EQ(deleted.step, TChoiceStep::Deleted);
    EXPECT_EQ(deleted.serverId, 72);
    EXPECT_EQ(list.count, 2);
}

// ---- Deck editor

std::size_t IndexOf(const TDeckEditor& editor, CardId card) {
    // Returns a card's index in the available list; an absent card adds a failure and yields
    // size(), which AddAvailable refuses.
    const auto& cards = editor.Available();
    const auto it = std::find_if(cards.begin(), cards.end(), [&](auto& a) { return a.card == card; });
    EXPECT_NE(it, cards.end()) << card;
    return static_cast<std::size_t>(it - cards.begin());
}

TEST(DeckEditor, CopiesAndTheFiftyCardLimit) {
    TDeckEditor editor;
    editor.Open(TDeck{}, {}, false);
    const std::size_t spirit = IndexOf(editor, kFireSpirit);
    const bool added[] = {true, true, true, false};
    // Three copies are allowed; the fourth is refused and no free copies are left.
    for (const bool expected : added) EXPECT_EQ(editor.AddAvailable(spirit), expected);
    EXPECT_EQ(DeckCopiesOf(editor.Deck(), kFireSpirit), 3);
    EXPECT_EQ(editor.Available()[spirit].free, 0);
    EXPECT_FALSE(editor.AddAvailable(editor.Available().size())) << "past the list";

    // A deck of 50 cards takes no 51st.
    TDeck full = ThirtyCards(20, "Full");
    // ThirtyCards fills entries 1 to 10. Entries 11 to 16 add 6 × 3 = 18 cards and entry 17 adds
    // 2, making 30 + 18 + 2 = 50.
    for (std::size_t i = 11; i <= 16; ++i) full.Entry(i) = {static_cast<CardId>(40 + i), 3};
    full.Entry(17) = {70, 2};
    ASSERT_EQ(DeckSize(full), 50);
    editor.Open(full, {}, false);
    EXPECT_FALSE(editor.AddAvailable(IndexOf(editor, kOrcSoldier)));
    EXPECT_EQ(DeckSize(editor.Deck()), 50);
    // Freeing entry 17 drops below 50, so the Orc Soldier fits again; entries are numbered from 1,
    // so 0 is refused.
    EXPECT_TRUE(editor.RemoveEntry(17));
    EXPECT_TRUE(editor.AddAvailable(IndexOf(editor, kOrcSoldier)));
    EXPECT_FALSE(editor.RemoveEntry(19)) << "past the used entries";
    EXPECT_FALSE(editor.RemoveEntry(0));
}

TEST(DeckEditor, LabelsFollowTheDeckAndTheCoefficientRisesWithAThirdElement) {
    TDeckEditor editor;
    TDeckRules rules;
    rules.mentalPowerLimit = 600;
    // Fire Spirit 3 × 30 + Justice 5 cost 95 over two elements, at 100%.
    editor.Open(MakeDeck({{kFireSpirit, 3}, {kJustice, 1}}, "Two"), rules, false);
    const TEditorLabels two{"^Mental power^: 600", "^Deck price^: 95", "^Deck size^: 4",
                            "^Elements used^: 2",  "^Cards cost^: 95", "^Cost coefficient^: 100%"};
    EXPECT_EQ(editor.Labels(), two);
    // Switches the available cards to element 3, where the Apprentice must be for IndexOf to find
    // it.
    editor.ShowElement(3);
    ASSERT_TRUE(editor.AddAvailable(IndexOf(editor, kApprentice)));
    // Cards now cost 100, and a third element raises the coefficient to 130%: 100 × 1.3 = 130.
    const TEditorLabels three{"^Mental power^: 600", "^Deck price^: 130", "^Deck size^: 5",
                              "^Elements used^: 3",  "^Cards cost^: 100", "^Cost coefficient^: 130%"};
    EXPECT_EQ(editor.Labels(), three);
    editor.Clear();
    EXPECT_EQ(editor.Labels().coefficient, "^Cost coefficient^: 100%");
    EXPECT_EQ(editor.Labels().deckSize, "^Deck size^: 0");
    EXPECT_EQ(editor.Name(), "Two") << "clearing keeps the name";

    editor.Open(TDeck{}, {}, false);
    // A mental power limit of 0 leaves its label empty.
    EXPECT_EQ(editor.Labels().mentalPower, "") << "no limit, no mental power";
}

TEST(DeckEditor, OkAppliesThePriceSizeAndNameRulesInOrder) {
    TDeck dear = ThirtyCards(1, "Dear");
    const int price = DeckPrice(dear);
    // Setting the tenth entry to 2 copies leaves 29 cards, one under the 30 needed.
    TDeck small = ThirtyCards(1, "Small");
    small.Entry(10).copies = 2;
    const int smallPrice = DeckPrice(small);
    // 3 + 3 + 3 + 3 + 2 = 14 cards.
    TDeck fourteen = MakeDeck({{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 2}}, "Table");
    struct TCase {
        const char* what;
        TDeck deck;
        std::string name;
        int limit;
        bool tournament;
        int kind;
        std::int64_t number;
        std::string_view refusal;
    };
    // Refusals come in order: price, then size, then name. Tournament kind 1 needs neither size
    // nor name, and kind 2 needs 30 cards. Kind 3 needs 15 only from tournament number 1000000 on.
    const TCase cases[] = {
        {"passes", dear, "Dear", price, false, 0, 0, ""},
        {"price first", small, "", smallPrice - 1, false, 0, 0, kPriceTooHighText},
        {"then size", small, "", 0, false, 0, 0, kTooFewCardsText},
        {"then the name", dear, "", 0, false, 0, 0, kNoDeckNameText},
        {"a tournament deck needs no size or name", fourteen, "", 0, true, 1, 5, ""},
        {"tournament kind 2 needs 30", fourteen, "", 0, true, 2, 5, kTooFewCardsText},
        {"round table needs 15", fourteen, "", 0, true, 3, 1000000, kTooFewTableCardsText},
        {"a kind 3 tournament below the round tables", fourteen, "", 0, true, 3, 999999, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TDeckRules rules;
        rules.mentalPowerLimit = c.limit;
        rules.tournament = c.tournament;
        rules.tournamentKind = c.kind;
        rules.tournamentNumber = c.number;
        TDeckEditor editor;
        editor.Open(c.deck, rules, false);
        editor.SetName(c.name);
        const TEditorConfirm confirm = editor.Confirm();
        EXPECT_EQ(confirm.refusal, c.refusal);
        EXPECT_EQ(confirm.tournament, c.tournament);
        EXPECT_EQ(confirm.deck.entries, c.deck.entries);
        // A tournament deck's name is cleared and it cannot be cancelled.
        EXPECT_EQ(confirm.deck.name.View(), c.tournament ? "" : c.name);
        EXPECT_EQ(editor.CanCancel(), !c.tournament);
    }
}

TEST(DeckEditor, ElementsNamesAndTheServersDeck) {
    TDeckEditor editor;
    editor.Open(TDeck{}, {}, false);
    EXPECT_EQ(editor.Element(), 1);
    // Valid elements are kept and 0 and 5 are ignored, so element 2 stays shown.
    editor.ShowElement(2);
    editor.ShowElement(0);
    editor.ShowElement(5);
    EXPECT_EQ(editor.Element(), 2);
    EXPECT_EQ(editor.Available(), AvailableCards(TDeck{}, 2, false));
    // Offline names are cut to 33 characters.
    editor.SetName(std::string(40, 'n'));
    EXPECT_EQ(editor.Name().size(), 33u);

    // Waiting for the server's deck, the editor cannot be cancelled and offers online cards; names
    // are cut to 15 characters.
    editor.OpenWaiting({});
    EXPECT_TRUE(editor.WaitingForServer());
    EXPECT_FALSE(editor.CanCancel());
    EXPECT_EQ(editor.Available(), AvailableCards(TDeck{}, 1, true)) << "online cards are offered online";
    editor.SetName(std::string(40, 'n'));
    EXPECT_EQ(editor.Name().size(), 15u);
    const TDeck served = ThirtyCards(5, "Served");
    // The received deck ends the wait and replaces the editor's deck.
    editor.ReceiveDeck(served);
    EXPECT_FALSE(editor.WaitingForServer());
    EXPECT_EQ(editor.Deck(), served);
}

TEST(DeckEditor, ClicksAndTheWheelFindTheirCardsInBothAreas) {
    // 13 distinct cards: five rows in the deck area (120 each), which holds 545 pixels.
    TDeck deck;
    deck.name.Set("Rows");
    for (std::size_t i = 1; i <= 13; ++i) deck.Entry(i) = {static_cast<CardId>(i), 1};
    TDeckEditor editor;
    editor.Open(deck, {}, false);
    EXPECT_EQ(editor.MaxDeckScroll(), 5 * 120 + 30 - 545);
    const std::size_t available = editor.Available().size();
    EXPECT_EQ(editor.MaxAvailableScroll(), static_cast<int>((available + 2) / 3) * 124 + 30 - 543);
    struct TCase {
        const char* what;
        int x, y;
        int entry, card;
    };
    // DeckEntryAt returns an entry number and AvailableAt a 1-based index into Available; 0 means
    // nothing there. (400, 520) is row 4, column 1, entry 14, which is unused.
    const TCase cases[] = {
        {"first deck card", 240, 40, 1, 0},     {"third column", 599, 40, 3, 0},
        {"second row", 360, 160, 5, 0},         {"last card", 240, 520, 13, 0},
        {"past the last card", 400, 520, 0, 0}, {"left of the deck", 239, 100, 0, 0},
        {"first available", 641, 41, 0, 1},     {"available second row", 761, 165, 0, 5},
        {"between the areas", 620, 100, 0, 0},  {"below the areas", 700, 590, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(editor.DeckEntryAt(c.x, c.y), c.entry);
        EXPECT_EQ(editor.AvailableAt(c.x, c.y), c.card);
    }
    // The wheel moves only the area under the pointer, clamped to its range, so -1000 over the
    // deck gives 85.
    editor.Wheel(300, 100, -1000);
    EXPECT_EQ(editor.DeckScroll(), editor.MaxDeckScroll());
    EXPECT_EQ(editor.AvailableScroll(), 0);
    EXPECT_EQ(editor.DeckEntryAt(240, 40), 1 + 3 * ((40 - 40 + editor.DeckScroll()) / 120));
    // -124 over the available area scrolls one row, so the top-left card becomes the fourth,
    // Available()[3].
    editor.Wheel(700, 100, -124);
    EXPECT_EQ(editor.AvailableScroll(), 124);
    EXPECT_EQ(editor.AvailableAt(641, 41), 4);

    // A click adds an available card and removes a deck card.
    const CardId offered = editor.Available()[3].card;
    EXPECT_TRUE(editor.Click(641, 41));
    EXPECT_EQ(DeckCopiesOf(editor.Deck(), offered), DeckCopiesOf(deck, offered) + 1);
    // Back at scroll 0, (240, 40) is entry 1, card 1 with its only copy, which the click removes.
    editor.Wheel(300, 100, 1000);
    EXPECT_TRUE(editor.Click(240, 40));
    EXPECT_EQ(DeckCopiesOf(editor.Deck(), 1), 0);
    EXPECT_FALSE(editor.Click(620, 100));
    // Removing cards shrinks the range, and the scroll follows.
    editor.Wheel(300, 100, -1000);
    editor.Clear();
    EXPECT_EQ(editor.DeckScroll(), 0);
}

TEST(DeckChoiceLeague, TheCharactersDecksWithinItsMentalPower) {
    TLeagueGame game = test::MakeGame();
    // The character's mental power of 100 bounds the price, and the Armageddon alone goes past it.
    game.mentalPower = 100;
    constexpr CardId kArmageddon = 116; // 200 mental power
    game.decks.Deck(3) = MakeDeck({{kArmageddon, 1}}, "Dear");
    TDeckChoice choice(game.decks);
    choice.Open(LeagueDeckChoice(game));
    EXPECT_EQ(choice.Title(), "^Choose a deck for^ Tester");
    EXPECT_EQ(choice.Setup().okEvent, "UI\\LEAGUE\\NEEDCHANGEDECK");
    EXPECT_EQ(choice.Setup().backEvent, "UI\\LEAGUE\\BACKCHANGEDECK");
    choice.Select(3);
    EXPECT_EQ(choice.Ok().message, kPriceTooHighText);
    // With the card owned it costs nothing, and the deck is accepted.
    game.ownedCards[kArmageddon - 1] = 1;
    choice.Open(LeagueDeckChoice(game));
    choice.Select(3);
    EXPECT_EQ(choice.RowPrice(3), 0);
    EXPECT_EQ(choice.Ok().step, TChoiceStep::Chosen);
}

TEST(DeckEditorMessages, EachTypeGoesWhereItBelongs) {
    // Types 38, 80 and 81 have their own routes, and every other type, 82 and 1 included, goes to
    // chat.
    const std::pair<std::uint8_t, TEditorMessageRoute> cases[] = {
        {38, TEditorMessageRoute::MentalPower}, {80, TEditorMessageRoute::DeckList},
        {81, TEditorMessageRoute::DeckCards},   {82, TEditorMessageRoute::Chat},
        {1, TEditorMessageRoute::Chat},
    };
    for (const auto& [type, route] : cases) EXPECT_EQ(RouteEditorMessage(type), route) << int(type);
}

TEST(DeckEditorOk, AnEditedDeckPassesTheRulesThenTheList) {
    struct TCase {
        const char* what;
        int decks;
        std::string name;
        int cards; // copies of the tenth card
        std::string_view message;
        int selected; // after storing; 0 when refused
    };
    // Cards 30 to 39 are added as ten entries of three, or 29 cards when the tenth has 2. Names
    // match case-insensitively: "DECK 4" replaces deck 4 and the result is appended as the last
    // deck. A full list still takes a replacement, and a refusal leaves the list untouched with no
    // selection.
    const TCase cases[] = {
        {"a new name goes to the end", 5, "Mine", 3, "", 6},
        {"a custom deck's name replaces it", 5, "DECK 4", 3, "", 5},
        {"a default deck's name is refused", 5, "Deck 2", 3, kOverwriteDefaultText, 0},
        {"a full list takes no more", 50, "Mine", 3, kTooManyDecksText, 0},
        {"a full list still replaces", 50, "Deck 7", 3, "", 50},
        {"the rules come first", 50, "Mine", 2, kTooFewCardsText, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TDeckList list = MakeList(c.decks, 2);
        const TDeckList before = list;
        TDeckChoice choice(list);
        choice.Open({});
        TDeckEditor editor;
        editor.Open(choice.New().deck, {}, false);
        for (CardId card = 30; card < 40; ++card) {
            const int copies = card == 39 ? c.cards : 3;
            // Each card is shown on its own element's page first, so IndexOf can find it among the
            // available cards.
            editor.ShowElement(CardInfo(card).element);
            for (int i = 0; i < copies; ++i) ASSERT_TRUE(editor.AddAvailable(IndexOf(editor, card)));
        }
        editor.SetName(c.name);
        const TEditorConfirm confirm = editor.Confirm();
        std::string message = confirm.refusal;
        if (message.empty()) message = choice.StoreEdited(confirm.deck).message;
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(choice.Selected(), c.selected);
        if (c.selected != 0) {
            EXPECT_EQ(list.Deck(c.selected), confirm.deck);
        } else {
            EXPECT_EQ(list, before);
        }
    }
}

} // namespace
} // namespace dm
