// The card actions: the checks with their refusal texts, target validity for cards
// and abilities, effective costs, what each action records (log file, events, duel
// log, the message to a remote peer), and the guarded entry for a remote peer's
// actions, which refuses anything the checks refuse and changes nothing then.
#include "duel/CardActions.h"

#include "duel/CardIds.h"
#include "duel/DuelRandom.h"
#include "duel/Scenario.h"
#include "duel/TurnFlow.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace dm {
namespace {

using namespace card;
using test::TScene;

// CanUseCard returns a refusal text, or an empty string when the card may be used. The ^ and ~
// marks stay in the expected texts exactly as returned. A hand position outside the hand (0, or 2
// when the hand holds one card) returns "1" rather than a sentence.
TEST(CardChecks, UseCardRefusals) {
    // scene is the starting position, hand the 1-based hand position tried, and refusal the exact
    // text expected.
    struct TCase {
        const char* scene;
        int hand;
        const char* refusal;
    };
    // The cases come in near pairs where one change flips the answer: a CaveTroll on p2's side
    // does not block p1's own, LordOfTheCoast brings Minotaur's 4 down to the 3 mana held,
    // swapping Wyvern for ElvenWarrior satisfies RitualOfElements, and FireBolt finds a target in
    // p1's own ElvenWarrior but not in p2's ElvenWarrior and DwarvenScout. Six Griffons fill every
    // slot, which refuses a summon and leaves WillOfAncients no target. The last two scenes set no
    // mana and still pass.
    static const TCase cases[] = {
        {"p1 hand=Cure mana=1", 2, "1"},
        {"p1 hand=Cure mana=1", 0, "1"},
        {"p1 hand=CaveTroll slots=CaveTroll", 1, "^You can have only one~such creature in play^"},
        {"p1 mana=4 hand=GiantTurtle slots=.,GiantTurtle", 1,
         "^You can have only one~such creature in play^"},
        {"p1 mana=5 hand=CaveTroll; p2 slots=CaveTroll", 1, ""},
        {"p1 mana=3 hand=Minotaur", 1, "^You should have^~4 ^mana points~or more to use~this card^"},
        {"p1 mana=3 hand=Minotaur slots=LordOfTheCoast", 1, ""},
        {"p1 mana=3 hand=GiftsOfSea list=GiftsOfSea,FireBolt", 1,
         "^There are no valid targets~for^ ^Gifts of Sea^"},
        {"p1 mana=3 hand=GiftsOfSea list=GiftsOfSea,Meditation", 1, ""},
        {"p1 mana=2 hand=RitualOfElements slots=Griffon,Minotaur,Wyvern", 1,
         "^This spell can be played only~if caster has at least three creatures~in play of at least 3 "
         "different "
         "elements.^"},
        {"p1 mana=2 hand=RitualOfElements slots=Griffon,Minotaur,ElvenWarrior", 1, ""},
        {"p1 mana=1 hand=FireBolt", 1, "^There are no valid targets~for^ ^Fire Bolt^"},
        {"p1 mana=1 hand=FireBolt; p2 slots=ElvenWarrior,DwarvenScout", 1,
         "^There are no valid targets~for^ ^Fire Bolt^"},
        {"p1 mana=1 hand=FireBolt slots=ElvenWarrior", 1, ""},
        {"p1 mana=4 hand=WillOfAncients slots=Griffon,Griffon,Griffon,Griffon,Griffon,Griffon", 1,
         "^There are no valid targets~for^ ^Will of Ancients^"},
        {"p1 mana=1 hand=ElvenWarrior slots=Griffon,Griffon,Griffon,Griffon,Griffon,Griffon", 1,
         "^There are no empty~creature slots^"},
        {"p1 hand=RitualOfLife", 1, ""},
        {"p1 hand=SpiritOfTheCoast", 1, ""},
    };
    // Each case builds a fresh scene, so no case sees state left by another; the scene text is
    // streamed into any failure.
    for (const TCase& c : cases) {
        TScene scene(c.scene);
        EXPECT_EQ(CanUseCard(scene.Duel(), c.hand), c.refusal) << c.scene;
    }
}

// EffectiveCost takes the duel, the player and a card id. It never returns less than 0, as the
// ElvenWarrior with two LordOfTheCoast and the FireBolt with two DarkElf show.
TEST(CardChecks, EffectiveCostNeverGoesBelowZero) {
    struct TCase {
        const char* scene;
        CardId card;
        int cost;
    };
    // Minotaur's cost of 4 falls by 1 for each LordOfTheCoast (3 with one, 2 with two), but only
    // for the owner's lords: a lord on p2's side leaves p1 at 4. DarkElf takes Inferno from 8 to 7
    // but leaves Minotaur at 4, and a DarkElf at life 0 no longer counts, so Inferno stays at 8.
    static const TCase cases[] = {
        {"p1 slots=LordOfTheCoast,LordOfTheCoast", kElvenWarrior, 0},
        {"p1 slots=LordOfTheCoast,LordOfTheCoast", kMinotaur, 2},
        {"p1 slots=LordOfTheCoast", kFireBolt, 1},
        {"p2 slots=LordOfTheCoast", kMinotaur, 4},
        {"p1 slots=DarkElf,DarkElf", kFireBolt, 0},
        {"p1 slots=DarkElf", kInferno, 7},
        {"p1 slots=DarkElf", kMinotaur, 4},
        {"p1 slots=DarkElf", kMeditation, 1},
        {"p1 slots=DarkElf:0", kInferno, 8},
    };
    for (const TCase& c : cases) {
        TScene scene(c.scene);
        // The card's name is streamed along with the scene because several cases share one scene.
        EXPECT_EQ(EffectiveCost(scene.Duel(), 1, c.card), c.cost) << c.scene << " " << CardInfo(c.card).name;
    }
}

// sac=1 in a scene records that the current player has already sacrificed this turn. A LordOfPain
// on the player's own side lifts the one-per-turn limit; the same creature on p2's side does not.
TEST(CardChecks, OneSacrificePerTurnUnlessLordOfPain) {
    EXPECT_EQ(CanSacrifice(TScene("p1 hand=Cure").Duel()), "");
    EXPECT_EQ(CanSacrifice(TScene("p1 hand=Cure; sac=1").Duel()),
              "^You may sacrifice only~one card per turn^");
    EXPECT_EQ(CanSacrifice(TScene("p1 hand=Cure slots=LordOfPain; sac=1").Duel()), "");
    EXPECT_EQ(CanSacrifice(TScene("p1 hand=Cure; p2 slots=LordOfPain; sac=1").Duel()),
              "^You may sacrifice only~one card per turn^");
}

// Targets are signed slot numbers: positive for the player's own slots, negative for the
// opponent's, and 0 for a card such as Meditation that takes no slot. Each spell pair shows which
// creature its rule accepts: VyreanWind takes the CaveTroll but not the OceanMaster, the Rune and
// WindOfCommand cases accept only the first of their two creatures, Hypnosis takes only an enemy,
// and BloodRitual only an own creature.
TEST(CardChecks, CardTargets) {
    struct TCase {
        const char* scene;
        int hand, target;
        bool valid;
    };
    // A creature at life 0, as Griffon:0, is no valid target, and -7 and 7 lie outside the slots.
    // Summons and WillOfAncients need an empty own slot: slot 2 beside the Minotaur passes, and
    // slot 1 under it fails. Materialize with a list of three accepts 0 and 3 and refuses 4 and
    // -1, and hand position 2 is refused when the hand holds one card.
    static const TCase cases[] = {
        {"p1 hand=VyreanWind; p2 slots=OceanMaster", 1, -1, false},
        {"p1 hand=VyreanWind; p2 slots=CaveTroll", 1, -1, true},
        {"p1 hand=RuneOfVyreanFire; p2 slots=Griffon,Minotaur", 1, -1, true},
        {"p1 hand=RuneOfVyreanFire; p2 slots=Griffon,Minotaur", 1, -2, false},
        {"p1 hand=RuneOfBurningFire; p2 slots=CaveTroll,OceanMaster", 1, -1, true},
        {"p1 hand=RuneOfBurningFire; p2 slots=CaveTroll,OceanMaster", 1, -2, false},
        {"p1 hand=WindOfCommand; p2 slots=Wyvern,Minotaur", 1, -1, true},
        {"p1 hand=WindOfCommand; p2 slots=Wyvern,Minotaur", 1, -2, false},
        {"p1 power=4 hand=SlayingTheWeakest; p2 slots=Griffon,Wyvern", 1, -1, true},
        {"p1 power=4 hand=SlayingTheWeakest; p2 slots=Griffon,Wyvern", 1, -2, false},
        {"p1 hand=Hypnosis slots=Griffon; p2 slots=Griffon", 1, 1, false},
        {"p1 hand=Hypnosis slots=Griffon; p2 slots=Griffon", 1, -1, true},
        {"p1 hand=BloodRitual slots=Griffon; p2 slots=Griffon", 1, -1, false},
        {"p1 hand=BloodRitual slots=Griffon; p2 slots=Griffon", 1, 1, true},
        {"p1 hand=HealingRitual slots=ElvenWarrior; p2 slots=ElvenWarrior,DwarvenScout", 1, 1, true},
        {"p1 hand=HealingRitual slots=ElvenWarrior; p2 slots=ElvenWarrior,DwarvenScout", 1, -1, false},
        {"p1 hand=HealingRitual slots=ElvenWarrior; p2 slots=ElvenWarrior,DwarvenScout", 1, -2, false},
        {"p1 hand=FireBolt; p2 slots=Griffon:0", 1, -1, false},
        {"p1 hand=FireBolt; p2 slots=Griffon", 1, 0, false},
        {"p1 hand=FireBolt; p2 slots=Griffon", 1, -7, false},
        {"p1 hand=Griffon slots=Minotaur", 1, 1, false},
        {"p1 hand=Griffon slots=Minotaur", 1, 2, true},
        {"p1 hand=Griffon slots=Minotaur", 1, -2, false},
        {"p1 hand=Griffon slots=Minotaur", 1, 7, false},
        {"p1 hand=WillOfAncients slots=Minotaur", 1, 2, true},
        {"p1 hand=WillOfAncients slots=Minotaur", 1, 1, false},
        {"p1 hand=Meditation; p2 slots=Griffon", 1, 0, true},
        {"p1 hand=Meditation; p2 slots=Griffon", 1, -1, false},
        {"p1 hand=Materialize list=Cure,Griffon,Dragon", 1, 0, true},
        {"p1 hand=Materialize list=Cure,Griffon,Dragon", 1, 3, true},
        {"p1 hand=Materialize list=Cure,Griffon,Dragon", 1, 4, false},
        {"p1 hand=Materialize list=Cure,Griffon,Dragon", 1, -1, false},
        {"p1 hand=Materialize list=Cure", 2, 0, false},
    };
    // The target is streamed with the scene because many cases reuse one scene.
    for (const TCase& c : cases) {
        TScene scene(c.scene);
        EXPECT_EQ(IsValidCardTarget(scene.Duel(), c.hand, c.target), c.valid)
            << c.scene << " target " << c.target;
    }
}

// CanUseAbility asks whether the creature in the given own slot may use its ability now. An empty
// slot, a creature without an ability, too little mana, life 0, and slots 0 and 7 all refuse. The
// u suffix, which the ability rows put on a creature right after its ability, refuses a second
// use. The s suffix, which the rows put on creatures just summoned, refuses as well.
TEST(CardChecks, AbilityUse) {
    struct TCase {
        const char* scene;
        int slot;
        bool allowed;
    };
    // Many abilities carry a condition beyond mana. LordOfNature needs both Griffon and FireSpirit
    // beside it, and OgreBerserker needs an enemy in p2's slot 1, not slot 2. ElvenLord needs a
    // free slot (six filled refuses, five allows), MerfolkApostate needs at least 1 power, and
    // ElvenArcher needs an enemy it accepts (Griffon, not ElvenWarrior). MasterHealer needs a
    // damaged own creature, either itself at 10 or a Griffon at 9.
    static const TCase cases[] = {
        {"p1 mana=9", 1, false},
        {"p1 mana=9 slots=Griffon", 1, false},
        {"p1 mana=1 slots=ElfHealer", 1, false},
        {"p1 mana=2 slots=ElfHealer", 1, true},
        {"p1 mana=2 slots=ElfHealer:11u", 1, false},
        {"p1 mana=2 slots=ElfHealer:0", 1, false},
        {"p1 mana=2 slots=ElfHealer", 0, false},
        {"p1 mana=2 slots=ElfHealer", 7, false},
        {"p1 mana=3 slots=LordOfNature,Griffon", 1, false},
        {"p1 mana=3 slots=LordOfNature,Griffon,FireSpirit", 1, true},
        {"p1 mana=1 slots=KeeperOfTheCoast", 1, false},
        {"p1 mana=1 slots=KeeperOfTheCoast; p2 slots=Griffon", 1, true},
        {"p1 mana=1 slots=KeeperOfNature list=FireBolt; p2 slots=Griffon", 1, false},
        {"p1 mana=1 slots=KeeperOfNature list=Cure; p2 slots=Griffon", 1, true},
        {"p1 mana=1 slots=ElfWanderer:15s", 1, false},
        {"p1 mana=2 slots=ElvenPriest:12s", 1, false},
        {"p1 mana=2 slots=ElvenMage:12s", 1, false},
        {"p1 mana=2 slots=ElvenMage", 1, true},
        {"p1 mana=4 slots=MindMaster", 1, false},
        {"p1 mana=4 slots=MindMaster list=Cure", 1, true},
        {"p1 mana=2 slots=DwarvenLord list=Cure,Griffon", 1, false},
        {"p1 mana=2 slots=DwarvenLord list=DwarvenLord", 1, true},
        {"p1 mana=3 slots=FaerieSparkcaster", 1, false},
        {"p1 mana=1 slots=MithrilGolem", 1, false},
        {"p1 mana=2 slots=MerfolkElder hand=Cure", 1, true},
        {"p1 mana=2 slots=OgreBerserker; p2 slots=.,Griffon", 1, false},
        {"p1 mana=2 slots=OgreBerserker; p2 slots=Griffon", 1, true},
        {"p1 mana=1 slots=MerfolkApostate", 1, false},
        {"p1 mana=1 power=1 slots=MerfolkApostate", 1, true},
        {"p1 mana=3 slots=ElvenLord,Griffon,Griffon,Griffon,Griffon,Griffon", 1, false},
        {"p1 mana=3 slots=ElvenLord,Griffon,Griffon,Griffon,Griffon", 1, true},
        {"p1 mana=1 slots=ElvenArcher", 1, false},
        {"p1 mana=1 slots=ElvenArcher; p2 slots=ElvenWarrior", 1, false},
        {"p1 mana=1 slots=ElvenArcher; p2 slots=Griffon", 1, true},
        {"p1 mana=2 slots=MasterHealer,Griffon", 1, false},
        {"p1 mana=2 slots=MasterHealer:10,Griffon", 1, true},
        {"p1 mana=2 slots=MasterHealer,Griffon:9", 1, true},
        {"p1 mana=1 slots=EmissaryOfRidave", 1, false},
    };
    for (const TCase& c : cases) {
        TScene scene(c.scene);
        // The slot is streamed with the scene because several scenes repeat.
        EXPECT_EQ(CanUseAbility(scene.Duel(), c.slot), c.allowed) << c.scene << " slot " << c.slot;
    }
}

// IsValidAbilityTarget checks a target for the ability of the creature in the given slot, with the
// same signed numbering as card targets. For DwarvenLord with a two-entry list, 2 is accepted and
// 3 is refused.
TEST(CardChecks, AbilityTargets) {
    struct TCase {
        const char* scene;
        int slot, target;
        bool valid;
    };
    // ElfHealer takes only 0 and PriestOfRidave takes its own slot 1, whereas EmissaryOfRidave and
    // FaerieDancer refuse their own slot. ForestSnake accepts the empty slot 3 but not the
    // occupied slot 2. MasterHealer accepts a damaged own Griffon but not a damaged enemy one.
    static const TCase cases[] = {
        {"p1 slots=MasterOfTheWind,Griffon; p2 slots=Minotaur", 1, 2, true},
        {"p1 slots=MasterOfTheWind,Griffon; p2 slots=Minotaur", 1, -1, false},
        {"p1 slots=Runemaster; p2 slots=Wyvern", 1, -1, true},
        {"p1 slots=Runemaster; p2 slots=ElvenWarrior", 1, -1, false},
        {"p1 slots=FaerieWindcrafter,Griffon; p2 slots=Griffon", 1, 2, true},
        {"p1 slots=FaerieWindcrafter,Griffon; p2 slots=Griffon", 1, -1, false},
        {"p1 slots=EmissaryOfRidave,Griffon", 1, 1, false},
        {"p1 slots=EmissaryOfRidave,Griffon", 1, 2, true},
        {"p1 slots=Archangel,Griffon; p2 slots=Griffon", 1, -1, false},
        {"p1 slots=FaerieDancer,Griffon", 1, 1, false},
        {"p1 slots=FaerieDancer,Griffon", 1, 2, true},
        {"p1 slots=FaerieDancer,Griffon", 1, 3, false},
        {"p1 slots=ForestSnake,Griffon", 1, 2, false},
        {"p1 slots=ForestSnake,Griffon", 1, 3, true},
        {"p1 slots=ForestSnake,Griffon", 1, -3, false},
        {"p1 slots=ElvenArcher,Griffon; p2 slots=Griffon", 1, 2, false},
        {"p1 slots=ElvenArcher,Griffon; p2 slots=Griffon", 1, -1, true},
        {"p1 slots=Salamander,Griffon", 1, 2, true},
        {"p1 slots=PriestOfRidave", 1, 1, true},
        {"p1 slots=MasterHealer,Griffon:3", 1, 2, true},
        {"p1 slots=MasterHealer,Griffon:3; p2 slots=Griffon:3", 1, -1, false},
        {"p1 slots=ElfHealer", 1, 0, true},
        {"p1 slots=ElfHealer", 1, 1, false},
        {"p1 slots=DwarvenLord list=DwarvenLord,DwarvenScout", 1, 2, true},
        {"p1 slots=DwarvenLord list=DwarvenLord,DwarvenScout", 1, 3, false},
    };
    for (const TCase& c : cases) {
        TScene scene(c.scene);
        EXPECT_EQ(IsValidAbilityTarget(scene.Duel(), c.slot, c.target), c.valid)
            << c.scene << " target " << c.target;
    }
}

// One scene runs a card, a summon, a sacrifice, an ability and the end of turn in order, each on
// the state the previous step left. The signal lists are compared exactly, including the mixed
// capitals of their prefixes, and host.signals is cleared between steps so each list holds one
// step's signals.
TEST(CardActions, EachActionRecordsWhatItDid) {
    TScene scene("p1 mana=5 hand=FireBolt,Griffon,Cure slots=ElfHealer; p2 slots=Minotaur");
    TDuel& duel = scene.Duel();
    test::TRecordingHost& host = scene.Host();
    // Preset so the check after the card use shows which entries it clears: the first and third
    // drop to 0 and the middle 5 stays.
    duel.state.uiSelection = {4, 5, 6};
    // Hand position 1 is FireBolt and -1 is the Minotaur in p2's slot 1; after this use Griffon is
    // at position 1.
    RunAction(duel, {kActionUseCard, 1, -1, 0});
    EXPECT_TRUE(host.Logged("UseCard"));
    EXPECT_TRUE(host.Shown("P1 ^cast^ ^Fire Bolt^"));
    EXPECT_EQ(host.signals, (std::vector<std::string>{"CardUsed[Fire_Bolt]", "sound\\play\\SpellCasted",
                                                      "Sound\\Play\\SpellDamage"}));
    EXPECT_EQ(duel.state.uiSelection, (std::array<std::int16_t, 3>{0, 5, 0}));
    EXPECT_EQ(duel.state.target, 0);

    host.signals.clear();
    // Griffon goes into the empty own slot 2, which leaves Cure at hand position 1 for the
    // sacrifice.
    RunAction(duel, {kActionUseCard, 1, 2, 0});
    EXPECT_TRUE(host.Shown("P1 ^summon^ ^Griffon^"));
    EXPECT_EQ(host.signals, (std::vector<std::string>{"CardUsed[Griffon]", "sound\\play\\CreatureSummoned"}));

    host.signals.clear();
    RunAction(duel, {kActionSacrifice, 1, 0, 0});
    EXPECT_TRUE(host.Logged("Sacrifice"));
    EXPECT_TRUE(host.Shown("P1 ^sacrifices^ ^Cure^"));
    EXPECT_EQ(host.signals, (std::vector<std::string>{"Sound\\Play\\CardSacrificed"}));

    host.signals.clear();
    RunAction(duel, {kActionUseAbility, 1, 0, 0});
    EXPECT_TRUE(host.Logged("UseAbility"));
    EXPECT_TRUE(host.Shown("^Elf Healer^ ^uses ability^"));
    EXPECT_EQ(host.signals, (std::vector<std::string>{"sound\\play\\AbilityUsed", "Sound\\Play\\Healing"}));
    // Nothing is sent because p2 is not a remote peer in this scene.
    EXPECT_TRUE(host.sentActions.empty());

    host.signals.clear();
    // At the end of turn the healer attacks, and then the next turn starts.
    EndTurn(duel);
    EXPECT_EQ(host.signals,
              (std::vector<std::string>{"CreatureAttacks[Elf_Healer]", "Sound\\play\\CreatureAttacks",
                                        "Sound\\Play\\AttackDamage", "Sound\\Play\\TurnStarts"}));
}

// HammerOfAncients stays at hand position 1, so both uses hit p2's Dragon. After them the mana
// left is under WillOfAncients' 4, and CheckAction returns the refusal without running it. With
// exactly 4 mana, Will summons ElvenWarrior into the empty slot 3 and spends all 4, and both cards
// remain in a hand of two.
TEST(CardActions, HammerAndWillOfAncientsStayInTheHand) {
    TScene scene("p1 mana=8 hand=HammerOfAncients,WillOfAncients; p2 slots=Dragon");
    TDuel& duel = scene.Duel();
    RunAction(duel, {kActionUseCard, 1, -1, 0});
    RunAction(duel, {kActionUseCard, 1, -1, 0});
    EXPECT_EQ(CheckAction(duel, {kActionUseCard, 2, 3, 0}),
              "^You should have^~4 ^mana points~or more to use~this card^");
    duel.state.Player(1).mana = 4;
    RunAction(duel, {kActionUseCard, 2, 3, 0});
    EXPECT_EQ(duel.state.Player(2).Slot(1).life, 30);
    EXPECT_EQ(duel.state.Player(1).Slot(3).card, kElvenWarrior);
    EXPECT_EQ(duel.state.Player(1).handCount, 2);
    EXPECT_EQ(duel.state.Player(1).mana, 0);
}

// Each local action is sent with the DuelHash taken before it runs, so the second send carries the
// hash left by the first action; the first hash is also written to the log. In a duel flagged
// onlineVsComputer nothing is sent, even though p2 is a remote peer.
TEST(CardActions, LocalActionsGoToTheRemotePeerWithTheHashBefore) {
    TScene scene("p1 mana=1 hand=Meditation,Cure");
    TDuel& duel = scene.Duel();
    duel.Info(2).controller = kRemotePeer;
    const std::int32_t before = DuelHash(duel.state);
    RunAction(duel, {kActionUseCard, 1, 0, 0});
    const std::int32_t between = DuelHash(duel.state);
    RunAction(duel, {kActionSacrifice, 1, 0, 0});
    ASSERT_EQ(scene.Host().sentActions.size(), 2U);
    EXPECT_EQ(scene.Host().sentActions[0],
              (std::pair<TDuelAction, std::int32_t>{{kActionUseCard, 1, 0, 0}, before}));
    EXPECT_EQ(scene.Host().sentActions[1],
              (std::pair<TDuelAction, std::int32_t>{{kActionSacrifice, 1, 0, 0}, between}));
    EXPECT_TRUE(scene.Host().Logged("Duel hash = " + std::to_string(before)));

    TScene vsComputer("p1 mana=1 hand=Meditation");
    vsComputer.Duel().Info(2).controller = kRemotePeer;
    vsComputer.Duel().flags.onlineVsComputer = true;
    RunAction(vsComputer.Duel(), {kActionUseCard, 1, 0, 0});
    EXPECT_TRUE(vsComputer.Host().sentActions.empty());
}

// With sac=1 already set and the only card used, nothing is left to do, so the turn passes to
// player 2. In the second scene, Meditation costs at most the 1 mana the first scene held, so at
// least 1 of the 2 mana remains for the other Meditation and the turn stays with player 1.
TEST(CardActions, AutomaticEndOfTurnWhenNothingIsLeftToDo) {
    TScene scene("p1 mana=1 hand=Meditation; sac=1");
    scene.Duel().flags.autoEndTurn = true;
    RunAction(scene.Duel(), {kActionUseCard, 1, 0, 0});
    EXPECT_EQ(scene.Duel().state.current, 2);

    TScene more("p1 mana=2 hand=Meditation,Meditation; sac=1");
    more.Duel().flags.autoEndTurn = true;
    RunAction(more.Duel(), {kActionUseCard, 1, 0, 0});
    EXPECT_EQ(more.Duel().state.current, 1);
}

TEST(CardActions, AnErrorInsideAnActionIsLoggedAndTheDuelKeepsItsState) {
    TScene scene("p1 mana=1 hand=Cure");
    scene.Duel().state.Player(1).deckCount = 60; // past the deck's 50 entries
    RunAction(scene.Duel(), {kActionUseCard, 1, 0, 0});
    const auto& lines = scene.Host().fileLines;
    // The error line is matched by prefix, because rfind from position 0 can only match at the
    // start of the line.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("Error in card using - ", 0) == 0; }));
    EXPECT_EQ(scene.Duel().state.Player(1).life, 42);
    EXPECT_EQ(scene.Duel().state.Player(1).handCount, 0);
}

// ctl=-1 gives p1 the remote peer's seat, so these actions arrive on the peer's turn. Each case
// starts from a fresh scene and compares the full DuelStateBytes before and after, so a refusal
// that changed any byte fails. Each refusal must also log a "Remote action refused (" line and
// show the out-of-sync message.
TEST(RemoteActions, RefusedWithoutTouchingTheDuel) {
    struct TCase {
        const char* why;
        TDuelAction action;
    };
    // The scene holds FireBolt, Dragon and Materialize in hand, 4 mana and a two-entry list. Hand
    // 9 is past three cards, and position 2 is the Dragon that the mana does not cover. -2 is p2's
    // empty slot, choice 3 is past Cure and Griffon, ElfHealer's ability takes only target 0, and
    // 7 is no action kind.
    static const TCase cases[] = {
        {"hand position past the hand", {kActionUseCard, 9, 0, 0}},
        {"hand position 0", {kActionUseCard, 0, 0, 0}},
        {"too little mana", {kActionUseCard, 2, -1, 0}},
        {"target past the slots", {kActionUseCard, 1, -7, 0}},
        {"empty target", {kActionUseCard, 1, -2, 0}},
        {"choice past the list", {kActionUseCard, 3, 3, 0}},
        {"slot 0", {kActionUseAbility, 0, 0, 0}},
        {"slot 7", {kActionUseAbility, 7, 0, 0}},
        {"ability target on a spell-only ability", {kActionUseAbility, 1, 1, 0}},
        {"sacrifice past the hand", {kActionSacrifice, 5, 0, 0}},
        {"unknown kind", {7, 1, 0, 0}},
    };
    for (const TCase& c : cases) {
        TScene scene("p1 ctl=-1 mana=4 hand=FireBolt,Dragon,Materialize slots=ElfHealer list=Cure,Griffon; "
                     "p2 slots=Minotaur");
        TDuel& duel = scene.Duel();
        const TDuelStateBytes before = DuelStateBytes(duel.state);
        EXPECT_FALSE(RunRemoteAction(duel, c.action)) << c.why;
        EXPECT_EQ(DuelStateBytes(duel.state), before) << c.why;
        const auto& lines = scene.Host().fileLines;
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
            return l.rfind("Remote action refused (", 0) == 0;
        })) << c.why;
        EXPECT_TRUE(scene.Host().Shown("^The duel is out of sync with the opponent^")) << c.why;
    }
}

