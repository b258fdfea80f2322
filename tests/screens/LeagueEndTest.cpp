// The end of a league tournament in a headless game, driven by clicks and keys: a
// character that won every round of the first league goes from the final table
// through the awards and the next-league question to the next league; a reloaded
// save whose awards were drawn skips the awards; a save that cannot be written keeps
// the window and the record; the awards' texts by final position and league; the
// next-league message with its fields; and the pictures of the final table and the awards.
#include "screens/LeagueEnd.h"

#include "SmallWindowsSupport.h"
#include "screens/CardPaint.h"

namespace dm::test {
namespace {

constexpr const char* kGoldenFolder = "tests/screens/golden";
constexpr int kTestKey = 0; // its address identifies the test's handlers

// A tournament of the first league played to its end without duels: the character wins
// (or loses) every round; of two opponents the lower-numbered wins.
TLeagueGame FinishedTournament(ILeagueRandom& random, bool characterWins) {
    TLeagueGame game = NewLeagueGame(1, "Rowan", 3, random);
    for (int round = 1; round <= kTournamentRounds; ++round) {
        const int opponent = CharacterOpponent(game);
        if (characterWins)
            RecordResult(game, 1, opponent);
        else
            RecordResult(game, opponent, 1);
        for (int i = NextUnplayedParticipant(game); i != 0; i = NextUnplayedParticipant(game))
            RecordResult(game, i, game.Participant(i).Round(round).opponent);
        ConfirmRound(game, random);
    }
    return game;
}

class LeagueEndWindows : public SmallWindows {
public:
    void SetUp() override {
        SmallWindows::SetUp();
        if (HasFatalFailure()) return;
        league_.messages.message = [this](std::string_view text, std::string_view) {
            messages_.emplace_back(text);
        };
        result_ = std::make_unique<TTournamentResultScene>(end_);
        awards_ = std::make_unique<TAwardsScene>(end_);
        nextLeague_ = std::make_unique<TNextLeagueScene>(end_);
        for (TGameScene* s : EndScenes()) game_->AddScene(s);
        RunScriptSection("End of a tournament");
        EventSubscribe(
            "UI\\LEAGUE\\SHOW", &kTestKey,
            [this](std::string_view, std::int32_t tag) { leagueShown_.push_back(tag); }, edDirect);
    }
    void TearDown() override {
        EventUnsubscribe(&kTestKey);
        for (TGameScene* s : EndScenes()) game_->RemoveScene(s);
        nextLeague_.reset();
        awards_.reset();
        result_.reset();
        SmallWindows::TearDown();
    }
    std::vector<TGameScene*> EndScenes() const { return {result_.get(), awards_.get(), nextLeague_.get()}; }

    // The character's record as the league table hands it over, and its final table shown.
    void Enter(const TLeagueGame& game) {
        {
            TUIGuard guard;
            league_.loaded = TLeagueSave{game, std::nullopt};
        }
        ShowTournamentResult();
        RunEffects();
    }
    TLeagueGame Loaded() {
        TUIGuard guard;
        return league_.loaded->game;
    }
    // The names of the three windows that are shown, each followed by a blank.
    std::string Open() const {
        std::string open;
        for (const TUIScene* s :
             std::initializer_list<const TUIScene*>{result_.get(), awards_.get(), nextLeague_.get()})
            if (s->status == ssActive) open += s->Name() + " ";
        return open;
    }
    std::vector<std::string> LabelTexts(std::string_view prefix, int count) {
        std::vector<std::string> texts;
        TUIGuard guard;
        for (int i = 1; i <= count; ++i)
            if (auto* label = dynamic_cast<TUILabel*>(FindControl(std::string(prefix) + std::to_string(i)));
                label != nullptr && label->visible)
                texts.push_back(label->caption);
        return texts;
    }

