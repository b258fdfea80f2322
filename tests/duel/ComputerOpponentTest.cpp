// The computer opponent: the noise table per level, the depth handicap and its
// growth with the positions stored, the evaluation's terms (worked by hand), the
// position image and table, and the search: it leaves the live duel alone but for
// the seed, answers only legal actions, repeats itself on the same position, keeps
// "end turn" unless something is strictly better, finds a lethal spell, tries one of
// several alike empty slots, and keeps its depth memory per duel.
#include "duel/ComputerOpponent.h"

#include "duel/CardActions.h"
#include "duel/CardIds.h"
#include "duel/DuelFixtures.h"
#include "duel/DuelRandom.h"
#include "duel/DuelRules.h"
#include "duel/DuelScenario.h"
#include "duel/Snapshot.h"
#include "duel/TurnFlow.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace dm {
namespace {

TNoiseTable Flat(std::int32_t value) {
    TNoiseTable noise;
    noise.fill(value);
    return noise;
}

std::unique_ptr<TDuel> Scene(std::string_view scene) {
    auto duel = std::make_unique<TDuel>();
    duel->parts = RulesDuelParts();
    SetupScene(*duel, scene);
    return duel;
}

TEST(ComputerNoise, LevelFiveIsFlatAndDraws228Times) {
    std::uint32_t seed = 77;
    TNoiseTable noise{};
    FillNoise(noise, 5, seed);
    EXPECT_EQ(noise, Flat(100));
    std::uint32_t expected = 77;
    for (int i = 0; i < 228; ++i) Random(expected, 1);
    EXPECT_EQ(seed, expected);
}

TEST(ComputerNoise, WeightsLieInTheLevelsBands) {
    for (int level = 1; level <= 4; ++level) {
        const int a = NoiseSpread(level);
        std::uint32_t seed = 1234;
        TNoiseTable noise{};
        FillNoise(noise, level, seed);
        bool below = false, above = false;
        for (const std::int32_t n : noise) {
            const int d = std::abs(n - 100);
            EXPECT_GE(d, a / 2) << "level " << level;
            EXPECT_LE(d, a) << "level " << level;
            below = below || n < 100;
            above = above || n > 100;
        }
        EXPECT_TRUE(below && above) << "level " << level;
        // The same seed gives the same table.
        std::uint32_t again = 1234;
        TNoiseTable copy{};
        FillNoise(copy, level, again);
        EXPECT_EQ(copy, noise);
        EXPECT_EQ(again, seed);
    }
    EXPECT_EQ(NoiseSpread(1), 98);
    EXPECT_EQ(NoiseSpread(2), 95);
    EXPECT_EQ(NoiseSpread(3), 90);
    EXPECT_EQ(NoiseSpread(4), 80);
}

TEST(ComputerDepth, HandicapByLevelNameAndStoredPositions) {
    struct TCase {
        bool background;
        std::string_view name;
        int level;
        std::size_t highest;
        int expected;
    };
    const TCase cases[] = {
        {false, "x", 1, 0, 3},
        {false, "x", 2, 0, 2},
        {false, "x", 3, 0, 2},
        {false, "x", 4, 0, 1},
        {false, "x", 5, 0, 0},
        {true, "^Cooler^", 3, 0, 1},
        {true, "^Melidiadus^", 1, 0, 1},
        {true, "Cooler", 5, 0, 4},
        {true, "x", 5, 0, 4},
        // Only a handicap below 2 grows, by the most positions ever stored.
        {false, "x", 5, 10000, 0},
        {false, "x", 5, 10001, 1},
        {false, "x", 5, 19999, 1},
        {false, "x", 5, 20000, 2},
        {false, "x", 4, 39999, 2},
        {false, "x", 5, 40000, 3},
        {false, "x", 5, 79999, 3},
        {false, "x", 5, 80000, 4},
        {false, "x", 2, 99999, 2},
        {true, "^Cooler^", 1, 50000, 3},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(DepthHandicap(c.background, c.name, c.level, c.highest), c.expected)
            << c.name << " level " << c.level << " highest " << c.highest;
    }
}

TEST(ComputerEvaluate, LifeCurve) {
    const TNoiseTable noise = Flat(100);
    struct TCase {
        int life;
        std::int64_t score;
    };
    // c x 30 with the curve's pieces, and the 1000 a scored defeat leaves.
    const TCase cases[] = {{-3, -7200}, {5, 12000},  {6, 13500},  {10, 19500}, {15, 24000},   {20, 27000},
                           {30, 31500}, {40, 34500}, {50, 37500}, {60, 38100}, {1000, 169500}};
    for (const TCase& c : cases) {
        const auto duel = Scene("p1 life=" + std::to_string(c.life));
        EXPECT_EQ(Evaluate(*duel, 1, noise), c.score) << "life " << c.life;
    }
}

TEST(ComputerEvaluate, PowerHandAndCreatures) {
    const TNoiseTable noise = Flat(100);
    const std::int64_t life40 = 34500;
    struct TCase {
        const char* scene;
        std::int64_t rest; // the score beyond 40 life
    };
    const TCase cases[] = {
        // 15000 + 12000 + 10000 + 6000 for the first four points.
        {"p1 power=4", 43000},
        // Two cards at power 0: 5000 each for holding them; Fire Spirit's curve gives
        // 222, the second copy 3/5 of it.
        {"p1 hand=FireSpirit,FireSpirit", 10000 + 222 + 133},
        // At power 5 Fire Spirit is late: b = 6 interpolates its curve to 5, worth -444.
        {"p1 power=5 hand=FireSpirit", 15000 + 12000 + 10000 + 6000 + 5500 + 5000 - 444},
        // A full hand adds no card values.
        {"p1 hand=1,1,1,1,1,1,1,1", 3 * 5000 + 4500 + 4000 + 3500 + 3000 + 2500},
        // Fire Spirit in play: u = 90 + 22, v = 40: 112 x 40 x 100 x 100 / 5000.
        {"p1 slots=FireSpirit", 8960},
        // Attacks all multiplies by 2.6: Forest Sprite (attack 1, life 18, bonus 1):
        // u = 180 + 45, v' = 26 + 10.
        {"p1 slots=ForestSprite", 225 * 36 * 2},
    };
    for (const TCase& c : cases) {
        const auto duel = Scene(c.scene);
        EXPECT_EQ(Evaluate(*duel, 1, noise), life40 + c.rest) << c.scene;
    }
}

TEST(ComputerEvaluate, HiddenCardsAreWorth100) {
    const auto duel = Scene("p1 hand=Cure");
    duel->state.Player(1).Hand(1) = 0;
    EXPECT_EQ(Evaluate(*duel, 1, Flat(100)), 34500 + 5000 + 100);
}

TEST(ComputerEvaluate, CombinationOnlyForLeagueDecks) {
    const TNoiseTable noise = Flat(100);
    auto duel = Scene("p1 life=30 hand=SwordOfNature,FinalSacrifice; p2 life=20");
    const std::int64_t plain = Evaluate(*duel, 1, noise);
    duel->Info(1).deckKind = 1;
    EXPECT_EQ(Evaluate(*duel, 1, noise) - plain, 200000 + 2000 * 10);

    // A wall in play counts when none is in the hand, and its own worth grows by 100.
    auto walls = Scene("p1 slots=WallOfEternalIce hand=SwordOfNature; p2 life=40");
    const std::int64_t before = Evaluate(*walls, 1, noise);
    walls->Info(1).deckKind = 1;
    const TSlot& wall = walls->state.Player(1).Slot(1);
    const std::int64_t u = 10 * wall.life + 10 * CardInfo(card::kWallOfEternalIce).life / 4;
    const std::int64_t uu = u > 300 ? (u - 300) / 2 + 300 : u;
    const std::int64_t vBefore = 10 * CardInfo(card::kWallOfEternalIce).attack +
                                 100 * CardInfo(card::kWallOfEternalIce).aiBonus * 10 / 100;
    const std::int64_t extra =
        uu * (vBefore + 100) * 100 * 100 / 5000 - uu * (vBefore == 0 ? 1 : vBefore) * 100 * 100 / 5000;
    EXPECT_EQ(Evaluate(*walls, 1, noise) - before, 200000 + extra);
}

TEST(ComputerEvaluate, LargeWeightsNeed64Bits) {
    // Strong noise and a big creature: the product passes 32 bits before the division.
    const TNoiseTable noise = Flat(198);
    const auto duel = Scene("p1 life=40 slots=ForestSprite:18+99");
    const std::int64_t u = 180 + 45;
    const std::int64_t v = 10 * 100 * 26 / 10 + 198 * 1 * 10 / 100;
    const std::int64_t creature = u * v * 198 * 198 / 5000;
    ASSERT_GT(u * v * 198 * 198, std::int64_t{INT32_MAX});
    EXPECT_EQ(Evaluate(*duel, 1, noise), 1150 * 30 * 198 / 100 + creature);
}

TEST(ComputerEvaluate, HandCardValueFollowsTheCurve) {
    const TNoiseTable noise = Flat(100);
    EXPECT_EQ(HandCardValue(0, 3, noise), 100);
    EXPECT_EQ(HandCardValue(card::kFireSpirit, 0, noise), 222);
    EXPECT_EQ(HandCardValue(card::kFireSpirit, 5, noise), -444);
    EXPECT_EQ(HandCardValue(card::kFireSpirit, 10, noise), -555);
    TNoiseTable skewed = noise;
    skewed[3 + card::kFireSpirit] = 50;
    EXPECT_EQ(HandCardValue(card::kFireSpirit, 0, skewed), 111);
}

TEST(ComputerPositions, ImageIsTheStateRecordAndKeysFollowTheFormula) {
    auto duel =
        Scene("p1* life=-7 mana=3 power=2 slots=FireSpirit:3-2s,.,IceGuard hand=27,51 deck=1,2 list=Cure*3; "
              "p2 life=1000 slots=.,.,.,.,.,ForestSprite+5u; turn=17 sac rituals=2");
    duel->state.target = -4;
    duel->state.uiSelection = {1, -2, 3};
    TStateImage image{};
    StateImage(duel->state, image);
    const TDuelStateBytes bytes = DuelStateBytes(duel->state);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), image.begin(), image.end()));

    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < image.size(); ++i) sum += (i + 1) * image[i];
    EXPECT_EQ(PositionKey(image), sum % 50000 + 1);
}

