// Duel set-up and the turn cycle: who moves first and who ends up as player 2,
// online-only replacement, decks refused before anything changes, the start of a
// turn (second player's mana, exhaustion at turn 100, the background-duel limit,
// draws and start-of-turn effects), the end of a turn (attack order, Ogre Soldier,
// Elven Cavalry, stopping when decided, errors), deciding the duel, the computer's
// paced turn, and whole duels between computers.
#include "duel/TurnFlow.h"

#include "duel/CardActions.h"
#include "duel/DuelFixtures.h"
#include "duel/DuelRandom.h"
#include "duel/DuelRules.h"
#include "duel/DuelScenario.h"
#include "duel/RandomComputer.h"
#include "duel/Snapshot.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace dm {
namespace {

using test::MakeDeck;
using test::MakeInfo;
using test::SingleDeck;
using test::TRandomComputer;
using test::TRecordingHost;
using test::TripleDeck;

// Records every attack (which only damages the victim as the test says), death and draw.
class TRecordingRules : public TCombatRules {
public:
    // One attack as seen by the recorder; the defaulted == lets whole vectors of attacks be
    // compared in EXPECT_EQ.
    struct TAttack {
        int owner, slot, victim;
        bool operator==(const TAttack&) const = default;
    };
    std::vector<TAttack> attacks;
    std::vector<std::pair<int, int>> deaths;
    std::vector<int> draws;
    // Life taken from the victim player per attack; 0 by default, so attacks change no life unless
    // a test asks for damage.
    int damagePerAttack = 0;
    // Index of the attack that throws instead of happening: with 1, attack 0 is recorded and the
    // next one throws. The default -1 never equals a size, so nothing throws.
    int throwAtAttack = -1;

    // Replaces the rules' combat: the throw comes before anything is recorded, victim is the
    // player number whose life drops, and CheckDefeat runs after each attack so a lethal hit
    // decides the duel before the next attacker moves.
    void CreatureAttacks(TDuel& duel, int owner, int slot, int victim) override {
        if (static_cast<int>(attacks.size()) == throwAtAttack) throw std::runtime_error("boom");
        attacks.push_back({owner, slot, victim});
        duel.state.Player(victim).life -= damagePerAttack;
        CheckDefeat(duel);
    }
    // Records the death and then lets the base rules remove the creature, so CheckDefeat tests see
    // the slot emptied.
    void CreatureDies(TDuel& duel, int owner, int slot) override {
        deaths.emplace_back(owner, slot);
        TCombatRules::CreatureDies(duel, owner, slot);
    }
    // Records whose draw it was and then draws for real, so hand and deck counts still move.
    void DrawCard(TDuel& duel, int player, bool reveal) override {
        draws.push_back(player);
        TCombatRules::DrawCard(duel, player, reveal);
    }
};

// Answers from a script, then ends the turn.
class TScriptedComputer : public IComputerOpponent {
public:
    std::vector<TDuelAction> script;
    std::size_t next = 0;
    // When set, each question moves this host's clock on by stepMs, which is what spaces the waits
    // in the paced-turn test 10 ms apart.
    TRecordingHost* host = nullptr;
    std::int64_t stepMs = 0; // how long each question takes

    // The clock moves before the answer is picked, also for the default action returned once the
    // script is used up; next only grows, so no entry is returned twice.
    TDuelAction ChooseAction(TDuel&) override {
        if (host != nullptr) host->now += stepMs;
        return next < script.size() ? script[next++] : TDuelAction{};
    }
};

// Records the actions it is asked to run (with the index and target it sees).
class TRecordingActions : public TCardActions {
public:
    std::vector<TDuelAction> runs;
    // Each override records the action kind with the selectedIndex and target the duel holds when
    // the action runs, then runs the real action; the recorded target can differ from the scripted
    // one, as the sacrifice in the paced-turn test shows with 5 scripted and 0 seen.
    void UseCard(TDuel& duel) override {
        runs.push_back({kActionUseCard, duel.selectedIndex, duel.state.target, 0});
        TCardActions::UseCard(duel);
    }
    void Sacrifice(TDuel& duel) override {
        runs.push_back({kActionSacrifice, duel.selectedIndex, duel.state.target, 0});
        TCardActions::Sacrifice(duel);
    }
    void UseAbility(TDuel& duel) override {
        runs.push_back({kActionUseAbility, duel.selectedIndex, duel.state.target, 0});
        TCardActions::UseAbility(duel);
    }
};

class TurnFlowTest : public testing::Test {
protected:
    TRecordingHost host;
    TRecordingRules rules;
    TRecordingActions actions;
    TScriptedComputer computer;
    TDuel duel;

