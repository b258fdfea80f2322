// The game from its command line to its end: options, the video settings of
// the chosen mode, the game object's start, the control loop on the program's
// first thread ("ControlThread") and the shutdown; and the developer switch that
// draws a scene for a number of frames without a display and saves the last
// frame as a picture. Relies on engine (game object, SDL window) and foundation.
#pragma once

#include "engine/EngineCls.h"
#include "engine/rozazo8.h"
#include "engine2/engineTools.h"
#include "shell/Splash.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dm {

class TCardPainter;

// What the command line asks for ("-V" groups, "-DBG", "-CFG", developer switches).
struct TStartOptions {
    std::string debugGroups = "268";
    bool debugOverlay = false;              // "-DBG": frames per second on screen
    bool showLauncher = false;              // "-CFG"
    bool headless = false;                  // "--headless": draw without a display
    std::string renderScene;                // "--render NAME": draw that scene only ...
    int renderFrames = 1;                   // "--frames N": ... for N frames ...
    std::string renderOut;                  // "--out FILE": ... and save the last one (.jpg or .tga)
    bool quickDuel = false;                 // "--quick-duel": start a classic duel at once ...
    int quickAi = 3;                        // "--ai N": ... against the computer at level N ...
    bool hotseat = false;                   // "--hotseat": ... or between two people at this computer
    std::optional<std::uint32_t> seed;      // "--seed S": the duel's seed (else from the clock)
    std::vector<TSplashInput> launcherKeys; // "--launcher-keys K,K": keys the launcher gets first
    bool quitAtMenu = false;                // "--quit-at-menu": end once the main menu is up
};

// Reads the options (arguments compared in upper case; "--" switches as written).
// Throws std::invalid_argument for a switch without its value or a bad number.
TStartOptions ParseStartOptions(const std::vector<std::string>& args);

// The video settings of a mode (-1, not chosen yet, starts as mode 4: a window).
TGameSettings SettingsForMode(int mode);
// The same after the launcher was confirmed: its refresh rate and colour depth.
TGameSettings SettingsForChoice(const TSplashChoice& choice);

// A scene by name for the developer switch and the first frame: "start" (the
// picture shown until the menus exist). nullptr for an unknown name.
std::unique_ptr<TGameScene> MakeNamedScene(std::string_view name);

// What start-up loads before it makes the screens: the fonts, the card pictures (the
// painter returned, null without a canvas), the control looks, the cursors and the
// console commands. Throws when a picture is missing. cardFiles: the card pictures'
// files read ahead (ReadCardPictureFiles); without them they are read here.
std::unique_ptr<TCardPainter> LoadStartUpContent(TROZazo8& game, bool smallFont = false,
                                                 std::span<const TImageRead> cardFiles = {});

// The game's screens in loading order; each screen unit makes its own scene.
std::vector<std::unique_ptr<TGameScene>> MakeScreens();

// Runs the game until it ends; returns the process exit code.
int RunGame(const TStartOptions& options);

// Draws options.renderScene for renderFrames frames and writes the last to renderOut; exit
// code. "launcher" draws the launcher window after the scripted launcher keys.
int RenderScenePicture(const TStartOptions& options);

} // namespace dm