TEST(ComputerPositions, TableFindsStoredPositionsUpToItsLimit) {
    TPositionTable table;
    TStateImage a{};
    TStateImage b{};
    b[0] = 1;
    EXPECT_FALSE(table.Seen(a));
    EXPECT_TRUE(table.Seen(a));
    EXPECT_FALSE(table.Seen(b));
    EXPECT_EQ(table.Count(), 2u);
    table.Clear();
    EXPECT_FALSE(table.Seen(a));

    // Past the limit new positions are no longer stored, and so never found again.
    table.Clear();
    TStateImage p{};
    for (std::size_t n = 0; n < kPositionLimit; ++n) {
        p[0] = static_cast<std::uint8_t>(n);
        p[1] = static_cast<std::uint8_t>(n >> 8);
        p[2] = static_cast<std::uint8_t>(n >> 16);
        ASSERT_FALSE(table.Seen(p));
    }
    EXPECT_EQ(table.Count(), kPositionLimit);
    p[3] = 9;
    EXPECT_FALSE(table.Seen(p));
    EXPECT_FALSE(table.Seen(p));
    EXPECT_EQ(table.Count(), kPositionLimit);
}

class ComputerSearch : public ::testing::Test {
protected:
    TComputerOpponent computer;
};

TEST_F(ComputerSearch, LeavesTheLiveDuelAloneButTheSeed) {
    auto duel = Scene("p1* mana=4 power=4 hand=FireBolt,Cure,FireSpirit,Meditation list=Cure*3,FireSpirit*3; "
                      "p2 slots=.,IceGuard,.,ForestSprite hand=Cure deck=Cure list=Cure*3");
    duel->seed = 99;
    duel->lastDamageSource = 23;
    duel->selectedIndex = 4;
    const TDuel before = *duel;
    const TDuelAction action = computer.Choose(*duel, 5);
    EXPECT_EQ(duel->state, before.state);
    EXPECT_EQ(duel->info, before.info);
    EXPECT_EQ(duel->lastDamageSource, 23);
    EXPECT_EQ(duel->selectedIndex, 4);
    EXPECT_EQ(duel->flags.aiSilent, false);
    std::uint32_t expected = 99;
    for (int i = 0; i < 228; ++i) Random(expected, 1);
    EXPECT_EQ(duel->seed, expected);
    EXPECT_EQ(CheckAction(*duel, action), "");
    EXPECT_GT(computer.LastStats().leaves, 1);
}