    // The duel reaches the host only through Links and its rules, actions and computer only
    // through parts; pointing the computer at the same host makes its time steps reach the clock
    // the duel reads.
    void SetUp() override {
        duel.host = host.Links();
        duel.parts = {&rules, &actions, &computer};
        computer.host = &host;
    }

    // A duel already under way: player 1 on move at the given turn, both at 40 life.
    void MidDuel(std::int32_t controller1, std::int32_t controller2, int turn = 5) {
        // The decks differ so the players' cards can be told apart; the state copies each deck but
        // sets 20 cards left and 3 in hand, counts later tests reason from, e.g. 3 in hand plus 4
        // draws gives 7.
        duel.info = {MakeInfo("Ann", controller1, TripleDeck(1, 30)),
                     MakeInfo("Bob", controller2, TripleDeck(40, 30))};
        for (int p = 1; p <= 2; ++p) {
            TPlayerState& me = duel.state.Player(p);
            me.life = 40;
            me.deck = duel.Info(p).deck;
            me.deckCount = 20;
            me.handCount = 3;
        }
        duel.state.current = 1;
        // turnNumber is 8 bits wide, hence the cast.
        duel.state.turnNumber = static_cast<std::uint8_t>(turn);
    }

    void Place(int player, int slot, CardId card) {
        // Puts the card into the slot at its full life from CardInfo, with zero in every other
        // field.
        duel.state.Player(player).Slot(slot) = {0, 0, static_cast<std::int8_t>(CardInfo(card).life), 0, card};
    }
};

// Against a computer no coin is thrown: the seed stays 31 and decks are not shuffled. The seats
// are swapped so the person sits as player 2 yet moves first. Each side is dealt 7 cards from the
// end of its deck: 30 cards less 7 leaves deckCount 23, Hand(1) is card 30 and Hand(7) is card 24,
// while the deck list itself stays as given.
TEST_F(TurnFlowTest, PersonAgainstComputerNeedsNoCoinAndBecomesPlayerTwo) {
    duel.seed = 31;
    duel.info = {MakeInfo("Me", kLocalHuman, SingleDeck(1, 30), 0),
                 MakeInfo("Cpu", 2, SingleDeck(101, 30), 0)};
    ASSERT_EQ(DuelStart(duel, "Duel\\Started"), "");
    EXPECT_EQ(duel.seed, 31u); // no coin, no shuffle of decks kept in order
    EXPECT_EQ(duel.Info(2).name.View(), "Me");
    EXPECT_EQ(duel.Info(1).name.View(), "Cpu");
    EXPECT_EQ(duel.state.current, 2); // the person still moves first
    const TPlayerState& me = duel.state.Player(2);
    EXPECT_EQ(me.life, 40);
    EXPECT_EQ(me.mana, 0);
    EXPECT_EQ(me.power, 0);
    EXPECT_EQ(me.handCount, 7);
    EXPECT_EQ(me.deckCount, 23);
    for (int i = 1; i <= 7; ++i) EXPECT_EQ(me.Hand(i), 31 - i); // entry 30 is drawn first
    EXPECT_EQ(me.deck, SingleDeck(1, 30));
    // The computer's first card is likewise the last of its SingleDeck(101, 30).
    EXPECT_EQ(duel.state.Player(1).Hand(1), 130);
    EXPECT_EQ(host.signals, (std::vector<std::string>{"Duel\\Started"}));
    // Only the signal named in the DuelStart call goes out; offline no snapshot is sent.
    EXPECT_TRUE(host.snapshots.empty());
}

TEST_F(TurnFlowTest, HotseatCoinDecidesWhoMovesFirst) {
    // Find one seed for each side of the coin.
    for (const int coin : {0, 1}) {
        // Random takes the seed by reference, so each probe gets a copy and the seed tried stays
        // as it is; the loop stops at the first seed whose coin comes up as wanted.
        std::uint32_t seed = 0;
        while (true) {
            std::uint32_t probe = seed;
            if (Random(probe, 2) == coin) break;
            ++seed;
        }
        SCOPED_TRACE(coin);
        // Each coin works on a copy of the fixture duel, so both start from the same state and the
        // copied parts pointers.
        TDuel d = duel;
        d.seed = seed;
        d.info = {MakeInfo("First", kLocalHuman, SingleDeck(1, 30), 0),
                  MakeInfo("Second", kLocalHuman, SingleDeck(101, 30), 0)};
        ASSERT_EQ(DuelStart(d), "");
        // The setup's player 1 always sits as player 2 afterwards.
        EXPECT_EQ(d.Info(2).name.View(), "First");
        const std::string_view mover = d.Info(d.state.current).name.View();
        EXPECT_EQ(mover, coin == 0 ? "Second" : "First");
        // On 0 the classic decks were exchanged before dealing.
        EXPECT_EQ(d.Info(2).deck, coin == 0 ? SingleDeck(101, 30) : SingleDeck(1, 30));
    }
}

TEST_F(TurnFlowTest, OnlineOnlyCardsAreReplacedOffline) {
    // Ids 213, 214 and 215 become 51, 6 and 6 with their copy counts kept, and card 1 stays;
    // entries 5 to 30 are filled with ids 15 to 40.
    TDeck deck = MakeDeck({{213, 1}, {214, 2}, {1, 3}, {215, 1}});
    for (std::size_t i = 5; i <= 30; ++i) deck.Entry(i) = {static_cast<CardId>(i + 10), 1};
    deck.Entry(31) = {216, 1}; // beyond entry 30: kept
    ReplaceOnlineOnlyCards(deck);
    EXPECT_EQ(deck.Entry(1), (TDeckEntry{51, 1}));
    EXPECT_EQ(deck.Entry(2), (TDeckEntry{6, 2}));
    EXPECT_EQ(deck.Entry(3), (TDeckEntry{1, 3}));
    EXPECT_EQ(deck.Entry(4), (TDeckEntry{6, 1}));
    EXPECT_EQ(deck.Entry(31).card, 216);

    // DuelStart applies the replacement only offline: online the first entry keeps 213.
    for (const bool online : {false, true}) {
        TDuel d = duel;
        d.flags.online = online;
        d.info = {MakeInfo("A", 1, MakeDeck({{213, 3}, {2, 3}, {3, 3}})), MakeInfo("B", 2, TripleDeck(1, 9))};
        ASSERT_EQ(DuelStart(d), "");
        EXPECT_EQ(d.Info(1).deck.Entry(1).card, online ? 213 : 51);
    }
}

TEST_F(TurnFlowTest, InvalidDeckRefusesTheDuelAndChangesNothing) {
    struct TCase {
        const char* what;
        TDeck deck;
        std::string_view piece;
    };
    const TCase cases[] = {
        {"an id above 224", MakeDeck({{1, 3}, {2, 3}, {3, 3}, {240, 1}}), "^unknown card id^ 240"},
        {"four copies", MakeDeck({{1, 3}, {2, 3}, {3, 3}, {1, 1}}), "^more than 3 copies of^"},
        {"51 cards",
         [] {
             TDeck d = TripleDeck(1, 48);
             // TripleDeck(1, 48) gives 48 cards; three more copies in entry 17 make the 51 the
             // refusal reports.
             d.Entry(17) = {100, 3};
             return d;
         }(),
         "^holds^ 51 ^cards"},
        {"6 cards", TripleDeck(1, 6), "^holds^ 6 ^cards"},
    };
    for (const TCase& c : cases) {
        for (const int bad : {1, 2}) {
            SCOPED_TRACE(std::string(c.what) + " for participant " + std::to_string(bad));
            TDuel d = duel;
            d.seed = 8;
            d.flags.online = true;
            d.info = {MakeInfo("Ann", kLocalHuman, TripleDeck(100, 30)),
                      MakeInfo("Bob", kLocalHuman, TripleDeck(1, 30))};
            d.Info(bad).deck = c.deck;
            d.state.Player(1).life = 5; // a previous duel's state stays as it was
            // The snapshots before and after must match byte for byte, so a refused start may
            // change nothing the snapshot holds, the leftover life of 5 included.
            const TSnapshotBytes before = SaveSnapshot(d);
            const std::string refusal = DuelStart(d, "Duel\\Started");
            // rfind with position 0 can only match at the start, so this checks that the refusal
            // begins with the fixed heading.
            EXPECT_EQ(refusal.rfind("^The duel cannot start^~", 0), 0u) << refusal;
            EXPECT_NE(refusal.find(c.piece), std::string::npos) << refusal;
            EXPECT_EQ(SaveSnapshot(d), before);
            EXPECT_EQ(d.seed, 8u);
        }
    }
    // No refusal, for either participant, sends the start signal or a snapshot.
    EXPECT_TRUE(host.signals.empty());
    EXPECT_TRUE(host.snapshots.empty());

    TDuel d = duel;
    d.info = {MakeInfo("Ann", 9, TripleDeck(1, 30)), MakeInfo("Bob", 1, TripleDeck(1, 30))};
    // Controller 9 is refused as well, and the refusal names the value.
    EXPECT_NE(DuelStart(d).find("^unknown controller^ 9"), std::string::npos);
}

// Online, with a person moving first, DuelStart sends exactly one snapshot whose bytes are those
// of the duel as it stands after the start. A duel against the computer online sends none, so the
// count stays at 1.
TEST_F(TurnFlowTest, OnlineStartSendsTheSnapshotWhenAPersonMovesFirst) {
    duel.flags.online = true;
    duel.info = {MakeInfo("Me", kLocalHuman, TripleDeck(1, 30)),
                 MakeInfo("Peer", kRemotePeer, TripleDeck(40, 30))};
    ASSERT_EQ(DuelStart(duel), "");
    ASSERT_EQ(host.snapshots.size(), 1u);
    const TSnapshotBytes now = SaveSnapshot(duel);
    EXPECT_EQ(host.snapshots[0], std::vector<std::uint8_t>(now.begin(), now.end()));

    TDuel vsComputer = duel;
    vsComputer.flags.onlineVsComputer = true;
    vsComputer.info = {MakeInfo("Me", kLocalHuman, TripleDeck(1, 30)),
                       MakeInfo("Cpu", 5, TripleDeck(40, 30))};
    ASSERT_EQ(DuelStart(vsComputer), "");
    EXPECT_EQ(host.snapshots.size(), 1u);
}

// DuelBegin stamps the start time from the host clock, resets the screen once, clears aiThinking
// and firstTurn and announces the mover's turn; the first turn has no draw, so the mover keeps the
// 7 cards dealt.
TEST_F(TurnFlowTest, DuelBeginFirstTurnHasNoDraw) {
    duel.info = {MakeInfo("Me", kLocalHuman, TripleDeck(1, 30)),
                 MakeInfo("You", kLocalHuman, TripleDeck(40, 30))};
    ASSERT_EQ(DuelStart(duel), "");
    host.now = 777;
    DuelBegin(duel);
    EXPECT_EQ(duel.startTimeMs, 777);
    EXPECT_EQ(host.screenResets, 1);
    EXPECT_FALSE(duel.flags.aiThinking);
    EXPECT_FALSE(duel.flags.firstTurn);
    EXPECT_EQ(duel.state.turnNumber, 1);
    EXPECT_EQ(duel.state.Player(duel.state.current).handCount, 7);
    EXPECT_TRUE(rules.draws.empty());
    EXPECT_EQ(host.turnStarts, (std::vector<int>{duel.state.current}));
}

// Player 1 starts turn 2 with power 3; a person or remote peer gets 1 extra mana as second player,
// 4 in all, while a computer gets only 3. The fixture computer's script is empty, so a computer's
// turn ends at once and the move passes to player 2.
TEST_F(TurnFlowTest, SecondPlayerGetsOneManaUnlessAComputer) {
    struct TCase {
        std::int32_t controller;
        int mana;
    };
    for (const TCase c : {TCase{kLocalHuman, 4}, TCase{kRemotePeer, 4}, TCase{3, 3}}) {
        SCOPED_TRACE(c.controller);
        TDuel d = duel;
        host.messages.clear();
        d.info = {MakeInfo("Ann", c.controller, TripleDeck(1, 30)),
                  MakeInfo("Bob", kLocalHuman, TripleDeck(1, 30))};
        d.state.current = 1;
        d.state.turnNumber = 1;
        d.state.Player(1).power = 3;
        d.state.Player(1).life = d.state.Player(2).life = 40;
        computer.next = 0;
        d.parts.computer = &computer; // ends its turn at once
        StartTurn(d);
        EXPECT_EQ(d.state.Player(1).mana, c.mana);
        if (IsComputer(c.controller)) {
            EXPECT_EQ(d.state.current, 2); // it ended its turn at once
        } else {
            EXPECT_EQ(d.state.turnNumber, 2);
            EXPECT_TRUE(host.Shown("Ann ^receives 1 mana point as second player^"));
        }
    }
}

// With player 2 on move at turn 99, the next turn is 100; Ann, not on move, dies of exhaustion,
// player 2 wins and the turn stops before its draw.
TEST_F(TurnFlowTest, TurnHundredExhaustsThePlayerNotOnMove) {
    MidDuel(kLocalHuman, kLocalHuman, 99);
    duel.state.current = 2;
    StartTurn(duel);
    EXPECT_EQ(duel.state.turnNumber, 100);
    EXPECT_EQ(duel.state.winner, 2);
    EXPECT_EQ(duel.state.Player(1).life, 0);
    EXPECT_TRUE(host.Shown("Ann ^dies from exhaustion^"));
    EXPECT_TRUE(host.Shown("Ann ^is defeated!^"));
    EXPECT_EQ(host.decided, (std::vector<int>{2}));
    EXPECT_TRUE(rules.draws.empty()); // the turn stopped there
}

// The limit counts from startTimeMs 0 on the host clock: at 4000 ms nothing happens, from 4001 the
// duel is decided by life, the lower total losing and a tie going against player 1. Each case uses
// its own host, so one case's "AI Timeout" log cannot show up in the next.
TEST_F(TurnFlowTest, BackgroundLeagueDuelEndsAfterFourSeconds) {
    struct TCase {
        std::int64_t now;
        int life1, life2;
        int winner;
    };
    const TCase cases[] = {
        {4000, 10, 20, 0}, // not yet
        {4001, 10, 20, 2}, // less life loses
        {4001, 20, 10, 1},
        {4001, 15, 15, 2}, // equal life: player 1 loses
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.now);
        TDuel d = duel;
        TRecordingHost clock;
        d.host = clock.Links();
        clock.now = c.now;
        d.flags.league = true;
        d.flags.aiThinking = true;
        d.startTimeMs = 0;
        d.info = {MakeInfo("A", 2, TripleDeck(1, 30)), MakeInfo("B", 4, TripleDeck(1, 30))};
        d.state.current = 2;
        d.state.turnNumber = 3;
        d.state.Player(1).life = c.life1;
        d.state.Player(2).life = c.life2;
        d.state.Player(1).deckCount = d.state.Player(2).deckCount = 20;
        d.state.Player(1).deck = d.state.Player(2).deck = TripleDeck(1, 30);
        TScriptedComputer idle; // ends every turn at once
        d.parts.computer = &idle;
        d.startTimeMs = 0;
        StartTurn(d);
        if (c.winner == 0) {
            EXPECT_FALSE(clock.Logged("AI Timeout"));
        } else {
            EXPECT_EQ(d.state.winner, c.winner);
            EXPECT_TRUE(clock.Logged("AI Timeout"));
        }
    }
}