// sac=1 has already spent the sacrifice, so the first action is refused, while the FireBolt on the
// Minotaur runs and leaves it at 6. The out-of-sync message appears exactly once, from the refusal
// and not from the accepted action.
TEST(RemoteActions, RunOnlyOnThePeersTurnAndOnlyWhileTheDuelRuns) {
    TScene scene("p1 ctl=-1 mana=1 hand=FireBolt,Meditation; p2 slots=Minotaur; sac=1");
    TDuel& duel = scene.Duel();
    EXPECT_FALSE(RunRemoteAction(duel, {kActionSacrifice, 1, 0, 0}));
    EXPECT_TRUE(RunRemoteAction(duel, {kActionUseCard, 1, -1, 0}));
    EXPECT_EQ(duel.state.Player(2).Slot(1).life, 6);
    const auto& messages = scene.Host().messages;
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "^The duel is out of sync with the opponent^"), 1);

    // Here p2 is the remote seat but player 1 is to move, so the remote action is refused and p1's
    // power stays 0.
    TScene local("p1 mana=1 hand=Meditation; p2 ctl=-1");
    EXPECT_FALSE(RunRemoteAction(local.Duel(), {kActionUseCard, 1, 0, 0}));
    EXPECT_EQ(local.Duel().state.Player(1).power, 0);

    // Once a winner is set, even kActionEndTurn is refused and the current player stays 1.
    TScene decided("p1 ctl=-1 mana=1 hand=Meditation; p2 life=0");
    decided.Duel().state.winner = 1;
    EXPECT_FALSE(RunRemoteAction(decided.Duel(), {kActionEndTurn, 0, 0, 0}));
    EXPECT_EQ(decided.Duel().state.current, 1);
}

} // namespace
} // namespace dm
