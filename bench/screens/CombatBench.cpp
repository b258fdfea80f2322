// The combat screen of a duel against the computer, drawn while a creature flies from
// the hand to its slot and particles fly out of a change of life: the whole frame
// (background panel, hands, slots, duel log, animation, description) through the
// painter on the OpenGL device with no display, presented and waited for. Reads the
// game's fonts, card pictures and screen pictures from the build's data root. Run
// the program several times for a spread: it measures one duel per run.
#include "BenchMain.h"
#include "duel/CardActions.h"
#include "duel/ComputerOpponent.h"
#include "engine2/DirectText.h"
#include "engine2/DxImages8.h"
#include "engine2/TextFonts.h"
#include "engine2/UIClasses.h"
#include "foundation/CmdProc.h"
#include "platform/Files.h"
#include "platform/GLDevice.h"
#include "screens/CardPaint.h"
#include "screens/CombatScreen.h"
#include "support/CombatStandIns.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <functional>

namespace {

using namespace dm;
using dm::test::TInstantRunner;
using dm::test::TStepPacer;

std::filesystem::path BuildRoot() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}

void CombatFrame(benchmark::State& state) {
    const std::filesystem::path user = std::filesystem::temp_directory_path() / "duelmoor-bench-combat";
    std::filesystem::create_directories(user);
    SetRoots({BuildRoot() / "data", user});
    UIReset();
    CmdReset();
    auto context = TGLContext::CreateHeadless(1024, 768);
    TGLDevice device(*context);
    TDxTextureMan manager(device, 256ll << 20);
    TDXPainter8 painter(device, manager);
    SetTextureMan(&manager);
    TCardPainter cards(painter, ChooseFormatClasses(device.Caps()));
    UnloadSoftFonts();
    if (LoadGameFonts(painter.Fonts()) != 6) {
        state.SkipWithError("no fonts: build the dm_fonts target");
        return;
    }
    cards.LoadCardPictures([] {});
    SetScenePainter(&painter);
    SetCardPainter(&cards);
    TInstantRunner runner;
    TPlatformDuelClock clock;
    TStepPacer pacer;
    TComputerOpponent computer;
    bool measured = false;
    {
        TCombatScene scene(TCombatLinks{&runner, &clock, &pacer, &computer, nullptr, 7},
                           "Combat\\Background");
        scene.SetStatus(ssActive);
        std::uint32_t seed = 7;
        const auto players = QuickDuelPlayers(1, seed);
        TDuel& duel = GlobalDuel();
        if (scene.StartDuel(players[0], players[1], seed).empty()) {
            duel.state.Player(2).mana = 12;
            for (int i = 1; i <= duel.state.Player(2).handCount && !measured; ++i) {
                if (!IsCreature(duel.state.Player(2).Hand(i)) || !CanUseCard(duel, i).empty()) continue;
                duel.host.log->LifeChange(1, 0, -12, true);
                int steps = 0;
                pacer.onStep = [&] {
                    if (++steps != kLogStepMs / 2) return;
                    measured = true;
                    for (auto _ : state) {
                        painter.BeginPaint(nullptr);
                        painter.Clear(0xFF000000);
                        scene.RenderScene();
                        painter.EndPaint();
                        device.Present({0, 0, 1024, 768});
                        device.Finish();
                    }
                    state.counters["draw_calls"] = device.LastFrameDrawCalls();
                };
                const TCombatPoint hand = HandCardPos(2, i);
                scene.SceneMouseMove(hand.x + 20, hand.y + 20);
                scene.SceneMouseButton(1, true);
                const TCombatPoint slot = SlotPos(2, 3);
                scene.SceneMouseMove(slot.x + 20, slot.y + 20);
                scene.SceneMouseButton(1, true);
                pacer.onStep = nullptr;
            }
        }
    }
    SetCardPainter(nullptr);
    SetScenePainter(nullptr);
    SetTextureMan(nullptr);
    UIReset();
    if (!measured) state.SkipWithError("no creature to summon in the opening hand");
}
BENCHMARK(CombatFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()    // the rasteriser works on its own threads: the calling thread is mostly waiting
    ->Iterations(100); // one run per program: the screen's pictures load once per program

} // namespace

DM_BENCHMARK_MAIN()
