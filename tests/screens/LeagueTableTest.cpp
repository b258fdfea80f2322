// The league table and the stage results driven through their events and keys, with
// the shipped deck files and a quick computer opponent: the table's rows and the
// opponent's elements, a refused duel start, the character's deck changed in the deck
// choice window, a whole round played in the background to its six results (OK only
// then, the screen handling events meanwhile), the next round saved, and Ctrl+L's
// simulation leaving the tournament alone.
#include "screens/LeagueTable.h"

#include "ScreenEvents.h"
#include "duel/RandomComputer.h"
#include "engine/EngineCls.h"
#include "engine2/CommonUI.h"
#include "engine2/UIClasses.h"
#include "foundation/EventMan.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace dm {
namespace {

using test::Settle;
using test::Signal;

class LeagueTable : public testing::Test {
protected:
    void SetUp() override {
        SetRoots({test::BuildPath("data"), test::TempDir() / "user"});
        UIReset();
        {
            TUIGuard guard;
            UI().screenWidth = 1024;
            UI().screenHeight = 768;
        }
        TLeagueRandom random(11);
        NewLeagueGame(1, "Rowan", 4, random);
        state_.loaded = LoadLeagueGame(1);
        state_.messages.message = [this](std::string_view text, std::string_view) {
            messages_.emplace_back(text);
        };
        state_.playDuel = [this](const std::array<TPlayerInfo, 2>& players, std::uint32_t) {
            duels_.push_back(players);
            return std::string();
        };
        DeckScreenState().messages = {};
        setup_.computer = &computer_;
        setup_.seed = 5;
        setup_.simulationRounds = 1;
        choice_ = std::make_unique<TChooseDeckScene>(DeckScreenState());
        league_ = std::make_unique<TLeagueScene>(state_, choice_.get(), setup_);
        stage_ = std::make_unique<TStageResultScene>(state_, setup_);
        Signal("UI\\LEAGUE\\SHOW");
    }
    void TearDown() override {
        stage_.reset();
        league_.reset();
        choice_.reset();
        DeckScreenState().listFile = kCustomDeckFile;
        FreeDetachedEffects(); // the window effects' leftovers
        UIReset();
    }
    TLeagueGame Game() {
        TUIGuard guard;
        return state_.loaded->game;
    }
    bool OkShown() {
        TUIGuard guard;
        const TUIControl* ok = FindControl("StageResult\\Ok");
        return ok != nullptr && ok->visible;
    }
    // Handles events until done() holds, at most 60 s.
    template <class F>
    bool PumpUntil(F done) {
        for (int i = 0; i < 6000; ++i) {
            EventProcessQueue();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    test::TRandomComputer computer_;
    TLeagueDuelSetup setup_;
    TLeagueScreenState state_;
    std::unique_ptr<TChooseDeckScene> choice_;
    std::unique_ptr<TLeagueScene> league_;
    std::unique_ptr<TStageResultScene> stage_;
    std::vector<std::string> messages_;
    std::vector<std::array<TPlayerInfo, 2>> duels_;
};

TEST_F(LeagueTable, RowsFollowThePositionsAndMarkTheCharacterAndItsOpponent) {
    ASSERT_EQ(league_->status, ssActive);
    const TLeagueGame game = Game();
    const std::vector<TLeagueTableRow> rows = LeagueTableRows(game);
    ASSERT_EQ(rows.size(), 12u);
    const int opponent = CharacterOpponent(game);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].position, static_cast<int>(i) + 1);
        const bool mine = rows[i].name == "Rowan" || rows[i].name == game.Participant(opponent).name.Str();
        EXPECT_EQ(rows[i].highlighted, mine) << rows[i].name;
    }
    EXPECT_EQ(rows.back().name, "Rowan") << "a new character starts last";
    // The lines below name the opponent and the elements its deck really uses.
    const TDeckList decks = LoadLeagueOpponentDecks();
    const TDeck& theirs = decks.Deck(game.Participant(opponent).deck);
    const std::vector<std::string> lines = LeagueInfoLines(game, decks);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "^Your opponent:^ " + game.Participant(opponent).name.Str());
    EXPECT_EQ(lines[1], "^Uses elements:^ " + ElementsText(DeckElements(theirs)));
    EXPECT_NE(lines[1].find('^', 18), std::string::npos) << "at least one element is named";
    EXPECT_EQ(lines[2], "^Your deck:^ " + game.decks.Deck(2).name.Str());
    EXPECT_EQ(lines[4], "^Mental power^: 600");
    // Without a deck there is no price line and the deck is "absent".
    TLeagueGame without = game;
    without.Character().deck = 0;
    const std::vector<std::string> bare = LeagueInfoLines(without, decks);
    ASSERT_EQ(bare.size(), 4u);
    EXPECT_EQ(bare[2], "^Your deck:^ ^absent^");
}

TEST_F(LeagueTable, EnterStartsTheCharactersDuelAndEscapeLeaves) {
    // Without a deck the duel is refused and nothing starts.
    {
        TUIGuard guard;
        state_.loaded->game.Character().deck = 0;
    }
    Signal("UI\\League\\KeyDown", kVkEnter);
    EXPECT_EQ(messages_, std::vector<std::string>{std::string(kChooseDeckText)});
    EXPECT_TRUE(duels_.empty());
    {
        TUIGuard guard;
        state_.loaded->game.Character().deck = 2;
    }
    Signal("UI\\League\\STARTDUEL\\Click");
    ASSERT_EQ(duels_.size(), 1u);
    const TLeagueGame game = Game();
    EXPECT_EQ(duels_[0][0].name.Str(), "Rowan");
    EXPECT_EQ(duels_[0][0].controller, kLocalHuman);
    EXPECT_EQ(duels_[0][1].name.Str(), game.Participant(CharacterOpponent(game)).name.Str());
    EXPECT_EQ(duels_[0][1].controller, kLeagueComputerLevel);
    Signal("UI\\League\\KeyDown", kVkEscape);
    EXPECT_EQ(league_->status, ssFrozen);
}