// Power 1 plus the Wall of Revival's 2 gives mana 3; player 2's own Wall does nothing on player
// 1's turn. Four draws come from the turn, the Sage and the Hermit's two hamsters, so the hand
// goes from 3 to 7 and the deck from 20 to 16. The per-slot flags and per-turn counters set
// beforehand are all cleared, and the turn number goes from 5 to 6.
TEST_F(TurnFlowTest, StartOfTurnDrawsAndRunsTheSlotEffects) {
    MidDuel(kLocalHuman, kLocalHuman);
    Place(1, 1, 164); // Wall of Revival: +2 mana
    Place(1, 2, 90);  // Faerie Sage: a card
    Place(1, 3, 20);  // Elf Hermit: a card per hamster
    Place(1, 4, 180); // hamsters
    Place(1, 5, 199);
    Place(2, 1, 164); // the opponent's own do nothing now
    duel.state.Player(1).power = 1;
    for (int s = 1; s <= 6; ++s) duel.state.Player(1).Slot(s).summonedThisTurn = 1;
    duel.state.Player(1).Slot(4).abilityUsed = 1;
    duel.state.sacrificedThisTurn = 1;
    duel.state.ritualsThisTurn = 2;
    duel.state.airWaterSpellsThisTurn = 1;
    StartTurn(duel);
    const TPlayerState& me = duel.state.Player(1);
    EXPECT_EQ(me.mana, 1 + 2);
    EXPECT_EQ(rules.draws, (std::vector<int>{1, 1, 1, 1})); // the turn's draw, the Sage, two for the Hermit
    EXPECT_EQ(me.handCount, 7);
    EXPECT_EQ(me.deckCount, 16);
    EXPECT_TRUE(host.Shown("Ann ^gains 2 mana^"));
    for (const TSlot& s : me.slots) {
        EXPECT_EQ(s.summonedThisTurn, 0);
        EXPECT_EQ(s.abilityUsed, 0);
    }
    EXPECT_EQ(duel.state.sacrificedThisTurn, 0);
    EXPECT_EQ(duel.state.ritualsThisTurn, 0);
    EXPECT_EQ(duel.state.airWaterSpellsThisTurn, 0);
    EXPECT_EQ(duel.state.turnNumber, 6);
}

