// Rules that reach both players, played as written and with the players exchanged:
// the two computers of a network duel hold the players in opposite orders, so every
// rule must give each player the same result, byte for byte, and the same duel log,
// whichever of them the engine holds as player 1 (CheckRow plays both orders).
#include "duel/CardIds.h"
#include "duel/Scenario.h"

#include <gtest/gtest.h>

namespace dm {
namespace {

using namespace card;
using test::CheckRows;
using test::TRuleRow;

TEST(BothSides, TwoSidedRulesPlayTheSameWhoeverIsPlayer1) {
    static const TRuleRow rows[] = {
        // The caster's side is hit first; his Apprentice adds 2 to every hit, also
        // after it has died in the first batch.
        {kCursedRain, "p1 mana=4 hand=CursedRain slots=FaerieApprentice; p2 slots=Minotaur", "use 1",
         "p1.mana=0 p1.hand= p1.s1=. p2.s1=Minotaur:5"},
        {kCursedRain,
         "p1 slots=FaerieApprentice,Minotaur; p2* mana=4 hand=CursedRain slots=FaerieApprentice,Minotaur",
         "use 1", "p2.mana=0 p2.hand= p1.s1=. p1.s2=Minotaur:5 p2.s1=. p2.s2=Minotaur:5"},
        {kArmageddon, "p1 mana=4 power=3 hand=Armageddon slots=Griffon; p2 power=1 slots=Minotaur", "use 1",
         "p1.mana=0 p1.hand= p1.power=1 p2.power=0 p1.s1=. p2.s1=."},
        {kBargul, "p1 mana=4 hand=Bargul slots=FaerieApprentice; p2 slots=FaerieApprentice,Minotaur",
         "use 1 2", "p1.mana=0 p1.hand= p1.s1=. p1.s2=Bargul:12s p2.s1=. p2.s2=Minotaur:3",
         "^Bargul^ ^damages all creatures^"},
        // The caster's own loss comes first and decides the duel.
        {kGoblinWitch, "p1 mana=2 hand=GoblinWitch slots=.,WingedAvenger; p2 life=5 slots=WingedAvenger",
         "use 1 1", "p1.mana=0 p1.hand= p1.s1=GoblinWitch:10s p2.life=0 winner=1"},
        {kLordOfPain, "p1 hand=Cure slots=LordOfPain,WallOfFire; p2 slots=WallOfIce", "sac 1",
         "p1.mana=1 p1.power=1 p1.hand= sac=1 p1.s2=WallOfFire:19 p2.s1=WallOfIce:5",
         "^Lord of Pain^ ^deals^ 5 ^damage to each wall^"},
    };
    EXPECT_EQ(CheckRows(rows), "");
}

} // namespace
} // namespace dm
