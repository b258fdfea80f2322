// The combat screen drawn on the OpenGL device under Mesa's software renderer, with
// the game's fonts, card pictures and screen pictures from the build's data root,
// compared with its reference picture: a duel against the computer after the
// person's first creature, with the next creature waiting for its place and the
// description of the card under the mouse.
#include "CardPaintSupport.h"
#include "duel/CardActions.h"
#include "duel/ComputerOpponent.h"
#include "engine2/UIClasses.h"
#include "foundation/CmdProc.h"
#include "platform/Clock.h"
#include "platform/GLDevice.h"
#include "platform/GoldenPictures.h"
#include "screens/CombatScreen.h"

namespace dm::test {
namespace {

class TInstantRunner : public ICombatRunner {
public:
    bool Start(std::function<void()> routine) override {
        routine();
        return true;
    }
    bool Running() const override { return false; }
};

TEST(CombatPicture, ADuelInProgress) {
    UIReset();
    CmdReset();
    const auto context = TGLContext::CreateHeadless(1024, 768);
    TGLDevice device(*context);
    TCardBench bench(device);
    SetScenePainter(&bench.painter);
    SetCardPainter(&bench.cards);
    TManualClock clock(5000);
    TPlatformDuelClock duelClock;
    TInstantRunner runner;
    TComputerOpponent computer;
    {
        TCombatScene scene(TCombatLinks{&runner, &duelClock, nullptr, &computer}, "Combat\\Background");
        scene.SetStatus(ssActive);
        std::uint32_t seed = 7;
        const auto players = QuickDuelPlayers(1, seed);
        ASSERT_EQ(scene.StartDuel(players[0], players[1], seed), "");
        TDuel& duel = GlobalDuel();
        duel.state.Player(2).mana = 12;
        const auto creatures = [&] {
            std::vector<int> found;
            for (int i = 1; i <= duel.state.Player(2).handCount; ++i)
                if (IsCreature(duel.state.Player(2).Hand(i)) && CanUseCard(duel, i).empty())
                    found.push_back(i);
            return found;
        };
        ASSERT_FALSE(creatures().empty());
        const auto click = [&](TCombatPoint at) {
            scene.SceneMouseMove(at.x + 20, at.y + 20);
            scene.SceneMouseButton(1, true);
            scene.SceneMouseButton(1, false);
        };
        click(HandCardPos(2, creatures().front()));
        click(SlotPos(2, 2));
        ASSERT_FALSE(creatures().empty());
        click(HandCardPos(2, creatures().front()));
        ASSERT_FALSE(scene.Prompt().empty());
        scene.SceneMouseMove(HandCardPos(2, 1).x + 30, HandCardPos(2, 1).y + 30);
        TArgbPicture frame;
        for (int n = 0; n < 12; ++n) { // the glows step once a frame
            scene.ProcessScene();
            bench.painter.BeginPaint(nullptr);
            bench.painter.Clear(0xFF000000);
            scene.RenderScene();
            bench.painter.EndPaint();
            clock.Advance(16);
        }
        frame = device.ReadTarget();
        EXPECT_EQ(CompareWithGolden("combat_in_progress", frame), "");
    }
    SetCardPainter(nullptr);
    SetScenePainter(nullptr);
    UIReset();
}

// Calls onStep at every step of a line's animation; never waits.
class TStepPacer : public IDuelPacer {
public:
    void WaitUntil(std::int64_t) override {
        if (onStep) onStep();
    }
    std::function<void()> onStep;
};

// Halfway through the line of a summoned creature: the card between the hand and its
// slot, particles around the opponent's panel with his floating loss, the line scrolling in.
TEST(CombatPicture, ACardInFlightAndParticles) {
    UIReset();
    CmdReset();
    const auto context = TGLContext::CreateHeadless(1024, 768);
    TGLDevice device(*context);
    TCardBench bench(device);
    SetScenePainter(&bench.painter);
    SetCardPainter(&bench.cards);
    TManualClock clock(5000);
    TPlatformDuelClock duelClock;
    TInstantRunner runner;
    TStepPacer pacer;
    TComputerOpponent computer;
    {
        TCombatScene scene(TCombatLinks{&runner, &duelClock, &pacer, &computer, 5}, "Combat\\Background");
        scene.SetStatus(ssActive);
        std::uint32_t seed = 7;
        const auto players = QuickDuelPlayers(1, seed);
        ASSERT_EQ(scene.StartDuel(players[0], players[1], seed), "");
        TDuel& duel = GlobalDuel();
        duel.state.Player(2).mana = 12;
        int creature = 0;
        for (int i = duel.state.Player(2).handCount; i >= 1 && creature == 0; --i)
            if (IsCreature(duel.state.Player(2).Hand(i)) && CanUseCard(duel, i).empty()) creature = i;
        ASSERT_NE(creature, 0);
        duel.host.log->LifeChange(1, 0, -12, true);
        TArgbPicture frame;
        int steps = 0;
        pacer.onStep = [&] {
            if (++steps != kLogStepMs / 2) return;
            scene.ProcessScene();
            bench.painter.BeginPaint(nullptr);
            bench.painter.Clear(0xFF000000);
            scene.RenderScene();
            bench.painter.EndPaint();
            frame = device.ReadTarget();
        };
        const TCombatPoint hand = HandCardPos(2, creature), slot = SlotPos(2, 3);
        scene.SceneMouseMove(hand.x + 20, hand.y + 20);
        scene.SceneMouseButton(1, true);
        scene.SceneMouseMove(slot.x + 20, slot.y + 20);
        scene.SceneMouseButton(1, true);
        pacer.onStep = nullptr;
        ASSERT_GE(steps, kLogStepMs / 2);
        EXPECT_EQ(CompareWithGolden("combat_mid_animation", frame), "");
    }
    SetCardPainter(nullptr);
    SetScenePainter(nullptr);
    UIReset();
}

} // namespace
} // namespace dm::test