// Slots attack in order from 1 to 6, all at player 2: the Ogre in slot 1 attacks past the cost 4
// Minotaur, Elven Cavalry attacks three times, the Ogre in slot 4 skips against the cost 5 Stone
// Golem, and slot 6 attacks once. Then lastDamageSource is cleared, and player 2 gets the turn at
// number 6 with mana equal to its power 2 and one draw.
TEST_F(TurnFlowTest, EndTurnAttacksSlotBySlotThenPassesTheTurn) {
    MidDuel(kLocalHuman, kLocalHuman);
    Place(1, 1, 39); // Ogre Soldier facing Minotaur (cost 4): attacks
    Place(2, 1, 5);
    Place(1, 2, 38); // Elven Cavalry: three attacks
    Place(1, 4, 39); // Ogre Soldier facing Stone Golem (cost 5): skips
    Place(2, 4, 34);
    Place(1, 6, 1);
    duel.lastDamageSource = 13;
    duel.state.Player(2).power = 2;
    EndTurn(duel);
    using A = TRecordingRules::TAttack;
    EXPECT_EQ(rules.attacks, (std::vector<A>{{1, 1, 2}, {1, 2, 2}, {1, 2, 2}, {1, 2, 2}, {1, 6, 2}}));
    EXPECT_TRUE(host.Shown("^Ogre Soldier^ ^skips attack^"));
    EXPECT_TRUE(host.Logged("EndTurn"));
    EXPECT_TRUE(host.Shown("-- Ann ^ends turn^ --"));
    EXPECT_EQ(duel.lastDamageSource, 0);
    EXPECT_EQ(duel.state.current, 2);
    EXPECT_EQ(duel.state.turnNumber, 6);
    EXPECT_EQ(duel.state.Player(2).mana, 2);
    EXPECT_EQ(rules.draws, (std::vector<int>{2}));
}

