// The league model: ranking and pairing, booking with scores and bonuses, the end of
// a tournament and mental power, award cards, league duels and the character's deck.
#include "league/League.h"

#include "LeagueFixtures.h"
#include "duel/TurnFlow.h"
#include "foundation/EventMan.h"

#include <gtest/gtest.h>
#include <set>

namespace dm {
namespace {

using test::MakeGame;
using test::ThirtyCards;

// Runs test::UseRoots() before each test, so booking and saving go to the same roots each time.
class LeagueModel : public ::testing::Test {
protected:
    void SetUp() override { test::UseRoots(); }
};

// Positions in participant order.
std::vector<int> Positions(const TLeagueGame& game) {
    std::vector<int> positions;
    for (const TLeagueParticipant& p : game.participants) positions.push_back(p.position);
    return positions;
}

TEST(Ranking, EqualKeysKeepHigherNumbersAheadUntilTheCharacterWinsTiesFromRoundSix) {
    TLeagueGame game = MakeGame();
    // A fresh game ranks participant 12 first and the character, participant 1, last.
    EXPECT_EQ(Positions(game), (std::vector<int>{12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));

    // 1, 4 and 9 share the best key; 2 has more scores than 3.
    const auto set = [&](int i, int wins, int scores) {
        game.Participant(i).wins = static_cast<std::uint8_t>(wins);
        game.Participant(i).scores = static_cast<std::uint8_t>(scores);
    };
    for (const int i : {1, 4, 9}) set(i, 3, 40);
    set(2, 2, 25);
    set(3, 2, 24);
    // In round 5, participants 9, 4 and 1 share 3 wins and 40 scores and take positions 1, 2, 3 by
    // higher number. Participant 2 beats 3 on scores. The winless participants fill 6 to 12, also
    // higher number first. From round 6 the character leads its equals, and 9 and 4 drop to 2 and
    // 3.
    for (const auto& [round, expected] : std::vector<std::pair<int, std::vector<int>>>{
             {5, {3, 4, 5, 2, 12, 11, 10, 9, 1, 8, 7, 6}},
             {6, {1, 4, 5, 3, 12, 11, 10, 9, 2, 8, 7, 6}},
         }) {
        game.round = round;
        RankParticipants(game);
        EXPECT_EQ(Positions(game), expected) << "round " << round;
    }
}

// Checks what every round's pairing must hold: everyone paired once, both ways.
void ExpectPairedOnce(const TLeagueGame& game, int round) {
    // Each participant's opponent for the round must be a different participant in
    // 1..kParticipants who names it back.
    for (int i = 1; i <= kParticipants; ++i) {
        const int j = game.Participant(i).Round(round).opponent;
        ASSERT_GE(j, 1);
        ASSERT_LE(j, kParticipants);
        ASSERT_NE(j, i);
        ASSERT_EQ(game.Participant(j).Round(round).opponent, i);
    }
}

// For each of 16 seeds, every round is ranked and paired. The character's opponents so far,
// collected in a set, must be as many as the rounds played.
TEST(Pairing, EveryRoundPairsEveryoneOnceAndTheCharacterNeverTwice) {
    for (std::uint64_t seed = 1; seed <= 16; ++seed) {
        SCOPED_TRACE(seed);
        TLeagueRandom random(seed);
        TLeagueGame game = MakeGame(seed);
        for (int round = 1; round <= kTournamentRounds; ++round) {
            game.round = round;
            RankAndPair(game, random);
            ExpectPairedOnce(game, round);
            std::set<int> met;
            for (int r = 1; r <= round; ++r) met.insert(game.Character().Round(r).opponent);
            ASSERT_EQ(static_cast<int>(met.size()), round) << "the character met someone twice";
            // Results move the positions the next pairing looks at.
            for (TLeagueParticipant& p : game.participants) {
                // A coin flip gives about half the participants a win and 10 scores, so later
                // rounds pair from changed positions.
                if (random.Below(2) != 0) continue;
                ++p.wins;
                p.scores = static_cast<std::uint8_t>(p.scores + 10);
            }
        }
    }
}

// Each round books every pair by coin flip until NextUnplayedParticipant returns 0, then
// ConfirmRound moves on. It returns true only after the last round. Six duels a round over the
// rounds make 48 wins and 48 losses. Every participant must end at a distinct position with the
// round at 9, where ConfirmRound throws.
TEST_F(LeagueModel, ATournamentBooksFortyEightDuels) {
    for (std::uint64_t seed = 1; seed <= 2; ++seed) {
        SCOPED_TRACE(seed);
        TLeagueRandom random(seed);
        TLeagueGame game = MakeGame(seed);
        for (int round = 1; round <= kTournamentRounds; ++round) {
            while (const int i = NextUnplayedParticipant(game)) {
                const int j = game.Participant(i).Round(round).opponent;
                // The coin decides which of the pair is booked as the winner.
                random.Below(2) == 0 ? RecordResult(game, i, j) : RecordResult(game, j, i);
            }
            ASSERT_TRUE(RoundComplete(game));
            EXPECT_EQ(ConfirmRound(game, random), round == kTournamentRounds);
        }
        int wins = 0;
        int lost = 0;
        std::set<int> positions;
        for (const TLeagueParticipant& p : game.participants) {
            wins += p.wins;
            positions.insert(p.position);
            for (const TRoundPair& r : p.rounds) lost += r.result == kRoundLost;
        }
        EXPECT_EQ(wins, 48);
        EXPECT_EQ(lost, 48);
        EXPECT_EQ(positions.size(), 12u);
        EXPECT_EQ(game.round, 9);
        EXPECT_THROW(ConfirmRound(game, random), std::invalid_argument);
    }
}

TEST(Pairing, ACandidateIsAcceptedWithOneChanceInDistanceSquaredPlusPenalties) {
    TLeagueGame game = MakeGame();
    game.round = 3;
    // The character (position 12) met 6 in round 1 and 7 in round 2; 5 met 2 twice.
    auto meet = [&](int a, int b, int round) {
        game.Participant(a).Round(round).opponent = static_cast<std::uint8_t>(b);
        game.Participant(b).Round(round).opponent = static_cast<std::uint8_t>(a);
    };
    meet(1, 6, 1);
    meet(1, 7, 2);
    meet(5, 2, 1);
    meet(5, 2, 2);
    // Answers: the character draws 6 (refused, no acceptance draw), then 9 (position 4,
    // d = 8: range 64, accepted). Participant 2 draws 5 (positions 11 and 8, d = 3,
    // two meetings: 9 + 40000; refused), then 3 (d = 1: range 1).
    test::TScriptedRandom random({5, 8, 0, 4, 1, 2, 0});
    PairRound(game, random);
    ASSERT_GE(random.asked.size(), 7u);
    EXPECT_EQ(std::vector<int>(random.asked.begin(), random.asked.begin() + 7),
              (std::vector<int>{12, 12, 64, 12, 40009, 12, 1}));
    EXPECT_EQ(game.Character().Round(3).opponent, 9);
    EXPECT_EQ(game.Participant(2).Round(3).opponent, 3);
    ExpectPairedOnce(game, 3);
}

TEST(Pairing, APartnerTakenMeanwhileIsRefusedAfterTheDraw) {
    TLeagueGame game = MakeGame();
    // 1 takes 12 (d = 11: 121); 2 draws 12, is accepted (d = 10: 100) but 12 is taken.
    test::TScriptedRandom random({11, 0, 11, 0, 2, 0});
    PairRound(game, random);
    EXPECT_EQ(game.Character().Round(1).opponent, 12);
    EXPECT_EQ(game.Participant(2).Round(1).opponent, 3);
    EXPECT_EQ(std::vector<int>(random.asked.begin(), random.asked.begin() + 6),
              (std::vector<int>{12, 121, 12, 100, 12, 1}));
}

// Participant b goes from 3 to 4 wins and from 33 + 10 = 43 scores. The character keeps 0 wins,
// and its 6 scores grow by b's 3 earlier wins to 9.
TEST_F(LeagueModel, BookingGivesTenScoresToTheWinnerAndHisEarlierWinsToTheLoser) {
    TLeagueGame game = MakeGame();
    const int a = 1;
    const int b = game.Character().Round(1).opponent;
    game.Participant(b).wins = 3;
    game.Participant(b).scores = 33;
    game.Character().scores = 6;
    RecordResult(game, b, a);
    EXPECT_EQ(game.Participant(b).wins, 4);
    EXPECT_EQ(game.Participant(b).scores, 43);
    EXPECT_EQ(game.Character().scores, 9);
    EXPECT_EQ(game.Character().wins, 0);
    EXPECT_EQ(game.Participant(b).Round(1).result, kRoundWon);
    EXPECT_EQ(game.Character().Round(1).result, kRoundLost);
    EXPECT_EQ(LoadLeagueGame(game.slot).game, game) << "booked and saved at once";

    // Round 1 is already booked for this pair, so booking it the other way round is refused.
    EXPECT_THROW(RecordResult(game, a, b), std::invalid_argument) << "booked twice";
    int c = 2;
    while (c == b) ++c;
    int d = 2;
    while (d == c || d == b || d == game.Participant(c).Round(1).opponent) ++d;
    EXPECT_THROW(RecordResult(game, c, d), std::invalid_argument) << "not paired";
    // Numbers outside 1..12 are refused.
    EXPECT_THROW(RecordResult(game, 0, 13), std::invalid_argument);
    // Round 9 is past the last round, so nothing can be booked.
    game.round = 9;
    EXPECT_THROW(RecordResult(game, a, b), std::invalid_argument);
}

// In league 2, round 8, the character wins its last duel, after 7 earlier wins in the first case
// and none in the second. Only the first case may hear Sound\PlayMusic\Win2 when the round is
// confirmed.
TEST_F(LeagueModel, TheLastRoundsWinnerHearsTheLeaguesMusic) {
    for (const bool characterFirst : {true, false}) {
        TLeagueRandom random(8);
        TLeagueGame game = MakeGame();
        game.league = 2;
        game.round = 8;
        PairRound(game, random);
        game.Character().wins = characterFirst ? 7 : 0;
        while (const int i = NextUnplayedParticipant(game)) {
            const int j = game.Participant(i).Round(8).opponent;
            const int other = i == 1 ? j : i;
            if (i == 1 || j == 1) {
                characterFirst ? RecordResult(game, 1, other) : RecordResult(game, other, 1);
            } else {
                RecordResult(game, i, j);
            }
        }
        std::vector<std::string> heard;
        int key = 0;
        // With edDirect, the music events reach heard by the time ConfirmRound returns. The
        // subscription is removed before heard and key leave scope.
        EventSubscribe(
            "Sound\\PlayMusic", &key, [&](std::string_view name, std::int32_t) { heard.emplace_back(name); },
            edDirect);
        EXPECT_TRUE(ConfirmRound(game, random));
        EventUnsubscribe(&key);
        EXPECT_EQ(heard, characterFirst ? std::vector<std::string>{"Sound\\PlayMusic\\Win2"}
                                        : std::vector<std::string>{});
    }
}

// Each case ends a tournament with the character at 6 wins. Mental power rises from 600 by 30, 60
// or 120, which fits 6 wins times factors of 5, 10 and 20, summing to the 35 that LeagueTables
// checks. Staying in a league turns the position bonus of 4, 6 or 10 into the new starting scores.
// Moving up resets it to 0.
TEST_F(LeagueModel, TheTournamentsEndPaysMentalPowerAndBonuses) {
    TLeagueRandom random(3);
    struct TCase {
        const char* what;
        int league;
        int position;
        TFinishMode mode;
        int mentalPower;
        int league2;
        int bonus;
    } const cases[] = {
        {"6 wins in league 1", 1, 3, TFinishMode::SameLeague, 630, 1, 4},
        {"second in league 2", 2, 2, TFinishMode::SameLeague, 660, 2, 6},
        {"first, stays", 1, 1, TFinishMode::SameLeague, 630, 1, 10},
        {"first, moves up", 1, 1, TFinishMode::NextLeague, 630, 2, 0},
        {"first in league 2, moves up", 2, 1, TFinishMode::NextLeague, 660, 3, 0},
        {"league 3", 3, 7, TFinishMode::SameLeague, 720, 3, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TLeagueGame game = MakeGame();
        game.league = c.league;
        game.round = 9;
        game.Character().wins = 6;
        game.Character().position = static_cast<std::uint8_t>(c.position);
        // Participant 5 is also placed first; it keeps a bonus of 10 unless the league changes.
        game.Participant(5).position = 1;
        FinishTournament(game, c.mode, random);
        EXPECT_EQ(game.mentalPower, c.mentalPower);
        EXPECT_EQ(game.league, c.league2);
        EXPECT_EQ(game.Character().bonus, c.bonus);
        EXPECT_EQ(game.Character().scores, c.bonus);
        EXPECT_EQ(game.Participant(5).bonus, c.mode == TFinishMode::NextLeague ? 0 : 10);
        EXPECT_EQ(game.round, 1);
        EXPECT_EQ(game.Character().wins, 0);
        EXPECT_EQ(game.winner, 0);
        // After a move, the participants come from the new league's table: participant 2 from its
        // first opponent and participant 7 from its sixth.
        if (c.mode == TFinishMode::NextLeague) {
            EXPECT_EQ(game.Participant(2).name.Str(), LeagueOpponents(c.league2)[0].name);
            EXPECT_EQ(game.Participant(7).deck, LeagueOpponents(c.league2)[5].deck);
        }
        EXPECT_EQ(LoadLeagueGame(game.slot).game, game);
    }

    // Finishing first in league 3 sets the winner flag and keeps league 3. The save list then
    // shows WINNER!.
    TLeagueGame champion = MakeGame();
    champion.league = 3;
    champion.round = 9;
    champion.Character().position = 1;
    FinishTournament(champion, TFinishMode::SameLeague, random);
    EXPECT_EQ(champion.winner, 1);
    EXPECT_EQ(champion.league, 3);
    EXPECT_EQ(SaveEntryText(champion), "Tester, ^WINNER!^");
}

TEST(LeagueTables, OpponentsAndConstants) {
    std::set<int> decks;
    for (int league = 1; league <= 3; ++league) {
        // Each league has 11 opponents. Across the three leagues they use 33 distinct decks
        // numbered up to 33, with faces in 1..kFaceCount.
        ASSERT_EQ(LeagueOpponents(league).size(), 11u);
        for (const TLeagueOpponent& o : LeagueOpponents(league)) {
            decks.insert(o.deck);
            EXPECT_GE(o.face, 1);
            EXPECT_LE(o.face, kFaceCount);
        }
    }
    EXPECT_EQ(decks.size(), 33u);
    EXPECT_EQ(*decks.rbegin(), 33);
    EXPECT_EQ(LeagueOpponents(3)[5].name, "^Babut^");
    EXPECT_EQ(LeagueOpponents(3)[5].deck, 33);
    EXPECT_EQ(LeagueOpponents(3)[10].deck, 28);
    EXPECT_EQ(PositionBonus(1) + PositionBonus(2) + PositionBonus(3) + PositionBonus(6) + PositionBonus(7),
              21);
    EXPECT_EQ(LeagueFactor(1) + LeagueFactor(2) + LeagueFactor(3), 35);
    EXPECT_EQ(AwardTier(2), 39);
}

// In each league, 8 wins draw 8 distinct cards priced at most the next league's tier and never
// online-only. They are marked owned and saved, and a second draw in the same tournament gives
// nothing.
TEST_F(LeagueModel, AwardsComeFromTheLeaguesTierOncePerWin) {
    for (int league = 1; league <= 3; ++league) {
        SCOPED_TRACE(league);
        TLeagueGame game = MakeGame();
        game.league = league;
        game.round = 9;
        game.Character().wins = 8;
        TLeagueRandom random(static_cast<std::uint64_t>(league));
        const std::vector<CardId> awards = DrawAwardCards(game, random);
        EXPECT_EQ(awards.size(), 8u);
        EXPECT_EQ(std::set<CardId>(awards.begin(), awards.end()).size(), awards.size());
        for (const CardId card : awards) {
            const int price = CardInfo(card).mentalPower;
            EXPECT_LE(price, AwardTier(league + 1)) << card;
            EXPECT_FALSE(CardInfo(card).onlineOnly) << card;
            EXPECT_EQ(game.ownedCards[card - 1], 1);
        }
        EXPECT_EQ(LoadLeagueGame(game.slot).game.ownedCards, game.ownedCards) << "saved after the draw";
        EXPECT_TRUE(DrawAwardCards(game, random).empty()) << "never twice for one tournament";
    }
}

TEST_F(LeagueModel, AwardsSkipOwnedAndOnlineOnlyCards) {
    // League 1 gives cards of price 1..39 (nothing is cheaper). The character owns all
    // of them but Griffon (12); the unowned online-only ones must not be given.
    TLeagueGame game = MakeGame();
    game.round = 9;
    game.Character().wins = 3;
    for (CardId c = 1; c <= kCardCount; ++c) {
        if (CardInfo(c).mentalPower <= 39 && c != 12 && !CardInfo(c).onlineOnly) game.ownedCards[c - 1] = 1;
    }
    TLeagueRandom random(11);
    // Card 12 is the only one left to give, so 3 wins yield just that card.
    EXPECT_EQ(DrawAwardCards(game, random), (std::vector<CardId>{12}));

    TLeagueGame none = MakeGame();
    none.round = 9;
    // With 0 wins no award is drawn at all.
    EXPECT_TRUE(DrawAwardCards(none, random).empty()) << "no wins, no awards";
}

TEST_F(LeagueModel, CheaperCardsComeOnlyWithTheRareDraw) {
    // League 2, one attempt: the first card drawn is Fire Spirit (30, below the tier);
    // a rare draw of 0 accepts it, any other value does not.
    for (const auto& [rare, expected] :
         std::vector<std::pair<int, std::vector<CardId>>>{{0, {1}}, {1, {5}}}) {
        TLeagueGame game = MakeGame();
        game.league = 2;
        game.round = 9;
        game.Character().wins = 1;
        // The second case then draws Minotaur (25, below the tier) with a rare draw of 0.
        test::TScriptedRandom random(rare == 0 ? std::vector<int>{0, 0} : std::vector<int>{0, 1, 4, 0});
        EXPECT_EQ(DrawAwardCards(game, random), expected);
    }
}

// The human is in player 2 with the name cut to 24 letters. The opponent plays at
// kLeagueComputerLevel in player 1 with its league deck. LeagueDuelWinner maps the duel's winner
// back to a participant: player 2 to 1, player 1 to the opponent, and 0 to no winner.
TEST(LeagueDuel, TheCharactersDuelIsAHumanAgainstALevelFiveComputer) {
    TLeagueGame game = MakeGame();
    game.Character().name.Set("A character name of 32 letters..");
    TDeckList opponents = test::MakeList(33);
    const int opponent = game.Character().Round(1).opponent;
    TDuel duel;
    duel.seed = 5;
    ASSERT_EQ(SetUpLeagueDuel(duel, game, opponents, 1, opponent), "");
    EXPECT_TRUE(duel.flags.league);
    // The set-up moves the human to player 2.
    const TPlayerInfo& human = duel.Info(2);
    const TPlayerInfo& computer = duel.Info(1);
    EXPECT_EQ(human.controller, kLocalHuman);
    // "A character name of 32 l" is the first 24 letters of the 32-letter name.
    EXPECT_EQ(human.name.Str(), "A character name of 32 l");
    EXPECT_EQ(human.face, 5);
    EXPECT_EQ(human.deckKind, 1);
    EXPECT_EQ(DeckSize(human.deck), 30);
    EXPECT_EQ(computer.controller, kLeagueComputerLevel);
    EXPECT_EQ(computer.name.Str(), game.Participant(opponent).name.Str());
    EXPECT_EQ(computer.deckKind, 1);
    EXPECT_EQ(DeckSize(computer.deck), DeckSize(opponents.Deck(game.Participant(opponent).deck)));

    duel.state.winner = 2;
    EXPECT_EQ(LeagueDuelWinner(duel, 1, opponent), 1);
    duel.state.winner = 1;
    EXPECT_EQ(LeagueDuelWinner(duel, 1, opponent), opponent);
    duel.state.winner = 0;
    EXPECT_EQ(LeagueDuelWinner(duel, 1, opponent), 0);
}

// A background duel keeps the order given: the first participant is player 1 and both sides are
// computers. A 3-deck list lacks deck 8, which one of the pair uses. A character without a chosen
// deck gets kChooseDeckText, and a participant paired with itself is refused.
TEST(LeagueDuel, BackgroundDuelsKeepTheirOrderAndRefuseMissingDecks) {
    TLeagueGame game = MakeGame();
    TDeckList opponents = test::MakeList(33);
    TDuel duel;
    ASSERT_EQ(SetUpLeagueDuel(duel, game, opponents, 9, 4), "");
    EXPECT_EQ(duel.Info(1).name.Str(), game.Participant(9).name.Str());
    EXPECT_EQ(duel.Info(2).controller, kLeagueComputerLevel);
    duel.state.winner = 1;
    EXPECT_EQ(LeagueDuelWinner(duel, 9, 4), 9);

    TDuel refused;
    EXPECT_EQ(SetUpLeagueDuel(refused, game, test::MakeList(3), 9, 4), "^The league deck^ 8 ^is missing^");
    game.Character().deck = 0;
    EXPECT_EQ(SetUpLeagueDuel(refused, game, opponents, 1, 4), kChooseDeckText);
    EXPECT_NE(SetUpLeagueDuel(refused, game, opponents, 4, 4), "");
}

TEST_F(LeagueModel, TheCharactersDeckMustFitItsMentalPowerAndFollowsEdits) {
    TLeagueGame game = MakeGame();
    game.decks.Deck(3) = ThirtyCards(100, "Dear"); // cards 100..109: price above 600
    const int dear = DeckPrice(game.decks.Deck(3));
    ASSERT_GT(dear, game.mentalPower);
    // Deck 3 costs more than 600 mental power, so choosing it is refused and deck 2 stays chosen.
    // Deck 4 does not exist.
    EXPECT_EQ(ChooseLeagueDeck(game, 3), kPriceTooHighText);
    EXPECT_EQ(game.Character().deck, 2);
    EXPECT_EQ(ChooseLeagueDeck(game, 4), "^Choose some deck^");

    for (CardId c = 100; c <= 109; ++c) game.ownedCards[c - 1] = 1; // owned cards cost nothing
    // Once its cards are owned, deck 3 costs nothing and is chosen and saved.
    EXPECT_EQ(ChooseLeagueDeck(game, 3), "");
    EXPECT_EQ(game.Character().deck, 3);
    EXPECT_EQ(CheckLeagueDuelStart(game), "");
    EXPECT_EQ(LoadLeagueGame(game.slot).game.Character().deck, 3);

    // Editing deck 1 under its own name moves it to the end: the chosen deck 3 becomes 2.
    EXPECT_TRUE(LeagueStoreDeck(game, ThirtyCards(20, "Deck 1")).stored);
    EXPECT_EQ(game.Character().deck, 2);
    EXPECT_EQ(game.decks.Deck(2).name.Str(), "Dear");
    // Editing the chosen deck keeps it chosen at its new place.
    EXPECT_TRUE(LeagueStoreDeck(game, ThirtyCards(100, "dear")).stored);
    EXPECT_EQ(game.Character().deck, 3);
    // Deleting deck 1 shifts the chosen deck from 3 to 2. Deleting the chosen deck clears the
    // choice to 0.
    EXPECT_EQ(LeagueDeleteDeck(game, 1), "");
    EXPECT_EQ(game.Character().deck, 2);
    EXPECT_EQ(LeagueDeleteDeck(game, 2), "");
    EXPECT_EQ(game.Character().deck, 0);
    EXPECT_EQ(CheckLeagueDuelStart(game), kChooseDeckText);
    EXPECT_EQ(LoadLeagueGame(game.slot).game, game) << "each change is saved";
}

TEST(CharacterName, EmptyMarkedAndLongNamesAreRefused) {
    const std::string longest(kCharacterNameMax, 'x');
    // Only an empty name counts as no name, so a single space passes, while a ^ or ~ anywhere is
    // refused. kCharacterNameMax letters pass and one more is too long. The last case shows a
    // marker is reported before the length.
    const struct {
        std::string name;
        std::string_view refusal;
    } cases[] = {
        {"Rowan", ""},
        {"", kNoNameText},
        {" ", ""},
        {"Ro^wan", kNameMarkerText},
        {"^Rowan^", kNameMarkerText},
        {"Line~break", kNameMarkerText},
        {longest, ""},
        {longest + "y", kNameTooLongText},
        {longest + "^", kNameMarkerText},
    };
    for (const auto& c : cases) EXPECT_EQ(CheckCharacterName(c.name), c.refusal) << '"' << c.name << '"';
}

// With mental power 100 and cards 1 to 10 owned, a ThirtyCards(1, ...) deck costs nothing, so each
// case tests one rule. Armageddon at 200 exceeds the limit unless owned. Clearing entry 10 leaves
// too few cards. An empty name is refused.
TEST(LeagueDeckRules, TheLimitIsTheMentalPowerAndOwnedCardsAreFree) {
    TLeagueGame game = MakeGame();
    game.mentalPower = 100;
    constexpr CardId kArmageddon = 116; // Fire, 200 mental power
    TDeck dear = ThirtyCards(1, "Dear");
    dear.Entry(11) = {kArmageddon, 1};
    TDeck nameless = ThirtyCards(1, "");
    TDeck small = ThirtyCards(1, "Small");
    small.Entry(10) = {};
    struct TCase {
        const char* what;
        const TDeck* deck;
        bool ownArmageddon;
        std::string_view refusal;
    };
    const TCase cases[] = {
        {"price above the mental power", &dear, false, kPriceTooHighText},
        {"the owned card costs nothing", &dear, true, ""},
        {"too small", &small, false, kTooFewCardsText},
        {"no name", &nameless, false, kNoDeckNameText},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        game.ownedCards[kArmageddon - 1] = c.ownArmageddon ? 1 : 0;
        // The first deck's cards cost more than 100 unless owned.
        for (CardId card = 1; card <= 10; ++card) game.ownedCards[card - 1] = 1;
        const TDeckRules rules = LeagueDeckRules(game);
        EXPECT_EQ(rules.mentalPowerLimit, 100);
        EXPECT_EQ(CheckDeckRules(*c.deck, rules), c.refusal);
    }
}

// RoundOutcomes lists each booked duel once, ordered by the lower participant number. It lists
// nothing before any booking and nothing once the tournament is over.
TEST(RoundOutcomes, EachBookedDuelOnceFromTheLowerNumber) {
    TLeagueGame game = MakeGame(3);
    EXPECT_TRUE(RoundOutcomes(game).empty());
    // Book the duels of participants 1..6 (whatever their partners), the lower
    // number winning when it is odd; the books are set directly, without saving.
    std::vector<TDuelOutcome> expected;
    std::set<int> booked;
    // The loop stops once six participants, three duels, are booked. A participant already booked
    // as someone's partner is skipped.
    for (int i = 1; booked.size() < 6; ++i) {
        const int j = game.Participant(i).Round(1).opponent;
        if (booked.count(i) != 0) continue;
        booked.insert(i);
        booked.insert(j);
        // i is always the lower of its pair, since a lower partner would already have booked it.
        // The lower number wins when odd.
        const bool iWins = i % 2 == 1;
        game.Participant(i).Round(1).result = iWins ? kRoundWon : kRoundLost;
        game.Participant(j).Round(1).result = iWins ? kRoundLost : kRoundWon;
        expected.push_back(iWins ? TDuelOutcome{i, j} : TDuelOutcome{j, i});
    }
    // Sorting by the lower number of each pair gives the order RoundOutcomes must return.
    std::sort(expected.begin(), expected.end(), [](const TDuelOutcome& a, const TDuelOutcome& b) {
        return std::min(a.winner, a.loser) < std::min(b.winner, b.loser);
    });
    EXPECT_EQ(RoundOutcomes(game), expected);
    const TDuelOutcome first = expected.front();
    // OutcomeText joins the winner's and the loser's names with ^defeated^.
    EXPECT_EQ(OutcomeText(game, first), game.Participant(first.winner).name.Str() + " ^defeated^ " +
                                            game.Participant(first.loser).name.Str());
    game.round = 9;
    EXPECT_TRUE(RoundOutcomes(game).empty()) << "the tournament is over";
}

} // namespace
} // namespace dm
