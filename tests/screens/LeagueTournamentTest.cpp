// A whole league tournament played through the screens of a headless game by their
// keys and clicks, with fixed seeds: each round the table's Enter starts the
// character's duel, the duel result window's OK books it (the duel itself is decided
// by the test, as the duel screen would), the stage results play the other five duels
// in the background and their OK closes the round; after round 8 the final table opens
// over the league table, then the awards and the next-league question, and the answer
// starts the next tournament on the table. The game is left and reloaded with the last
// round's results shown and again at the question; the saved game is checked at the end.
#include "ScreenEvents.h"
#include "SmallWindowsSupport.h"
#include "duel/RandomComputer.h"
#include "screens/LeagueEnd.h"
#include "screens/LeagueTable.h"

#include <chrono>
#include <thread>

namespace dm::test {
namespace {

class LeagueTournament : public SmallWindows {
public:
    void SetUp() override {
        SmallWindows::SetUp();
        if (HasFatalFailure()) return;
        TLeagueRandom random(11);
        NewLeagueGame(1, "Rowan", 4, random);
        league_.loaded = LoadLeagueGame(1);
        league_.messages.message = [this](std::string_view text, std::string_view) {
            messages_.emplace_back(text);
        };
        league_.playDuel = [this](const std::array<TPlayerInfo, 2>&, std::uint32_t) {
            ++duels_;
            return std::string();
        };
        setup_.computer = &computer_;
        setup_.seed = 5;
        table_ = std::make_unique<TLeagueScene>(league_, nullptr, setup_);
        stage_ = std::make_unique<TStageResultScene>(league_, setup_);
        finalTable_ = std::make_unique<TTournamentResultScene>(end_);
        awards_ = std::make_unique<TAwardsScene>(end_);
        nextLeague_ = std::make_unique<TNextLeagueScene>(end_);
        for (TGameScene* s : LeagueScenes()) game_->AddScene(s);
        RunScriptSection("End of a tournament");
        Answers();
    }
    void TearDown() override {
        for (TGameScene* s : LeagueScenes()) game_->RemoveScene(s);
        nextLeague_.reset();
        awards_.reset();
        finalTable_.reset();
        stage_.reset();
        table_.reset();
        SmallWindows::TearDown();
    }
    std::vector<TGameScene*> LeagueScenes() const {
        return {table_.get(), stage_.get(), finalTable_.get(), awards_.get(), nextLeague_.get()};
    }
    TLeagueGame Loaded() {
        TUIGuard guard;
        return league_.loaded->game;
    }
    // The names of the league's screens and windows that are shown, each followed by a blank.
    std::string Open() const {
        std::string open;
        for (const TGameScene* s : LeagueScenes())
            if (s->status == ssActive) open += static_cast<const TUIScene*>(s)->Name() + " ";
        return open;
    }
    // The table's Enter starts the character's duel; the duel is won (or lost) and its
    // result window's OK hands it to the stage results.
    void PlayCharacterDuel(bool won) {
        const int before = duels_;
        Key(*table_, kVkEnter);
        ASSERT_EQ(duels_, before + 1) << "Enter on the table starts one duel";
        {
            TUIGuard guard;
            league_.characterWon = won;
        }
        ShowDuelResult(
            TDuelResult{won ? "Rowan" : "^Opponent^", won, std::string(kCharacterDuelDoneEvent), "", {}, {}});
        RunEffects();
        Key(*result_, kVkEnter);
        RunEffects();
    }
    // Passes until the stage results offer their OK (at most a minute of real time).
    bool WaitForStageOk() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (std::chrono::steady_clock::now() < end) {
            Pass(50);
            if (Shown("StageResult\\Ok") && !stage_->Playing()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // The game is left and started again: the save is loaded as the character choice
    // loads it, and the league goes on where it was.
    void Restart() {
        const TLeagueGame before = Loaded();
        for (TGameScene* s : LeagueScenes()) {
            TUIGuard guard;
            s->SetStatus(ssFrozen);
        }
        {
            TUIGuard guard;
            league_.loaded = LoadLeagueGame(1);
        }
        ASSERT_EQ(Loaded(), before) << "everything done was saved";
        Signal("UI\\LEAGUE\\SHOW", 1);
        RunEffects();
    }
    // Plays the round to its stage results with their OK offered.
    void PlayRound() {
        PlayCharacterDuel(true);
        ASSERT_TRUE(stage_->IsOpen());
        ASSERT_TRUE(WaitForStageOk()) << testing::PrintToString(messages_);
        RunEffects();
    }

    TRandomComputer computer_;
    TLeagueDuelSetup setup_;
    TLeagueRandom random_{20};
    TLeagueScreenState league_;
    TLeagueEndState end_{league_, random_, {}};
    std::unique_ptr<TLeagueScene> table_;
    std::unique_ptr<TStageResultScene> stage_;
    std::unique_ptr<TTournamentResultScene> finalTable_;
    std::unique_ptr<TAwardsScene> awards_;
    std::unique_ptr<TNextLeagueScene> nextLeague_;
    std::vector<std::string> messages_;
    int duels_ = 0;
};

TEST_F(LeagueTournament, EightRoundsWonLeadThroughAReloadAndTheAwardsToTheNextLeague) {
    Signal("UI\\LEAGUE\\SHOW");
    RunEffects();
    ASSERT_EQ(Open(), "League ");
    for (int round = 1; round <= kTournamentRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        PlayRound();
        EXPECT_EQ(Open(), "League StageResult ") << "the stage results are a window over the table";
        EXPECT_EQ(RoundOutcomes(Loaded()).size(), 6u);
        if (round == kTournamentRounds) {
            // Left with the last results shown: they are all known again at once, no duel is replayed.
            Restart();
            EXPECT_EQ(Open(), "League StageResult ");
            ASSERT_TRUE(WaitForStageOk());
            EXPECT_EQ(duels_, kTournamentRounds);
        }
        Key(*stage_, kVkEnter);
        RunEffects();
        if (round < kTournamentRounds) {
            EXPECT_EQ(Open(), "League ");
            EXPECT_EQ(Loaded().round, round + 1);
            EXPECT_EQ(LoadLeagueGame(1).game, Loaded()) << "the next round is saved";
        }
    }
    EXPECT_EQ(duels_, kTournamentRounds);
    const TLeagueGame over = Loaded();
    EXPECT_EQ(over.round, kTournamentRounds + 1);
    EXPECT_EQ(over.Character().wins, kTournamentRounds);
    EXPECT_EQ(over.Character().position, 1);
    const std::vector<std::string> music = Answers();
    EXPECT_NE(std::find(music.begin(), music.end(), "Sound\\PlayMusic\\Win1 0"), music.end())
        << testing::PrintToString(music);

    // The final table opens over the league table, which stays below it; the table takes no keys meanwhile.
    EXPECT_EQ(Open(), "League TournamentResult ");
    EventSignal("UI\\League\\KeyDown", kVkEnter);
    Pass(16);
    EXPECT_EQ(duels_, kTournamentRounds) << "the table's Enter went nowhere";
    Key(*finalTable_, kVkEnter);
    RunEffects();
    EXPECT_EQ(Open(), "League Awards ");
    const std::vector<CardId> awards = end_.awards;
    EXPECT_FALSE(awards.empty());
    EXPECT_LE(awards.size(), static_cast<std::size_t>(kMaxAwards));

    Click("Awards\\OK");
    RunEffects();
    EXPECT_EQ(Open(), "League NextLeague ");
    // Left at the question: the final table comes back over the league table, and as
    // the drawn cards are not kept, its OK goes straight to the question.
    Restart();
    EXPECT_EQ(Open(), "League TournamentResult ");
    Key(*finalTable_, kVkEnter);
    RunEffects();
    EXPECT_EQ(Open(), "League NextLeague ");
    Click("NextLeague\\YES");
    RunEffects();
    EXPECT_EQ(Open(), "League ");

    // The next tournament of the Advanced league, saved with the awards and the mental power of eight wins.
    const TLeagueGame next = Loaded();
    EXPECT_EQ(next.league, 2);
    EXPECT_EQ(next.round, 1);
    EXPECT_EQ(next.Character().wins, 0);
    EXPECT_NE(CharacterOpponent(next), 0);
    EXPECT_EQ(next.mentalPower, over.mentalPower + kTournamentRounds * LeagueFactor(1));
    const TLeagueSave saved = LoadLeagueGame(1);
    EXPECT_EQ(saved.game, next);
    for (const CardId card : awards) EXPECT_EQ(saved.game.ownedCards[card - 1], 1) << "award " << card;
    EXPECT_TRUE(messages_.empty()) << messages_.front();

    // The new tournament's first duel starts from the table.
    Key(*table_, kVkEnter);
    EXPECT_EQ(duels_, kTournamentRounds + 1);
}

} // namespace
} // namespace dm::test
