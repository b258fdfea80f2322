// Smart hints: the flags over a program run, the conditions of hints 1 to 4, the
// event names that carry them, and the event sink in a real duel (hints 3 and 4 in
// place of ending the turn, a sacrifice ending the idle hint).
#include "duel/SmartHints.h"

#include "duel/CardIds.h"
#include "duel/DuelFixtures.h"
#include "duel/DuelRules.h"
#include "duel/DuelScenario.h"
#include "duel/TurnFlow.h"

#include <gtest/gtest.h>
#include <memory>

namespace dm {
namespace {

using test::TRecordingHost;

// Parts are set from RulesDuelParts before SetupScene reads the scene text. The duel lives on the
// heap so that a test can hold several at once and pass *duel to the hint calls.
std::unique_ptr<TDuel> Scene(std::string_view scene) {
    auto duel = std::make_unique<TDuel>();
    duel->parts = RulesDuelParts();
    SetupScene(*duel, scene);
    return duel;
}

// This starts a turn for a player who has not won. The flag test shows that this turns on hints 2,
// 3 and 4, while hint 1 is already on from construction, so each condition test below begins with
// all four allowed.
TSmartHints AllSet() {
    TSmartHints hints;
    hints.TurnStarting(false);
    return hints;
}

// Each flag follows one rule. Showing a hint turns off that hint's flag and the idle flag but
// leaves the others on. TurnStarting(true) turns off hints 2 to 4. DuelStarting(true) turns off
// the idle flag for good, since a later DuelStarting(false) does not bring it back. Sacrificed
// turns off only the idle flag.
TEST(SmartHintFlags, OverAProgramRun) {
    TSmartHints hints;
    EXPECT_TRUE(hints.Flag(kHintIdle));
    EXPECT_FALSE(hints.Flag(kHintSacrifice));
    hints.TurnStarting(false);
    for (const int n : {kHintUnaffordable, kHintSacrifice, kHintSummon}) EXPECT_TRUE(hints.Flag(n));
    hints.Show(kHintSacrifice);
    EXPECT_FALSE(hints.Flag(kHintSacrifice));
    EXPECT_FALSE(hints.Flag(kHintIdle));
    EXPECT_TRUE(hints.Flag(kHintSummon));
    // A player who has won never gets hints again.
    hints.TurnStarting(true);
    for (const int n : {kHintUnaffordable, kHintSacrifice, kHintSummon}) EXPECT_FALSE(hints.Flag(n));
    TSmartHints fresh;
    fresh.DuelStarting(false);
    EXPECT_TRUE(fresh.Flag(kHintIdle));
    fresh.DuelStarting(true);
    EXPECT_FALSE(fresh.Flag(kHintIdle));
    fresh.DuelStarting(false);
    EXPECT_FALSE(fresh.Flag(kHintIdle));
    TSmartHints sacrificing;
    sacrificing.Sacrificed();
    EXPECT_FALSE(sacrificing.Flag(kHintIdle));
}

// Kind 4 with value 27 gives the name SmartHint[4,27], and parsing reads the kind and a signed
// value back. The bad names below show that no hint comes from a missing number, bracket or comma,
// a value that is not a number, a kind of 0 or 7, or another prefix.
TEST(SmartHintSignal, NamesRoundTrip) {
    EXPECT_EQ(HintSignal({kHintSummon, 27}), "SmartHint[4,27]");
    EXPECT_EQ(ParseHintSignal("SmartHint[4,27]"), (THint{kHintSummon, 27}));
    EXPECT_EQ(ParseHintSignal("SmartHint[2,-3]"), (THint{kHintUnaffordable, -3}));
    for (const char* bad : {"SmartHint[4]", "SmartHint[7,1]", "SmartHint[0,1]", "SmartHint[4,x]",
                            "CardUsed[4,1]", "SmartHint[4,1", "SmartHint[,1]"}) {
        EXPECT_FALSE(ParseHintSignal(bad)) << bad;
    }
}

// IdleHint(duel, now, acting) needs now minus startTimeMs to be above 10000 ms, so 11001 - 1000 =
// 10001 passes. It also needs no running action, a hand that is not empty, a duel that is not
// online, no ctl=3 setting, and the idle flag still on.
TEST(SmartHintMoments, IdleHint) {
    const TSmartHints hints = AllSet();
    auto duel = Scene("p1* hand=Cure");
    duel->startTimeMs = 1000;
    EXPECT_EQ(hints.IdleHint(*duel, 11001, false), (THint{kHintIdle, 0}));
    EXPECT_FALSE(hints.IdleHint(*duel, 11000, false)); // 10 s exactly is not more than 10 s
    EXPECT_FALSE(hints.IdleHint(*duel, 20000, true));  // an action runs
    auto empty = Scene("p1*");
    EXPECT_FALSE(hints.IdleHint(*empty, 20000, false));
    auto online = Scene("p1* hand=Cure");
    online->flags.online = true;
    EXPECT_FALSE(hints.IdleHint(*online, 20000, false));
    auto computer = Scene("p1* hand=Cure ctl=3");
    EXPECT_FALSE(hints.IdleHint(*computer, 20000, false));
    TSmartHints shown = AllSet();
    shown.Show(kHintUnaffordable); // any hint ends the idle hint
    EXPECT_FALSE(shown.IdleHint(*duel, 20000, false));
}

// The second argument is a hand position counted from 1. Position 2 is BallOfLightning, which 2
// mana cannot pay for; position 1 is Cure, and position 3 is past the two-card hand. The hint
// carries 4 here, and 4 again with 0 mana in the events test, so the value does not depend on the
// mana held.
TEST(SmartHintMoments, RefusedCardHint) {
    TSmartHints hints = AllSet();
    auto duel = Scene("p1* mana=2 hand=Cure,BallOfLightning");
    EXPECT_EQ(hints.RefusedCardHint(*duel, 2), (THint{kHintUnaffordable, 4}));
    EXPECT_FALSE(hints.RefusedCardHint(*duel, 1)); // affordable: refused for another reason
    EXPECT_FALSE(hints.RefusedCardHint(*duel, 3));
    hints.Show(kHintUnaffordable);
    EXPECT_FALSE(hints.RefusedCardHint(*duel, 2));
}

// Each row builds a fresh duel, so the order of the rows has no effect. The first three rows show
// hint 3 until a sacrifice is made, then hint 4 naming the creature, and nothing at all with no
// mana. With power 4 there is no hint 3.
TEST(SmartHintMoments, EndTurnHints) {
    const TSmartHints hints = AllSet();
    struct TCase {
        const char* scene;
        std::optional<THint> hint;
    };
    const TCase cases[] = {
        {"p1* mana=3 power=3 hand=FireSpirit", THint{kHintSacrifice, 0}},
        {"p1* mana=3 power=3 hand=FireSpirit; sac", THint{kHintSummon, card::kFireSpirit}},
        {"p1* mana=0 power=3 hand=FireSpirit; sac", std::nullopt},
        {"p1* mana=3 power=4 hand=FireSpirit", std::nullopt},
        {"p1*", std::nullopt},
        // Spells and rare creatures do not count; the first affordable creature does.
        {"p1* mana=6 hand=Cure,MindMaster,OrcSoldier; sac", THint{kHintSummon, card::kOrcSoldier}},
        // Lord of the Coast lowers the cost of creatures.
        {"p1* mana=3 slots=LordOfTheCoast hand=IceGuard; sac", THint{kHintSummon, card::kIceGuard}},
        {"p1* mana=2 hand=IceGuard; sac", std::nullopt},
    };
    for (const TCase& c : cases) {
        const auto duel = Scene(c.scene);
        EXPECT_EQ(hints.EndTurnHint(*duel), c.hint) << c.scene;
    }
    // Once hint 3 has been shown, the same hand goes straight to hint 4, even though no sacrifice
    // was made.
    TSmartHints onlyFour = AllSet();
    onlyFour.Show(kHintSacrifice);
    EXPECT_EQ(onlyFour.EndTurnHint(*Scene("p1* mana=3 hand=FireSpirit")),
              (THint{kHintSummon, card::kFireSpirit}));
}

// The duel's host is assigned before its events pointer, because assigning Links() replaces the
// whole host value and would overwrite that pointer. After that, each EndTurn shows one pending
// hint instead of passing the turn.
TEST(SmartHintEvents, HintsInPlaceOfEndingTheTurn) {
    TRecordingHost host;
    TSmartHints hints;
    auto duel = Scene("p1* mana=3 power=1 hand=FireSpirit,Cure list=Cure*3; p2 ctl=-1 hand=Cure deck=Cure");
    TSmartHintEvents events(hints, *duel, host);
    duel->host = host.Links();
    duel->host.events = &events;
    events.ScreenReset();
    events.TurnStarting(1);
    EXPECT_EQ(host.turnStarts, (std::vector<int>{1}));
    EXPECT_EQ(host.screenResets, 1);

    EndTurn(*duel);
    EXPECT_EQ(duel->state.current, 1);
    EXPECT_EQ(host.signals.back(), "SmartHint[3,0]");
    EndTurn(*duel);
    EXPECT_EQ(duel->state.current, 1);
    EXPECT_EQ(host.signals.back(), "SmartHint[4,1]");
    EndTurn(*duel);
    EXPECT_EQ(duel->state.current, 2); // the third click ends the turn

    // Hint 2 by the screen's call; the sacrifice sound ends the idle hint.
    TSmartHints more;
    more.TurnStarting(false);
    auto poor = Scene("p1* mana=0 hand=BallOfLightning");
    TSmartHintEvents poorEvents(more, *poor, host);
    EXPECT_TRUE(poorEvents.ShowRefusedCardHint(1));
    EXPECT_EQ(host.signals.back(), "SmartHint[2,4]");
    EXPECT_FALSE(poorEvents.ShowRefusedCardHint(1));
    TSmartHints idle;
    // A sacrifice sound that passes through Signal is sent on to the host unchanged and also turns
    // off the idle flag, so the idle hint stays off even at 60 s.
    TSmartHintEvents idleEvents(idle, *poor, host);
    idleEvents.Signal("sound\\play\\cardsacrificed");
    EXPECT_FALSE(idle.Flag(kHintIdle));
    EXPECT_EQ(host.signals.back(), "sound\\play\\cardsacrificed");
    EXPECT_FALSE(idleEvents.ShowIdleHint(60000, false));
}

// With hasWon set, hints stay off. The first EndTurn passes the turn to player 2, and no recorded
// signal parses as a hint.
TEST(SmartHintEvents, WinnersSeeNoHints) {
    TRecordingHost host;
    TSmartHints hints;
    auto duel = Scene("p1* mana=3 power=1 hand=FireSpirit; p2 ctl=-1");
    duel->flags.hasWon = true;
    TSmartHintEvents events(hints, *duel, host);
    duel->host = host.Links();
    duel->host.events = &events;
    events.ScreenReset();
    events.TurnStarting(1);
    EndTurn(*duel);
    EXPECT_EQ(duel->state.current, 2);
    for (const std::string& s : host.signals) EXPECT_FALSE(ParseHintSignal(s)) << s;
}

} // namespace
} // namespace dm