// Two attacks of 4 take 7 life to 3 and then to -1; the second decides the duel, so slot 5 never
// attacks and the turn is neither passed nor announced as ended.
TEST_F(TurnFlowTest, EndTurnStopsWhenTheDuelIsDecided) {
    MidDuel(kLocalHuman, kLocalHuman);
    duel.state.Player(2).life = 7;
    rules.damagePerAttack = 4;
    Place(1, 2, 38); // Elven Cavalry: the second attack kills
    Place(1, 5, 1);
    EndTurn(duel);
    EXPECT_EQ(rules.attacks.size(), 2u);
    EXPECT_EQ(duel.state.winner, 1);
    EXPECT_EQ(duel.state.current, 1);
    EXPECT_EQ(duel.state.turnNumber, 5);
    EXPECT_FALSE(host.Shown("-- Ann ^ends turn^ --"));
}

// Attack 0 takes 1 life and attack 1 throws; EndTurn catches it, logs the message, keeps the 39
// life already reached and does not pass the turn.
TEST_F(TurnFlowTest, EndTurnLogsAnErrorAndKeepsTheStateReached) {
    MidDuel(kLocalHuman, kLocalHuman);
    rules.damagePerAttack = 1;
    rules.throwAtAttack = 1;
    Place(1, 1, 1);
    Place(1, 2, 2);
    EXPECT_NO_THROW(EndTurn(duel));
    EXPECT_TRUE(host.Logged("Error in end turn - boom"));
    EXPECT_EQ(duel.state.Player(2).life, 39);
    EXPECT_EQ(duel.state.current, 1);
}