TEST_F(ComputerSearch, SamePositionAndSeedGiveTheSameAnswer) {
    for (int level = 1; level <= 5; ++level) {
        auto duel = Scene("p1* mana=5 power=5 hand=FireBolt,Cure,FireSpirit,OrcSoldier list=Cure*3; "
                          "p2 slots=IceGuard,.,ForestSprite life=20");
        duel->seed = 5;
        TDuel copy = *duel;
        TComputerOpponent other;
        EXPECT_EQ(computer.Choose(*duel, level), other.Choose(copy, level)) << "level " << level;
        EXPECT_EQ(CheckAction(*duel, computer.Choose(*duel, level)), "") << "level " << level;
    }
}

TEST_F(ComputerSearch, EndsTheTurnWhenNothingIsBetter) {
    // Nothing in hand and no abilities: only ending the turn remains.
    auto idle = Scene("p1* mana=9 power=9; p2 slots=IceGuard");
    const TDuelAction action = computer.Choose(*idle, 5);
    EXPECT_EQ(action.kind, kActionEndTurn);
    EXPECT_EQ(computer.LastStats().nodes, 1);
}

TEST_F(ComputerSearch, CastsTheLethalSpell) {
    // Ball of Lightning deals power + 3 to the opponent, who has 4 life left.
    auto duel = Scene("p1* mana=10 power=2 hand=BallOfLightning; p2 life=4 slots=FireSpirit; sac");
    const TDuelAction action = computer.Choose(*duel, 5);
    EXPECT_EQ(action.kind, kActionUseCard);
    EXPECT_EQ(action.index, 1);
}

