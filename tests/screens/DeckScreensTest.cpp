// The deck choice window and the deck editor driven through the toolkit's input
// events (keys to the focused window, mouse moves and clicks, button clicks by their
// event names): the keys of the list, double click, delete with its question and the
// written deck file, and the editor's price and copy rules with their messages.
#include "screens/DeckScreens.h"

#include "duel/CardCatalogue.h"
#include "engine/GameInput.h"
#include "engine2/CommonUI.h"
#include "engine2/UIClasses.h"
#include "foundation/EventMan.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace dm {
namespace {

constexpr int kTestKey = 0; // its address identifies the test's handlers

// Scan codes of the keys the list answers.
enum : int {
    scEscape = 0x01,
    scBackspace = 0x0E,
    scEnter = 0x1C,
    scSpace = 0x39,
    scNum7 = 0x47,
    scNum8 = 0x48,
    scNum1 = 0x4F,
    scNum2 = 0x50,
    scHome = 0xC7,
    scUp = 0xC8,
    scPageUp = 0xC9,
    scEnd = 0xCF,
    scDown = 0xD0,
    scPageDown = 0xD1,
    scDelete = 0xD3
};

// The first cards of an element, cheapest first as the editor offers them.
std::vector<CardId> CardsOf(std::int32_t element) {
    std::vector<CardId> cards;
    for (const TAvailableCard& a : AvailableCards(TDeck{}, element, false)) cards.push_back(a.card);
    return cards;
}

TDeck DeckNamed(std::string_view name, std::int32_t element, int cards) {
    TDeck deck;
    deck.name.Set(name);
    const std::vector<CardId> pool = CardsOf(element);
    for (int i = 0; i < cards; ++i) DeckAddCard(deck, pool.at(static_cast<std::size_t>(i / 3)));
    return deck;
}

class DeckScreens : public testing::Test {
protected:
    void SetUp() override {
        SetRoots({test::TempDir() / "data", test::TempDir() / "user"});
        UIReset();
        UIRegisterInput();
        {
            TUIGuard guard;
            UI().screenWidth = 1024;
            UI().screenHeight = 768;
        }
        state_ = std::make_unique<TDeckScreenState>();
        state_->messages.message = [this](std::string_view text, std::string_view) {
            messages_.emplace_back(text);
        };
        state_->messages.question = [this](std::string_view text, std::string_view yes, std::string_view) {
            questions_.emplace_back(text);
            yesEvent_ = yes;
        };
        state_->messages.smartHint = [this](int number) { hints_.push_back(number); };
        choice_ = std::make_unique<TChooseDeckScene>(*state_);
        editor_ = std::make_unique<TDeckEditorScene>(*state_);
        EventSubscribe(
            "Test", &kTestKey, [this](std::string_view name, std::int32_t) { signalled_.emplace_back(name); },
            edDirect);
        // One default deck and four of the player's, numbered 1..5.
        TDeckList& list = state_->list;
        list.defaults = 1;
        list.decks[0] = DeckNamed("Default", 1, 30);
        for (int i = 2; i <= 5; ++i)
            list.decks[static_cast<std::size_t>(i - 1)] = DeckNamed("Deck " + std::to_string(i), 2, 30);
        list.count = 5;
    }
    void TearDown() override {
        EventUnsubscribe(&kTestKey);
        editor_.reset();
        choice_.reset();
        UIUnregisterInput();
        UIReset();
    }
    void Open(int priceLimit = 0) {
        TChoiceSetup setup;
        setup.title = "Choose";
        setup.okEvent = "Test\\Ok";
        setup.backEvent = "Test\\Back";
        setup.priceLimit = priceLimit;
        choice_->OpenDeckChoice(setup);
    }
    void Press(int scanCode) {
        EventSignal("KBD\\KeyDown", scanCode);
        EventSignal("KBD\\KeyUp", scanCode);
        Settle();
    }
    void Signal(std::string_view name, std::int32_t tag = 0) {
        EventSignal(name, tag);
        Settle();
    }
    // Mouse on a screen point, pressed and let go.
    void Click(int x, int y) {
        EventSignal("Mouse\\Move", MouseTag(x, y));
        EventSignal("Mouse\\BtnDown\\Left", 1);
        EventSignal("Mouse\\BtnUp\\Left", 1);
        Settle();
    }
    // Handles the queued events and the ones their handlers signal.
    static void Settle() {
        for (int pass = 0; pass < 4; ++pass) EventProcessQueue();
    }
    // The screen point of row 0.. of the choice list.
    static std::pair<int, int> RowPoint(int row) {
        return {(1024 - kChoiceWindowWidth) / 2 + kChoiceRowsLeft + 40,
                (768 - kChoiceWindowHeight) / 2 + kChoiceRowsTop + row * kChoiceRowHeight + 10};
    }
    int Selected() {
        TUIGuard guard;
        return state_->choice.Selected();
    }
    bool EditorActive() const { return editor_->status == ssActive; }

