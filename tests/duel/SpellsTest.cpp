// Casting spells: every spell's effect with the edge that matters for it, the
// interception by Merfolk Spellbreaker and Vyrean Guard, the counters, and the choice
// list of the spells and abilities that pick from the deck list. Rows are written in
// the scenario notation (Scenario.h).
#include "duel/CardActions.h"
#include "duel/CardEffects.h"
#include "duel/CardIds.h"
#include "duel/Scenario.h"

#include <gtest/gtest.h>
#include <set>

namespace dm {
namespace {

using namespace card;
using test::CheckRows;
using test::TRuleRow;
using test::TScene;

// One row or more per spell; each row pays the spell's cost exactly.
const TRuleRow kSpellRows[] = {
    {kWildRitual, "p1 mana=2 hand=WildRitual", "use 1", "p1.mana=4 p1.hand= rituals=1"},
    {kCure, "p1 mana=1 hand=Cure deck=FireBolt", "use 1", "p1.mana=0 p1.life=42 p1.hand=FireBolt p1.deck="},
    {kHypnosis, "p1 mana=3 hand=Hypnosis deck=Cure; p2 slots=Minotaur", "use 1 -1",
     "p1.mana=0 p1.hand=Cure p1.deck= airwater=1 p2.life=35"},
    // An all-enemies attacker turned on its owner hits every slot of his, itself too.
    {kHypnosis, "p1 mana=3 hand=Hypnosis deck=Cure; p2 slots=Griffon,.,ForestSprite", "use 1 -3",
     "p1.mana=0 p1.hand=Cure p1.deck= airwater=1 p2.s1=Griffon:9 p2.s3=ForestSprite:17 p2.life=39"},
    {kHypnosis, "p1 mana=3 hand=Hypnosis deck=Cure; p2 life=5 slots=Minotaur", "use 1 -1",
     "p1.mana=0 p1.hand= airwater=1 p2.life=0 winner=1"},
    {kHealingRitual, "p1 mana=2 hand=HealingRitual deck=Cure slots=Minotaur:5", "use 1 1",
     "p1.mana=0 p1.hand=Cure p1.deck= p1.s1=Minotaur:11 rituals=1", "^heals 6 life to`creature^ ^Minotaur^"},
    {kHealingRitual, "p1 mana=2 hand=HealingRitual slots=Minotaur:12; p2 slots=Griffon", "use 1 1",
     "p1.mana=0 p1.hand= p1.s1=Minotaur:15 rituals=1", "^completely heals`creature^ ^Minotaur^"},
    {kNatureRitual, "p1 mana=1 hand=NatureRitual slots=Minotaur:1,Griffon:9", "use 1",
     "p1.mana=0 p1.hand= p1.life=49 p1.s1=Minotaur:10 p1.s2=Griffon:10 rituals=1",
     "^heals 9 life to`player^ P1 ^and his creatures^"},
    {kFireBolt, "p1 mana=1 hand=FireBolt; p2 slots=Minotaur", "use 1 -1",
     "p1.mana=0 p1.hand= p2.s1=Minotaur:6", "^Fire Bolt^ ^deals^ 9 ^damage to`creature^ ^Minotaur^"},
    {kFireBolt, "p1 mana=1 hand=FireBolt; p2 slots=Griffon:9", "use 1 -1", "p1.mana=0 p1.hand= p2.s1=."},
    {kFireBall, "p1 mana=5 power=2 hand=FireBall; p2 slots=Minotaur,.,Griffon", "use 1",
     "p1.mana=0 p1.hand= p2.s1=Minotaur:9 p2.s3=Griffon:4"},
    {kMaterialize, "p1 mana=4 hand=Materialize list=Dragon,Cure,Griffon", "use 1 2",
     "p1.mana=0 p1.hand=Griffon airwater=1", "P1 ^receives`card^ ^Griffon^"},
    {kMaterialize, "p1 mana=4 hand=Materialize list=Dragon,Cure,Griffon", "use 1 0",
     "p1.mana=0 p1.hand=Cure airwater=1"},
    {kBallOfLightning, "p1 mana=4 power=2 hand=BallOfLightning", "use 1",
     "p1.mana=0 p1.hand= p2.life=35 airwater=1"},
    {kVyreanWind, "p1 mana=4 hand=VyreanWind deck=Cure; p2 slots=Minotaur", "use 1 -1",
     "p1.mana=0 p1.hand=Cure p1.deck= p2.s1=. p2.hand=Minotaur airwater=1"},
    {kWrathOfNature, "p1 mana=1 hand=WrathOfNature slots=Griffon,Minotaur; p2 slots=Minotaur", "use 1",
     "p1.mana=0 p1.hand= p2.s1=Minotaur:11"},
    {kPlasmaBolt, "p1 mana=6 power=1 hand=PlasmaBolt; p2 slots=Minotaur", "use 1 -1",
     "p1.mana=0 p1.hand= p2.s1=Minotaur:10 p2.life=35"},
    {kCursedRain, "p1 mana=4 hand=CursedRain slots=Minotaur; p2 power=2 slots=Griffon", "use 1",
     "p1.mana=0 p1.hand= p1.s1=Minotaur:7 p2.s1=Griffon:2 p2.power=1"},
    {kInferno, "p1 mana=8 power=1 hand=Inferno; p2 slots=Minotaur", "use 1",
     "p1.mana=0 p1.hand= p2.life=36 p2.s1=Minotaur:11"},
    {kJustice, "p1 mana=3 hand=Justice deck=Cure; p2 slots=Minotaur,Griffon", "use 1",
     "p1.mana=0 p1.hand=Cure p1.deck= p2.s1=Minotaur:10 p2.s2=Griffon:7 airwater=1"},
    // Each creature's attack is read when it is hit: Elven Lord no longer counts the
    // Griffon that the first hit killed.
    {kJustice, "p1 mana=3 hand=Justice; p2 slots=Griffon:3,ElvenLord", "use 1",
     "p1.mana=0 p1.hand= p2.s1=. p2.s2=ElvenLord:21 airwater=1"},
    {kVyreanBolt, "p1 mana=1 hand=VyreanBolt deck=Cure; p2 slots=Minotaur", "use 1 -1",
     "p1.mana=0 p1.hand=Cure p1.deck= p2.s1=Minotaur:11 airwater=1"},
    {kStoneRain, "p1 mana=5 power=2 hand=StoneRain slots=Minotaur; p2 slots=Griffon", "use 1",
     "p1.mana=0 p1.hand= p1.s1=. p2.s1=."},
    {kStoneRain, "p1 mana=5 power=8 hand=StoneRain slots=Minotaur; p2 slots=Griffon", "use 1",
     "p1.mana=0 p1.hand= p2.s1=."},
    {kMeditation, "p1 mana=1 hand=Meditation", "use 1", "p1.mana=0 p1.hand= p1.power=1 airwater=1"},
    {kVyreanBurn, "p1 mana=1 hand=VyreanBurn; p2 slots=Minotaur,Griffon", "use 1",
     "p1.mana=0 p1.hand= p2.s1=Minotaur:11 p2.s2=Griffon:8 p2.life=37"},
    {kLightningStorm, "p1 mana=3 hand=LightningStorm deck=Cure slots=Minotaur; p2 slots=Griffon", "use 1",
     "p1.mana=0 p1.hand=Cure p1.deck= p1.s1=Minotaur:8 p2.s1=Griffon:3 airwater=1"},
    {kChainLightning, "p1 mana=6 power=3 hand=ChainLightning; p2 slots=Minotaur", "use 1",
     "p1.mana=0 p1.hand= p2.life=37 p2.s1=Minotaur:12 airwater=1"},
    {kCurse, "p1 mana=4 hand=Curse; p2 power=1 hand=Cure,FireBolt", "use 1",
     "p1.mana=0 p1.hand= p2.power=0 p2.hand=FireBolt"},
    {kCurse, "p1 mana=4 hand=Curse; p2 hand=Cure,FireBolt", "use 1", "p1.mana=0 p1.hand= p2.hand=FireBolt"},
    {kStoneRitual, "p1 mana=4 hand=StoneRitual deck=Cure", "use 1",
     "p1.mana=5 p1.hand=Cure p1.deck= rituals=1"},
    {kRuneOfVyreanFire, "p1 mana=1 hand=RuneOfVyreanFire; p2 slots=Griffon", "use 1 -1",
     "p1.mana=0 p1.hand= p1.life=37 p2.s1=.", "^Rune of Vyrean Fire^ ^destroys^ ^Griffon^"},
    {kRuneOfBurningFire, "p1 mana=3 hand=RuneOfBurningFire; p2 slots=Minotaur", "use 1 -1",
     "p1.mana=0 p1.hand= p1.life=37 p2.s1=."},
    {kRuneOfEternalFire, "p1 mana=4 hand=RuneOfEternalFire; p2 slots=Dragon", "use 1 -1",
     "p1.mana=0 p1.hand= p1.life=37 p2.s1=."},
    {kRuneOfEternalFire, "p1 life=3 mana=4 hand=RuneOfEternalFire; p2 slots=Dragon", "use 1 -1",
     "p1.mana=0 p1.hand= p1.life=0 p2.s1=. winner=2"},
    {kElvenRitual, "p1 mana=1 hand=ElvenRitual", "use 1", "p1.mana=4 p1.hand= p2.life=44 rituals=1"},
    {kVyreanAnalysis, "p1 mana=4 hand=VyreanAnalysis deck=Cure", "use 1",
     "p1.mana=0 p1.hand=Cure p1.deck= p1.power=1 airwater=1"},
    {kDeepMeditation, "p1 mana=4 hand=DeepMeditation slots=Griffon,Minotaur", "use 1",
     "p1.mana=0 p1.hand= p1.power=2 p1.life=42 airwater=1"},
    {kDeepMeditation, "p1 mana=4 hand=DeepMeditation; p2 slots=GoblinsWatchtower deck=Cure", "use 1",
     "p1.mana=0 p1.hand= p1.power=2 airwater=1"},
    {kStormRitual, "p1 mana=3 power=5 hand=StormRitual; p2 slots=Minotaur", "use 1",
     "p1.mana=0 p1.hand= p1.power=6 p2.s1=Minotaur:9 airwater=1 rituals=1"},
    {kStormRitual, "p1 mana=3 power=4 hand=StormRitual; p2 slots=Minotaur", "use 1",
     "p1.mana=0 p1.hand= p1.power=5 airwater=1 rituals=1"},
    {kNaturalHunger, "p1 mana=1 hand=NaturalHunger slots=Griffon,Minotaur", "use 1",
     "p1.mana=0 p1.hand= p2.life=32"},
    {kWindOfCommand, "p1 mana=4 hand=WindOfCommand; p2 slots=Griffon", "use 1 -1",
     "p1.mana=0 p1.hand=Griffon p2.s1=. airwater=1"},
    {kForbiddenKnowledge, "p1 mana=2 power=6 hand=ForbiddenKnowledge deck=Cure,Cure,Cure", "use 1",
     "p1.mana=0 p1.hand=Cure,Cure,Cure p1.deck= airwater=1"},
    {kForbiddenKnowledge, "p1 mana=2 power=5 hand=ForbiddenKnowledge deck=Cure", "use 1",
     "p1.mana=0 p1.hand= p1.life=37 airwater=1"},
    {kRefilledMemory, "p1 mana=3 hand=RefilledMemory,FireBolt,Cure deck=Griffon,Griffon,Griffon", "use 1",
     "p1.mana=0 p1.hand=Griffon,Griffon,Griffon p1.deck= airwater=1", "P1 ^loses all cards^"},
    {kFireSpikes, "p1 mana=2 hand=FireSpikes deck=Cure; p2 slots=Minotaur", "use 1",
     "p1.mana=0 p1.hand=Cure p1.deck= p2.s1=Minotaur:12"},
    {kWastingWinds, "p1 mana=4 hand=WastingWinds slots=Griffon; p2 slots=Minotaur", "use 1",
     "p1.mana=0 p1.hand=Griffon p1.s1=. p2.s1=. p2.hand=Minotaur airwater=1"},
    {kVyreanCollapse, "p1 mana=8 hand=VyreanCollapse; p2 slots=Minotaur,Dragon", "use 1",
     "p1.mana=0 p1.hand= p2.s1=Minotaur:7 p2.s2=Dragon:32 airwater=1"},
    {kBurningRitual, "p1 mana=3 hand=BurningRitual; p2 power=2", "use 1",
     "p1.mana=0 p1.hand= p2.power=1 p2.life=37 rituals=1"},
    {kMemoryBurn, "p1 mana=7 hand=MemoryBurn; p2 hand=1,2,3,4,5", "use 1", "p1.mana=0 p1.hand= p2.hand=5"},
    {kMemoryBurn, "p1 mana=7 hand=MemoryBurn; p2 hand=1,2", "use 1", "p1.mana=0 p1.hand= p2.hand="},
    {kDrainPower, "p1 mana=5 hand=DrainPower deck=Cure; p2 power=1", "use 1",
     "p1.mana=0 p1.hand=Cure p1.deck= p2.power=0"},
    {kDuplicatedMatrix, "p1 mana=2 hand=DuplicatedMatrix list=Griffon,Inferno,FireBolt", "use 1 2",
     "p1.mana=0 p1.hand=Inferno airwater=1"},
    {kVyreanSearch, "p1 mana=6 hand=VyreanSearch list=Dragon", "use 1 1",
     "p1.mana=0 p1.hand=Dragon p1.life=49 airwater=1", "P1 ^gains^ 9 ^life`2^"},
    // A card of cost 0 gains nothing, but the life-gain triggers still run.
    {kVyreanSearch, "p1 mana=6 hand=VyreanSearch list=RitualOfLife; p2 slots=GoblinsWatchtower deck=Cure",
     "use 1 1", "p1.mana=0 p1.hand=RitualOfLife p2.hand=Cure p2.deck= airwater=1"},
    {kWindOfConquer, "p1 mana=7 hand=WindOfConquer; p2 slots=Dragon", "use 1 -1",
     "p1.mana=0 p1.hand=Dragon p2.s1=. airwater=1"},
    {kRitualOfWind, "p1 mana=1 hand=RitualOfWind; p2 slots=Dragon", "use 1 -1",
     "p1.mana=0 p1.hand= p2.hand=Dragon p2.s1=. airwater=1 rituals=1"},
    {kClone, "p1 mana=1 hand=Clone; p2 slots=Dragon", "use 1 -1", "p1.mana=0 p1.hand=Dragon airwater=1"},
    {kArmageddon, "p1 mana=4 power=3 hand=Armageddon slots=Griffon; p2 power=1 slots=Minotaur,Phoenix",
     "use 1", "p1.mana=0 p1.hand= p1.power=0 p1.s1=. p2.power=0 p2.s1=. p2.s2=. p2.hand=Phoenix",
     "^reduces each player's Vyrean Power by^ 3"},
    {kArmageddon, "p1 mana=4 power=3 hand=Armageddon", "use 1", "p1.mana=0 p1.hand="},
    // The card stays in the hand.
    {kHammerOfAncients, "p1 mana=4 hand=HammerOfAncients; p2 slots=Minotaur", "use 1 -1",
     "p1.mana=0 p2.s1=Minotaur:10"},
    {kDivineJustice, "p1 mana=5 hand=DivineJustice slots=Minotaur:3,Dragon; p2 slots=Griffon", "use 1 1",
     "p1.mana=0 p1.hand= p1.s1=Minotaur:15 p1.s2=Dragon:28 p2.s1=. airwater=1"},
    {kWillOfAncients, "p1 mana=4 hand=WillOfAncients", "use 1 2", "p1.mana=0 p1.s2=ElvenWarrior:9s"},
    {kWillOfAncients, "p1 mana=4 hand=WillOfAncients; p2 slots=GoblinTrapper", "use 1 2",
     "p1.mana=0 p1.s2=ElvenWarrior:5s"},
    {kSwordOfNature, "p1 mana=3 hand=SwordOfNature; p2 slots=Minotaur:12", "use 1 -1",
     "p1.mana=0 p1.hand= p2.s1=. p2.life=52"},
    {kPureKnowledge, "p1 mana=5 hand=PureKnowledge deck=Cure,Cure,Cure", "use 1",
     "p1.mana=0 p1.hand=Cure,Cure,Cure p1.deck= airwater=1"},
    {kCallToFittest, "p1 mana=3 hand=CallToFittest list=FireBolt,Dragon,Griffon", "use 1 1",
     "p1.mana=0 p1.hand=Griffon airwater=1"},
    {kCallToFittest, "p1 mana=3 hand=CallToFittest list=FireBolt", "use 1 0",
     "p1.mana=0 p1.hand= airwater=1"},
    {kBloodRitual, "p1 mana=4 hand=BloodRitual slots=Minotaur:12; p2 slots=Dragon,Griffon", "use 1 1",
     "p1.mana=0 p1.hand= p1.s1=. p2.s1=Dragon:28 p2.s2=. rituals=1"},
    {kUnitedMind, "p1 mana=3 hand=UnitedMind slots=Griffon,Minotaur", "use 1",
     "p1.mana=0 p1.hand= p1.power=2 airwater=1"},
    {kFinalSacrifice, "p1 mana=4 life=21 hand=FinalSacrifice", "use 1",
     "p1.mana=0 p1.hand= p1.life=11 p2.life=30 airwater=1"},
    {kFinalSacrifice, "p1 mana=4 life=21 hand=FinalSacrifice; p2 life=10", "use 1",
     "p1.mana=0 p1.hand= p1.life=11 p2.life=0 winner=1 airwater=1"},
    {kPlanarBurst, "p1 mana=3 power=2 hand=PlanarBurst slots=Minotaur; p2 slots=Dragon", "use 1",
     "p1.mana=0 p1.hand= p1.s1=Minotaur:5 p2.s1=Dragon:30"},
    {kSlayingTheWeakest, "p1 mana=2 power=4 hand=SlayingTheWeakest; p2 slots=Griffon", "use 1 -1",
     "p1.mana=0 p1.hand= p2.s1=."},
    {kAmnesia, "p1 mana=5 hand=Amnesia; p2 hand=1,2,3", "use 1", "p1.mana=0 p1.hand= p2.hand=3 p2.life=37"},
    {kAmnesia, "p1 mana=5 hand=Amnesia", "use 1", "p1.mana=0 p1.hand= p2.life=37"},
    {kCallToThunder, "p1 mana=2 power=8 hand=CallToThunder deck=Cure", "use 1",
     "p1.mana=0 p1.hand=Cure p1.deck= p2.life=30 airwater=1"},
    {kCallToThunder, "p1 mana=2 power=7 hand=CallToThunder deck=Cure", "use 1",
     "p1.mana=0 p1.hand=Cure p1.deck= airwater=1"},
    {kEnslavingWind, "p1 mana=4 hand=EnslavingWind; p2 slots=Dragon", "use 1 -1",
     "p1.mana=0 p1.hand=Dragon p1.life=31 p2.s1=. airwater=1"},
    {kOfferingToRidave, "p1 mana=2 hand=OfferingToRidave slots=Griffon deck=Cure,Cure", "use 1 1",
     "p1.mana=2 p1.hand=Cure,Cure p1.deck= p1.s1=."},
    {kRejuvenation, "p1 mana=6 hand=Rejuvenation deck=Cure,Cure", "use 1",
     "p1.mana=0 p1.hand=Cure,Cure p1.deck= p1.life=50"},
    {kRescuingRitual, "p1 mana=1 hand=RescuingRitual slots=Dragon", "use 1 1",
     "p1.mana=9 p1.hand=Dragon p1.s1=. airwater=1 rituals=1"},
    {kPowerOfSolitude,
     "p1 mana=8 hand=PowerOfSolitude slots=Griffon,Minotaur,Dragon,Wyvern deck=Cure,Cure,Cure", "use 1",
     "p1.mana=0 p1.hand=Cure,Cure p1.deck=Cure airwater=1"},
    // Phoenix goes back to the hand instead of dying, so it earns no card.
    {kWrathOfRidave,
     "p1 mana=9 hand=WrathOfRidave slots=Griffon,Phoenix,Minotaur deck=Cure,Cure,Cure; p2 slots=Dragon",
     "use 1", "p1.mana=0 p1.hand=Phoenix,Cure,Cure p1.deck=Cure p1.s1=. p1.s2=. p1.s3=. p2.s1=."},
    {kPolymorph, "p1 mana=1 hand=Polymorph; p2 slots=Dragon deck=Cure", "use 1 -1",
     "p1.mana=0 p1.hand= p2.s1=. p2.hand=Cure p2.deck="},
    {kEnergyBolt, "p1 mana=5 hand=EnergyBolt deck=Cure", "use 1",
     "p1.mana=0 p1.hand=Cure p1.deck= p2.life=36 airwater=1"},
    {kAcidicRain, "p1 mana=3 hand=AcidicRain deck=Cure; p2 slots=Minotaur,Griffon:9", "use 1",
     "p1.mana=0 p1.hand=Cure p1.deck= p2.s1=Minotaur:7 p2.s2=Griffon:4 airwater=1"},
    {kGiftsOfSea, "p1 mana=3 hand=GiftsOfSea list=GiftsOfSea,Meditation,FireBolt", "use 1 1",
     "p1.mana=0 p1.hand=Meditation,Meditation airwater=1"},
    {kDemonicKnowledge, "p1 mana=1 hand=DemonicKnowledge deck=Cure,Cure", "use 1",
     "p1.mana=0 p1.hand=Cure,Cure p1.deck= p1.life=38 airwater=1"},
    {kDemonicKnowledge, "p1 life=2 mana=1 hand=DemonicKnowledge deck=Cure,Cure", "use 1",
     "p1.mana=0 p1.hand= p1.life=0 winner=2 airwater=1"},
    {kBlowingTheTrifle,
     "p1 mana=2 hand=BlowingTheTrifle slots=Griffon,Minotaur deck=Cure; p2 slots=ElvenWarrior,Dragon",
     "use 1", "p1.mana=0 p1.hand=Griffon,Cure p1.deck= p1.s1=. p2.s1=. p2.hand=ElvenWarrior airwater=1"},
    {kDrainLife, "p1 mana=1 hand=DrainLife; p2 slots=Minotaur", "use 1 -1",
     "p1.mana=0 p1.hand= p1.life=46 p2.s1=Minotaur:9"},
    {kStealEssence, "p1 mana=1 hand=StealEssence; p2 slots=Minotaur", "use 1 -1",
     "p1.mana=0 p1.hand=Minotaur p2.s1=Minotaur:9 airwater=1"},
    {kLightningStrike, "p1 mana=2 hand=LightningStrike deck=Cure; p2 hand=Griffon,FireBolt,Cure", "use 1",
     "p1.mana=0 p1.hand=Cure p1.deck= p2.life=38 p2.hand=Griffon,Cure airwater=1"},
    {kLightningStrike, "p1 mana=2 hand=LightningStrike; p2 hand=Griffon", "use 1",
     "p1.mana=0 p1.hand= p2.life=38 airwater=1"},
    {kWrathOfHamsters,
     "p1 mana=1 hand=WrathOfHamsters slots=Griffon,ElvenWarrior deck=Cure; p2 slots=Minotaur", "use 1",
     "p1.mana=0 p1.hand=Cure p1.deck= p1.s1=Griffon:4 p2.s1=Minotaur:9"},
    {kTestOfEndurance, "p1 mana=4 hand=TestOfEndurance slots=Minotaur,Griffon; p2 slots=Dragon", "use 1",
     "p1.mana=0 p1.hand= p1.s1=Minotaur:3 p1.s2=. p2.s1=Dragon:28 p2.life=35"},
    {kRitualOfTheOcean, "p1 mana=3 power=7 hand=RitualOfTheOcean deck=Cure", "use 1",
     "p1.mana=0 p1.hand=Cure p1.deck= p1.power=8 airwater=1 rituals=1"},
    {kRitualOfTheOcean, "p1 mana=3 power=6 hand=RitualOfTheOcean deck=Cure", "use 1",
     "p1.mana=0 p1.hand= p1.power=7 airwater=1 rituals=1"},
    {kPowerOfUnity,
     "p1 mana=3 hand=PowerOfUnity slots=FaerieApprentice,FireElemental deck=Cure,Cure,Cure,Cure", "use 1",
     "p1.mana=0 p1.hand=Cure,Cure,Cure p1.deck=Cure airwater=1"},
    {kRitualOfLife, "p1 hand=RitualOfLife deck=Cure", "use 1", "p1.hand=Cure p1.deck= p1.life=41 rituals=1"},
    {kDivineFavour, "p1 mana=1 hand=DivineFavour slots=Minotaur:2; p2 slots=Griffon", "use 1 1",
     "p1.mana=0 p1.hand= p1.s1=Minotaur:12 p2.s1=. airwater=1"},
    {kRitualOfElements,
     "p1 mana=2 hand=RitualOfElements slots=Griffon,Minotaur,ElvenWarrior deck=Cure,Cure,Cure", "use 1",
     "p1.mana=0 p1.hand=Cure,Cure,Cure p1.deck= airwater=1 rituals=1"},
    {kRitualOfEmpowerment, "p1 mana=4 hand=RitualOfEmpowerment slots=Griffon", "use 1 1",
     "p1.mana=5 p1.hand= p1.s1=Griffon+2 rituals=1"},
    {kRitualOfEmpowerment, "p1 mana=4 hand=RitualOfEmpowerment slots=Griffon+98", "use 1 1",
     "p1.mana=102 p1.hand= p1.s1=Griffon+99 rituals=1"},
};

// Each kSpellRows entry holds the card it covers, a starting scene, an action and the expected
// state, with optional log text. In the actions, "use 1" casts the first card in the hand. A
// second number picks an enemy slot when negative (-1 is the Minotaur in slot 1) and an own slot
// or a choice-list position when positive. In the expected state, Name:N is the remaining health:
// FireBolt leaves Minotaur:6 after its logged 9 damage, so the Minotaur started at 15. A "." marks
// an empty slot.
TEST(Spells, EverySpellDoesWhatItsRowSays) {
    // CheckRows must return an empty string, so the text it returns for any row that does not
    // match shows up in the failure output. Paired rows pin down edges. StormRitual hits the
    // Minotaur down to 9 at power 5 but not at power 4. CallToThunder lowers p2's life at power 8
    // but not at 7. MemoryBurn leaves the fifth of five hand cards. RitualOfEmpowerment gives a
    // plain Griffon +2, but takes a Griffon at +98 only to +99, not +100.
    EXPECT_EQ(CheckRows(kSpellRows), "");
}

// Every id from 1 to kCardCount, both ends included, that IsSpell accepts must be the card field
// of at least one kSpellRows entry. Rows in the interception table below do not count toward this.
TEST(Spells, EverySpellHasARow) {
    std::set<CardId> covered;
    // The set merges repeats, so a spell with several rows counts once.
    for (const test::TRuleRow& row : kSpellRows) covered.insert(row.card);
    for (CardId id = 1; id <= kCardCount; ++id) {
        if (IsSpell(id)) {
            // The failure message names the spell that has no row.
            EXPECT_TRUE(covered.contains(id)) << CardInfo(id).name;
        }
    }
}

// In these rows the card field names the creature whose reaction is tested, not the spell that is
// cast. FireBolt aimed at the Minotaur damages the Spellbreaker instead, dealing 10 and leaving it
// at 3, so it started at 13. The Vyrean Guard takes 4 times the spell's cost. BallOfLightning
// costs 4, so 16 damage empties slot 1. StormRitual costs 3, so 12 damage leaves the Guard at 4,
// which agrees with a starting health of 16.
TEST(Spells, InterceptionAndCounters) {
    // With FaerieApprentice on the caster's side, the redirected bolt leaves the Spellbreaker at 1
    // instead of 3, so it does 2 more damage. With GoblinShaman, the Spellbreaker ends at 3 and p2
    // also ends at 38 life. HammerOfAncients is redirected to the Spellbreaker like FireBolt.
    static const TRuleRow rows[] = {
        {kMerfolkSpellbreaker, "p1 mana=1 hand=FireBolt; p2 slots=Minotaur,.,MerfolkSpellbreaker", "use 1 -1",
         "p1.mana=0 p1.hand= p2.s3=MerfolkSpellbreaker:3",
         "^Fire Bolt^ ^deals^ 10 ^damage to`creature^ ^Merfolk Spellbreaker^"},
        // The Guard in slot 1 comes before the Spellbreaker in slot 3 and takes 4 x the cost.
        {kVyreanGuard, "p1 mana=4 hand=BallOfLightning; p2 slots=VyreanGuard,.,MerfolkSpellbreaker", "use 1",
         "p1.mana=0 p1.hand= p2.s1=. airwater=1"},
        {kVyreanGuard, "p1 mana=3 hand=StormRitual; p2 slots=Griffon,VyreanGuard", "use 1",
         "p1.mana=0 p1.hand= p2.s2=VyreanGuard:4 airwater=1 rituals=1"},
        {kFaerieApprentice,
         "p1 mana=1 hand=FireBolt slots=FaerieApprentice; p2 slots=Minotaur,MerfolkSpellbreaker", "use 1 -1",
         "p1.mana=0 p1.hand= p2.s2=MerfolkSpellbreaker:1"},
        {kGoblinShaman, "p1 mana=1 hand=FireBolt slots=GoblinShaman; p2 slots=Minotaur,MerfolkSpellbreaker",
         "use 1 -1", "p1.mana=0 p1.hand= p2.s2=MerfolkSpellbreaker:3 p2.life=38"},
        {kHammerOfAncients, "p1 mana=4 hand=HammerOfAncients; p2 slots=Minotaur,MerfolkSpellbreaker",
         "use 1 -1", "p1.mana=0 p2.s2=MerfolkSpellbreaker:3"},
        // An own Spellbreaker does not take the owner's spells.
        {kMerfolkSpellbreaker, "p1 mana=1 hand=Meditation slots=MerfolkSpellbreaker", "use 1",
         "p1.mana=0 p1.hand= p1.power=1 airwater=1"},
    };
    // Just as with the spell table, an empty result means all seven rows held.
    EXPECT_EQ(CheckRows(rows), "");
}

// ChoiceList(duel, player, card) gives the cards that a choosing card may pick from the player's
// deck list, with each card once. For the human player, the expected order puts Cure and FireBolt,
// both costing 1 in the spell rows, ahead of Griffon and Dragon.
TEST(Spells, ChoiceListIsSortedByCostForPeopleAndKeptInOrderForComputers) {
    TScene human("p1 list=Dragon,Cure*2,Griffon,FireBolt,Cure");
    // Cure appears three times in the list (counting Cure*2) but only once in the result.
    const std::vector<CardId> sorted = ChoiceList(human.Duel(), 1, kMaterialize);
    EXPECT_EQ(sorted, (std::vector<CardId>{kCure, kFireBolt, kGriffon, kDragon}));
    // With positions counted from 1, 4 is Dragon, the last of the four entries, and 5 finds
    // nothing and gives 0. Position 0 gave the first entry, Cure, which agrees with the
    // Materialize row "use 1 0" receiving Cure.
    EXPECT_EQ(ChosenCard(human.Duel(), 1, kMaterialize, 0), kCure);
    EXPECT_EQ(ChosenCard(human.Duel(), 1, kMaterialize, 4), kDragon);
    EXPECT_EQ(ChosenCard(human.Duel(), 1, kMaterialize, 5), 0);

    // With ctl=3 the same list keeps the order in which cards first appear in the deck list, still
    // with repeats removed.
    TScene computer("p1 ctl=3 list=Dragon,Cure*2,Griffon,FireBolt,Cure");
    EXPECT_EQ(ChoiceList(computer.Duel(), 1, kMaterialize),
              (std::vector<CardId>{kDragon, kCure, kGriffon, kFireBolt}));

    // Each choosing card filters this same eight-card list in its own way. The expected lists
    // below are the only statement of those filters here.
    TScene filters("p1 list=GiftsOfSea,Meditation,FireBolt,WildRitual,Cure,DwarvenScout,DwarvenLord,Griffon");
    // The lambda captures filters by reference, so every call reads the same scene.
    const auto list = [&](CardId card) { return ChoiceList(filters.Duel(), 1, card); };
    // DuplicatedMatrix keeps the five spells and drops DwarvenScout, DwarvenLord and Griffon.
    // Meditation, FireBolt and Cure, each costing 1 in the spell rows, keep their list order and
    // come before WildRitual (cost 2) and GiftsOfSea (cost 3).
    EXPECT_EQ(list(kDuplicatedMatrix),
              (std::vector<CardId>{kMeditation, kFireBolt, kCure, kWildRitual, kGiftsOfSea}));
    // GiftsOfSea offers only Meditation here, leaving out itself and the other spells.
    EXPECT_EQ(list(kGiftsOfSea), (std::vector<CardId>{kMeditation}));
    // ElvenKing keeps only the three creatures, with Griffon placed between the two Dwarven cards.
    EXPECT_EQ(list(kElvenKing), (std::vector<CardId>{kDwarvenScout, kGriffon, kDwarvenLord}));
    // KeeperOfNature keeps only Cure and WildRitual from the eight cards.
    EXPECT_EQ(list(kKeeperOfNature), (std::vector<CardId>{kCure, kWildRitual}));
    // DwarvenPriest keeps the two Dwarven creatures but not Griffon.
    EXPECT_EQ(list(kDwarvenPriest), (std::vector<CardId>{kDwarvenScout, kDwarvenLord}));
    // FireBolt picks nothing from the deck list, so its list is empty even though the deck list is
    // full.
    EXPECT_TRUE(list(kFireBolt).empty());
}

} // namespace
} // namespace dm
