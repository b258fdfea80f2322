// The game's program entry: sets the data and user roots from the command line,
// then runs the game, or draws one scene headless with the developer switch.
#include "foundation/MyServis.h"
#include "platform/Files.h"
#include "platform/ProgramUsage.h"
#include "shell/GameStart.h"

#include <SDL2/SDL.h>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
constexpr const char* kUsage =
    "usage: duelmoor [--data DIR] [--user DIR] [-V<groups>] [-DBG] [-CFG] [--headless]\n"
    "                [--quick-duel [--ai N] [--hotseat] [--seed S]]\n"
    "       duelmoor --render SCENE --frames N --out FILE.jpg|FILE.tga\n";
} // namespace

int main(int argc, char** argv) {
    if (dm::HelpRequested(argc, argv)) return dm::ShowHelp(kUsage);
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        dm::SetRoots(dm::RootsFromCommandLine(args));
        const dm::TStartOptions options = dm::ParseStartOptions(args);
        const int code = options.renderScene.empty() ? dm::RunGame(options) : dm::RenderScenePicture(options);
        SDL_Quit();
        return code;
    } catch (const std::invalid_argument& e) {
        return dm::ShowUsageError("duelmoor", e.what(), kUsage);
    } catch (const dm::TBaseException& e) {
        dm::LogWrite("Fatal: " + e.Text());
        std::fprintf(stderr, "duelmoor: %s\n", e.Text().c_str());
        return 1;
    }
}