TEST_F(ComputerSearch, TriesOneOfTheEmptySlotsFacingEmptySlots) {
    // One creature, no sacrifice: end turn, then the creature into slot 1 only.
    auto empty = Scene("p1* mana=5 hand=FireSpirit; sac");
    computer.Choose(*empty, 5);
    EXPECT_EQ(computer.LastStats().nodes, 2);
    // A creature facing slot 4 makes that slot a candidate of its own.
    auto facing = Scene("p1* mana=5 hand=FireSpirit; p2 slots=.,.,.,IceGuard; sac");
    const TDuelAction action = computer.Choose(*facing, 5);
    EXPECT_EQ(computer.LastStats().nodes, 3);
    EXPECT_EQ(CheckAction(*facing, action), "");
}

TEST_F(ComputerSearch, BackgroundDuelsSearchByName) {
    auto duel = Scene("p1* mana=5 hand=FireSpirit ctl=5 name=^Cooler^; p2 ctl=5; sac");
    duel->flags.aiThinking = true;
    computer.Choose(*duel, 5);
    EXPECT_EQ(computer.LastStats().handicap, 1);
    duel->Info(1).name.Set("^Someone^");
    computer.Choose(*duel, 5);
    EXPECT_EQ(computer.LastStats().handicap, 4);
    // The level comes from the controller when the turn flow asks.
    duel->flags.aiThinking = false;
    duel->Info(1).controller = 1;
    computer.ChooseAction(*duel);
    EXPECT_EQ(computer.LastStats().handicap, 3);
}