// The hash is taken before EndTurn, while the attacks of 3 have not yet changed any life, and it
// must equal the one sent with the end-turn action and logged, so EndTurn computes it before the
// attacks run.
TEST_F(TurnFlowTest, EndTurnAgainstARemotePeerSendsTheHashFirst) {
    MidDuel(kLocalHuman, kRemotePeer);
    Place(1, 1, 1);
    rules.damagePerAttack = 3;
    const std::int32_t hash = DuelHash(duel.state);
    EndTurn(duel);
    ASSERT_EQ(host.sentActions.size(), 1u);
    EXPECT_EQ(host.sentActions[0].first.kind, kActionEndTurn);
    EXPECT_EQ(host.sentActions[0].second, hash);
    EXPECT_TRUE(host.Logged("Duel hash = " + std::to_string(hash)));

    // The peer's own end of turn, and a duel against the computer online, send nothing.
    MidDuel(kRemotePeer, kLocalHuman);
    // MidDuel leaves the host as it was, so sentActions still holds the first send and the count
    // must stay at one after both of these calls.
    EndTurn(duel);
    MidDuel(kLocalHuman, kRemotePeer);
    duel.flags.onlineVsComputer = true;
    EndTurn(duel);
    EXPECT_EQ(host.sentActions.size(), 1u);
}

// When the host wants a hint, EndTurn shows it instead: no attack runs and player 1 keeps the
// move. With online set the hint is not offered and the turn passes.
TEST_F(TurnFlowTest, SmartHintCanTakeThePlaceOfEndingTheTurn) {
    MidDuel(kLocalHuman, kLocalHuman);
    Place(1, 1, 1);
    host.showHint = true;
    EndTurn(duel);
    EXPECT_TRUE(rules.attacks.empty());
    EXPECT_EQ(duel.state.current, 1);
    duel.flags.online = true; // online there are no hints
    EndTurn(duel);
    EXPECT_EQ(duel.state.current, 2);
}

