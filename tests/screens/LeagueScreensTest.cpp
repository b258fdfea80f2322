// The character choice and the new-character window driven through the toolkit's
// input: the keys over three characters, delete with its question down to an empty
// list, choosing a character loads its save and signals the league table; a new
// character's portrait wraps, its name is checked and it takes the first free slot.
#include "screens/LeagueScreens.h"

#include "ScreenEvents.h"
#include "engine2/CommonUI.h"
#include "engine2/UIClasses.h"
#include "foundation/EventMan.h"
#include "platform/Files.h"
#include "screens/Options.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace dm {
namespace {

using test::Settle;
using test::Signal;

constexpr int kTestKey = 0; // its address identifies the test's handlers

enum : int {
    scEscape = 0x01,
    scEnter = 0x1C,
    scHome = 0xC7,
    scUp = 0xC8,
    scEnd = 0xCF,
    scDown = 0xD0,
    scDelete = 0xD3
};

class CharChoice : public testing::Test {
protected:
    void SetUp() override {
        SetRoots({test::BuildPath("data"), test::TempDir() / "user"});
        UIReset();
        UIRegisterInput();
        {
            TUIGuard guard;
            UI().screenWidth = 1024;
            UI().screenHeight = 768;
        }
        SetGameOptions(DefaultOptions());
        TLeagueRandom random(7);
        for (int slot = 1; slot <= 3; ++slot)
            NewLeagueGame(slot, "Hero " + std::to_string(slot), slot, random);
        state_.messages.message = [this](std::string_view text, std::string_view) {
            messages_.emplace_back(text);
        };
        state_.messages.question = [this](std::string_view text, std::string_view yes, std::string_view) {
            questions_.emplace_back(text);
            yes_ = yes;
        };
        scene_ = std::make_unique<TChooseCharScene>(state_);
        newName_ = std::make_unique<TNewNameScene>(state_);
        EventSubscribe(
            "UI\\LEAGUE\\SHOW", &kTestKey,
            [this](std::string_view, std::int32_t tag) { shownSlots_.push_back(tag); }, edDirect);
        Signal("UI\\CHOOSECHAR\\SHOW");
    }
    void TearDown() override {
        EventUnsubscribe(&kTestKey);
        newName_.reset();
        scene_.reset();
        UIUnregisterInput();
        UIReset();
    }
    // A key down and up, with the character the window makes of Enter and Escape.
    static void Press(int scanCode) {
        EventSignal("KBD\\KeyDown", scanCode);
        if (scanCode == scEnter || scanCode == scEscape)
            EventSignal("Kbd\\Char", (scanCode == scEnter ? 13 : 27) + 256 * scanCode);
        EventSignal("KBD\\KeyUp", scanCode);
        Settle();
    }
    int Selected() {
        TUIGuard guard;
        return state_.choice.Selected();
    }