TEST_F(LeagueTable, TheDeckChoiceChangesTheCharactersDeckAndFollowsEdits) {
    Signal("UI\\League\\CHANGEDECK\\Click");
    ASSERT_EQ(choice_->status, ssActive);
    EXPECT_TRUE(DeckScreenState().listFile.empty()) << "the character's decks never go to the player's file";
    const TLeagueGame before = Game();
    ASSERT_GE(before.decks.count, 2);
    // Deck 1 is chosen in the window (rows are newest first) and saved with the game.
    {
        TUIGuard guard;
        DeckScreenState().choice.Select(1);
    }
    Signal("UI\\ChooseDeck\\OK\\Click");
    EXPECT_EQ(Game().Character().deck, 1);
    EXPECT_EQ(LoadLeagueGame(1).game.Character().deck, 1);
    // Deleting a deck before the chosen one in the window: the choice follows its deck.
    Signal("UI\\League\\CHANGEDECK\\Click");
    {
        TUIGuard guard;
        TDeckList& list = DeckScreenState().list;
        list.Deck(list.count + 1) = list.Deck(1);
        list.Deck(list.count + 1).name.Set("Copy");
        ++list.count;
        // The chosen deck (1) moves to the end, as an edit moves it.
        std::swap(list.Deck(1), list.Deck(list.count));
    }
    Signal("UI\\ChooseDeck\\BACK\\Click");
    const TLeagueGame after = Game();
    EXPECT_EQ(after.decks.count, before.decks.count + 1);
    EXPECT_EQ(after.Character().deck, after.decks.count);
    EXPECT_EQ(after.decks.Deck(after.Character().deck).name.Str(), before.decks.Deck(1).name.Str());
    EXPECT_EQ(LoadLeagueGame(1).game, after);
}

TEST_F(LeagueTable, ARoundIsPlayedInTheBackgroundAndOkWaitsForAllSixResults) {
    // The character's duel was won: the result window's OK books it.
    {
        TUIGuard guard;
        state_.characterWon = true;
    }
    Signal(kCharacterDuelDoneEvent);
    ASSERT_EQ(Game().Character().Round(1).result, kRoundWon);
    EXPECT_TRUE(stage_->IsOpen());
    // While the others play, the screen handles its events: Enter does nothing yet.
    EXPECT_TRUE(stage_->Playing());
    EXPECT_FALSE(OkShown());
    Signal("UI\\StageResult\\KeyDown", kVkEnter);
    EXPECT_EQ(Game().round, 1);
    EXPECT_FALSE(RoundComplete(Game()));
    ASSERT_TRUE(PumpUntil([&] { return OkShown(); })) << testing::PrintToString(messages_);
    const TLeagueGame played = Game();
    EXPECT_EQ(played.round, 1) << "Enter did nothing before the results were known";
    EXPECT_EQ(RoundOutcomes(played).size(), 6u);
    EXPECT_EQ(LoadLeagueGame(1).game, played) << "every result is saved as it is booked";
    int wins = 0;
    for (int i = 1; i <= kParticipants; ++i) wins += played.Participant(i).wins;
    EXPECT_EQ(wins, 6);
    // OK closes the round: round 2 is paired, saved, and the table shows it.
    Signal("UI\\StageResult\\KeyDown", kVkSpace);
    const TLeagueGame next = Game();
    EXPECT_EQ(next.round, 2);
    EXPECT_NE(CharacterOpponent(next), 0);
    EXPECT_EQ(LoadLeagueGame(1).game, next);
    EXPECT_FALSE(stage_->IsOpen());
    EXPECT_TRUE(messages_.empty()) << messages_.front();
}

TEST_F(LeagueTable, AResultIsNotBookedTwice) {
    {
        TUIGuard guard;
        state_.characterWon = false;
    }
    Signal(kCharacterDuelDoneEvent);
    const int opponent = CharacterOpponent(Game());
    EXPECT_EQ(Game().Participant(opponent).wins, 1);
    // A second OK of the result window has nothing left to book.
    Signal(kCharacterDuelDoneEvent);
    EXPECT_EQ(Game().Participant(opponent).wins, 1);
    // Nor is a second duel of the round started from the table.
    Signal("UI\\League\\STARTDUEL\\Click");
    EXPECT_TRUE(duels_.empty());
    ASSERT_TRUE(PumpUntil([&] { return OkShown(); }));
}

TEST_F(LeagueTable, CtrlLSimulatesOnACopy) {
    const TLeagueGame before = Game();
    const std::vector<std::uint8_t> saved = test::ReadBytes(*FindGameFile(SaveFileName(1)));
    league_->WriteKey('L'); // other keys do nothing
    Settle();
    EXPECT_FALSE(league_->Simulating());
    league_->WriteKey(kSimulationKey);
    Settle();
    ASSERT_TRUE(PumpUntil([&] { return league_->SimulationResult().has_value(); }));
    const auto victories = *league_->SimulationResult();
    int total = 0;
    for (const int v : victories) total += v;
    EXPECT_EQ(total, 55) << "every pair of the eleven opponents once";
    EXPECT_EQ(victories[1], 0);
    EXPECT_EQ(Game(), before);
    EXPECT_EQ(test::ReadBytes(*FindGameFile(SaveFileName(1))), saved);
}

} // namespace
} // namespace dm