    std::unique_ptr<TDeckScreenState> state_;
    std::unique_ptr<TChooseDeckScene> choice_;
    std::unique_ptr<TDeckEditorScene> editor_;
    std::vector<std::string> messages_, questions_, signalled_;
    std::vector<int> hints_;
    std::string yesEvent_;
};

TEST_F(DeckScreens, KeysMoveTheSelectionAndRunTheCommands) {
    Open();
    struct TCase {
        int scanCode;
        int selected; // after the key
    };
    // Decks 1..5, newest at the top; up goes newer and wraps to deck 1.
    const TCase cases[] = {{scPageUp, 5}, {scUp, 1},   {scNum8, 2}, {scDown, 1}, {scNum2, 5},
                           {scEnd, 1},    {scHome, 5}, {scNum1, 1}, {scNum7, 5}, {scPageDown, 1}};
    for (const TCase& c : cases) {
        Press(c.scanCode);
        EXPECT_EQ(Selected(), c.selected) << "scan code " << c.scanCode;
    }
    // Backspace and Delete on the default deck: refused, and no question.
    Press(scBackspace);
    Press(scDelete);
    EXPECT_EQ(messages_,
              (std::vector<std::string>{std::string(kDeleteDefaultText), std::string(kDeleteDefaultText)}));
    EXPECT_TRUE(questions_.empty());
    // Enter chooses; the window closes with the caller's event.
    Press(scEnter);
    EXPECT_EQ(signalled_, std::vector<std::string>{"Test\\Ok"});
    EXPECT_EQ(choice_->status, ssFrozen);
    Open();
    Press(scSpace); // nothing selected
    EXPECT_EQ(messages_.back(), kChooseSomeDeckText);
    Press(scEscape);
    EXPECT_EQ(signalled_.back(), "Test\\Back");
}

TEST_F(DeckScreens, DoubleClickChoosesTwoSlowClicksOnlySelect) {
    Open();
    const auto [x, y] = RowPoint(1); // deck 4
    Click(x, y);
    EXPECT_EQ(Selected(), 4);
    EXPECT_TRUE(signalled_.empty());
    Click(x, y);
    EXPECT_EQ(signalled_, std::vector<std::string>{"Test\\Ok"});
}

TEST_F(DeckScreens, DeleteAsksThenWritesTheDeckFile) {
    Open();
    Press(scPageUp); // deck 5
    Press(scDelete);
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_NE(questions_[0].find("Deck 5"), std::string::npos);
    EXPECT_EQ(state_->list.count, 5); // nothing happens before the answer
    Signal(yesEvent_);
    EXPECT_EQ(state_->list.count, 4);
    EXPECT_EQ(Selected(), 0);
    // The file holds the player's decks only, after the defaults.
    const std::vector<TDeck> written = ReadDeckFile(kCustomDeckFile);
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written.back().name.Str(), "Deck 4");
}

TEST_F(DeckScreens, OkRefusesADeckDearerThanTheLimit) {
    Open(DeckPrice(state_->list.decks[1]) - 1);
    Press(scPageDown);
    Press(scUp); // deck 2
    Press(scEnter);
    EXPECT_EQ(messages_, std::vector<std::string>{std::string(kPriceTooHighText)});
    EXPECT_TRUE(signalled_.empty());
}

