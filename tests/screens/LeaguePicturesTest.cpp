// The league table and the stage results drawn headless on the OpenGL device with the
// game's fonts, portraits, button looks, background and pictures, their buttons placed
// by the start-up script, at a clock that stands still, each compared with its
// reference picture.
#include "CardPaintSupport.h"
#include "ScreenPictures.h"
#include "engine/EngineCls.h"
#include "engine2/CommonUI.h"
#include "engine2/UIClasses.h"
#include "foundation/CmdProc.h"
#include "foundation/Console.h"
#include "foundation/EventMan.h"
#include "platform/Clock.h"
#include "platform/GLDevice.h"
#include "platform/GoldenPictures.h"
#include "screens/Backgrounds.h"
#include "screens/Faces.h"
#include "screens/LeagueTable.h"
#include "screens/styles.h"

#include <gtest/gtest.h>

namespace dm::test {
namespace {

constexpr std::string_view kGolden = "tests/screens/golden";

class LeaguePictures : public testing::Test {
protected:
    LeaguePictures() {
        PrepareScreenPictures(bench.painter);
        LoadBackgrounds();
        LoadFaces(0);
        TLeagueRandom random(11);
        NewLeagueGame(1, "Rowan", 4, random);
        state.loaded = LoadLeagueGame(1);
        state.messages = {};
        // Every window the start-up script places must exist, or its buttons land in the last one.
        editor = std::make_unique<TDeckEditorScene>(DeckScreenState());
        choice = std::make_unique<TChooseDeckScene>(DeckScreenState());
        chooseChar = std::make_unique<TChooseCharScene>(state);
        newName = std::make_unique<TNewNameScene>(state);
        league = std::make_unique<TLeagueScene>(state, choice.get());
        stage = std::make_unique<TStageResultScene>(state);
        CmdRunScript("scripts\\init.txt", false);
        Signal("UI\\LEAGUE\\SHOW");
    }
    ~LeaguePictures() override {
        stage.reset();
        league.reset();
        newName.reset();
        chooseChar.reset();
        choice.reset();
        editor.reset();
        FreeDetachedEffects();
        FreeBackgrounds();
        FreeFaces();
        UIReset();
        CmdReset();
        SetScenePainter(nullptr);
    }
    static void Signal(std::string_view name) {
        EventSignal(name, 0);
        for (int pass = 0; pass < 4; ++pass) EventProcessQueue();
    }
    TArgbPicture Draw(std::initializer_list<TUIScene*> scenes) {
        bench.painter.BeginPaint(nullptr);
        bench.painter.Clear(0xFF000000);
        for (TUIScene* scene : scenes) {
            scene->ProcessScene();
            scene->RenderScene();
        }
        bench.painter.EndPaint();
        return device.ReadTarget();
    }

    TManualClock clock{123456};
    std::unique_ptr<TGLContext> context = TGLContext::CreateHeadless(1024, 768);
    TGLDevice device{*context};
    TCardBench bench{device};
    TLeagueScreenState state;
    std::unique_ptr<TDeckEditorScene> editor;
    std::unique_ptr<TChooseDeckScene> choice;
    std::unique_ptr<TChooseCharScene> chooseChar;
    std::unique_ptr<TNewNameScene> newName;
    std::unique_ptr<TLeagueScene> league;
    std::unique_ptr<TStageResultScene> stage;
};

// One test for both: the image manager keeps the pictures' textures for the process,
// and every test has a device of its own.
TEST_F(LeaguePictures, TableThenTheStageResultsOfAWholeRound) {
    ASSERT_EQ(league->status, ssActive);
    EXPECT_EQ(CompareWithGolden("league_table", Draw({league.get()}), 1, kGolden), "");
    {
        TUIGuard guard;
        TLeagueGame& game = state.loaded->game;
        // The round booked as it goes: the character wins, then the higher number of each pair.
        RecordResult(game, 1, CharacterOpponent(game));
        while (const int i = NextUnplayedParticipant(game)) {
            const int j = game.Participant(i).Round(game.round).opponent;
            RecordResult(game, std::max(i, j), std::min(i, j));
        }
    }
    Signal("UI\\STAGERESULT\\OPEN");
    stage->SetEffect(nullptr);
    FreeDetachedEffects();
    stage->SetStatus(ssActive);
    {
        TUIGuard guard;
        const TUIControl* ok = FindControl("StageResult\\Ok");
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(ok->VisibleInTree()) << "OK once all six results are known";
    }
    EXPECT_EQ(CompareWithGolden("stage_results", Draw({league.get(), stage.get()}), 1, kGolden), "");
}

} // namespace
} // namespace dm::test