TEST_F(ComputerSearch, DepthMemoryBelongsToOneDuel) {
    auto duel = Scene("p1* mana=3 power=3 hand=FireSpirit,Cure,Meditation; p2 slots=IceGuard; turn=20");
    computer.Choose(*duel, 5);
    const std::size_t stored = computer.LastStats().stored;
    EXPECT_GT(stored, 1u);
    EXPECT_EQ(computer.HighestStored(), stored);
    // A smaller question later in the same duel keeps the high mark.
    auto later = Scene("p1* mana=1; sac turn=21");
    computer.Choose(*later, 5);
    EXPECT_EQ(computer.HighestStored(), stored);
    // A question from an earlier turn belongs to a new duel.
    auto next = Scene("p1* mana=1; sac turn=2");
    computer.Choose(*next, 5);
    EXPECT_EQ(computer.HighestStored(), 1u);
    computer.NewDuel();
    EXPECT_EQ(computer.HighestStored(), 0u);
}

TEST_F(ComputerSearch, EveryDuelItPlaysStartsWithoutDepthMemory) {
    // The last duel ended at turn 20; the next one may well ask its first question at
    // turn 20 too, so only the start of the duel can tell the two apart.
    const auto ended =
        Scene("p1* mana=3 power=3 hand=FireSpirit,Cure,Meditation; p2 slots=IceGuard; turn=20");
    const TSnapshotBytes resumed = SaveSnapshot(*ended);
    const std::function<void(TDuel&)> starts[] = {
        [](TDuel& duel) {
            duel.info = {test::MakeInfo("Cpu", 5, test::TripleDeck(1, 30)),
                         test::MakeInfo("Me", kLocalHuman, test::TripleDeck(40, 30))};
            ASSERT_EQ(DuelStart(duel), "");
        },
        [&resumed](TDuel& duel) { LoadSnapshot(duel, resumed); },
    };
    for (const auto& start : starts) {
        computer.Choose(*ended, 5);
        ASSERT_GT(computer.HighestStored(), 1u);
        const auto duel = std::make_unique<TDuel>();
        duel->parts = RulesDuelParts(&computer);
        start(*duel);
        EXPECT_EQ(computer.HighestStored(), 0u);
    }
}

TEST_F(ComputerSearch, PlaysWholeDuelsAsTheDuelsComputer) {
    // Two computers of levels 1 and 5 in a shown duel, through the turn flow.
    TDuel duel;
    duel.parts = RulesDuelParts(&computer);
    duel.seed = 3;
    const auto deck = [] {
        TDeck d;
        d.name.Set("Mixed");
        const CardId cards[] = {1, 2, 6, 10, 11, 12, 14, 16, 18, 27, 20, 21};
        std::size_t e = 1;
        for (const CardId c : cards) d.Entry(e++) = {c, 3};
        return d;
    }();
    for (int p = 1; p <= 2; ++p) {
        duel.Info(p).name.Set(p == 1 ? "Low" : "High");
        duel.Info(p).controller = p == 1 ? 1 : 5;
        duel.Info(p).deckKind = 2;
        duel.Info(p).deck = deck;
    }
    ASSERT_EQ(DuelStart(duel), "");
    DuelBegin(duel);
    EXPECT_NE(duel.state.winner, 0);
    EXPECT_LE(duel.state.turnNumber, 100);
}

} // namespace
} // namespace dm