TEST_F(DeckScreens, EditorKeepsThePriceAndCopyRulesWithTheirMessages) {
    Open();
    Signal("UI\\ChooseDeck\\NEW\\Click");
    ASSERT_TRUE(EditorActive());
    EXPECT_EQ(choice_->status, ssFrozen);
    EXPECT_EQ(hints_, std::vector<int>{kEditorHint}); // the first time only
    const int firstX = kEditorAvailableArea.left + 50, firstY = kEditorAvailableArea.top + 50;
    // A fourth copy is refused: the first card has no free copy left.
    for (int i = 0; i < 4; ++i) Click(firstX, firstY);
    EXPECT_EQ(DeckSize(state_->editor.Deck()), 3);
    EXPECT_EQ(state_->editor.Available()[0].free, 0);
    // A click on the deck's card gives one back.
    Click(kEditorDeckArea.left + 50, kEditorDeckArea.top + 50);
    EXPECT_EQ(DeckSize(state_->editor.Deck()), 2);
    // Too few cards and no name: the rules answer in their order.
    Signal("UI\\DeckEditor\\OK\\Click");
    EXPECT_EQ(messages_.back(), kTooFewCardsText);
    // A third element lifts the coefficient from 100% to 130%.
    Signal("UI\\DeckEditor\\WATER\\Click");
    Click(firstX, firstY);
    {
        TUIGuard guard;
        EXPECT_NE(state_->editor.Labels().coefficient.find("100%"), std::string::npos);
    }
    Signal("UI\\DeckEditor\\AIR\\Click");
    Click(firstX, firstY);
    {
        TUIGuard guard;
        EXPECT_NE(state_->editor.Labels().coefficient.find("130%"), std::string::npos);
    }
    // Fill to 50 cards from the first four rows of two elements; the 51st does nothing.
    for (const std::string_view element : {"EARTH", "FIRE"}) {
        Signal("UI\\DeckEditor\\" + std::string(element) + "\\Click");
        for (int i = 0; i < 12; ++i)
            for (int copy = 0; copy < 3; ++copy)
                Click(kEditorAvailableArea.left + 60 + i % 3 * 120,
                      kEditorAvailableArea.top + 50 + i / 3 * 124);
    }
    EXPECT_EQ(DeckSize(state_->editor.Deck()), 50);
    Signal("UI\\DeckEditor\\WATER\\Click");
    ASSERT_GT(state_->editor.Available()[0].free, 0);
    Click(firstX, firstY);
    EXPECT_EQ(DeckSize(state_->editor.Deck()), 50);
    // No name yet.
    Signal("UI\\DeckEditor\\OK\\Click");
    EXPECT_EQ(messages_.back(), kNoDeckNameText);
    // Named: stored, written, selected, and the choice window is back.
    {
        TUIGuard guard;
        static_cast<TUIEditBox*>(FindControl("DeckEditor\\DeckName"))->text = "Mixed";
    }
    Signal("UI\\DeckEditor\\OK\\Click");
    EXPECT_FALSE(EditorActive());
    EXPECT_EQ(choice_->status, ssActive);
    EXPECT_EQ(state_->list.count, 6);
    EXPECT_EQ(Selected(), 6);
    EXPECT_EQ(ReadDeckFile(kCustomDeckFile).back().name.Str(), "Mixed");
}

TEST_F(DeckScreens, EditorRefusesADeckOverTheChoiceWindowsLimit) {
    Open(100);
    Press(scHome); // deck 5
    Signal("UI\\ChooseDeck\\EDIT\\Click");
    ASSERT_TRUE(EditorActive());
    {
        TUIGuard guard;
        EXPECT_EQ(state_->editor.Labels().mentalPower, "^Mental power^: 100");
    }
    Signal("UI\\DeckEditor\\OK\\Click");
    EXPECT_EQ(messages_.back(), kPriceTooHighText);
    // Escape leaves without storing.
    Press(scEscape);
    EXPECT_FALSE(EditorActive());
    // The editor opened twice (the second time here): hint 5 showed once, its marker remembers it.
    Signal("UI\\ChooseDeck\\NEW\\Click");
    EXPECT_EQ(hints_, std::vector<int>{kEditorHint});
    EXPECT_TRUE(FindGameFile(kEditorHintMarker));
    Press(scEscape);
    EXPECT_EQ(state_->list.count, 5);
    EXPECT_FALSE(std::filesystem::exists(test::TempDir() / "user" / "DeckInfo" / "custom.dcl"));
}

} // namespace
} // namespace dm
