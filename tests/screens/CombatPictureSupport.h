// What the combat screen's picture tests share: a headless device with the game's
// fonts and card pictures, and a combat screen on it whose actions run at once and
// whose duel log animates through a pacer of the test. The screen's own pictures are
// loaded once per program, so each program draws one scene at a time.
#pragma once

#include "CardPaintSupport.h"
#include "duel/ComputerOpponent.h"
#include "engine2/UIClasses.h"
#include "foundation/CmdProc.h"
#include "platform/GLDevice.h"
#include "screens/CombatScreen.h"
#include "screens/Faces.h"
#include "support/CombatStandIns.h"

#include <functional>
#include <memory>

namespace dm::test {

// A headless device with the game's fonts and pictures, and a combat screen on it
// whose actions run at once and whose duel log animates through pacer.
class CombatPicture : public testing::Test {
protected:
    CombatPicture() : context_((UIReset(), CmdReset(), TGLContext::CreateHeadless(1024, 768))) {
        SetScenePainter(&bench.painter);
        SetCardPainter(&bench.cards);
        LoadFaces(0);
    }
    ~CombatPicture() override {
        FreeFaces();
        SetCardPainter(nullptr);
        SetScenePainter(nullptr);
        UIReset();
    }
    // A scene, active, whose duel against the computer (level 1, seed 7) has begun.
    std::unique_ptr<TCombatScene> StartScene(IDuelPacer* pacer) {
        auto scene = std::make_unique<TCombatScene>(
            TCombatLinks{&runner_, &duelClock_, pacer, &computer_, nullptr, 5}, "Combat\\Background");
        scene->SetStatus(ssActive);
        std::uint32_t seed = 7;
        const auto players = QuickDuelPlayers(1, seed);
        EXPECT_EQ(scene->StartDuel(players[0], players[1], seed), "");
        return scene;
    }
    void DrawFrame(TCombatScene& scene) {
        scene.ProcessScene();
        bench.painter.BeginPaint(nullptr);
        bench.painter.Clear(0xFF000000);
        scene.RenderScene();
        bench.painter.EndPaint();
    }

    std::unique_ptr<TGLContext> context_;
    TGLDevice device{*context_};
    TCardBench bench{device};
    TPlatformDuelClock duelClock_;
    TInstantRunner runner_;
    TComputerOpponent computer_;
};

} // namespace dm::test
