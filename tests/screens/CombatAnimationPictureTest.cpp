// The combat screen halfway through the duel-log line of a summoned creature, drawn on
// the OpenGL device under Mesa's software renderer and compared with its reference
// picture: the card in flight between the hand and its slot, particles and the
// floating loss around the opponent's panel, and the line scrolling in.
#include "CombatPictureSupport.h"
#include "duel/CardActions.h"
#include "platform/GoldenPictures.h"

namespace dm::test {
namespace {

TEST_F(CombatPicture, ACardInFlightAndParticles) {
    TStepPacer pacer;
    {
        const auto scenePtr = StartScene(&pacer);
        TCombatScene& scene = *scenePtr;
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
            DrawFrame(scene);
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
}

} // namespace
} // namespace dm::test
