// The shared combat rules, one table per rule group: damage and its modifiers, attack
// values, attacks with their per-turn rules, deaths and killer bonuses, the card and
// life operations, and the triggers of creatures in play. Rows are written in the
// scenario notation (Scenario.h).
#include "duel/Combat.h"

#include "duel/CardIds.h"
#include "duel/Scenario.h"

#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace dm {
namespace {

using namespace card;
using test::CheckRows;
using test::TRuleRow;
using test::TScene;

TEST(CombatRules, DamageAndItsModifiers) {
    static const TRuleRow rows[] = {
        // Ice Guard halves damage to its owner; the player takes the larger half.
        {kIceGuard, "p2 slots=IceGuard", "damage spell 9 p1 p2", "p2.life=35"},
        {kIceGuard, "p2 slots=IceGuard,Minotaur", "damage spell 9 p1 p2.s2", "p2.s2=Minotaur:6"},
        // Slot order decides: halving first gives 8 > 4 > 3, the armorer first 8 > 7 > 4.
        {kIceGuard, "p2 slots=IceGuard,ElfArmorer", "damage effect 8 p1 p2", "p2.life=37"},
        {kElfArmorer, "p2 slots=ElfArmorer,IceGuard", "damage effect 8 p1 p2", "p2.life=36"},
        // The current player's slots come first: +2 then halved, or halved then +2.
        {kFaerieApprentice, "p1 slots=FaerieApprentice; p2 slots=IceGuard", "damage spell 8 p1 p2",
         "p2.life=35"},
        {kFaerieApprentice, "p1 slots=FaerieApprentice; p2* slots=IceGuard", "damage spell 8 p1 p2",
         "p2.life=34"},
        {kElfArmorer, "p1 slots=.,Minotaur; p2 slots=ElfArmorer,Minotaur", "damage attack 5 p1.s2 p2.s2",
         "p2.s2=Minotaur:11", "^Minotaur^ ^attacks^"},
        {kElfArmorer, "p2 slots=ElfArmorer", "damage effect 0 p1 p2", ""},
        {kFaerieApprentice, "p1 slots=FaerieApprentice; p2 slots=.,Minotaur", "damage spell 5 p1 p2.s2",
         "p2.s2=Minotaur:8", "P1 ^deals^ 7 ^damage to`creature^ ^Minotaur^"},
        {kFaerieApprentice, "p1 slots=FaerieApprentice; p2 slots=.,Minotaur", "damage effect 5 p1.s1 p2.s2",
         "p2.s2=Minotaur:10", "^Faerie Apprentice^ ^deals^ 5 ^damage to`creature^ ^Minotaur^"},
        {kElfDefender, "p2 slots=ElfDefender", "damage spell 5 p1 p2.s1", "p2.s1=ElfDefender:6"},
        {kElfDefender, "p2 slots=ElfDefender", "damage spell 5 p1 p2", "p2.life=35"},
        {kElfDefender, "p1 slots=Minotaur; p2 slots=ElfDefender", "damage attack 5 p1.s1 p2.s1",
         "p2.s1=ElfDefender:4"},
        {kGiantTurtle, "p1 slots=Minotaur; p2 slots=GiantTurtle", "damage attack 5 p1.s1 p2.s1",
         "p2.s1=GiantTurtle:13"},
        {kGiantTurtle, "p2 slots=GiantTurtle", "damage spell 2 p1 p2.s1", ""},
        {kIceGolem, "p2 slots=IceGolem", "damage spell 9 p1 p2.s1", ""},
        {kStoneGolem, "p2 slots=StoneGolem", "damage effect 9 p1 p2.s1", ""},
        {kMithrilGolem, "p2 slots=MithrilGolem", "damage spell 9 p1 p2.s1", ""},
        {kBargul, "p2 slots=Bargul", "damage effect 9 p1 p2.s1", ""},
        {kClayGolem, "p1 slots=Minotaur; p2 slots=ClayGolem", "damage attack 5 p1.s1 p2.s1",
         "p2.s1=ClayGolem:10"},
        {kStormDrake, "p2 slots=StormDrake", "damage spell 3 p1 p2.s1", "p2.s1=StormDrake:10"},
        {kStormDrake, "p2 slots=ElfArmorer,StormDrake", "damage spell 1 p1 p2.s2", ""},
        // A creature takes at most its life; it waits at 0 for CheckDefeat.
        {kMinotaur, "p2 slots=Griffon", "damage spell 25 p1 p2.s1", "p2.s1=Griffon:0"},
        {kMinotaur, "p2 slots=Griffon", "damage spell 5 p1 p2.s3", ""},
        // An all-enemies attack runs from slot 6 down to the player, skipping empty slots.
        {kForestSprite, "p1 slots=ForestSprite; p2 slots=.,Minotaur,.,.,Griffon", "attack 1",
         "p2.s2=Minotaur:14 p2.s5=Griffon:9 p2.life=39", "^Forest Sprite^ ^attacks^"},
        {kForestSprite, "p1 slots=ForestSprite+4; p2 slots=.,Griffon:3,ElfArmorer", "attack 1",
         "p2.s2=. p2.s3=ElfArmorer:5 p2.life=36"},
        // Wall of Reflection returns the damage that killed it, even from a dying wall.
        {kWallOfReflection, "p1 slots=Minotaur; p2 slots=WallOfReflection:5", "attack 1",
         "p1.s1=Minotaur:10 p2.s1=."},
        {kWallOfReflection, "p1 slots=Minotaur; p2 slots=WallOfReflection", "damage spell 5 p1 p2.s1",
         "p2.s1=WallOfReflection:20"},
        // Two walls facing each other trade until both are dead.
        {kWallOfReflection, "p1 slots=WallOfReflection+2; p2 slots=WallOfReflection", "attack 1",
         "p1.s1=. p2.s1=."},
        {kFaerieLord, "p1 slots=Minotaur,FaerieLord hand=Cure deck=FireBolt", "attack 1",
         "p2.life=35 p1.hand=Cure,FireBolt p1.deck="},
        {kFaerieLord, "p1 slots=Minotaur,FaerieLord hand=Cure,Cure,Cure deck=FireBolt", "attack 1",
         "p2.life=35"},
        {kFaerieLord, "p1 slots=FaerieLord deck=FireBolt", "damage spell 5 p1 p2", "p2.life=35"},
        {kWallOfSilence, "p1 slots=Minotaur hand=Cure,FireBolt; p2 slots=.,WallOfSilence deck=Griffon",
         "attack 1", "p2.life=35 p1.hand=FireBolt p2.hand=Griffon p2.deck="},
        {kWallOfSilence, "p1 slots=Minotaur,WallOfSilence,WallOfSilence hand=Cure deck=Griffon", "attack 1",
         "p2.life=35 p1.hand="},
        // Area damage: the opponent's slots; the opponent too; then the own slots.
        {kEfreet, "p1 slots=Minotaur; p2 slots=Griffon,.,ElfHealer", "area 0 effect 3 p1.s1",
         "p2.s1=Griffon:7 p2.s3=ElfHealer:8"},
        {kInferno, "p2 slots=Griffon", "area 1 spell 3 p1", "p2.s1=Griffon:7 p2.life=37"},
        {kLightningStorm, "p1 slots=Minotaur,Griffon; p2 slots=Griffon", "area 2 spell 4 p1",
         "p1.s1=Minotaur:11 p1.s2=Griffon:6 p2.s1=Griffon:6"},
    };
    EXPECT_EQ(CheckRows(rows), "");
}

TEST(CombatRules, AttackValues) {
    struct TCase {
        const char* scene;
        int owner, slot, attack;
    };
    static const TCase cases[] = {
        {"p1 power=4 slots=FireElemental", 1, 1, 4},
        {"p1 slots=FireElemental", 1, 1, 0},
        {"p1 slots=MerfolkShaman,MerfolkOverlord,MerfolkOverlord", 1, 1, 5},
        {"p1 slots=MerfolkShaman,MerfolkOverlord,MerfolkOverlord", 1, 2, 6},
        {"p1 slots=ElvenLord,Griffon,Minotaur; p2 slots=Griffon", 1, 1, 5},
        {"p1 slots=ElvenLord,Griffon:0", 1, 1, 3},
        {"p1 slots=ForestSnake; p2 slots=Griffon", 1, 1, 5},
        {"p1 slots=ForestSnake", 1, 1, 3},
        {"p1 slots=FaerieAssassin", 1, 1, 10},
        {"p1 slots=FaerieAssassin; p2 slots=Griffon", 1, 1, 3},
        {"p1 slots=DwarvenSoldier,DwarvenScout; p2 slots=DwarvenPriest", 1, 1, 7},
        {"p1 slots=Griffon,OrcChieftain", 1, 1, 4},
        {"p1 slots=Griffon,OrcChieftain", 1, 2, 3},
        {"p1 slots=WallOfFire,OrcChieftain", 1, 1, 0},
        {"p1 power=2 slots=FireElemental,OrcChieftain", 1, 1, 3},
        {"p1 slots=Griffon,FaerieTactician,Minotaur,.,Wyvern", 1, 1, 5},
        {"p1 slots=Griffon,FaerieTactician,Minotaur,.,Wyvern", 1, 3, 7},
        {"p1 slots=Griffon,FaerieTactician,Minotaur,.,Wyvern", 1, 5, 4},
        {"p1 slots=Griffon; p2 slots=WallOfPeace,WallOfPeace", 1, 1, 1},
        {"p1 slots=MerfolkShaman; p2 slots=WallOfPeace,WallOfPeace", 1, 1, 0},
        // The cards of other slots count while they are there, dead or alive.
        {"p1 slots=DwarvenSoldier,DwarvenScout:0", 1, 1, 6},
        {"p1 slots=MerfolkShaman,MerfolkOverlord:0", 1, 1, 3},
        {"p1 slots=Griffon,OrcChieftain:0", 1, 1, 4},
        {"p1 slots=Griffon,FaerieTactician:0", 1, 1, 5},
        {"p1 slots=Griffon; p2 slots=WallOfPeace:0", 1, 1, 2},
        {"p1 slots=Griffon+2", 1, 1, 5},
        {"p2 slots=.,Griffon-5", 2, 2, 0},
        {"p1 slots=.", 1, 1, 0},
    };
    for (const TCase& c : cases) {
        TScene scene(c.scene);
        EXPECT_EQ(AttackValue(scene.Duel(), c.owner, c.slot), c.attack) << c.scene << " slot " << c.slot;
    }
}

TEST(CombatRules, AttacksAndPerTurnRules) {
    static const TRuleRow rows[] = {
        {kMinotaur, "p1 slots=Minotaur; p2 slots=Griffon", "attack 1", "p2.s1=Griffon:5",
         "^Minotaur^ ^attacks^"},
        {kMinotaur, "p1 slots=Minotaur; p2 slots=.,Griffon", "attack 1", "p2.life=35"},
        {kMinotaur, "p1 slots=Minotaur:15s", "attack 1", ""},
        {kWyvern, "p1 slots=Wyvern:12s", "attack 1", "p2.life=36"},
        {kWallOfFire, "p1 slots=WallOfFire", "attack 1", ""},
        {kSeaSprite, "p1 slots=SeaSprite", "attack 1", "p1.life=38 p2.life=34"},
        {kIceGuard, "p1 slots=IceGuard", "attack 1", "p1.s1=IceGuard:17 p2.life=37",
         "^Ice Guard^ ^loses 3 life^"},
        {kIceGolem, "p1 slots=IceGolem:3", "attack 1", "p1.s1=.", "^Ice Golem^ ^loses^ 3 ^life`2^"},
        {kIceElemental, "p1 power=2 slots=IceElemental:4", "attack 1", "p1.s1=IceElemental:1 p2.life=38"},
        {kWallOfIce, "p1 slots=WallOfIce:2", "attack 1", "p1.s1=."},
        {kCaveTroll, "p1 slots=CaveTroll:10", "attack 1", "p1.s1=CaveTroll:14 p2.life=36",
         "^Cave Troll^ ^regenerates^ 4 ^life`2^"},
        {kBastionOfDarkness, "p1 slots=BastionOfDarkness:39", "attack 1", "p1.s1=BastionOfDarkness:40"},
        {kWallOfPeace, "p1 slots=WallOfPeace deck=Cure; rituals=1", "attack 1", "p1.hand=Cure p1.deck="},
        {kWallOfPeace, "p1 slots=WallOfPeace deck=Cure", "attack 1", ""},
        {kWallOfPeace, "p1 slots=WallOfPeace:16+3s deck=Cure; rituals=1", "attack 1",
         "p1.hand=Cure p1.deck="},
        {kWallOfPeace, "p1 slots=WallOfPeace:16+3", "attack 1", "p2.life=37"},
        {kWallOfMagic, "p1 slots=WallOfMagic deck=Cure; airwater=1", "attack 1", "p1.hand=Cure p1.deck="},
        {kOceanMaster, "p1 slots=OceanMaster; p2 power=3", "attack 1", "p2.life=36 p2.power=1",
         "^Ocean Master^ ^reduces`power^ P2^'s Vyrean Power by^ 2"},
        // The line always says 2, and the loss triggers the victim's reactions once,
        // even when there was no power left to lose.
        {kOceanMaster, "p1 slots=OceanMaster; p2 power=1 slots=.,WingedJudge deck=Cure", "attack 1",
         "p2.life=36 p2.power=0 p2.hand=Cure p2.deck=",
         "^Ocean Master^ ^reduces`power^ P2^'s Vyrean Power by^ 2"},
        {kOceanMaster, "p1 slots=OceanMaster; p2 slots=.,WingedJudge deck=Cure", "attack 1",
         "p2.life=36 p2.hand=Cure p2.deck=", "^Ocean Master^ ^reduces`power^ P2^'s Vyrean Power by^ 2"},
        {kOceanMaster, "p1 slots=OceanMaster; p2 power=3 slots=Griffon", "attack 1", "p2.s1=Griffon:6"},
        {kMerfolkScout, "p1 slots=MerfolkScout", "attack 1", "p2.life=36 p1.power=1"},
        // A defeat stops the turn's attacks where it happens.
        {kMinotaur, "p1 slots=Minotaur; p2 life=5", "attack 1", "p2.life=0 winner=1", "P2 ^is defeated!^"},
    };
    EXPECT_EQ(CheckRows(rows), "");
}

TEST(CombatRules, DeathsAndKillerBonuses) {
    static const TRuleRow rows[] = {
        {kPhoenix, "p1 slots=Minotaur; p2 slots=Phoenix:3", "attack 1", "p2.s1=. p2.hand=Phoenix",
         "^Phoenix^ ^returns to^ P2^'s hand^"},
        {kPhoenix, "p1 slots=BloodyHunter; p2 slots=Phoenix:4", "attack 1", "p2.s1=. p2.hand=Phoenix"},
        {kMerfolkPowerkeeper, "p1 slots=Minotaur; p2 slots=MerfolkPowerkeeper:4", "attack 1",
         "p2.s1=. p2.power=1", "^Merfolk Powerkeeper^ ^dies^"},
        {kBloodyHunter, "p1 slots=BloodyHunter; p2 slots=Griffon:4", "attack 1", "p2.s1=. p1.power=1",
         "^Bloody Hunter^ ^increases owner's Vyrean Power by 1^"},
        {kBloodyHunter, "p1 slots=BloodyHunter; p2 slots=Griffon:5", "attack 1", "p2.s1=Griffon:1"},
        {kWhaleHunter, "p1 slots=WhaleHunter; p2 slots=Griffon:4", "attack 1", "p2.s1=. p1.hand=WhaleHunter",
         "P1 ^receives`card^ ^Whale Hunter^"},
        {kHamsterHunter, "p1 slots=HamsterHunter deck=Cure,Cure; p2 slots=Griffon:2", "attack 1",
         "p2.s1=. p1.hand=Cure,Cure p1.deck="},
        // The killer died on the reflected damage: nothing to reward.
        {kBloodyHunter, "p1 slots=BloodyHunter:4; p2 slots=WallOfReflection:4", "attack 1",
         "p1.s1=. p2.s1=."},
        // Damage by a spell names no creature.
        {kBloodyHunter, "p1 mana=1 hand=FireBolt slots=BloodyHunter; p2 slots=Griffon:4", "use 1 -1",
         "p1.mana=0 p1.hand= p2.s1=."},
        {kSlayingTheWeakest, "p2 slots=Griffon,MerfolkPowerkeeper", "destroy p2.s2", "p2.s2=. p2.power=1"},
    };
    EXPECT_EQ(CheckRows(rows), "");
}

TEST(CombatRules, CardsLifeAndPower) {
    static const TRuleRow rows[] = {
        {kFaerieMage, "p1 slots=FaerieMage hand=1,2,3,4,5,6,7,8 deck=Cure", "draw p1",
         "p1.hand=2,3,4,5,6,7,8,Cure p1.deck= p2.life=38", "P1 ^receives a card^"},
        {kFaerieMage, "p1 slots=FaerieMage,FaerieMage deck=Cure; p2 life=2", "draw p1",
         "p1.hand=Cure p1.deck= p2.life=0 winner=1"},
        {kCure, "p1 list=Cure*3", "draw p1", "p1.hand=Cure p1.deck=Cure,Cure"},
        {kCure, "p1 hand=Griffon", "draw p1", ""},
        {kCure, "p1 hand=1,2,3", "lose p1 0", "p1.hand=2,3", "P1 ^loses a card^"},
        {kCure, "p1 hand=1,2,3", "lose p1 3", "p1.hand=1,2"},
        {kCure, "p1 hand=1,2,3", "lose p1 4", ""},
        {kMinotaur, "p1 slots=Minotaur hand=1,2,3,4,5,6,7,8", "return p1.s1 p1",
         "p1.s1=. p1.hand=2,3,4,5,6,7,8,Minotaur"},
        {kMinotaur, "p1 slots=Minotaur", "return p1.s1 p2", "p1.s1=. p2.hand=Minotaur"},
        {kClone, "p1 deck=FireBolt", "give p1 Cure", "p1.hand=Cure", "P1 ^receives`card^ ^Cure^"},
        {kFaeriePeacekeeper, "p1 slots=FaeriePeacekeeper deck=Cure", "gain p1 5",
         "p1.life=45 p1.hand=Cure p1.deck="},
        {kFaeriePeacekeeper, "p1 slots=FaeriePeacekeeper deck=Cure", "gain p1 4", "p1.life=44"},
        {kGoblinsWatchtower, "p2 slots=GoblinsWatchtower deck=Cure", "gain p1 0", "p2.hand=Cure p2.deck="},
        {kGoblinsWatchtower, "p1 slots=GoblinsWatchtower deck=Cure", "gain p1 7", "p1.life=47"},
        {kCaveTroll, "p1 slots=Minotaur:10", "regen p1.s1 9", "p1.s1=Minotaur:15"},
        // Regeneration asks only how far the creature is below its printed life.
        {kCaveTroll, "p1 slots=Minotaur:0", "regen p1.s1 9", "p1.s1=Minotaur:9"},
        {kWingedJudge, "p1 power=2 slots=WingedJudge,WingedAvenger deck=Cure", "power- p1 1",
         "p1.power=1 p1.hand=Cure p1.deck= p2.life=35"},
        // A loss of power at 0 still triggers them.
        {kWingedAvenger, "p1 slots=WingedJudge,WingedAvenger deck=Cure", "power- p1 1",
         "p1.hand=Cure p1.deck= p2.life=35"},
        {kWingedAvenger, "p1 power=1 slots=WingedAvenger; p2 life=5", "power- p1 1",
         "p1.power=0 p2.life=0 winner=1"},
        {kSiren, "p1 slots=Siren+3 deck=Cure", "sirens p1",
         "p1.s1=. p1.hand=Siren,Cure p1.deck=", "^Attack of^ ^Siren^ ^becomes 6 or higher^"},
        {kSiren, "p1 slots=Siren+2 deck=Cure", "sirens p1", ""},
    };
    EXPECT_EQ(CheckRows(rows), "");
}

// A slot applies the rule of the card in it until CheckDefeat removes the card: a
// creature killed earlier in the same action still modifies damage and still reacts.
// Only the rules that ask for life above 0 (the summoning triggers, Faerie
// Skillmaster) leave the dead out.
TEST(CombatRules, ACardKeepsItsRuleWhileInItsSlot) {
    static const TRuleRow rows[] = {
        {kFaerieApprentice, "p1 slots=FaerieApprentice:0; p2 slots=.,Minotaur", "damage spell 5 p1 p2.s2",
         "p2.s2=Minotaur:8"},
        {kElfArmorer, "p2 slots=ElfArmorer:0", "damage effect 8 p1 p2", "p2.life=33"},
        {kElfDefender, "p2 slots=ElfDefender:0,Minotaur", "damage spell 5 p1 p2.s2", "p2.s2=Minotaur:12"},
        {kIceGuard, "p2 slots=IceGuard:0", "damage spell 9 p1 p2", "p2.life=35"},
        // Fire Ball (6 + 4) kills the armorer at 5 life with 9; the Ogre Soldier beside
        // it still takes 10 - 1.
        {kFireBall, "p1 mana=5 power=6 hand=FireBall; p2 slots=ElfArmorer:5,OgreSoldier", "use 1",
         "p1.mana=0 p1.hand= p2.s1=. p2.s2=OgreSoldier:6"},
        {kFaerieLord, "p1 slots=Minotaur,FaerieLord:0 hand=Cure deck=FireBolt", "attack 1",
         "p2.life=35 p1.hand=Cure,FireBolt p1.deck= p1.s2=."},
        {kWallOfSilence, "p1 slots=Minotaur hand=Cure,FireBolt; p2 slots=.,WallOfSilence:0 deck=Griffon",
         "attack 1", "p2.life=35 p1.hand=FireBolt p2.hand=Griffon p2.deck= p2.s2=."},
        {kFaerieMage, "p1 slots=FaerieMage:0 deck=Cure", "draw p1",
         "p1.hand=Cure p1.deck= p2.life=38 p1.s1=."},
        {kFaeriePeacekeeper, "p1 slots=FaeriePeacekeeper:0 deck=Cure", "gain p1 5",
         "p1.life=45 p1.hand=Cure p1.deck= p1.s1=."},
        {kGoblinsWatchtower, "p2 slots=GoblinsWatchtower:0 deck=Cure", "gain p1 0",
         "p2.hand=Cure p2.deck= p2.s1=."},
        {kWingedJudge, "p1 power=1 slots=WingedJudge:0 deck=Cure", "power- p1 1",
         "p1.power=0 p1.hand=Cure p1.deck="},
        {kWingedAvenger, "p1 power=1 slots=WingedAvenger:0", "power- p1 1", "p1.power=0 p2.life=35 p1.s1=."},
        {kSiren, "p1 slots=Siren:0+3 deck=Cure", "sirens p1", "p1.s1=. p1.hand=Siren,Cure p1.deck="},
        // The killer's bonus goes by the card in the killing slot, which died first.
        {kBloodyHunter, "p1 slots=BloodyHunter:0; p2* slots=Griffon:4",
         "damage effect 4 p1.s1 p2.s1; checkdefeat", "p1.s1=. p2.s1=. p1.power=1"},
        {kMerfolkSpellbreaker, "p1 mana=1 hand=FireBolt; p2 slots=Minotaur,MerfolkSpellbreaker:0", "use 1 -1",
         "p1.mana=0 p1.hand= p2.s2=.", "^Fire Bolt^ ^deals^ 0 ^damage to`creature^ ^Merfolk Spellbreaker^"},
    };
    EXPECT_EQ(CheckRows(rows), "");
}

// Lowering a player's power is always followed by his reactions to the loss, also
// when he had no power left; Dragon asks for power above 0 first.
TEST(CombatRules, EveryLossOfPowerTriggersItsReactions) {
    static const TRuleRow rows[] = {
        {kCurse, "p1 mana=4 hand=Curse; p2 slots=WingedJudge hand=FireBolt deck=Cure", "use 1",
         "p1.mana=0 p1.hand= p2.hand=Cure p2.deck="},
        {kOgreBerserker, "p1 mana=2 slots=OgreBerserker; p2 slots=WingedAvenger", "ability 1",
         "p1.mana=0 p1.life=35 p1.s1=."},
        {kGoblinWitch,
         "p1 mana=2 hand=GoblinWitch slots=.,WingedJudge deck=Cure; p2 slots=WingedJudge deck=Griffon",
         "use 1 1", "p1.mana=0 p1.hand=Cure p1.deck= p1.s1=GoblinWitch:10s p2.hand=Griffon p2.deck="},
        {kDragon, "p1 mana=1 hand=Meditation slots=Dragon; p2 slots=WingedJudge deck=Cure", "use 1",
         "p1.mana=0 p1.hand= p1.power=1 airwater=1"},
    };
    EXPECT_EQ(CheckRows(rows), "");
}

// An attack bonus raised by an ability lands in the user's slot even when the user
// died of its own blow; the byte stays there (and in the hash) until a creature enters.
TEST(CombatRules, AnAbilityRaisesTheBonusOfItsUsersSlot) {
    TScene scene("p1 mana=3 slots=OrcBattlemage:4; p2 slots=WallOfReflection");
    ASSERT_EQ(scene.Run("ability 1 -1"), "");
    const TSlot& slot = scene.Duel().state.Player(1).Slot(1);
    EXPECT_EQ(slot.card, 0);
    EXPECT_EQ(slot.attackBonus, 1);
    EXPECT_EQ(scene.Duel().state.Player(2).Slot(1).life, 21);
}

// A card given to a full draw pile takes the place of its top card.
TEST(CombatRules, GiveCardOnAFullPileReplacesTheTop) {
    TScene scene("p1 hand=Cure");
    TPlayerState& me = scene.Duel().state.Player(1);
    for (std::size_t i = 1; i <= 50; ++i) me.deck.Entry(i) = {kGriffon, 1};
    me.deckCount = 50;
    GiveCard(scene.Duel(), 1, kDragon);
    EXPECT_EQ(me.deckCount, 49);
    EXPECT_EQ(me.handCount, 2);
    EXPECT_EQ(me.Hand(2), kDragon);
    EXPECT_EQ(me.deck.Entry(49).card, kGriffon);
}

TEST(CombatRules, TriggersOfCreaturesInPlay) {
    static const TRuleRow rows[] = {
        // Summoning.
        {kFaerieArcher, "p1 mana=2 hand=Griffon slots=FaerieArcher", "use 1 2",
         "p1.mana=0 p1.hand= p1.s2=Griffon:10s p2.life=38"},
        {kFaerieArcher, "p1 mana=2 hand=OrcSoldier power=3 slots=FaerieArcher", "use 1 2",
         "p1.mana=0 p1.hand= p1.s2=OrcSoldier:16s"},
        {kElfMystic, "p1 mana=1 hand=ElvenWarrior slots=ElfMystic deck=Cure", "use 1 2",
         "p1.mana=0 p1.hand=Cure p1.deck= p1.s2=ElvenWarrior:9s"},
        {kVyreanChaneller, "p1 mana=4 hand=Minotaur slots=VyreanChaneller", "use 1 2",
         "p1.mana=0 p1.hand= p1.s2=Minotaur:15s p1.power=1"},
        {kVyreanChaneller, "p1 mana=2 hand=Griffon slots=VyreanChaneller", "use 1 2",
         "p1.mana=0 p1.hand= p1.s2=Griffon:10s"},
        {kMerfolkTrapper, "p1 mana=4 hand=Minotaur; p2 slots=.,MerfolkTrapper", "use 1 1",
         "p1.mana=0 p1.hand= p1.s1=Minotaur:5s p2.s2=MerfolkTrapper:6"},
        // The first trapper kills the newcomer; the second still strikes, and hurts itself.
        {kMerfolkTrapper, "p1 mana=1 hand=HamsterMystic; p2 slots=MerfolkTrapper,MerfolkTrapper", "use 1 3",
         "p1.mana=0 p1.hand= p2.s1=MerfolkTrapper:6 p2.s2=MerfolkTrapper:6"},
        // A trapper summoned facing a trapper: only the opponent's one strikes.
        {kMerfolkTrapper, "p1 mana=3 hand=MerfolkTrapper; p2 slots=MerfolkTrapper", "use 1 1",
         "p1.mana=0 p1.hand= p1.s1=MerfolkTrapper:2s p2.s1=MerfolkTrapper:6"},
        {kGoblinTrapper, "p1 mana=1 hand=ElvenWarrior; p2 slots=GoblinTrapper", "use 1 2",
         "p1.mana=0 p1.hand= p1.s2=ElvenWarrior:5s"},
        {kDwarvenCrossbowmen, "p1 mana=2 hand=DwarvenScout slots=DwarvenCrossbowmen", "use 1 2",
         "p1.mana=0 p1.hand= p1.s2=DwarvenScout:16s p2.life=36"},
        {kLordOfTheElements, "p1 mana=6 hand=AirElemental slots=LordOfTheElements deck=Cure,Cure", "use 1 2",
         "p1.mana=0 p1.hand=Cure,Cure p1.deck= p1.s2=AirElemental:18s"},
        // After a spell.
        {kCaveTroll, "p1 mana=4 hand=BallOfLightning slots=CaveTroll deck=Cure", "use 1",
         "p1.mana=0 p1.hand=Cure p1.deck= p2.life=37 airwater=1"},
        {kGiantTurtle, "p1 mana=3 hand=BurningRitual slots=GiantTurtle deck=Cure", "use 1",
         "p1.mana=0 p1.hand=Cure p1.deck= p2.life=37 rituals=1"},
        {kGoblinShaman, "p1 mana=1 hand=VyreanBurn slots=GoblinShaman", "use 1",
         "p1.mana=0 p1.hand= p2.life=35"},
        {kGoblinShaman, "p1 mana=1 hand=Meditation slots=GoblinShaman", "use 1",
         "p1.mana=0 p1.hand= p1.power=1 airwater=1"},
        {kDragon, "p1 mana=1 hand=Meditation slots=Dragon; p2 power=2", "use 1",
         "p1.mana=0 p1.hand= p1.power=1 p2.power=1 airwater=1"},
        {kGoblinShaman, "p1 mana=1 hand=VyreanBurn slots=GoblinShaman; p2 life=5", "use 1",
         "p1.mana=0 p1.hand= p2.life=0 winner=1"},
        // After an ability.
        {kFaerieSkillmaster, "p1 mana=2 slots=ElfHealer,FaerieSkillmaster deck=Cure", "ability 1",
         "p1.mana=0 p1.life=45 p1.s1=ElfHealer:11u p1.hand=Cure p1.deck="},
        // Start and end of turn (the turn flow calls these rules).
        {kWallOfRevival, "p1 power=1 slots=WallOfRevival", "startturn", "p1.mana=3 turn=6",
         "P1 ^gains 2 mana^"},
        {kFaerieSage, "p1 slots=FaerieSage deck=Cure,Cure", "startturn", "p1.hand=Cure,Cure p1.deck= turn=6"},
        {kElfHermit, "p1 slots=ElfHermit,HamsterMystic deck=Cure,Cure", "startturn",
         "p1.hand=Cure,Cure p1.deck= turn=6"},
        {kOgreSoldier, "p1 slots=OgreSoldier; p2 slots=ElvenLord", "end", "current=2 turn=6",
         "^Ogre Soldier^ ^skips attack^"},
        {kElvenCavalry, "p1 slots=ElvenCavalry", "end", "p2.life=34 current=2 turn=6"},
        {kElvenCavalry, "p1 slots=ElvenCavalry; p2 slots=WallOfReflection:4", "end",
         "p1.s1=ElvenCavalry:16 p2.s1=. p2.life=38 current=2 turn=6"},
    };
    EXPECT_EQ(CheckRows(rows), "");
}

// The sound events a row signalled, without the "Sound\Play\" they all carry.
std::vector<std::string> SoundsOf(const std::vector<std::string>& signals) {
    constexpr std::string_view kPrefix = "sound\\play\\";
    std::vector<std::string> sounds;
    for (const std::string& s : signals) {
        std::string lower = s.substr(0, kPrefix.size());
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (lower == kPrefix) sounds.push_back(s.substr(kPrefix.size()));
    }
    return sounds;
}

TEST(CombatSounds, EachChangeSignalsItsSoundOnlyWhenSomethingChanged) {
    struct TRow {
        const char* scene;
        std::vector<const char*> actions;
        std::vector<std::string> sounds;
    };
    const TRow rows[] = {
        {"p2 slots=Minotaur", {"damage attack 3 p1 p2.s1"}, {"AttackDamage"}},
        {"", {"damage spell 4 p1 p2"}, {"SpellDamage"}},
        {"", {"damage effect 2 p1 p2"}, {"EffectDamage"}},
        {"", {"damage spell 0 p1 p2"}, {}},
        {"p2 slots=Minotaur:2",
         {"damage effect 5 p1 p2.s1", "checkdefeat"},
         {"EffectDamage", "CreatureDies"}},
        {"p2 slots=MerfolkPowerkeeper:1",
         {"damage effect 5 p1 p2.s1", "checkdefeat"},
         {"EffectDamage", "PowerUp", "CreatureDies"}},
        // Phoenix goes back to the hand: it does not die
        {"p2 slots=Phoenix:1", {"damage effect 5 p1 p2.s1", "checkdefeat"}, {"EffectDamage"}},
        {"", {"gain p1 5"}, {"Healing"}},
        {"p1 slots=Minotaur:3", {"regen p1.s1 4"}, {"Healing"}},
        {"p1 slots=Minotaur", {"regen p1.s1 4"}, {}},
        {"p1 power=2", {"power- p1 1"}, {"PowerDown"}},
        {"p1 power=0", {"power- p1 1"}, {}},
        {"p1 deck=Cure", {"draw p1"}, {"CardDrawn"}},
        {"p1 slots=FaerieSage deck=Cure,Cure", {"startturn"}, {"TurnStarts", "CardDrawn", "CardDrawn"}},
        // the sacrifice's own sound stands for the power it gives
        {"p1 hand=Cure", {"sac 1"}, {"CardSacrificed"}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(std::string(row.scene) + " / " + row.actions.front());
        TScene scene(row.scene);
        for (const char* action : row.actions) ASSERT_EQ(scene.Run(action), "");
        EXPECT_EQ(SoundsOf(scene.Host().signals), row.sounds);
        // the computer's search changes the same things in silence
        TScene searched(row.scene);
        searched.Duel().flags.aiThinking = true;
        for (const char* action : row.actions) ASSERT_EQ(searched.Run(action), "");
        EXPECT_EQ(test::Fields(searched.Duel()), test::Fields(scene.Duel()));
        EXPECT_EQ(searched.Host().signals, std::vector<std::string>{});
    }
}

// What the screen animates is reported before the line that tells of it, so that
// the line's animation shows it: the card flights, the floating changes of life, the
// hop of the creature whose rule deals the damage, and the slower pace of a spell cast
// on a target.
TEST(CombatRules, AnimationsAreReportedBeforeTheirLine) {
    struct Case {
        const char* scene;
        const char* action;
        std::vector<std::string> reports;
    };
    const Case cases[] = {
        {"p1 mana=20 hand=Minotaur,Cure", "use 1 3", {"0 flight 5 H1.1>S1.3"}},
        {"p1 hand=Minotaur,Cure", "sac 2", {"0 flight 6 H1.2>X1"}},
        {"p2 hand=Cure deck=Minotaur", "draw p2", {"0 flight 5 D2>H2.2"}},
        {"p1 slots=.,Minotaur; p2 hand=Cure", "return p1.s2 p2", {"0 flight 5 S1.2>H2.2"}},
        {"p1 slots=.,Minotaur", "damage effect 3 p1.s2 p2", {"0 life 2.0 -3", "0 hop 1.2"}},
        {"p1 slots=.,Minotaur", "damage attack 3 p1.s2 p2", {"0 life 2.0 -3"}},
        {"p2 slots=Minotaur:5", "damage spell 3 p1 p2.s1", {"0 life 2.1 -3"}},
        {"p1", "gain p1 5", {"0 life 1.0 5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " / " + c.action);
        TScene scene(c.scene);
        ASSERT_EQ(scene.Run(c.action), "");
        EXPECT_EQ(scene.Host().animations, c.reports);
    }
}

} // namespace
} // namespace dm