// Creatures at 0 life go through CreatureDies in player order, player 1's slot 2 before player 2's
// slot 3, and the slot is emptied; with both players above 0 no winner is set.
TEST_F(TurnFlowTest, CheckDefeatDecidesAndRemovesTheDead) {
    MidDuel(kLocalHuman, kLocalHuman);
    Place(1, 2, 5);
    duel.state.Player(1).Slot(2).life = 0;
    Place(2, 3, 8);
    duel.state.Player(2).Slot(3).life = 0;
    CheckDefeat(duel);
    EXPECT_EQ(duel.state.winner, 0);
    EXPECT_EQ(rules.deaths, (std::vector<std::pair<int, int>>{{1, 2}, {2, 3}}));
    EXPECT_EQ(duel.state.Player(1).Slot(2).card, 0);

    // Both below 1: the player on move is examined, and loses, first.
    duel.state.Player(1).life = 0;
    // With player 1 on move, its 0 life is checked before player 2's -4, so player 2 is declared
    // winner and Bob's defeat is never shown.
    duel.state.Player(2).life = -4;
    CheckDefeat(duel);
    EXPECT_EQ(duel.state.winner, 2);
    EXPECT_EQ(host.decided, (std::vector<int>{2}));
    EXPECT_TRUE(host.Shown("Ann ^is defeated!^"));
    EXPECT_FALSE(host.Shown("Bob ^is defeated!^"));
}

// While the computer searches silently, a beaten player is not declared winner: player 2's life is
// set to 1000 as a mark and the search bonus reads 510. Player 1 falling afterwards brings the
// bonus to 10.
TEST_F(TurnFlowTest, CheckDefeatDuringTheSearchOnlyScores) {
    MidDuel(3, 4);
    duel.flags.aiThinking = true;
    duel.flags.aiSilent = true;
    duel.search = {10, 0, 500, 1};
    duel.state.Player(2).life = -3;
    CheckDefeat(duel);
    EXPECT_EQ(duel.state.winner, 0);
    EXPECT_EQ(duel.state.Player(2).life, 1000);
    EXPECT_EQ(duel.search.bonus, 510);
    // The mark of the defeat does not count as a runaway duel for the other player.
    CheckDefeat(duel);
    EXPECT_EQ(duel.search.bonus, 510);
    duel.state.Player(1).life = 0;
    CheckDefeat(duel);
    EXPECT_EQ(duel.search.bonus, 10);

    // Outside the search a background duel ends when a player passes 200 life.
    MidDuel(3, 4);
    // Outside the search the same check ends a background duel at 201 life for player 1, while
    // host.decided stays empty.
    duel.flags.aiSilent = false;
    duel.state.Player(1).life = 201;
    CheckDefeat(duel);
    EXPECT_EQ(duel.state.winner, 1);
    EXPECT_TRUE(host.decided.empty()); // no result window in the background
}

// Each question advances the clock 10 ms from 1000, and the turn waits until 350 ms after the
// first, 500 ms after each later one and 250 ms before ending: 1350, 1510, 1520 and 1530.
// Sacrificing Cure shifts Fire Spirit to hand index 1, so both summons use index 1, placing Fire
// Spirit in slot 4 and Sea Sprite in slot 2. With showDescCreatures on, only the two creatures are
// shown.
TEST_F(TurnFlowTest, ComputerTurnIsPacedAndShowsItsCards) {
    MidDuel(kLocalHuman, 3);
    duel.state.current = 2;
    duel.state.turnNumber = 1;
    duel.flags.firstTurn = true;
    duel.flags.showDescCreatures = true;
    TPlayerState& cpu = duel.state.Player(2);
    cpu.power = 5;
    cpu.handCount = 3;
    cpu.Hand(1) = 6; // Cure: a spell, not shown (option off)
    cpu.Hand(2) = 1; // Fire Spirit
    cpu.Hand(3) = 8; // Sea Sprite
    computer.stepMs = 10;
    computer.script = {{kActionSacrifice, 1, 5, 0}, {kActionUseCard, 1, 4, 0}, {kActionUseCard, 1, 2, 0}};
    host.now = 1000;
    StartTurn(duel);
    EXPECT_EQ(actions.runs,
              (std::vector<TDuelAction>{
                  {kActionSacrifice, 1, 0, 0}, {kActionUseCard, 1, 4, 0}, {kActionUseCard, 1, 2, 0}}));
    // 350 ms after the first question, 500 after the next ones, 250 before ending.
    EXPECT_EQ(host.waits, (std::vector<std::int64_t>{1000 + 350, 1010 + 500, 1020 + 500, 1030 + 250}));
    EXPECT_EQ(host.shownCards,
              (std::vector<std::pair<CardId, std::string>>{{1, "Bob ^summon^"}, {8, "Bob ^summon^"}}));
    EXPECT_EQ(cpu.Slot(4).card, 1);
    EXPECT_EQ(cpu.Slot(2).card, 8);
    EXPECT_EQ(duel.state.current, 1); // the computer ended its turn
}

