// Summoning effects of the creatures that have one, and sacrifices: the sacrificed
// card's own effect and the sacrifice triggers of the creatures in play. Rows are
// written in the scenario notation (Scenario.h).
#include "duel/CardIds.h"
#include "duel/Scenario.h"

#include <gtest/gtest.h>
#include <set>

namespace dm {
namespace {

using namespace card;
using test::CheckRows;
using test::TRuleRow;

// One row or more per creature with a summoning effect; each pays the exact cost.
const TRuleRow kSummonRows[] = {
    {kFireSpirit, "p1 mana=1 hand=FireSpirit", "use 1 1", "p1.mana=0 p1.hand= p1.s1=FireSpirit:9s p1.life=38",
     "^Fire Spirit^ ^deals^ 2 ^damage to`player^ P1"},
    {kFireSpirit, "p1 life=2 mana=1 hand=FireSpirit,Cure", "use 1 1",
     "p1.mana=0 p1.hand=Cure p1.s1=FireSpirit:9s p1.life=0 winner=2"},
    {kOrcSoldier, "p1 mana=2 power=2 hand=OrcSoldier", "use 1 1",
     "p1.mana=0 p1.hand= p1.s1=OrcSoldier:16s p1.life=36"},
    {kOrcSoldier, "p1 mana=2 power=3 hand=OrcSoldier", "use 1 1", "p1.mana=0 p1.hand= p1.s1=OrcSoldier:16s"},
    {kWallOfFire, "p1 mana=2 hand=WallOfFire; p2 slots=Griffon", "use 1 2",
     "p1.mana=0 p1.hand= p1.s2=WallOfFire:24s p2.life=36 p2.s1=Griffon:6",
     "^Wall of Fire^ ^deals^ 4 ^damage to enemies^"},
    {kMinotaur, "p1 mana=4 hand=Minotaur; p2 slots=Griffon", "use 1 1",
     "p1.mana=0 p1.hand= p1.s1=Minotaur:15s p2.s1=."},
    {kMinotaur, "p1 mana=4 hand=Minotaur; p2 slots=Griffon", "use 1 2",
     "p1.mana=0 p1.hand= p1.s2=Minotaur:15s"},
    {kMerfolkShaman, "p1 mana=2 hand=MerfolkShaman", "use 1 1",
     "p1.mana=0 p1.hand= p1.s1=MerfolkShaman:8s p1.power=1"},
    {kGriffon, "p1 mana=2 power=4 hand=Griffon", "use 1 1",
     "p1.mana=0 p1.hand= p1.s1=Griffon:10s p2.life=35"},
    {kGriffon, "p1 mana=2 power=3 hand=Griffon", "use 1 1", "p1.mana=0 p1.hand= p1.s1=Griffon:10s"},
    {kPriestOfAir, "p1 mana=5 hand=PriestOfAir slots=Griffon,Minotaur", "use 1 3",
     "p1.mana=4 p1.hand= p1.s3=PriestOfAir:14s"},
    {kElfHermit, "p1 mana=3 hand=ElfHermit", "use 1 1", "p1.mana=0 p1.hand= p1.s1=ElfHermit:16s p1.life=48"},
    {kInquisitor, "p1 mana=5 hand=Inquisitor; p2 hand=Griffon,FireBolt,Minotaur,Cure,Meditation", "use 1 1",
     "p1.mana=0 p1.hand= p1.s1=Inquisitor:10s p2.hand=Griffon,Minotaur,Meditation"},
    {kInquisitor, "p1 mana=5 hand=Inquisitor; p2 hand=Griffon,FireBolt", "use 1 1",
     "p1.mana=0 p1.hand= p1.s1=Inquisitor:10s p2.hand=Griffon"},
    {kWallOfKnowledge, "p1 mana=5 hand=WallOfKnowledge deck=Cure,Cure", "use 1 1",
     "p1.mana=0 p1.hand=Cure,Cure p1.deck= p1.s1=WallOfKnowledge:15s"},
    {kFireElemental, "p1 mana=6 hand=FireElemental; p2 slots=Griffon", "use 1 2",
     "p1.mana=0 p1.hand= p1.s2=FireElemental:20s p2.life=37 p2.s1=Griffon:7"},
    {kWaterElemental, "p1 mana=8 hand=WaterElemental", "use 1 1",
     "p1.mana=0 p1.hand= p1.s1=WaterElemental:28s p1.power=1"},
    {kEarthElemental, "p1 mana=7 hand=EarthElemental", "use 1 1",
     "p1.mana=4 p1.hand= p1.s1=EarthElemental:50s"},
    {kPhantomWarrior, "p1 mana=1 hand=PhantomWarrior deck=Cure", "use 1 1",
     "p1.mana=0 p1.hand=Cure p1.deck= p1.s1=PhantomWarrior:6s"},
    {kPhantomBeast, "p1 mana=4 hand=PhantomBeast deck=Cure", "use 1 1",
     "p1.mana=0 p1.hand=Cure p1.deck= p1.s1=PhantomBeast:12s"},
    {kWallOfIce, "p1 mana=1 hand=WallOfIce deck=Cure", "use 1 1",
     "p1.mana=0 p1.hand=Cure p1.deck= p1.s1=WallOfIce:10s"},
    {kTitan, "p1 mana=8 hand=Titan slots=Griffon; p2 slots=Minotaur", "use 1 2",
     "p1.mana=0 p1.hand= p1.s2=Titan:30s p2.life=37"},
    {kDarkPriest, "p1 mana=4 hand=DarkPriest; p2 power=2", "use 1 1",
     "p1.mana=0 p1.hand= p1.s1=DarkPriest:10s p2.power=1",
     "^Dark Priest^ ^reduces`power^ P2^'s Vyrean Power^"},
    {kGoblinWitch, "p1 mana=2 power=1 hand=GoblinWitch; p2 power=1", "use 1 1",
     "p1.mana=0 p1.hand= p1.s1=GoblinWitch:10s p1.power=0 p2.power=0"},
    // Spell damage without a source: the golem is immune; the own Apprentice adds 2 to
    // every hit, also after the blast has killed it; the owner's side is hit first.
    {kBargul, "p1 mana=4 hand=Bargul slots=Minotaur; p2 slots=Dragon,IceGolem", "use 1 2",
     "p1.mana=0 p1.hand= p1.s1=Minotaur:5 p1.s2=Bargul:12s p2.s1=Dragon:30",
     "^Bargul^ ^damages all creatures^"},
    {kBargul, "p1 mana=4 hand=Bargul slots=FaerieApprentice; p2 slots=Dragon", "use 1 2",
     "p1.mana=0 p1.hand= p1.s1=. p1.s2=Bargul:12s p2.s1=Dragon:28"},
    {kBargul, "p1 mana=4 hand=Bargul slots=FaerieApprentice,ElfDefender; p2 slots=Dragon", "use 1 3",
     "p1.mana=0 p1.hand= p1.s1=. p1.s2=. p1.s3=Bargul:12s p2.s1=Dragon:28"},
    {kDwarvenPriest, "p1 mana=3 hand=DwarvenPriest", "use 1 1",
     "p1.mana=0 p1.hand= p1.s1=DwarvenPriest:15s p1.life=46"},
    {kEfreet, "p1 mana=8 hand=Efreet; p2 slots=Dragon,Griffon", "use 1 1",
     "p1.mana=0 p1.hand= p1.s1=Efreet:30s p2.s1=Dragon:30 p2.s2=."},
    {kAirElemental, "p1 mana=6 hand=AirElemental; p2 slots=Dragon", "use 1 1",
     "p1.mana=0 p1.hand= p1.s1=AirElemental:18s p2.s1=. p2.hand=Dragon"},
    {kPriestOfRidave, "p1 mana=6 hand=PriestOfRidave", "use 1 1",
     "p1.mana=0 p1.hand= p1.s1=PriestOfRidave:12s"},
    {kGiantToad, "p1 mana=5 hand=GiantToad slots=GiantToad,GiantToad deck=Cure,Cure,Cure", "use 1 3",
     "p1.mana=0 p1.hand=Cure,Cure p1.deck=Cure p1.s3=GiantToad:25s"},
    {kHalflingSettler, "p1 mana=3 hand=HalflingSettler", "use 1 1",
     "p1.mana=0 p1.hand=HalflingSettler,HalflingSettler p1.s1=HalflingSettler:5s"},
    {kArchangel, "p1 mana=8 hand=Archangel", "use 1 1", "p1.mana=10 p1.hand= p1.s1=Archangel:30s"},
    {kMerfolkStormcaller, "p1 mana=3 hand=MerfolkStormcaller", "use 1 1",
     "p1.mana=0 p1.hand=StormRitual p1.s1=MerfolkStormcaller:14s"},
    {kMagicRabbit, "p1 mana=1 hand=MagicRabbit slots=ElvenWarrior,Griffon", "use 1 3",
     "p1.mana=2 p1.hand= p1.s3=MagicRabbit:7s"},
};

// Runs every row of kSummonRows through CheckRows and passes only when it returns an empty string;
// any text it returns is shown by EXPECT_EQ. Each row names the card, the starting scene, the
// action, the expected state and, in some rows, a log text. Paired rows fix both sides of a case:
// Fire Spirit at 2 life ends at 0 life with winner=2 and Cure still in hand, and Orc Soldier hurts
// its owner at power 2 (life 36) but not at power 3.
TEST(Summons, EverySummoningEffectDoesWhatItsRowSays) {
    // Griffon is paired the same way: at power 4 player 2 drops to 35 life, at power 3 nothing
    // changes. The two Minotaur rows differ only in the slot used, and only the one summoning into
    // slot 1 also empties p2.s1.
    EXPECT_EQ(CheckRows(kSummonRows), "");
}

// Keeps the summoning table complete in one direction: every id in kWithEffect must be the card of
// at least one row, while a row for a card outside the list is never reported. The list holds 29
// ids and has to be extended by hand when a creature gains a summoning effect.
TEST(Summons, EveryCreatureWithASummoningEffectHasARow) {
    static const CardId kWithEffect[] = {
        kFireSpirit,      kOrcSoldier,     kWallOfFire,         kMinotaur,       kMerfolkShaman,
        kGriffon,         kPriestOfAir,    kElfHermit,          kInquisitor,     kWallOfKnowledge,
        kFireElemental,   kWaterElemental, kEarthElemental,     kPhantomWarrior, kPhantomBeast,
        kWallOfIce,       kTitan,          kDarkPriest,         kGoblinWitch,    kBargul,
        kDwarvenPriest,   kEfreet,         kAirElemental,       kPriestOfRidave, kGiantToad,
        kHalflingSettler, kArchangel,      kMerfolkStormcaller, kMagicRabbit};
    // A set is used because several cards have more than one row (Bargul has three, Fire Spirit
    // two), and only whether a card is present matters.
    std::set<CardId> covered;
    for (const TRuleRow& row : kSummonRows) covered.insert(row.card);
    // contains is the C++20 member of std::set; the streamed CardInfo name tells which card lacks
    // a row.
    for (const CardId id : kWithEffect) EXPECT_TRUE(covered.contains(id)) << CardInfo(id).name;
}

// In these rows "sac N" sacrifices hand card N, as the Lord of Flame row with "sac 2" shows by
// keeping Griffon. The Griffon row shows the plain result with nothing added: mana=1, power=1, the
// card gone and sac=1. Dark Servant and Hamster Mystic raise mana to 2, Merfolk Overlord raises
// power to 2. Pairs show that a slot creature's trigger depends on the card given up: Merfolk
// Oracle gives power 2 for Cure but 1 for Fire Bolt, and Orcish Mage hits player 2 for Fire Bolt
// but not for Fire Spirit.
TEST(Summons, SacrificeEffectsAndTriggers) {
    // Lord of Pain takes 5 from each wall on both sides: the own Wall of Fire goes from 24 to 19
    // and the enemy Wall of Ice from 10 to 5, while the Dragon is untouched. One Wall of
    // Lightnings leaves player 2 at 38; two of them take 2 life to 0 and give winner=1. Demonic
    // Knowledge at 2 life ends with winner=2 and the hand empty, where the first row drew Cure.
    // The last row already starts with sac=1 and still lets the second sacrifice happen.
    static const TRuleRow rows[] = {
        {kGriffon, "p1 hand=Griffon,Cure", "sac 1", "p1.mana=1 p1.power=1 p1.hand=Cure sac=1",
         "P1 ^sacrifices^ ^Griffon^"},
        {kDemonicKnowledge, "p1 hand=DemonicKnowledge deck=Cure", "sac 1",
         "p1.mana=1 p1.power=1 p1.life=38 p1.hand=Cure p1.deck= sac=1",
         "^Demonic Knowledge^ ^deals^ 2 ^damage to`player^ P1"},
        {kDemonicKnowledge, "p1 life=2 hand=DemonicKnowledge deck=Cure", "sac 1",
         "p1.mana=1 p1.power=1 p1.life=0 p1.hand= sac=1 winner=2"},
        {kDarkServant, "p1 hand=DarkServant", "sac 1", "p1.mana=2 p1.power=1 p1.hand= sac=1"},
        {kWallOfBlood, "p1 hand=Cure slots=WallOfBlood deck=FireBolt", "sac 1",
         "p1.mana=1 p1.power=1 p1.hand=FireBolt p1.deck= sac=1"},
        {kAcidicWall, "p1 hand=Cure slots=AcidicWall; p2 slots=Griffon", "sac 1",
         "p1.mana=1 p1.power=1 p1.hand= sac=1 p2.s1=Griffon:7",
         "^Acidic Wall^ ^deals^ 3 ^damage to enemy creatures^"},
        {kAcidicDrake, "p1 hand=Cure slots=AcidicDrake; p2 slots=Griffon:3", "sac 1",
         "p1.mana=1 p1.power=1 p1.hand= sac=1 p2.s1=."},
        {kLordOfPain, "p1 hand=Cure slots=LordOfPain,WallOfFire; p2 slots=WallOfIce,Dragon", "sac 1",
         "p1.mana=1 p1.power=1 p1.hand= sac=1 p1.s2=WallOfFire:19 p2.s1=WallOfIce:5",
         "^Lord of Pain^ ^deals^ 5 ^damage to each wall^"},
        {kWallOfLightnings, "p1 hand=Cure slots=WallOfLightnings", "sac 1",
         "p1.mana=1 p1.power=1 p1.hand= sac=1 p2.life=38"},
        {kWallOfLightnings, "p1 hand=Cure slots=WallOfLightnings,WallOfLightnings; p2 life=2", "sac 1",
         "p1.mana=1 p1.power=1 p1.hand= sac=1 p2.life=0 winner=1"},
        {kWallOfRevival, "p1 hand=ElvenWarrior slots=WallOfRevival deck=Cure", "sac 1",
         "p1.mana=1 p1.power=1 p1.hand=Cure p1.deck= sac=1"},
        {kWallOfRevival, "p1 hand=Griffon slots=WallOfRevival deck=Cure", "sac 1",
         "p1.mana=1 p1.power=1 p1.hand= sac=1"},
        {kMerfolkOverlord, "p1 hand=Cure slots=MerfolkOverlord", "sac 1",
         "p1.mana=1 p1.power=2 p1.hand= sac=1"},
        {kHamsterMystic, "p1 hand=Cure slots=HamsterMystic", "sac 1", "p1.mana=2 p1.power=1 p1.hand= sac=1",
         "^Hamster Mystic^ ^increases owner's Mana Points^"},
        {kMerfolkOracle, "p1 hand=Cure slots=MerfolkOracle", "sac 1", "p1.mana=1 p1.power=2 p1.hand= sac=1"},
        {kMerfolkOracle, "p1 hand=FireBolt slots=MerfolkOracle", "sac 1",
         "p1.mana=1 p1.power=1 p1.hand= sac=1"},
        {kLordOfFlame, "p1 hand=Griffon,FireSpirit slots=LordOfFlame; p2 slots=Minotaur", "sac 2",
         "p1.mana=1 p1.power=1 p1.hand=Griffon sac=1 p2.s1=Minotaur:10"},
        {kLordOfFlame, "p1 hand=Griffon slots=LordOfFlame; p2 slots=Minotaur", "sac 1",
         "p1.mana=1 p1.power=1 p1.hand= sac=1"},
        {kOrcishMage, "p1 hand=FireBolt slots=OrcishMage,OrcSoldier", "sac 1",
         "p1.mana=1 p1.power=1 p1.hand= sac=1 p2.life=38"},
        {kOrcishMage, "p1 hand=FireSpirit slots=OrcishMage,OrcSoldier", "sac 1",
         "p1.mana=1 p1.power=1 p1.hand= sac=1"},
        {kFaerieAscetic, "p1 hand=Cure,FireBolt,Griffon slots=FaerieAscetic", "sac 1",
         "p1.mana=1 p1.power=1 p1.hand= sac=1"},
        // Lord of Pain lets its owner sacrifice again in the same turn.
        {kLordOfPain, "p1 hand=Cure,Griffon slots=LordOfPain; sac=1", "sac 2",
         "p1.mana=1 p1.power=1 p1.hand=Cure"},
    };
    // Same CheckRows contract as the summoning table: an empty string means every row matched its
    // expected state and log.
    EXPECT_EQ(CheckRows(rows), "");
}

} // namespace
} // namespace dm
