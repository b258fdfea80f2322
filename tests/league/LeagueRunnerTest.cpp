// League duels without a screen and the headless runner: background duels that leave
// the displayed duel alone and depend on their seed only, a whole round booked, the
// developer simulation on a copy, the computer character's choice of deck, a
// shortened campaign on the shipped data that replays exactly, and "--decks".
#include "league/LeagueRunner.h"

#include "LeagueFixtures.h"
#include "duel/RandomComputer.h"
#include "duel/TurnFlow.h"

#include <gtest/gtest.h>
#include <sstream>

namespace dm {
namespace {

using test::MakeGame;
using test::MakeList;
using test::ThirtyCards;

// Runs test::UseRoots() before each test, so every test starts on the same roots. A test that
// needs the shipped data switches its roots itself.
class LeagueRunner : public ::testing::Test {
protected:
    void SetUp() override { test::UseRoots(); }
};

// For seeds 1 to 5 the duel of participants 9 and 4 is played twice. Both plays must name the same
// winner, and that winner must be one of the two. The process-wide duel from GlobalDuel() must
// keep its state and player info throughout.
TEST_F(LeagueRunner, BackgroundDuelsDependOnTheirSeedAndLeaveTheShownDuelAlone) {
    const TLeagueGame game = MakeGame();
    const TDeckList opponents = MakeList(33);
    test::TRandomComputer computer;
    TLeagueDuelEngine engine(&computer);
    // Naming player 1 of the shown duel makes its info differ from a fresh duel. The comparison at
    // the end would then notice a background duel writing into it.
    GlobalDuel().Info(1).name.Set("Shown");
    // A copy taken before any background duel is played, kept to compare against at the end.
    const TDuel shown = GlobalDuel();
    for (std::uint32_t seed = 1; seed <= 5; ++seed) {
        const int winner = PlayLeagueDuel(engine, game, opponents, 9, 4, seed);
        EXPECT_TRUE(winner == 9 || winner == 4);
        // Replaying with the same seed must repeat the winner, so the result depends on the seed
        // and not on anything left over from the previous duel.
        EXPECT_EQ(PlayLeagueDuel(engine, game, opponents, 9, 4, seed), winner);
    }
    EXPECT_EQ(GlobalDuel().state, shown.state);
    EXPECT_EQ(GlobalDuel().info, shown.info);
    // A list of only two decks lacks the decks these participants use. The duel is therefore
    // refused with TLeagueError instead of being played.
    EXPECT_THROW(PlayLeagueDuel(engine, game, MakeList(2), 9, 4, 1), TLeagueError);
}

TEST_F(LeagueRunner, TheRealEngineDecidesABackgroundDuel) {
    // Switches to the built data root so LoadLeagueOpponentDecks reads the shipped opponent decks.
    // The engine is default-constructed here, with no test computer passed in.
    test::UseRoots(test::BuiltDataRoot());
    const TLeagueGame game = MakeGame();
    const TDeckList opponents = LoadLeagueOpponentDecks();
    TLeagueDuelEngine engine;
    const int winner = PlayLeagueDuel(engine, game, opponents, 9, 4, 12345);
    EXPECT_TRUE(winner == 9 || winner == 4);
    EXPECT_EQ(PlayLeagueDuel(engine, game, opponents, 9, 4, 12345), winner) << "the same seed, the same duel";
}

// The character's own duel is played and booked first. The rest of the round is then played one
// duel per call until PlayNextBackgroundDuel returns false. Twelve participants make six pairs, so
// five are left.
TEST_F(LeagueRunner, ARoundIsPlayedOutAndBooked) {
    TLeagueGame game = MakeGame();
    const TDeckList opponents = MakeList(33);
    test::TRandomComputer computer;
    TLeagueDuelEngine engine(&computer);
    TLeagueRandom random(4);
    const int opponent = CharacterOpponent(game);
    const int winner = PlayLeagueDuel(engine, game, opponents, 1, opponent, 77);
    // The loser is whichever of the pair did not win.
    RecordResult(game, winner, winner == 1 ? opponent : 1);
    int played = 0;
    while (PlayNextBackgroundDuel(engine, game, opponents, random)) ++played;
    EXPECT_EQ(played, 5);
    EXPECT_TRUE(RoundComplete(game));
    // Matching the save on disk shows that each background result was saved as it was booked.
    EXPECT_EQ(LoadLeagueGame(game.slot).game, game);
    // Once the round is complete there is nothing left to play, and the call reports that with
    // false.
    EXPECT_FALSE(PlayNextBackgroundDuel(engine, game, opponents, random));
}

// SimulateOpponentRounds plays games among the opponents alone and counts victories per
// participant. The game passed in must come back equal to a fresh MakeGame().
TEST_F(LeagueRunner, TheDeveloperSimulationWorksOnACopy) {
    const TLeagueGame game = MakeGame();
    test::TRandomComputer computer;
    TLeagueDuelEngine engine(&computer);
    TLeagueRandom random(5);
    // The array is indexed by participant number: index 0 is unused and index 1 is the character.
    const std::array<int, kParticipants + 1> victories =
        SimulateOpponentRounds(engine, game, MakeList(33), 1, random);
    int total = 0;
    for (const int v : victories) total += v;
    // Eleven opponents make 11 × 10 / 2 = 55 pairs, and each pair's game gives one victory.
    EXPECT_EQ(total, 55) << "every pair of the eleven opponents once";
    // The character takes no part in the simulation, so it earns nothing.
    EXPECT_EQ(victories[1], 0);
    EXPECT_EQ(game, MakeGame());
}

// Without a record, ChooseCampaignDeck takes the dearest deck the mental power pays for. At the
// dear deck's own price that is deck 3, one less gives deck 2 (418), and 417 leaves only deck 1
// (364). At 363 no deck is affordable and the answer is 0.
TEST(ComputerCharacter, TriesTheDecksItsMentalPowerPaysForAndKeepsTheBest) {
    TLeagueGame game = MakeGame();
    // Fire decks of cheap cards (prices 364 and 418) and a dear one.
    game.decks.Deck(1) = test::MakeDeck(
        {{2, 3}, {27, 3}, {117, 3}, {202, 3}, {28, 3}, {128, 3}, {4, 3}, {121, 3}, {55, 3}, {123, 3}},
        "Cheap");
    game.decks.Deck(2) = test::MakeDeck(
        {{5, 3}, {27, 3}, {117, 3}, {202, 3}, {28, 3}, {128, 3}, {4, 3}, {121, 3}, {55, 3}, {123, 3}},
        "Less");
    game.decks.Deck(3) = ThirtyCards(100, "Dear");
    // These two prices fix the thresholds the loop below tests.
    ASSERT_EQ(DeckPrice(game.decks.Deck(1)), 364);
    ASSERT_EQ(DeckPrice(game.decks.Deck(2)), 418);
    const int dear = DeckPrice(game.decks.Deck(3));
    for (const auto& [mentalPower, expected] :
         std::vector<std::pair<int, int>>{{dear, 3}, {dear - 1, 2}, {417, 1}, {363, 0}}) {
        game.mentalPower = mentalPower;
        EXPECT_EQ(ChooseCampaignDeck(game), expected) << mentalPower;
    }

    game.mentalPower = dear;
    TDeckRecordBook record;
    // The record vectors are indexed by deck number, with index 0 unused. Deck 2 shows 10 wins in
    // 2 tournaments (5 each) and deck 3 shows 2 in 1. Deck 1, never entered, is still picked
    // first.
    record.tournaments = {0, 0, 2, 1};
    record.wins = {0, 0, 10, 2};
    EXPECT_EQ(ChooseCampaignDeck(game, record), 1) << "an untried deck first";
    // Now deck 1 is tried at 4 wins in 1 tournament. Deck 2's rate of 10 / 2 = 5 per tournament is
    // the best.
    record.tournaments[1] = 1;
    record.wins[1] = 4;
    EXPECT_EQ(ChooseCampaignDeck(game, record), 2) << "then the most wins per tournament";
    // Deck 1 now also makes 5 per tournament, tying deck 2. The tie goes to deck 2, dearer at 418
    // against 364.
    record.wins[1] = 5;
    EXPECT_EQ(ChooseCampaignDeck(game, record), 2) << "the dearer of equals";
}

// One tournament of the shipped league in a user folder of its own, played by a
// computer that plays at random to keep it quick (the searching computer's duels
// are covered above).
std::string Campaign(std::uint64_t seed, std::string_view user, TLeagueCampaignResult* result = nullptr) {
    // Each call gets its own user folder under the temp dir, so saves from an earlier call cannot
    // change the slot or character a run uses. The data root is the built shipped data.
    SetRoots({test::BuiltDataRoot(), test::TempDir() / user});
    TLeagueCampaignOptions options;
    options.seed = seed;
    options.maxTournaments = 1;
    test::TRandomComputer computer;
    // The pointer is to a local that stays valid for the whole RunLeagueCampaign call below.
    options.computer = &computer;
    std::ostringstream out;
    const TLeagueCampaignResult r = RunLeagueCampaign(options, out);
    // The result is copied out only when a destination is given; the printed log is always
    // returned.
    if (result != nullptr) *result = r;
    return out.str();
}

// Two runs with seed 1 in separate folders must print identical logs. The first run's result must
// report one tournament played in slot 1.
TEST(LeagueCampaign, AShortenedCampaignReplaysExactly) {
    TLeagueCampaignResult result;
    const std::string first = Campaign(1, "a", &result);
    EXPECT_EQ(Campaign(1, "b"), first);
    EXPECT_EQ(result.tournaments, 1);
    EXPECT_EQ(result.slot, 1);
    EXPECT_NE(first.find("== Tournament 1: Starting league =="), std::string::npos) << first;
    EXPECT_NE(first.find("Awards:"), std::string::npos);
    EXPECT_NE(first.find("Mental power 600 -> "), std::string::npos);

    // The campaign left its character saved at the start of the next tournament.
    SetRoots({test::BuiltDataRoot(), test::TempDir() / "a"});
    const TLeagueGame saved = LoadLeagueGame(1).game;
    EXPECT_EQ(saved.round, 1);
    // The league on disk must equal the league the result reports.
    EXPECT_EQ(saved.league, result.league);
    EXPECT_GE(saved.mentalPower, 600);
    // Slot 1 holds the campaign's character, so 2 is the first free slot.
    EXPECT_EQ(ScanSaves().firstFree, 2);
}

// A 100-byte file in slot 1 cannot be read as a save. The campaign must report it, put its
// character in slot 2, and leave the file's bytes exactly as written.
TEST(LeagueCampaign, SavesItCannotUseAreReportedAndKept) {
    const std::filesystem::path alien = test::TempDir() / "c" / "saves" / "save1.sav";
    test::WriteBytes(alien, std::vector<std::uint8_t>(100, 7));
    TLeagueCampaignResult result;
    const std::string out = Campaign(1, "c", &result);
    EXPECT_NE(
        out.find(
            "Save not used: The save saves\\save1.sav cannot be used: save file: size 100 is not a save's"),
        std::string::npos)
        << out;
    EXPECT_EQ(result.slot, 2);
    EXPECT_NE(out.find("in saves\\save2.sav"), std::string::npos);
    EXPECT_EQ(test::ReadBytes(alien), std::vector<std::uint8_t>(100, 7));
}

// The "--league" run as the simulation program starts it.
int LeagueSim(std::vector<std::string> words, std::string& out, std::string& err) {
    // The arguments start with "--league", as the simulation program passes them. The string_views
    // point into words, which lives until the call returns.
    words.insert(words.begin(), "--league");
    const std::vector<std::string_view> args(words.begin(), words.end());
    std::ostringstream outStream, errStream;
    const int status = LeagueSimMain(args, outStream, errStream);
    out = outStream.str();
    err = errStream.str();
    return status;
}

// Zero, negative, non-numeric, missing and fractional values, and a "--players" value of 3, must
// each end with status 2. Output must stay empty, and the error must start with the program name
// and end with the usage.
TEST(LeagueSimProgram, BadArgumentsGetTheUsage) {
    const std::vector<std::vector<std::string>> cases = {
        {"--tournaments", "0"}, {"--tournaments", "-1"}, {"--tournaments", "x"},
        {"--tournaments"},      {"--seed", "1.5"},       {"--players", "3"},
    };
    for (const std::vector<std::string>& args : cases) {
        SCOPED_TRACE(args.front());
        std::string out, err;
        EXPECT_EQ(LeagueSim(args, out, err), 2);
        EXPECT_EQ(out, "");
        // rfind from position 0 can only match at the start, so this checks a prefix.
        EXPECT_EQ(err.rfind("duelmoor-sim: ", 0), 0u) << err;
        EXPECT_NE(err.find("\nusage: duelmoor-sim --league"), std::string::npos) << err;
        EXPECT_EQ(err.back(), '\n');
    }
}

// With 0 or 1 starting decks in the user's player.dcl, the run must fail with status 1 and the
// message. This must happen before any saves folder exists.
TEST(LeagueSimProgram, TooFewStartingDecksAreRefusedBeforeAnythingIsWritten) {
    for (const std::size_t decks : {0u, 1u}) {
        const std::filesystem::path user = test::TempDir() / ("user" + std::to_string(decks));
        std::vector<TDeck> starting{ThirtyCards(1, "Only")};
        // Resizing the one-deck vector gives the empty file and the single-deck file.
        starting.resize(decks);
        test::WriteBytes(user / "DeckInfo" / "player.dcl", EncodeDeckFile(starting));
        std::string out, err;
        EXPECT_EQ(LeagueSim({"--user", user.string(), "--data", test::BuiltDataRoot().string()}, out, err),
                  1);
        EXPECT_NE(err.find("a new character needs at least 2\n"), std::string::npos) << err;
        EXPECT_FALSE(std::filesystem::exists(user / "saves")) << "nothing is saved";
    }
}

// Each test gets a temporary two.dcl holding two decks: "One" built from card 1 up and "Two" from
// card 20 up.
class ChosenDecks : public ::testing::Test {
protected:
    void SetUp() override {
        test::UseRoots();
        file_ = test::TempDir() / "two.dcl";
        WriteFileAtomic(file_,
                        EncodeDeckFile(std::vector<TDeck>{ThirtyCards(1, "One"), ThirtyCards(20, "Two")}));
    }
    std::filesystem::path file_;
};

TEST_F(ChosenDecks, DeckNForPlayerOneAndDeckMForPlayerTwo) {
    // "file:N,M" picks deck N for player 1 and deck M for player 2, so ":2,1" swaps them.
    const TChosenDecks decks = LoadChosenDecks(file_.string() + ":2,1");
    EXPECT_EQ(decks.first.name.Str(), "Two");
    EXPECT_EQ(decks.second.name.Str(), "One");
    TDuel duel;
    // Both players start with controller 5. ApplyChosenDecks must set the deck fields, and
    // DuelStart must accept the result with an empty message.
    duel.Info(1).controller = 5;
    duel.Info(2).controller = 5;
    ApplyChosenDecks(duel, decks);
    EXPECT_EQ(duel.Info(1).deckKind, 2);
    EXPECT_EQ(duel.Info(2).deck, decks.second);
    EXPECT_EQ(DuelStart(duel), "");

    WriteFileAtomic(UserPath("DeckInfo\\mine.dcl"),
                    EncodeDeckFile(std::vector<TDeck>{ThirtyCards(5, "Mine")}));
    // A game-style path with backslashes and different letter case must still find the file
    // written as DeckInfo\mine.dcl.
    EXPECT_EQ(LoadChosenDecks("deckinfo\\MINE.dcl:1,1").first.name.Str(), "Mine") << "a game path";
}

// Each of these is refused with std::invalid_argument: no ":", one number, an empty second number,
// deck 0, a non-number, and deck 3 of a two-deck file. A file that does not exist raises
// TFileError instead.
TEST_F(ChosenDecks, BadOptionsAreRefusedWithAMessage) {
    for (const std::string& option :
         {file_.string(), file_.string() + ":1", file_.string() + ":1,", file_.string() + ":0,1",
          file_.string() + ":1,x", file_.string() + ":3,1"}) {
        EXPECT_THROW(LoadChosenDecks(option), std::invalid_argument) << option;
    }
    EXPECT_THROW(LoadChosenDecks("missing.dcl:1,1"), TFileError);
}

} // namespace
} // namespace dm
