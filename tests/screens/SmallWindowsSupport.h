// What the small-window tests share: a game object drawing headless on the real
// OpenGL device under a manual clock, with the game's data, fonts, control looks
// and the small windows made as at start-up, their part of the start-up script
// run, and a backdrop screen below them. Input arrives as the game object's
// mouse events and scene key events.
#pragma once

#include "duel/CardCatalogue.h"
#include "duel/SmartHints.h"
#include "engine/EventLog.h"
#include "engine/GameInput.h"
#include "engine/SdlGameWindow.h"
#include "engine/rozazo8.h"
#include "engine/stdEffects.h"
#include "engine2/CommonUI.h"
#include "engine2/DirectText.h"
#include "engine2/DxImages8.h"
#include "engine2/Painter8.h"
#include "engine2/RecordingDevice.h"
#include "engine2/UIClasses.h"
#include "foundation/CmdProc.h"
#include "foundation/Console.h"
#include "foundation/EventMan.h"
#include "foundation/UDict.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/GoldenPictures.h"
#include "screens/Backgrounds.h"
#include "screens/CombatResult.h"
#include "screens/MessageBox.h"
#include "screens/SmartHintWindow.h"
#include "screens/WaitingBox.h"
#include "screens/customstyle.h"
#include "screens/styles.h"
#include "support/FramePicture.h"
#include "support/TestSupport.h"

#include <fstream>
#include <gtest/gtest.h>

namespace dm::test {

// The combat screen's place below the windows: its drifting background at a fixed time.
class TBackdropScene : public TUIScene {
public:
    TBackdropScene() : TUIScene("Backdrop", 0) { SetStatus(ssActive); }

protected:
    void RenderAfterUI(TDXPainter8& painter) override {
        painter.FillRect(0, 0, 1023, 767, 0xFF141018);
        DrawBackground(painter, kBgCombat, 190, 16, 1015, 590, 30000);
    }
};

class SmallWindows : public testing::Test {
public:
    void SetUp() override {
        SetRoots({BuildPath("data"), TempDir() / "user"});
        ConsoleReset();
        CmdReset();
        UIReset();
        GlobalShadow() = {};
        hints_ = TSmartHints();
        game_ = std::make_unique<TROZazo8>(20, MakeGameGraphics(true));
        game_->ChangeSettings(TGameSettings{});
        started_ = game_->StartUp();
        ASSERT_TRUE(started_);
        UnloadSoftFonts();
        ASSERT_EQ(LoadGameFonts(game_->Painter()->Canvas()->Fonts()), 6);
        LoadButtonStyles();
        InitMenuStyle();
        InitCustomStyle("images\\StyleMain\\", 3);
        UIRegisterCommands();
        LoadBackgrounds();
        backdrop_ = std::make_unique<TBackdropScene>();
        message_ = std::make_unique<TMessageScene>();
        waiting_ = std::make_unique<TWaitingScene>();
        hint_ = std::make_unique<TSmartHintScene>(hints_);
        result_ = std::make_unique<TCombatResultScene>();
        for (TGameScene* s : Scenes()) game_->AddScene(s);
        RunScriptSection();
        game_->AllowRendering(true);
        RunEffects();
    }
    void TearDown() override {
        for (TGameScene* s : Scenes()) game_->RemoveScene(s);
        game_->Stop();
        result_.reset();
        hint_.reset();
        waiting_.reset();
        message_.reset();
        backdrop_.reset();
        FreeBackgrounds();
        game_->ShutDown(started_);
        game_.reset();
        UIReset();
    }
    std::vector<TGameScene*> Scenes() const {
        return {backdrop_.get(), message_.get(), waiting_.get(), hint_.get(), result_.get()};
    }
    // A part of the start-up script (the small windows' by default), line by line as the script runs it.
    static void RunScriptSection(std::string_view section = "Small windows") {
        std::ifstream file(BuildPath("data") / "Scripts" / "init.txt");
        ASSERT_TRUE(file.good());
        bool inside = false;
        for (std::string line; std::getline(file, line);) {
            if (line.starts_with("# --- ")) inside = line == "# --- " + std::string(section) + " ---";
            if (!inside || line.empty() || line.front() == '#') continue;
            CmdExecuteLine(line);
        }
    }
    void Pass(std::int64_t ms) {
        clock_.Advance(ms);
        game_->LoopPass();
        EventProcessQueue(); // the windows' handlers, as the control thread runs them
    }
    // Passes of 150 ms until no scene has an effect (at most 3 s); few passes, as each one draws.
    void RunEffects() {
        for (int i = 0; i < 20; ++i) {
            Pass(150);
            bool any = false;
            for (TGameScene* s : game_->Scenes()) any = any || s->Effect() != nullptr;
            if (!any) return;
        }
        ADD_FAILURE() << "effects did not end";
    }
    // A left click at the middle of a control, as the game object reports it; without pass
    // its answer waits in the queue.
    void Click(std::string_view control, bool pass = true) {
        TUIRect r;
        {
            TUIGuard guard;
            TUIControl* c = FindControl(control);
            ASSERT_NE(c, nullptr) << control;
            ASSERT_TRUE(c->VisibleInTree()) << control;
            r = c->GetGlobalRect();
        }
        EventSignal("Mouse\\Move", MouseTag((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        EventSignal("Mouse\\BtnDown\\Left", 1);
        EventSignal("Mouse\\BtnUp\\Left", 1);
        if (pass) Pass(16);
    }
    // A key pressed while scene holds the keys (Windows key code), as the game object reports it.
    void Key(TUIScene& scene, std::int32_t vk) {
        EXPECT_TRUE(scene.TakesKeys()) << scene.Name();
        EventSignal("UI\\" + scene.Name() + "\\KeyDown", vk);
        Pass(16);
    }
    // The events of the test roots and the music changes since the last call; the sound
    // effects meanwhile are kept for Sounds.
    std::vector<std::string> Answers() {
        std::vector<std::string> lines;
        for (std::string& line : events_.Take()) {
            if (line.starts_with("Sound\\Play\\"))
                sounds_.push_back(line.substr(std::string_view("Sound\\Play\\").size()));
            else if (line.starts_with("Test") || line.starts_with("Sound"))
                lines.push_back(std::move(line));
        }
        return lines;
    }
    // The sound effects played since the last call (after "Sound\Play\", with their tags).
    std::vector<std::string> Sounds() {
        Answers();
        return std::exchange(sounds_, {});
    }
    bool Shown(std::string_view control) {
        TUIGuard guard;
        const TUIControl* c = FindControl(control);
        return c != nullptr && c->visible;
    }
    TUIRect Rect(std::string_view control) {
        TUIGuard guard;
        const TUIControl* c = FindControl(control);
        return c != nullptr ? c->GetGlobalRect() : TUIRect{};
    }
    TArgbPicture Frame() const { return FramePicture(game_->Window().ReadFrame()); }

    TManualClock clock_{1000};
    TEventLog events_{"Test", "Sound"};
    std::vector<std::string> sounds_;
    TSmartHints hints_;
    std::unique_ptr<TROZazo8> game_;
    bool started_ = false;
    std::unique_ptr<TBackdropScene> backdrop_;
    std::unique_ptr<TMessageScene> message_;
    std::unique_ptr<TWaitingScene> waiting_;
    std::unique_ptr<TSmartHintScene> hint_;
    std::unique_ptr<TCombatResultScene> result_;
};

} // namespace dm::test
