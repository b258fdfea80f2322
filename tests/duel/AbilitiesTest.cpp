// Creatures' abilities: every ability's effect with the edge that matters for it.
// Rows are written in the scenario notation (Scenario.h); each pays the exact cost.
#include "duel/CardIds.h"
#include "duel/Scenario.h"

#include <gtest/gtest.h>
#include <set>

namespace dm {
namespace {

using namespace card;
using test::CheckRows;
using test::TRuleRow;

// Each row names the card under test, a starting scene, a command and the fields expected
// afterwards; an optional fifth text is one the row expects to be shown, as with Elf Healer. In
// the command, ability takes the user's slot and then a target: the rows reach the opponent's
// slots with negative numbers (-1 is p2.s1) and their own with positive ones. Starting mana equals
// the cost, so p1.mana=0 afterwards shows the whole cost was paid; a nonzero value, as
// ElfWanderer's 4 or MithrilGolem's 10, is mana the ability itself gives back.
const TRuleRow kAbilityRows[] = {
    {kElfHealer, "p1 mana=2 slots=ElfHealer", "ability 1", "p1.mana=0 p1.s1=ElfHealer:11u p1.life=45",
     "^Elf Healer^ ^uses ability^"},
    {kForestSprite, "p1 mana=3 slots=ForestSprite,Griffon", "ability 1",
     "p1.mana=0 p1.s1=ForestSprite:18u p1.life=42"},
    {kElvenLord, "p1 mana=3 slots=ElvenLord", "ability 1 2",
     "p1.mana=0 p1.s1=ElvenLord:24u p1.s2=ElvenWarrior:9s"},
    {kElvenLord, "p1 mana=3 slots=ElvenLord; p2 slots=.,GoblinTrapper", "ability 1 2",
     "p1.mana=0 p1.s1=ElvenLord:24u p1.s2=ElvenWarrior:5s"},
    {kForestSnake, "p1 mana=1 slots=ForestSnake", "ability 1 3", "p1.mana=0 p1.s1=. p1.s3=ForestSnake:15u"},
    {kAvengingDruid, "p1 mana=1 slots=AvengingDruid,Griffon; p2 slots=Minotaur", "ability 1 -1",
     "p1.mana=0 p1.s1=AvengingDruid:14u p2.s1=Minotaur:13"},
    {kWallOfReflection, "p1 mana=1 slots=WallOfReflection:20", "ability 1 6",
     "p1.mana=0 p1.s1=. p1.s6=WallOfReflection:20u"},
    {kMasterHealer, "p1 mana=2 slots=MasterHealer,Minotaur:3", "ability 1 2",
     "p1.mana=0 p1.s1=MasterHealer:18u p1.s2=Minotaur:15"},
    {kElfWanderer, "p1 mana=1 slots=ElfWanderer", "ability 1", "p1.mana=4 p1.s1=. p1.hand=ElfWanderer"},
    {kMasterOfTheWind, "p1 mana=2 slots=MasterOfTheWind; p2 slots=Griffon", "ability 1 -1",
     "p1.mana=0 p1.s1=MasterOfTheWind:10u p2.s1=. p2.hand=Griffon"},
    {kFaerieWindcrafter, "p1 mana=1 slots=FaerieWindcrafter,Dragon", "ability 1 2",
     "p1.mana=0 p1.s1=FaerieWindcrafter:12u p1.s2=. p1.hand=Dragon"},
    {kFaerieSparkcaster, "p1 mana=3 power=4 slots=FaerieSparkcaster hand=Cure,FireBolt", "ability 1",
     "p1.mana=0 p1.s1=FaerieSparkcaster:6u p1.hand=FireBolt p2.life=36"},
    {kMindMaster, "p1 mana=4 slots=MindMaster list=Dragon,Cure", "ability 1 1",
     "p1.mana=0 p1.s1=MindMaster:25u p1.hand=Cure"},
    {kAdeptOfPower, "p1 mana=1 power=3 slots=AdeptOfPower; p2 slots=Minotaur", "ability 1 -1",
     "p1.mana=0 p1.power=2 p1.s1=AdeptOfPower:12u p2.s1=Minotaur:12"},
    {kVyreanJudge, "p1 mana=2 slots=VyreanJudge; p2 slots=Minotaur,Griffon", "ability 1",
     "p1.mana=0 p1.s1=VyreanJudge:15u p2.s1=Minotaur:10 p2.s2=Griffon:7"},
    {kMerfolkSummoner, "p1 mana=9 slots=MerfolkSummoner", "ability 1 2",
     "p1.mana=0 p1.s1=MerfolkSummoner:12u p1.s2=IceElemental:32s"},
    {kMerfolkHunter, "p1 mana=1 slots=MerfolkHunter; p2 slots=Dragon", "ability 1 -1",
     "p1.mana=0 p1.s1=MerfolkHunter:6u p2.s1=Dragon:30"},
    {kMithrilGolem, "p1 mana=1 slots=MithrilGolem hand=Cure,FireBolt", "ability 1",
     "p1.mana=10 p1.s1=MithrilGolem:32u p1.hand=FireBolt"},
    {kElvenPriest, "p1 mana=2 slots=ElvenPriest", "ability 1", "p1.mana=4 p1.s1=ElvenPriest:12u p2.life=44"},
    {kElvenMage, "p1 mana=2 power=5 slots=ElvenMage", "ability 1", "p1.mana=5 p1.s1=ElvenMage:12u"},
    // The slot bytes travel with each creature.
    {kFaerieDancer, "p1 mana=1 slots=FaerieDancer,Minotaur:7+2s", "ability 1 2",
     "p1.mana=0 p1.s1=Minotaur:7+2s p1.s2=FaerieDancer:12u"},
    {kOrcShaman, "p1 mana=4 slots=OrcShaman; p2 slots=Minotaur", "ability 1 -1",
     "p1.mana=0 p1.s1=OrcShaman:8u p2.s1=Minotaur:7"},
    {kOgreBerserker, "p1 mana=2 slots=OgreBerserker; p2 power=1 slots=Griffon", "ability 1",
     "p1.mana=0 p1.s1=. p2.power=0"},
    {kOgreBerserker, "p1 mana=2 slots=OgreBerserker; p2 slots=Griffon", "ability 1", "p1.mana=0 p1.s1=."},
    {kRunemaster, "p1 mana=3 slots=Runemaster; p2 slots=Griffon deck=Cure", "ability 1 -1",
     "p1.mana=0 p1.s1=Runemaster:18u p2.s1=. p2.hand=Cure p2.deck="},
    {kSalamander, "p1 mana=1 slots=Salamander; p2 slots=Dragon", "ability 1 -1",
     "p1.mana=0 p1.s1=Salamander:24u p2.s1=Dragon:28"},
    {kElvenArcher, "p1 mana=1 slots=ElvenArcher; p2 slots=Minotaur", "ability 1 -1",
     "p1.mana=0 p1.s1=ElvenArcher:10u p2.s1=Minotaur:11"},
    {kElvenKing, "p1 mana=3 slots=ElvenKing list=Dragon,FireBolt,Griffon", "ability 1 1",
     "p1.mana=0 p1.s1=ElvenKing:30u p1.hand=Griffon"},
    {kFaerieHypnotist, "p1 mana=3 slots=FaerieHypnotist; p2 slots=Minotaur", "ability 1 -1",
     "p1.mana=0 p1.s1=FaerieHypnotist:10u p2.life=35"},
    {kMerfolkElder, "p1 mana=2 slots=MerfolkElder hand=Cure,FireBolt", "ability 1",
     "p1.mana=0 p1.power=2 p1.s1=MerfolkElder:10u p1.hand=FireBolt"},
    {kDwarvenLord, "p1 mana=2 slots=DwarvenLord list=Dragon,DwarvenScout", "ability 1 1",
     "p1.mana=0 p1.s1=DwarvenLord:25u p1.hand=DwarvenScout"},
    {kDwarvenPriest, "p1 mana=6 slots=DwarvenPriest list=DwarvenLord,Dragon", "ability 1 1",
     "p1.mana=0 p1.s1=DwarvenPriest:15u p1.hand=DwarvenLord"},
    {kDwarvenScout, "p1 mana=4 slots=DwarvenScout list=DwarvenSoldier,DwarvenScout", "ability 1 2",
     "p1.mana=0 p1.s1=DwarvenScout:16u p1.hand=DwarvenSoldier"},
    {kDwarvenSoldier, "p1 mana=4 slots=DwarvenSoldier list=DwarvenCrossbowmen", "ability 1 1",
     "p1.mana=0 p1.s1=DwarvenSoldier:24u p1.hand=DwarvenCrossbowmen"},
    {kDwarvenCrossbowmen, "p1 mana=4 slots=DwarvenCrossbowmen list=DwarvenPriest", "ability 1 0",
     "p1.mana=0 p1.s1=DwarvenCrossbowmen:15u p1.hand=DwarvenPriest"},
    {kWallOfEternalIce, "p1 mana=2 slots=WallOfEternalIce; p2 slots=Minotaur", "ability 1",
     "p1.mana=0 p1.s1=WallOfEternalIce:75u p2.s1=Minotaur:10"},
    {kMerfolkDuplicator, "p1 mana=4 slots=MerfolkDuplicator; p2 slots=Dragon", "ability 1 -1",
     "p1.mana=0 p1.s1=MerfolkDuplicator:14u p1.hand=Dragon"},
    {kBastionOfDarkness, "p1 mana=2 slots=BastionOfDarkness; p2 slots=Dragon", "ability 1 -1",
     "p1.mana=0 p1.s1=BastionOfDarkness:28u p2.s1=Dragon:28"},
    {kSeekerForKnowledge, "p1 mana=2 slots=SeekerForKnowledge deck=Cure", "ability 1",
     "p1.mana=0 p1.s1=. p1.hand=SeekerForKnowledge,Cure p1.deck="},
    {kPriestOfRidave, "p1 mana=2 slots=PriestOfRidave,Griffon deck=Cure,Cure", "ability 1 2",
     "p1.mana=0 p1.s1=PriestOfRidave:12u p1.s2=. p1.hand=Cure,Cure p1.deck="},
    {kMerfolkApostate, "p1 mana=1 power=2 slots=MerfolkApostate deck=Cure", "ability 1",
     "p1.mana=0 p1.power=1 p1.s1=MerfolkApostate:11u p1.hand=Cure p1.deck="},
    {kEmissaryOfRidave, "p1 mana=1 slots=EmissaryOfRidave:10,Griffon", "ability 1 2",
     "p1.mana=0 p1.s1=EmissaryOfRidave:35u p1.s2=."},
    {kVenomousSpider, "p1 mana=1 slots=VenomousSpider; p2 slots=Minotaur", "ability 1 -1",
     "p1.mana=0 p1.s1=VenomousSpider:20u p2.s1=Minotaur:7"},
    {kGoblinSlinger, "p1 mana=1 slots=GoblinSlinger,GoblinShaman,Griffon", "ability 1",
     "p1.mana=0 p1.s1=GoblinSlinger:8u p2.life=38"},
    {kGoblinResearcher, "p1 mana=2 slots=GoblinResearcher hand=Cure,FireBolt deck=Griffon", "ability 1",
     "p1.mana=0 p1.s1=GoblinResearcher:13u p1.hand=Griffon p1.deck=", "P1 ^loses all cards^"},
    {kKeeperOfTheCoast, "p1 mana=1 slots=KeeperOfTheCoast; p2 slots=Griffon", "ability 1",
     "p1.mana=0 p1.s1=KeeperOfTheCoast:16u p1.life=45"},
    {kArchangel, "p1 mana=2 slots=Archangel,Griffon", "ability 1 2",
     "p1.mana=0 p1.s1=Archangel:30u p1.s2=. p1.hand=Griffon"},
    {kKeeperOfNature, "p1 mana=1 slots=KeeperOfNature list=WildRitual,Cure,Dragon; p2 slots=Griffon",
     "ability 1 2", "p1.mana=0 p1.s1=KeeperOfNature:18u p1.hand=WildRitual"},
    {kElvenOracle, "p1 mana=1 slots=ElvenOracle,Griffon", "ability 1", "p1.mana=2 p1.s1=ElvenOracle:16u"},
    {kBloodyHunter, "p1 mana=2 slots=BloodyHunter; p2 slots=Minotaur", "ability 1 -1",
     "p1.mana=0 p1.s1=BloodyHunter:10u p2.s1=Minotaur:11"},
    // A kill by the ability earns the killer's bonus.
    {kBloodyHunter, "p1 mana=2 slots=BloodyHunter; p2 slots=Griffon:4", "ability 1 -1",
     "p1.mana=0 p1.power=1 p1.s1=BloodyHunter:10u p2.s1=."},
    {kWhaleHunter, "p1 mana=5 slots=WhaleHunter; p2 slots=Griffon:6", "ability 1 -1",
     "p1.mana=0 p1.s1=WhaleHunter:28u p1.hand=WhaleHunter p2.s1=."},
    {kHamsterHunter, "p1 mana=2 slots=HamsterHunter; p2 slots=Minotaur", "ability 1 -1",
     "p1.mana=0 p1.s1=HamsterHunter:7u p2.s1=Minotaur:12"},
    {kSpiritOfTheCoast, "p1 mana=2 slots=SpiritOfTheCoast deck=Cure", "ability 1",
     "p1.mana=0 p1.s1=. p1.hand=Cure p1.deck= p2.life=38"},
    {kSpiritOfTheCoast, "p1 mana=2 slots=SpiritOfTheCoast deck=Cure; p2 life=2", "ability 1",
     "p1.mana=0 p1.s1=. p2.life=0 winner=1"},
    {kLordOfNature, "p1 mana=3 slots=LordOfNature,Griffon,FireSpirit deck=Cure,Cure", "ability 1",
     "p1.mana=0 p1.s1=LordOfNature:16u p1.life=50 p1.hand=Cure,Cure p1.deck="},
    {kOrcBattlemage, "p1 mana=3 slots=OrcBattlemage; p2 slots=Minotaur", "ability 1 -1",
     "p1.mana=0 p1.s1=OrcBattlemage:12+1u p2.s1=Minotaur:11"},
    {kAdeptOfRidave, "p1 mana=1 slots=AdeptOfRidave,Griffon", "ability 1 2",
     "p1.mana=0 p1.s1=AdeptOfRidave:12u p1.s2=DarkServant:15s"},
    {kSiren, "p1 mana=1 slots=Siren", "ability 1 2", "p1.mana=0 p1.s1=. p1.s2=Siren:9+1u"},
    // Moving raises its attack to 6: it goes back to the hand and its owner draws.
    {kSiren, "p1 mana=1 slots=Siren:9+2 deck=Cure", "ability 1 2",
     "p1.mana=0 p1.s1=. p1.hand=Siren,Cure p1.deck="},
    {kFaerieOracle, "p1 mana=2 slots=FaerieOracle", "ability 1",
     "p1.mana=0 p1.s1=FaerieOracle:9+1u p2.life=37"},
    {kMagicRabbit, "p1 mana=5 slots=MagicRabbit deck=Cure,Cure", "ability 1",
     "p1.mana=0 p1.s1=. p1.hand=Cure,Cure p1.deck="},
    {kAncientZubr, "p1 mana=2 slots=AncientZubr", "ability 1", "p1.mana=0 p1.s1=AncientZubr:25+2u"},
};

// CheckRows plays every row, and an empty string means all of them matched, so comparing against
// "" lets gtest print whatever mismatch text comes back. Several cards have two rows that differ
// in one scene field: ElvenLord's warrior lands at 9 on an empty board but at 5 with a
// GoblinTrapper in p2's slot 2, and SpiritOfTheCoast takes p2 to 38 normally but from 2 only down
// to 0, and then sets winner=1.
TEST(Abilities, EveryAbilityDoesWhatItsRowSays) {
    // The OgreBerserker pair differs only in p2's starting power: with power 1 the row expects
    // p2.power=0, and without a power field the second row checks only the spent mana and the
    // emptied slot 1.
    EXPECT_EQ(CheckRows(kAbilityRows), "");
}

// Guards the table against gaps: any card whose CardInfo has a positive abilityCost must be the
// card of at least one row. The card's name goes into the failure message, so the missing card is
// named. Rows for cards without an ability, and several rows for one card, do not fail this check.
TEST(Abilities, EveryCreatureWithAnAbilityHasARow) {
    // A set, so cards with two rows, such as ElvenLord, BloodyHunter, SpiritOfTheCoast or Siren,
    // count once.
    std::set<CardId> covered;
    // Only the row's card field is read. Other creatures in the scene, such as the Griffon beside
    // ForestSprite or the Minotaur facing AvengingDruid, do not count as covered.
    for (const TRuleRow& row : kAbilityRows) covered.insert(row.card);
    // Ids run from 1 to kCardCount inclusive, so id 0 is never looked up here and the last id is.
    for (CardId id = 1; id <= kCardCount; ++id) {
        // Only a positive abilityCost puts a card under the check; cards whose cost is 0 are
        // skipped.
        if (CardInfo(id).abilityCost > 0) {
            // The name rather than the id is streamed, so a failure reads as the card's name.
            EXPECT_TRUE(covered.contains(id)) << CardInfo(id).name;
        }
    }
}

} // namespace
} // namespace dm
