// The combat screen drawn on the OpenGL device under Mesa's software renderer, with
// the game's fonts, card pictures and screen pictures from the build's data root,
// compared with its reference picture: a duel against the computer after the
// person's first creature, with the next creature waiting for its place and the
// description of the card under the mouse.
#include "CombatPictureSupport.h"
#include "duel/CardActions.h"
#include "platform/Clock.h"
#include "platform/GoldenPictures.h"

namespace dm::test {
namespace {

TEST_F(CombatPicture, ADuelInProgress) {
    TManualClock clock(5000);
    {
        const auto scenePtr = StartScene(nullptr);
        TCombatScene& scene = *scenePtr;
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
            DrawFrame(scene);
            clock.Advance(16);
        }
        frame = device.ReadTarget();
        EXPECT_EQ(CompareWithGolden("combat_in_progress", frame), "");
    }
}

} // namespace
} // namespace dm::test