// In these cases AutoEndTurn refuses while 1 mana can still cast Cure and while the option is off;
// with the option on, 0 mana and the sacrifice already made, it returns true and passes the move
// to player 2.
TEST_F(TurnFlowTest, AutomaticEndOfTurn) {
    MidDuel(kLocalHuman, kLocalHuman);
    duel.flags.autoEndTurn = true;
    TPlayerState& me = duel.state.Player(1);
    me.handCount = 1;
    me.Hand(1) = 6; // Cure, cost 1
    me.mana = 0;
    duel.state.sacrificedThisTurn = 1;
    me.mana = 1;
    EXPECT_FALSE(AutoEndTurn(duel)); // he can still cast Cure
    me.mana = 0;
    duel.flags.autoEndTurn = false;
    EXPECT_FALSE(AutoEndTurn(duel)); // option off
    duel.flags.autoEndTurn = true;
    EXPECT_TRUE(AutoEndTurn(duel));
    EXPECT_EQ(duel.state.current, 2);
}

// A duel nobody gave parts to plays by the card rules, and plays no made-up computer:
// without a computer opponent, the computer player's turn is logged as an error and ends.
TEST(NewDuel, PlaysByTheCardRules) {
    // A default TDuel, with no parts set by the test, still resolves Ball of Lightning through the
    // card rules.
    TDuel duel;
    SetupScene(duel, "p1* mana=10 power=2 hand=BallOfLightning; sac");
    const TDuelAction ball{kActionUseCard, 1, 0, 0};
    ASSERT_EQ(CheckAction(duel, ball), "");
    RunAction(duel, ball);
    EXPECT_EQ(duel.state.Player(2).life, 40 - 5) << "power + 3";

    TRecordingHost host;
    TDuel vsComputer;
    vsComputer.host = host.Links();
    vsComputer.info = {MakeInfo("Me", kLocalHuman, TripleDeck(1, 30)),
                       MakeInfo("Cpu", 3, TripleDeck(40, 30))};
    ASSERT_EQ(DuelStart(vsComputer), "");
    DuelBegin(vsComputer);
    ASSERT_EQ(vsComputer.state.current, 2) << "the person moves first";
    // The person's end of turn gives the computer turn 2; with no computer opponent it draws to 8
    // cards, logs the error and ends, so the person moves again at turn 3.
    EndTurn(vsComputer);
    EXPECT_TRUE(host.Logged("Error in computer turn - the duel has no computer opponent"));
    EXPECT_EQ(vsComputer.state.current, 2);
    EXPECT_EQ(vsComputer.state.turnNumber, 3);
    EXPECT_EQ(vsComputer.state.Player(1).handCount, 8) << "it drew and did nothing more";
}

// Two computers play whole duels: every duel is decided by turn 100, and the turns
// run one after another instead of nesting.
TEST(TurnFlowDuels, ComputersPlayToTheEndWithoutNesting) {
    // Records the highest and lowest frame address seen in ChooseAction over a whole duel; turns
    // nested inside each other would push the spread up with every turn, so staying under 1024
    // bytes shows each turn starts at about the same stack depth. __builtin_frame_address is a GCC
    // and Clang builtin.
    class TDepthComputer : public TRandomComputer {
    public:
        std::uintptr_t lowest = UINTPTR_MAX;
        std::uintptr_t highest = 0;
        TDuelAction ChooseAction(TDuel& duel) override {
            const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
            lowest = std::min(lowest, here);
            highest = std::max(highest, here);
            return TRandomComputer::ChooseAction(duel);
        }
    };
    // Twelve seeds vary the first player's controller from 1 to 5, its deck size from 30 to 48
    // cards in steps of 3, and league play on even seeds; player 2 is controller 5 in every case.
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        TDepthComputer computer;
        TDuel duel;
        duel.parts.computer = &computer;
        duel.seed = seed;
        duel.flags.league = seed % 2 == 0;
        duel.info = {
            MakeInfo("A", 1 + static_cast<int>(seed % 5), TripleDeck(1, 30 + static_cast<int>(seed % 7) * 3)),
            MakeInfo("B", 5, MakeDeck({{29, 3}, {10, 3}, {52, 3}, {5, 3}, {6, 3}, {2, 3}, {7, 3}}))};
        ASSERT_EQ(DuelStart(duel), "");
        DuelBegin(duel);
        // DuelBegin returns only after the duel has run to its end: a winner is set by turn 100,
        // hands and decks stay within 8 and 50 cards, mana is never negative and the turn loop is
        // no longer running.
        EXPECT_TRUE(duel.flags.aiThinking);
        EXPECT_NE(duel.state.winner, 0);
        EXPECT_LE(duel.state.turnNumber, 100);
        EXPECT_LT(computer.highest - computer.lowest, 1024u);
        for (const TPlayerState& p : duel.state.players) {
            EXPECT_LE(p.handCount, 8);
            EXPECT_LE(p.deckCount, 50);
            EXPECT_GE(p.mana, 0);
        }
        EXPECT_FALSE(duel.turnLoop.running);
    }
}

} // namespace
} // namespace dm
