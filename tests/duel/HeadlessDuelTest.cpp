// Headless duels and scenario files: the side kinds, the action message, whole duels
// on one engine and mirrored on two (equal results, a tampered engine caught before
// the next action), and scenario files (parsing with every value checked, rendering
// back, actions through the players' checks, errors naming their line).
#include "duel/HeadlessDuel.h"

#include "duel/CardIds.h"
#include "duel/ClassicDeck.h"
#include "duel/DuelRandom.h"
#include "duel/DuelRules.h"
#include "duel/DuelScenario.h"

#include <array>
#include <gtest/gtest.h>
#include <memory>

namespace dm {
namespace {

// Two classic decks, made once: generating them is the slow part of a headless duel.
const TDeck& ClassicDeck(int which) {
    // The decks are built on the first call and kept for the rest of the run. Both come from one
    // seed variable starting at 2024, so every test uses the same pair.
    static const std::array<TDeck, 2> decks = [] {
        std::array<TDeck, 2> d;
        std::uint32_t seed = 2024;
        for (TDeck& deck : d) GenerateClassicDeck(deck, 0, seed);
        return d;
    }();
    // at() throws std::out_of_range for any index other than 0 or 1.
    return decks.at(static_cast<std::size_t>(which));
}

// Only the name and the deck are set; every other participant field keeps its default.
TPlayerInfo Side(std::string_view name, int deck) {
    TPlayerInfo info;
    info.name.Set(name);
    info.deck = ClassicDeck(deck);
    return info;
}

// ParseSideKind gives an empty result for anything other than "random" or "ai" followed by a
// single digit from 1 to 5. The match is case-sensitive, and an accepted kind prints back under
// the same name.
TEST(HeadlessSides, ParseKinds) {
    EXPECT_EQ(ParseSideKind("random"), (TSideKind{false, 0}));
    EXPECT_EQ(ParseSideKind("ai1"), (TSideKind{true, 1}));
    EXPECT_EQ(ParseSideKind("ai5")->Name(), "ai5");
    for (const char* bad : {"ai0", "ai6", "AI3", "ai", "ai33", "", "rand"})
        EXPECT_FALSE(ParseSideKind(bad)) << bad;
}

// Each action crosses as an eight-byte message: byte 0 is 0 and byte 1 is 10 plus the action kind,
// with the hash carried alongside. Decoding must return the same action and hash, negative targets
// and hash included. A two-byte message, a byte 1 of 14 and a nonzero byte 0 are all refused.
TEST(HeadlessMessages, ActionsCrossAsEightBytes) {
    const TDuelAction actions[] = {
        {kActionEndTurn, 0, 0, 0},   {kActionUseCard, 8, -6, 0},   {kActionUseCard, 1, 50, 0},
        {kActionSacrifice, 3, 0, 0}, {kActionUseAbility, 6, 2, 0},
    };
    for (const TDuelAction& a : actions) {
        const TActionMessage m = EncodeActionMessage(a, -987654);
        EXPECT_EQ(m[0], 0);
        EXPECT_EQ(m[1], 10 + a.kind);
        TDuelAction back;
        std::int32_t hash = 0;
        ASSERT_TRUE(DecodeActionMessage(m, back, hash));
        EXPECT_EQ(back, a);
        EXPECT_EQ(hash, -987654);
    }
    TDuelAction unused;
    std::int32_t hash = 0;
    const std::uint8_t surrender[] = {0, 14};
    const std::uint8_t wrongType[] = {0, 14, 0, 0, 0, 0, 0, 0};
    const std::uint8_t notDuel[] = {1, 10, 0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(DecodeActionMessage(surrender, unused, hash));
    EXPECT_FALSE(DecodeActionMessage(wrongType, unused, hash));
    EXPECT_FALSE(DecodeActionMessage(notDuel, unused, hash));
}

// For seeds 1 to 4, each duel is played once on one engine and once mirrored on two. Both choosers
// are reseeded identically before each run, so the two runs see the same choices and must agree on
// winner, turns, actions and final hash.
TEST(HeadlessDuels, RandomDuelsEndAndMirrorsAgree) {
    for (std::uint32_t s = 1; s <= 4; ++s) {
        const std::uint32_t seed = s;
        const TPlayerInfo one = Side("One", 0);
        const TPlayerInfo two = Side("Two", 1);
        TRandomChooser a, b;
        a.NewDuel(s);
        // The second chooser's seed is offset by 100 so that the two sides do not make identical
        // picks.
        b.NewDuel(s + 100);
        const THeadlessResult single = PlayHeadlessDuel(one, two, seed, a, b, {});
        ASSERT_EQ(single.failure, "") << "seed " << s;
        EXPECT_TRUE(single.winner == 1 || single.winner == 2);
        EXPECT_LE(single.turns, 100);
        // Actions must be greater than turns - 1, so there is at least one action per turn.
        EXPECT_GT(single.actions, single.turns - 1);

        // Reseeding restarts both choosers' sequences, so the mirrored duel replays the choices of
        // the single-engine run.
        a.NewDuel(s);
        b.NewDuel(s + 100);
        THeadlessOptions mirrored;
        mirrored.mirror = true;
        const THeadlessResult mirror = PlayHeadlessDuel(one, two, seed, a, b, mirrored);
        ASSERT_EQ(mirror.failure, "") << "seed " << s;
        EXPECT_EQ(mirror.winner, single.winner);
        EXPECT_EQ(mirror.turns, single.turns);
        EXPECT_EQ(mirror.actions, single.actions);
        EXPECT_EQ(mirror.hash, single.hash);
    }
}

// Plays at random but changes its own engine's state once, as a fault would.
class TTamperingChooser : public TRandomChooser {
public:
    using TTamper = void (*)(TPlayerState&);
    explicit TTamperingChooser(TTamper tamper) : tamper_(tamper) {}
    TDuelAction Choose(TDuel& duel) override {
        // after_ counts down from 3, so the change hits the player on move just before the third
        // choice. After that the count only goes further below zero, so the tamper never fires
        // again.
        if (--after_ == 0) tamper_(duel.state.Player(duel.state.current));
        return TRandomChooser::Choose(duel);
    }

private:
    TTamper tamper_;
    int after_ = 3;
};

// The hash sees the player's life; it cannot see the life of slot 1 or 5 (their bytes
// cancel out in it), so the mirror compares the records themselves too.
TEST(HeadlessDuels, MirrorCatchesADivergedEngine) {
    struct TCase {
        TTamperingChooser::TTamper tamper;
        const char* reported;
    };
    // Slot 1 starts at byte 8 of a player record, and its life is the slot's third byte, which
    // gives byte 10. Slot 5 starts at 8 + 4 * 6 = 32, which gives byte 34.
    static const TCase cases[] = {
        {[](TPlayerState& p) { p.life += 1; }, "wrong hash received with action 3"},
        {[](TPlayerState& p) { p.Slot(1).life += 1; }, "player records differ at byte 10"},
        {[](TPlayerState& p) { p.Slot(5).life += 1; }, "player records differ at byte 34"},
    };
    for (const TCase& c : cases) {
        TPlayerState probe;
        c.tamper(probe);
        // This hashes a state whose player 1 holds the tampered record and compares it with the
        // hash of a default state. A case's report must mention "hash" exactly when the hash
        // notices the change, which keeps the table right about which check catches each fault.
        const bool hashSees = DuelHash(TDuelState{.players = {probe, {}}}) != DuelHash(TDuelState{});
        EXPECT_EQ(hashSees, std::string_view(c.reported).find("hash") != std::string_view::npos)
            << c.reported;

        TTamperingChooser a(c.tamper);
        TRandomChooser b;
        THeadlessOptions mirrored;
        mirrored.mirror = true;
        // Only chooser a tampers, so only the engine it chooses on drifts; seed 7 fixes the rest
        // of the duel.
        const THeadlessResult result = PlayHeadlessDuel(Side("One", 0), Side("Two", 1), 7, a, b, mirrored);
        EXPECT_TRUE(result.desync) << c.reported;
        EXPECT_NE(result.failure.find(c.reported), std::string::npos) << result.failure;
        // A duel stopped by a desync reports no winner.
        EXPECT_EQ(result.winner, 0);
    }
}

TEST(HeadlessDuels, ComputerSidesPlayLegally) {
    const std::uint32_t seed = 11;
    const TPlayerInfo one = Side("One", 0);
    const TPlayerInfo two = Side("Two", 1);
    TPositionTable table;
    // Both computer opponents share one position table.
    TComputerOpponent low(&table), high(&table);
    TComputerChooser a(low, 1), b(high, 2);
    THeadlessOptions mirrored;
    mirrored.mirror = true;
    const THeadlessResult result = PlayHeadlessDuel(one, two, seed, a, b, mirrored);
    EXPECT_EQ(result.failure, "");
    EXPECT_NE(result.winner, 0);
}

TEST(HeadlessDuels, RefusedDecksStopBeforePlay) {
    const std::uint32_t seed = 1;
    TPlayerInfo one = Side("One", 0);
    TPlayerInfo two = Side("Two", 1);
    // Nine copies of one card break the three-copy limit, so the duel is refused before any action
    // is played.
    two.deck.Entry(1).copies = 9;
    TRandomChooser a, b;
    const THeadlessResult result = PlayHeadlessDuel(one, two, seed, a, b, {});
    EXPECT_NE(result.failure, "");
    EXPECT_EQ(result.actions, 0);
}

// A name also matches when written in lower case, and digits give ids from 1 to 224. Zero, 225,
// unknown names, empty text and trailing junk are all refused.
TEST(Scenario, CardsByIdOrName) {
    EXPECT_EQ(ScenarioCard("FireBolt"), card::kFireBolt);
    EXPECT_EQ(ScenarioCard("goblinswatchtower"), card::kGoblinsWatchtower);
    EXPECT_EQ(ScenarioCard("224"), 224);
    for (const char* bad : {"0", "225", "Nothing", "", "12x"}) EXPECT_FALSE(ScenarioCard(bad)) << bad;
}

TEST(Scenario, RendersWhatItReads) {
    // A ';' separates the player parts from the shared fields, a '*' marks the player on move (p2*
    // sets current to 2), and '.' is an empty slot. "FireSpirit:3-2s" parses to the slot {1, 0, 3,
    // -2, FireSpirit} checked below.
    const char* scene =
        "p1 life=12 mana=3 power=2 slots=FireSpirit:3-2s,.,IceGuard+4u,ForestSpritesu hand=FireBolt,51 "
        "deck=Cure,Titan list=Materialize,FireBolt*2 ctl=-1 name=North; "
        "p2* life=-3 slots=.,.,.,.,.,ForestSprite ctl=4; turn=17 sac rituals=2 airwater=1 winner=1";
    TDuel duel;
    SetupScene(duel, scene);
    EXPECT_EQ(duel.state.current, 2);
    EXPECT_EQ(duel.state.Player(1).Slot(1), (TSlot{1, 0, 3, -2, card::kFireSpirit}));
    EXPECT_EQ(
        duel.state.Player(1).Slot(4),
        (TSlot{1, 1, static_cast<std::int8_t>(CardInfo(card::kForestSprite).life), 0, card::kForestSprite}));
    // The first card of deck= lands at entry deckCount, the last filled place of the working deck.
    EXPECT_EQ(duel.state.Player(1).deck.Entry(duel.state.Player(1).deckCount).card, card::kCure);
    EXPECT_EQ(duel.Info(1).deck.Entry(2), (TDeckEntry{card::kFireBolt, 2}));
    // Rendering writes every field. Missing slots appear as '.', unset mana and power as 0, the
    // unset name as P2 and sac as 1, and hand id 51 is written by its card name. There is one line
    // per player plus one shared line.
    const std::string text = RenderScene(duel);
    EXPECT_EQ(text,
              "p1 life=12 mana=3 power=2 slots=FireSpirit:3-2s,.,IceGuard+4u,ForestSpritesu,.,. "
              "hand=FireBolt,VyreanBolt "
              "deck=Cure,Titan list=Materialize,FireBolt*2 ctl=-1 name=North\n"
              "p2* life=-3 mana=0 power=0 slots=.,.,.,.,.,ForestSprite hand= deck= list= ctl=4 name=P2\n"
              "turn=17 sac=1 rituals=2 airwater=1 winner=1\n");
    // Reading the rendered text back must give the same state and the same participant records.
    TDuel again;
    SetupScene(again, text);
    EXPECT_EQ(again.state, duel.state);
    EXPECT_EQ(again.info, duel.info);
}

// Whatever position the actions lead to reads back as itself, even where the rules
// take a field past what a made-up position would hold.
TEST(Scenario, PlayedPositionsReadBack) {
    const char* files[] = {
        "p1* power=9999 slots=WallOfRevival\nend\nend\n",            // mana 10001
        "p1* power=32767 slots=WallOfRevival\nend\nend\n",           // mana wraps below 0
        "p1 power=2 hand=FireSpirit; p2*; turn=100\nend\nuse 1 3\n", // turn 101, FireSpirits
    };
    for (const char* file : files) {
        // RunScenario returns the played position as scene text, or an error; no log sink is
        // passed here.
        const TScenarioOutcome played = RunScenario(file, nullptr);
        ASSERT_EQ(played.error, "") << file;
        // The rendered text is run again as a file with no actions, and it must come back
        // unchanged.
        const TScenarioOutcome again = RunScenario(played.state, nullptr);
        EXPECT_EQ(again.error, "") << played.state;
        EXPECT_EQ(again.state, played.state);
    }
}

// Every scene must throw TScenarioError and leave the duel exactly as it was before. The duel is
// marked with life 77 so that a reset would show. Mana and power must fit 16 bits, slot values
// after ':' or '+' must fit a signed byte, turn must fit a byte, and a player part may not hold
// seven slots, nine hand cards, four copies, controller 6, an empty name, a missing value or an
// unknown key.
TEST(Scenario, BadScenesChangeNothing) {
    const char* bad[] = {
        "p1 life=abc",
        "p1 mana=-32769",
        "p1 power=32768",
        "p1 slots=1,2,3,4,5,6,7",
        "p1 slots=Cure",
        "p1 slots=FireSpirit:-129",
        "p1 slots=FireSpirit:128",
        "p1 slots=FireSpirit+128",
        "p1 hand=1,1,1,1,1,1,1,1,1",
        "p1 hand=Nothing",
        "p1 list=Cure*4",
        "p1 ctl=6",
        "p1 name=",
        "p1 life",
        "p3 life=1",
        "turn=256",
        "winner=3",
        "p1 colour=red",
        "p1 slots=FireSpirit:5x",
    };
    for (const char* scene : bad) {
        TDuel duel;
        duel.state.Player(1).life = 77;
        const TDuelState before = duel.state;
        EXPECT_THROW(SetupScene(duel, scene), TScenarioError) << scene;
        EXPECT_EQ(duel.state, before) << scene;
    }
    // 17 entries of three copies are more than a deck list holds.
    std::string list = "p1 list=";
    // This builds "p1 list=1*3,2*3,...,17*3", which holds 51 cards.
    for (int i = 1; i <= 17; ++i) list += (i > 1 ? "," : "") + std::to_string(i) + "*3";
    TDuel duel;
    EXPECT_THROW(SetupScene(duel, list), TScenarioError);
}

// The accepted file mixes a comment line, a CRLF ending and a blank line. "use 1 -1" casts the
// FireBolt; the FireSpirit is then first in the hand, so "use 1 2" puts it in slot 2, leaving mana
// 1 of 3.
TEST(Scenario, FilesPlayTheirActionsAfterTheChecks) {
    class TLines : public IDuelLogSink {
    public:
        std::vector<std::string> lines;
        // Collects every message shown while the actions run; the test asks only that there be at
        // least one.
        void ShowMessage(std::string_view text) override { lines.emplace_back(text); }
    } log;
    const TScenarioOutcome ok = RunScenario("# a bolt and a summon\n"
                                            "p1* mana=3 hand=FireBolt,FireSpirit\r\n"
                                            "p2 slots=IceGuard\n"
                                            "\n"
                                            "use 1 -1\n"
                                            "use 1 2\n",
                                            &log);
    ASSERT_EQ(ok.error, "");
    EXPECT_NE(ok.state.find("p1* life=38 mana=1 power=0 slots=.,FireSpirits,"), std::string::npos)
        << ok.state;
    EXPECT_NE(ok.state.find("p2 life=40 mana=0 power=0 slots=IceGuard:11,"), std::string::npos) << ok.state;
    EXPECT_FALSE(log.lines.empty());

    struct TCase {
        const char* file;
        const char* error;
    };
    // Each failing file must give an error that starts with its line number, and no state text.
    // The failures are an action the players' checks refuse, a position line after an action, hand
    // position 9, "end" with extra words, a bad number, and "sac" given two numbers.
    const TCase cases[] = {
        {"p1* mana=0 hand=FireBolt\np2 slots=IceGuard\nuse 1 -1\n", "line 3: refused: "},
        {"p1* hand=FireBolt\nuse 1 -1\np2 life=3\n", "line 3: the position must come before the actions"},
        {"p1* hand=FireBolt\nuse 9\n", "line 2: a hand position must be a number from 1 to 8"},
        {"p1* hand=FireBolt\nend now\n", "line 2: \"end\" takes nothing more"},
        {"p1* mana=x\n", "line 1: mana must be a number"},
        {"p1* hand=FireBolt\nsac 1 2\n", "line 2: \"sac\" takes a hand position"},
    };
    for (const TCase& c : cases) {
        const TScenarioOutcome outcome = RunScenario(c.file, nullptr);
        // Calling rfind at position 0 makes this a prefix check.
        EXPECT_EQ(outcome.error.rfind(c.error, 0), 0u) << outcome.error;
        EXPECT_EQ(outcome.state, "");
    }
}

} // namespace
} // namespace dm
