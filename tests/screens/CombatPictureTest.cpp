// The combat screen drawn on the OpenGL device under Mesa's software renderer, with
// the game's fonts, card pictures and screen pictures from the build's data root,
// compared with its reference picture: a duel against the computer after the
// person's first creature, with the next creature waiting for its place, the
// description of the card under the mouse and both players' portraits.
#include "CardPaintSupport.h"
#include "duel/CardActions.h"
#include "duel/ComputerOpponent.h"
#include "engine2/UIClasses.h"
#include "foundation/CmdProc.h"
#include "platform/Clock.h"
#include "platform/GLDevice.h"
#include "platform/GoldenPictures.h"
#include "screens/CombatScreen.h"
#include "screens/Faces.h"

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
    LoadFaces(0);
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
    FreeFaces();
    SetCardPainter(nullptr);
    SetScenePainter(nullptr);
    UIReset();
}

} // namespace
} // namespace dm::test