    TLeagueRandom random_{20};
    TLeagueScreenState league_;
    TLeagueEndState end_{league_, random_, {}};
    std::unique_ptr<TTournamentResultScene> result_;
    std::unique_ptr<TAwardsScene> awards_;
    std::unique_ptr<TNextLeagueScene> nextLeague_;
    std::vector<std::string> messages_;
    std::vector<int> leagueShown_;
};

TEST_F(LeagueEndWindows, AWinnerMovesUpThroughAwardsAndTheQuestion) {
    const TLeagueGame played = FinishedTournament(random_, true);
    ASSERT_EQ(played.round, kTournamentRounds + 1);
    ASSERT_EQ(played.Character().position, 1);
    EXPECT_EQ(Answers(), std::vector<std::string>{"Sound\\PlayMusic\\Win1 0"});
    Enter(played);
    EXPECT_EQ(Open(), "TournamentResult ");

    // Enter on the final table draws one card per win and opens the awards.
    Key(*result_, kVkEnter);
    RunEffects();
    EXPECT_EQ(Open(), "Awards ");
    ASSERT_EQ(end_.awards.size(), 8u);
    const TLeagueSave saved = LoadLeagueGame(1);
    for (const CardId card : end_.awards) {
        EXPECT_EQ(saved.game.ownedCards[card - 1], 1) << "award " << card << " owned and saved";
        EXPECT_GT(CardInfo(card).mentalPower, AwardTier(1));
        EXPECT_LE(CardInfo(card).mentalPower, AwardTier(2));
    }
    EXPECT_EQ(
        LabelTexts("AWARDS\\LABEL", 4),
        (std::vector<std::string>{"1 place in this tournament gives you", "access to the Advanced league",
                                  "(or 10 scores in the next tournament of this league)",
                                  "+40 to mental power, and following cards:"}));

    // OK asks whether to move up, with the message's fields filled in.
    Click("Awards\\OK");
    RunEffects();
    EXPECT_EQ(Open(), "NextLeague ");
    const std::vector<std::string> question = LabelTexts("NextLeague\\LABEL", kNextLeagueLines);
    ASSERT_EQ(question.size(), 8u);
    EXPECT_EQ(question[2], "in the Starting league.");
    EXPECT_EQ(question[7], "Move up to the Advanced league?");

    Click("NextLeague\\YES");
    RunEffects();
    EXPECT_EQ(Open(), "");
    EXPECT_EQ(leagueShown_, std::vector<int>{1});
    const TLeagueGame next = LoadLeagueGame(1).game;
    EXPECT_EQ(next, Loaded()) << "the screens hold what was saved";
    EXPECT_EQ(next.league, 2);
    EXPECT_EQ(next.round, 1);
    EXPECT_EQ(next.mentalPower, kNewMentalPower + 8 * 5);
    EXPECT_EQ(next.Participant(2).name.Str(), "^Gothmog^");
    EXPECT_EQ(next.Character().scores, 0) << "bonuses start afresh in a new league";
    EXPECT_TRUE(messages_.empty());
}

TEST_F(LeagueEndWindows, ALoserGetsNoCardsAndStaysInTheLeague) {
    const TLeagueGame played = FinishedTournament(random_, false);
    const int position = played.Character().position;
    ASSERT_GT(position, 1);
    Enter(played);
    Click("TournamentResult\\OK");
    RunEffects();
    EXPECT_EQ(Open(), "Awards ");
    EXPECT_TRUE(end_.awards.empty()) << "no wins, no cards";
    EXPECT_EQ(LabelTexts("AWARDS\\LABEL", 4)[1],
              std::to_string(PositionBonus(position)) + " additional scores in the next tournament");
    Key(*awards_, kVkSpace);
    RunEffects();
    EXPECT_EQ(Open(), "") << "no question below first place";
    EXPECT_EQ(leagueShown_, std::vector<int>{1});
    const TLeagueGame next = LoadLeagueGame(1).game;
    EXPECT_EQ(next.league, 1);
    EXPECT_EQ(next.round, 1);
    EXPECT_EQ(next.mentalPower, kNewMentalPower);
    EXPECT_EQ(next.Participant(2).bonus, PositionBonus(played.Participant(2).position));
}

// Awards drawn before the game was left are owned but no longer known: the final table
// goes on to the question, and No keeps the league with the winner's bonus.
TEST_F(LeagueEndWindows, AfterAReloadTheAwardsAreSkipped) {
    TLeagueGame played = FinishedTournament(random_, true);
    const std::vector<CardId> drawn = DrawAwardCards(played, random_);
    ASSERT_FALSE(drawn.empty());
    const TLeagueSave reloaded = LoadLeagueGame(1);
    ASSERT_EQ(LeagueResumeStage(reloaded), TLeagueStage::AwardsDrawn);
    Enter(reloaded.game);
    Key(*result_, kVkEscape);
    RunEffects();
    EXPECT_EQ(Open(), "NextLeague ");
    EXPECT_TRUE(end_.awards.empty());
    Click("NextLeague\\NO");
    RunEffects();
    const TLeagueGame next = LoadLeagueGame(1).game;
    EXPECT_EQ(next.league, 1);
    EXPECT_EQ(next.Character().bonus, PositionBonus(1));
    EXPECT_EQ(next.Character().scores, PositionBonus(1));
    EXPECT_EQ(next.mentalPower, kNewMentalPower + 8 * LeagueFactor(1));
    for (const CardId card : drawn) EXPECT_EQ(next.ownedCards[card - 1], 1) << "kept after the reload";
}

// A save that cannot be written leaves the window open, the record as it was and the
// player told why.
TEST_F(LeagueEndWindows, AFailedSaveChangesNothing) {
    const TLeagueGame played = FinishedTournament(random_, true);
    Enter(played);
    const std::filesystem::path saves = UserPath("saves");
    std::filesystem::remove_all(saves);
    WriteFileAtomic(saves, std::string_view("not a folder"));
    Key(*result_, kVkEnter);
    RunEffects();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("saves"), std::string::npos) << messages_[0];
    EXPECT_EQ(Open(), "TournamentResult ");
    EXPECT_EQ(Loaded(), played);
    EXPECT_TRUE(end_.awards.empty());
}

TEST_F(LeagueEndWindows, PicturesOfTheThreeWindows) {
    auto cards = std::make_unique<TCardPainter>(*game_->Painter()->Canvas(),
                                                ChooseFormatClasses(TextureMan()->Device().Caps()));
    cards->LoadCardPictures();
    SetCardPainter(cards.get());
    const auto window = [this](std::string_view name) {
        const TUIRect r = Rect(name);
        return Crop(Frame(), r.left - 16, r.top - 16, r.right - r.left + 32, r.bottom - r.top + 32);
    };
    Enter(FinishedTournament(random_, true));
    Pass(16);
    EXPECT_EQ(CompareWithGolden("leagueend_tresult", window("TournamentResult\\WND"), 2, kGoldenFolder), "");
    Key(*result_, kVkEnter);
    RunEffects();
    Pass(16);
    EXPECT_EQ(CompareWithGolden("leagueend_awards", window("AWARDS\\WND"), 2, kGoldenFolder), "");
    // The question's eight lines of the shipped message between the title and the buttons.
    Click("Awards\\OK");
    RunEffects();
    EXPECT_EQ(CompareWithGolden("leagueend_nextleague", window("NextLeague\\WND"), 2, kGoldenFolder), "");
    SetCardPainter(nullptr);
}

// The texts by final position and league, on records set up for each case.
TEST(LeagueEndTexts, AwardsByPositionAndLeague) {
    struct TCase {
        int league, position, wins;
        std::vector<std::string> lines;
    };
    const TCase cases[] = {
        {1,
         1,
         8,
         {"1^ place in this tournament gives you^", "^access to the^ ^Advanced league^",
          "^(or^ 10 ^scores in the next tournament of this league)^",
          "+40 ^to mental power, and following cards^:"}},
        {2,
         2,
         6,
         {"2^ place in this tournament gives you^", "6 ^additional scores in the next tournament^",
          "+60 ^to mental power, and following cards^:"}},
        {3,
         1,
         7,
         {"1^ place in this tournament gives you^", "10 ^additional scores in the next tournament^",
          "+140 ^to mental power, and following cards^:"}},
    };
    for (const TCase& c : cases) {
        TLeagueGame game;
        game.league = c.league;
        game.Character().position = static_cast<std::uint8_t>(c.position);
        game.Character().wins = static_cast<std::uint8_t>(c.wins);
        EXPECT_EQ(AwardsLines(game), c.lines) << "league " << c.league << ", position " << c.position;
        EXPECT_EQ(OffersNextLeague(game), c.position == 1 && c.league < 3);
    }
}

TEST(LeagueEndTexts, NextLeagueMessageFillsBothLeagues) {
    TLeagueGame game;
    game.league = 2;
    const std::string text = "^From the^ *previous*\r\n^to the^ *league*, *league*!\n1\n2\n3\n4\n5\n6\n7\n";
    const std::vector<std::string> lines = NextLeagueLines(text, game);
    ASSERT_EQ(lines.size(), 8u) << "eight lines at most";
    EXPECT_EQ(lines[0], "From the Advanced league");
    EXPECT_EQ(lines[1], "to the Major league, Major league!");
    EXPECT_EQ(lines[7], "6");
}

} // namespace
} // namespace dm::test