    TLeagueScreenState state_;
    std::unique_ptr<TChooseCharScene> scene_;
    std::unique_ptr<TNewNameScene> newName_;
    std::vector<std::string> messages_, questions_;
    std::vector<int> shownSlots_;
    std::string yes_;
};

TEST_F(CharChoice, KeysWalkTheRowsWithWrapping) {
    ASSERT_EQ(state_.choice.Count(), 3);
    const std::pair<int, int> cases[] = {{scDown, 1}, {scDown, 2}, {scDown, 3}, {scDown, 1},
                                         {scUp, 3},   {scHome, 1}, {scEnd, 3},  {scUp, 2}};
    for (const auto& [scanCode, row] : cases) {
        Press(scanCode);
        EXPECT_EQ(Selected(), row) << "scan code " << scanCode;
    }
    // Row 2 of the newest-first list is slot 2: Enter loads it and shows the league table.
    Press(scEnter);
    EXPECT_EQ(shownSlots_, std::vector<int>{2});
    ASSERT_TRUE(state_.loaded.has_value());
    EXPECT_EQ(state_.loaded->game.Character().name.Str(), "Hero 2");
    EXPECT_EQ(scene_->status, ssFrozen);
}

TEST_F(CharChoice, DeletingEveryCharacterLeavesAnEmptyList) {
    for (int left = 3; left > 0; --left) {
        Press(scHome);
        Press(scDelete);
        ASSERT_EQ(questions_.size(), static_cast<std::size_t>(4 - left));
        EXPECT_NE(questions_.back().find("Hero " + std::to_string(left)), std::string::npos);
        Signal(yes_);
        EXPECT_EQ(state_.choice.Count(), left - 1);
        EXPECT_EQ(Selected(), 0);
    }
    EXPECT_FALSE(FindGameFile(SaveFileName(1)));
    Press(scEnter);
    EXPECT_EQ(messages_, std::vector<std::string>{std::string(kChooseSomeCharacterText)});
    EXPECT_TRUE(shownSlots_.empty());
    Press(scEscape);
    EXPECT_EQ(scene_->status, ssFrozen);
}

TEST_F(CharChoice, NewCharacterTakesTheFirstFreeSlot) {
    Press(scEnd); // slot 1
    Press(scDelete);
    Signal(yes_); // slot 1 is free again
    Signal("UI\\ChooseChar\\NEW\\Click");
    Signal("UI\\NEWNAME\\SHOW");
    ASSERT_EQ(newName_->status, ssActive);
    // The portrait steps 1..37 with wrap-around.
    Signal("UI\\NewName\\LEFT\\Click");
    EXPECT_EQ(state_.face, kFaceCount);
    Signal("UI\\NewName\\RIGHT\\Click");
    Signal("UI\\NewName\\RIGHT\\Click");
    EXPECT_EQ(state_.face, 2);
    // An empty name and one with a marker are refused; nothing is written.
    const auto setName = [](std::string_view text) {
        TUIGuard guard;
        static_cast<TUIEditBox*>(FindControl("NewName\\PlayerName"))->text = text;
    };
    setName("");
    Signal("UI\\NewName\\CREATE\\Click");
    setName("Bad^name");
    Press(scEnter); // the name box has the focus
    EXPECT_EQ(messages_, (std::vector<std::string>{std::string(kNoNameText), std::string(kNameMarkerText)}));
    EXPECT_FALSE(FindGameFile(SaveFileName(1)));
    setName("Newcomer");
    Press(scEnter);
    EXPECT_EQ(newName_->status, ssFrozen);
    EXPECT_EQ(scene_->status, ssFrozen);
    EXPECT_EQ(shownSlots_, std::vector<int>{1});
    const TLeagueSave made = LoadLeagueGame(1);
    EXPECT_EQ(made.game.Character().name.Str(), "Newcomer");
    EXPECT_EQ(made.game.Character().face, 2);
    // The window starts with the last name used next time, in the next run too.
    SetGameOptions(DefaultOptions());
    ReadOptions();
    Signal("UI\\NEWNAME\\SHOW");
    TUIGuard guard;
    EXPECT_EQ(static_cast<TUIEditBox*>(FindControl("NewName\\PlayerName"))->text, "Newcomer");
}

// A save file that cannot be used keeps a row with its reason: OK shows the reason and
// loads nothing; it may be deleted, which frees its slot.
TEST_F(CharChoice, AnUnusableSaveIsListedWithItsReason) {
    test::WriteBytes(UserPath(SaveFileName(5)), std::vector<std::uint8_t>(100, 7));
    Signal("UI\\CHOOSECHAR\\SHOW");
    ASSERT_EQ(state_.choice.Count(), 4);
    EXPECT_EQ(state_.choice.RowText(1), "Hero 3, ^Starting league^");
    EXPECT_EQ(state_.choice.RowText(4).find("save5.sav: size 100 is not a save's"), 0u)
        << state_.choice.RowText(4);
    Press(scEnd);
    Press(scEnter);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].find("The save saves\\save5.sav cannot be used: save file: size 100"), 0u)
        << messages_[0];
    EXPECT_TRUE(shownSlots_.empty());
    EXPECT_EQ(scene_->status, ssActive);
    Press(scDelete);
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_NE(questions_[0].find("saves\\save5.sav"), std::string::npos) << questions_[0];
    Signal(yes_);
    EXPECT_FALSE(FindGameFile(SaveFileName(5)));
    EXPECT_EQ(state_.choice.Count(), 3);
    EXPECT_EQ(state_.choice.Saves().firstFree, 4);
}

TEST_F(CharChoice, LeavingTheNewCharacterWindowWithoutSavesClosesTheChoiceToo) {
    for (int slot = 1; slot <= 3; ++slot) DeleteLeagueGame(slot);
    Signal("UI\\CHOOSECHAR\\SHOW");
    Signal("UI\\NEWNAME\\SHOW");
    Press(scEscape);
    EXPECT_EQ(newName_->status, ssFrozen);
    EXPECT_EQ(scene_->status, ssFrozen);
}

} // namespace
} // namespace dm
