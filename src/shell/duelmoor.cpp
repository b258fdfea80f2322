// The game's program entry: sets the data and user roots from the command line,
// checks that the user root can be written, then runs the game, or draws one
// scene headless with the developer switch. Exit codes: see shell/StartChecks.h.
#include "foundation/MyServis.h"
#include "platform/Files.h"
#include "platform/ProgramUsage.h"
#include "shell/GameStart.h"
#include "shell/StartChecks.h"

#include <SDL2/SDL.h>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
// Printed for help, and shown with every command-line error.
constexpr const char* kUsage =
    "usage: duelmoor [--data DIR] [--user DIR] [-V<groups>] [-DBG] [-CFG] [--headless]\n"
    "                [--launcher-keys K,K...] [--quit-at-menu] [--quick-duel [--ai N] [--hotseat] [--seed "
    "S]]\n"
    "       duelmoor [--data DIR] [--user DIR] --render SCENE [--frames N] --out FILE.jpg|FILE.tga\n"
    "  SCENE        start (the first picture) or launcher (after --launcher-keys)\n"
    "  --data DIR   the game's data (default: share/duelmoor or data beside the program's folder)\n"
    "  --user DIR   where the game writes (default: $XDG_DATA_HOME/duelmoor)\n"
    "  -V<groups>   more debug groups in game.log\n"
    "  -DBG         frames per second on screen\n"
    "  -CFG         show the launcher\n"
    "  --headless   draw without a display\n"
    "  --launcher-keys K,K...  keys the launcher gets first (enter, esc, up, down, tab, space);\n"
    "               headless, the launcher shows only with them\n"
    "  --quit-at-menu  end once the main menu is up\n"
    "  --quick-duel start a classic duel at once: against the computer at level N (1-5, default 3),\n"
    "               or --hotseat for two people; --seed S fixes the shuffle\n"
    "exit codes: 0 ended, 1 error, 2 bad command line, 3 no OpenGL 3.3 or the video mode failed,\n"
    "            4 data folder missing, 5 user folder not writable\n";
} // namespace

int main(int argc, char** argv) {
    // Help is handled before any argument is parsed or any root is set.
    if (dm::HelpRequested(argc, argv)) return dm::ShowHelp(kUsage);
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        // The roots must be set first, because CheckUserRoot and everything after it read Roots().
        dm::SetRoots(dm::RootsFromCommandLine(args));
        const dm::TStartOptions options = dm::ParseStartOptions(args);
        // The presenter is installed before the user-root check, so a refusal there already
        // appears in a desktop box. Headless runs report only to stderr and the log.
        if (!options.headless) dm::UseDesktopBoxes();
        if (const int refused = dm::CheckUserRoot(); refused != dm::kExitOk) return refused;
        // A non-empty --render scene draws one picture instead of running the game.
        const int code = options.renderScene.empty() ? dm::RunGame(options) : dm::RenderScenePicture(options);
        SDL_Quit();
        return code;
    } catch (const std::invalid_argument& e) {
        return dm::ShowUsageError("duelmoor", e.what(), kUsage);
    } catch (const dm::TBaseException& e) {
        dm::LogWrite("Fatal: " + e.Text());
        std::fprintf(stderr, "duelmoor: %s\n", e.Text().c_str());
        return dm::kExitFailed;
    }
}
