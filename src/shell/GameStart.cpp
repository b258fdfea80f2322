// Start-up, control loop and shutdown of the game.
#include "shell/GameStart.h"

#include "audio/Sound.h"
#include "duel/SmartHints.h"
#include "engine/SdlGameWindow.h"
#include "engine2/CommonUI.h"
#include "engine2/DirectText.h"
#include "engine2/ImageCodecs.h"
#include "foundation/CmdProc.h"
#include "foundation/Console.h"
#include "foundation/ControlFiles2.h"
#include "foundation/EventMan.h"
#include "foundation/MyServis.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "screens/Backgrounds.h"
#include "screens/CardPaint.h"
#include "screens/CombatResult.h"
#include "screens/CombatScreen.h"
#include "screens/ConsoleScene.h"
#include "screens/DeckScreens.h"
#include "screens/DuelSetup.h"
#include "screens/Faces.h"
#include "screens/HelpScreen.h"
#include "screens/LeagueEnd.h"
#include "screens/LeagueScreens.h"
#include "screens/LeagueTable.h"
#include "screens/LoadingSteps.h"
#include "screens/MainMenu.h"
#include "screens/MessageBox.h"
#include "screens/OpenUrl.h"
#include "screens/Options.h"
#include "screens/OptionsScreen.h"
#include "screens/SmartHintWindow.h"
#include "screens/WaitingBox.h"
#include "screens/customstyle.h"
#include "screens/styles.h"
#include "shell/ScreenLinks.h"
#include "shell/SplashWindow.h"
#include "shell/StartChecks.h"

#include <cctype>
#include <chrono>
#include <ctime>
#include <future>
#include <span>
#include <stdexcept>
#include <thread>
#include <vector>

namespace dm {
namespace {

// Returns an upper-cased copy, byte by byte. The cast to unsigned char keeps std::toupper defined
// for bytes above 127. The parser uses it for switches that ignore case ("-dbg" equals "-DBG"),
// and the picture writer uses it for file extensions.
std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The picture shown until the screens exist: a slow light band over a dark gradient.
class TStartScene : public TGameScene {
public:
    // The scene sets itself active at construction, so it is drawn from the first frame it is
    // added to a game without being switched on by anyone.
    TStartScene() {
        frequency = 30;
        SetStatus(ssActive);
    }
    // Moves the band 4 pixels per call and wraps at 1024, so it crosses the 0..1023 width in 256
    // calls; from 1020 the next value is (1024 % 1024) = 0.
    bool ProcessScene() override {
        phase_ = (phase_ + 4) % 1024;
        return true;
    }
    // Draws nothing unless a game, its painter and a canvas all exist. The band is two 64-pixel
    // halves with the same colour pair in opposite order, so it is mirrored about phase_. At
    // phase_ 0 the left half spans -64..0, partly off the 1024x768 area.
    void RenderScene() override {
        TROZazo8* game = Game();
        TDXPainter8* canvas =
            game != nullptr && game->Painter() != nullptr ? game->Painter()->Canvas() : nullptr;
        if (canvas == nullptr) return;
        canvas->ShadedRect(0, 0, 1023, 767, 0xFF10182A, 0xFF3A2A18, true);
        canvas->ShadedRect(phase_ - 64, 380, phase_, 387, 0x00C0A060, 0xC0C0A060, false);
        canvas->ShadedRect(phase_ + 1, 380, phase_ + 64, 387, 0xC0C0A060, 0x00C0A060, false);
    }
    std::string_view ClassName() const override { return "TStartScene"; }

private:
    int phase_ = 0;
};

// std::stoi throws std::invalid_argument when there are no digits and std::out_of_range on int
// overflow. The `used` check rejects trailing text ("3x" or "3 "), and value < 1 rejects "0" and
// negatives. Leading whitespace is skipped by stoi, so " 12" gives 12.
int ParseCount(const std::string& text) {
    std::size_t used = 0;
    const int value = std::stoi(text, &used);
    if (used != text.size() || value < 1) throw std::invalid_argument("not a positive number: " + text);
    return value;
}

// The log is configured and opened before anything else writes to it. The "-V" groups gathered by
// the parser become the log's debug groups, and the launch time is stamped in the locale's date
// and time format.
void StartLog(const TStartOptions& options) {
    ConsoleConfigure(true, false, false, "game.log", true, true);
    LogOpen(UserPath("game.log"));
    LogSetMode(2, options.debugGroups);
    ConsoleEchoEvents("Engine", false);
    const std::time_t now = std::time(nullptr);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "%x %X", std::localtime(&now));
    ConsoleImportant(std::string("Game launched at ") + stamp, -1);
}

// The game's six fonts, before rendering is allowed, so the main thread draws no text meanwhile.
void LoadFonts(TROZazo8& game, bool smallFont = false) {
    // With no painter or no canvas, no fonts are loaded and the call is a no-op.
    TDXPainter8* canvas = game.Painter() != nullptr ? game.Painter()->Canvas() : nullptr;
    if (canvas != nullptr) LoadGameFonts(canvas->Fonts(), smallFont);
}

// What the launcher decided: whether the game runs, and the choice when it was confirmed.
struct TLauncherOutcome {
    bool run = true;
    std::optional<TSplashChoice> choice;
};

// Shows the launcher when asked for and saves a confirmed choice. Without a display and
// scripted keys nobody could answer it, and a launcher that cannot open leaves the
// stored mode in force: both start the game.
TLauncherOutcome AskLauncher(const TStartOptions& options, int settingsHandle) {
    // Returns {} (run, no choice) when neither "-CFG" nor the stored settings ask for the
    // launcher. The game then starts with the mode from the control file.
    const TSplashSettings stored = StoredSplashSettings();
    if (!options.showLauncher && !stored.showSplash) return {};
    if (options.headless && options.launcherKeys.empty()) {
        LogWrite("The launcher needs a display or scripted keys; starting with the stored mode");
        return {};
    }
    // `end` is declared outside the try so that a throwing NewSplashState or RunSplash falls back
    // to starting the game, while a normal return is examined below.
    TSplashState end;
    try {
        const TSplashState start = NewSplashState(SplashDesktop(options.headless), stored);
        end = RunSplash(start, options.headless, options.launcherKeys);
    } catch (const TBaseException& e) {
        LogWrite("The launcher cannot open: " + e.Text() + "; starting with the stored mode");
        return {};
    }
    // Any end other than Confirmed (for example the window closed) yields run == false. RunGame
    // then returns kExitOk without starting the game.
    if (end.end != TSplashEnd::Confirmed) {
        LogWrite("Launcher closed");
        return {false, std::nullopt};
    }
    const TSplashChoice choice = SplashChoice(end);
    // The choice is saved before it is returned, so the next launch starts from it even if this
    // run fails later.
    SaveSplashChoice(choice, settingsHandle);
    LogWrite("Launcher confirmed: mode " + std::to_string(choice.mode));
    return {true, choice};
}

constexpr std::int32_t kMenuTransitionMs = 800;

// "--quit-at-menu": once the transition to the main menu has ended, the game ends as
// by "Engine\Cmd\Exit".
void QuitAtMenu(TROZazo8& game) {
    // Waits at most kMenuTransitionMs (800 ms) from now in 10 ms steps, or less if the loop has
    // already finished. The exit event is signalled either way.
    const std::int64_t end = ClockNowMs() + kMenuTransitionMs;
    while (!game.LoopFinished() && ClockNowMs() < end) game.Delay(10);
    LogWrite("Main menu up; ending as asked");
    EventSignal("Engine\\Cmd\\Exit", 0);
}

// The control looks, the cursors, the console commands and the start-up script that
// places the screens' controls.
void LoadUI(TROZazo8& game) {
    LoadButtonStyles();
    InitMenuStyle();
    InitCustomStyle("images\\StyleMain\\", 3);
    InitCursors(game);
    UIRegisterCommands();
}

// The card pictures, loaded once for every screen that paints cards.
std::unique_ptr<TCardPainter> LoadCards(TROZazo8& game, std::span<const TImageRead> readAhead) {
    // Returns null, and registers no global painter, when there is no canvas or no texture
    // manager. Otherwise the global holds a raw pointer while the caller owns the object. The
    // caller must call SetCardPainter(nullptr) before destroying it, as both of RunGame's exit
    // paths do.
    TDXPainter8* canvas = game.Painter() != nullptr ? game.Painter()->Canvas() : nullptr;
    if (canvas == nullptr || TextureMan() == nullptr) return nullptr;
    auto cards = std::make_unique<TCardPainter>(*canvas, ChooseFormatClasses(TextureMan()->Device().Caps()));
    cards->LoadCardPictures({}, readAhead);
    SetCardPainter(cards.get());
    return cards;
}

// "--quick-duel": the combat screen replaces the start picture with a classic duel.
void StartQuickDuel(const TStartOptions& options, std::span<const std::unique_ptr<TGameScene>> screens,
                    TGameScene& start) {
    // Only the first combat scene is used; with none, the call returns without starting anything.
    // The same seed goes to player creation and to the duel. A seed taken from the clock is the
    // millisecond count truncated to 32 bits. "--hotseat" passes 0 as the AI level.
    for (const auto& screen : screens) {
        auto* combat = dynamic_cast<TCombatScene*>(screen.get());
        if (combat == nullptr) continue;
        std::uint32_t seed = options.seed.value_or(static_cast<std::uint32_t>(ClockNowMs()));
        const auto players = QuickDuelPlayers(options.hotseat ? 0 : options.quickAi, seed);
        const std::string refusal = combat->StartDuel(players[0], players[1], seed);
        if (!refusal.empty()) throw EError("The quick duel cannot start: " + refusal);
        // The start scene is frozen only after StartDuel succeeds. A refusal throws before any
        // status changes, leaving the start picture active.
        start.SetStatus(ssFrozen);
        combat->SetStatus(ssActive);
        return;
    }
}

// Writes the picture of the developer switch (.tga, else JPEG); exit code.
int SaveRenderedPicture(const TStartOptions& options, const TRawImage& picture) {
    // The extension is matched without regard to case, so "shot.tga" and "SHOT.TGA" give TGA. Any
    // other name, ".png" included, is written as JPEG at quality 95. A write failure returns 1
    // after printing to stderr.
    const bool tga = Upper(options.renderOut).ends_with(".TGA");
    const std::vector<std::uint8_t> bytes = tga ? EncodeTga32(picture, true) : EncodeJpeg(picture, 95);
    try {
        WriteFileAtomic(options.renderOut, bytes);
    } catch (const TFileError& e) {
        std::fprintf(stderr, "duelmoor: %s\n", e.what());
        return 1;
    }
    LogWrite("Frame " + std::to_string(options.renderFrames) + " written to " + options.renderOut);
    return 0;
}

// The screens' names in the order they were registered, for the log.
void LogScenes(std::span<const std::unique_ptr<TGameScene>> screens) {
    // Names are joined with single spaces and no leading space, for example "A B C".
    std::string names;
    for (const auto& screen : screens) names += (names.empty() ? "" : " ") + screen->SceneName();
    LogWrite("Scenes: " + names);
}

// Runs a game object headless with only this scene and writes the frame asked for.
int RenderWithGame(const TStartOptions& options, TGameScene& scene) {
    // A separate game object with headless graphics and the mode-4 settings, independent of the
    // control file and the launcher.
    TROZazo8 game(20, MakeGameGraphics(true));
    game.ChangeSettings(SettingsForMode(4));
    try {
        game.Run();
    } catch (const TBaseException& e) {
        LogWrite(e.Text());
        ErrorBox(GraphicsFailureText());
        return kExitNoGraphics;
    }
    LoadFonts(game);
    if (options.debugOverlay) game.showDebugInfo = 3;
    const auto bitmap = std::make_shared<TBitmapImage>();
    // The bitmap is registered under a handle so the game can copy frame number renderFrames into
    // it. The loop polls every 5 ms until the copy arrives or the game loop ends on its own.
    const std::int32_t handle = ScreenBitmaps().Add(bitmap);
    game.RequestFrameCopy(handle, options.renderFrames);
    game.AddScene(&scene);
    game.AllowRendering(true);
    while (bitmap->Empty() && !game.LoopFinished()) game.Delay(5);
    // The game is stopped before the scene is removed, and the handle is taken back before the
    // bitmap is checked. An empty bitmap means the loop ended before the requested frame was
    // drawn.
    EventSignal("Engine\\Cmd\\Exit", 0);
    game.Stop();
    game.RemoveScene(&scene);
    ScreenBitmaps().Take(handle);
    if (bitmap->Empty()) {
        std::fprintf(stderr, "duelmoor: no frame was drawn\n");
        return 1;
    }
    return SaveRenderedPicture(options, bitmap->Raw());
}

// The launcher after the scripted keys, drawn without a window.
int RenderLauncher(const TStartOptions& options) {
    // Settings are loaded first, as in RunGame, before the stored launcher settings are read. A
    // load error is shown but does not stop the render.
    const TSettingsLoad settingsFile = LoadSettings();
    if (!settingsFile.error.empty()) ErrorBox(settingsFile.error);
    TSplashState state = NewSplashState(SplashDesktop(true), StoredSplashSettings());
    // Each scripted key is applied in order through StepSplash, and the state is moved from step
    // to step; with no keys the initial state is drawn.
    for (const TSplashInput& input : options.launcherKeys) state = StepSplash(std::move(state), input).state;
    const TBitmapImage frame = RenderSplash(state);
    return SaveRenderedPicture(options, frame.Raw());
}

} // namespace

// Fonts come first, then the card pictures, then the control looks and console commands. The
// caller owns the returned painter, which may be null.
std::unique_ptr<TCardPainter> LoadStartUpContent(TROZazo8& game, bool smallFont,
                                                 std::span<const TImageRead> cardFiles) {
    LoadFonts(game, smallFont);
    std::unique_ptr<TCardPainter> cards = LoadCards(game, cardFiles);
    LoadUI(game);
    return cards;
}

// deckChoice is created first because the league screen keeps a pointer to it. It is pushed later,
// in ninth place, so the registration order stays as listed. Moving a unique_ptr does not move the
// scene, so the pointer stays valid. THelpScene dereferences ScenePainter(), so this must run
// after the painter exists.
std::vector<std::unique_ptr<TGameScene>> MakeScreens() {
    std::vector<std::unique_ptr<TGameScene>> screens;
    auto deckChoice = std::make_unique<TChooseDeckScene>(DeckScreenState());
    screens.push_back(std::make_unique<TMainMenuScene>());
    screens.push_back(std::make_unique<TCombatScene>());
    screens.push_back(std::make_unique<TLeagueScene>(LeagueScreenState(), deckChoice.get()));
    screens.push_back(std::make_unique<TDeckEditorScene>(DeckScreenState()));
    screens.push_back(std::make_unique<TMessageScene>());
    screens.push_back(std::make_unique<TSingleDuelScene>());
    screens.push_back(std::make_unique<TCombatResultScene>());
    screens.push_back(std::make_unique<TMultiplayerScene>());
    screens.push_back(std::move(deckChoice));
    screens.push_back(std::make_unique<TChooseCharScene>(LeagueScreenState()));
    screens.push_back(std::make_unique<TNewNameScene>(LeagueScreenState()));
    screens.push_back(std::make_unique<TStageResultScene>(LeagueScreenState()));
    screens.push_back(std::make_unique<TTournamentResultScene>(LeagueEndState()));
    screens.push_back(std::make_unique<TAwardsScene>(LeagueEndState()));
    screens.push_back(std::make_unique<TOptionsScene>());
    screens.push_back(std::make_unique<THelpScene>(GameHelpServices(*ScenePainter())));
    screens.push_back(std::make_unique<TCardDescScene>());
    screens.push_back(std::make_unique<TWaitingScene>());
    screens.push_back(std::make_unique<TNextLeagueScene>(LeagueEndState()));
    screens.push_back(std::make_unique<TSmartHintScene>(GlobalSmartHints()));
    return screens;
}

// The value lambda advances i past the value it returns, so the loop does not read the value as a
// switch. It throws when the switch is the last argument. A repeated switch overwrites the earlier
// one. "-V" instead appends to debugGroups, so "-v5" after the default gives "2685".
TStartOptions ParseStartOptions(const std::vector<std::string>& args) {
    TStartOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw std::invalid_argument(arg + " needs a value");
            return args[++i];
        };
        if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--render") {
            options.renderScene = value();
            // "--render" implies "--headless", because a rendered picture never needs a display.
            options.headless = true;
        } else if (arg == "--frames") {
            options.renderFrames = ParseCount(value());
        } else if (arg == "--out") {
            options.renderOut = value();
        } else if (arg == "--quick-duel") {
            options.quickDuel = true;
        } else if (arg == "--ai") {
            options.quickAi = ParseCount(value());
            // ParseCount already rejects values below 1, so the level lies in 1..5.
            if (options.quickAi > 5) throw std::invalid_argument("--ai takes a level from 1 to 5");
        } else if (arg == "--hotseat") {
            options.hotseat = true;
        } else if (arg == "--seed") {
            // std::stoull on out-of-range text sets used to 0, which the check below rejects. Its
            // std::invalid_argument for text without digits propagates unchanged. "4294967295" is
            // accepted, while "4294967296" and "-1" are rejected.
            const std::string& text = value();
            std::size_t used = 0;
            unsigned long long seed = 0;
            try {
                seed = std::stoull(text, &used);
            } catch (const std::out_of_range&) {
                used = 0;
            }
            if (used != text.size() || text.starts_with('-') || seed > 0xFFFFFFFFull)
                throw std::invalid_argument("not a seed: " + text);
            options.seed = static_cast<std::uint32_t>(seed);
        } else if (arg == "--launcher-keys") {
            options.launcherKeys = ParseSplashKeys(value());
        } else if (arg == "--quit-at-menu") {
            options.quitAtMenu = true;
        } else if (Upper(arg).starts_with("-V")) {
            options.debugGroups += arg.substr(2);
        } else if (Upper(arg) == "-DBG") {
            options.debugOverlay = true;
        } else if (Upper(arg) == "-CFG") {
            options.showLauncher = true;
        } else {
            throw std::invalid_argument("unknown argument " + arg);
        }
    }
    // This is checked after the loop, so "--out" may come before or after "--render".
    if (!options.renderScene.empty() && options.renderOut.empty()) {
        throw std::invalid_argument("--render needs --out FILE");
    }
    return options;
}

TGameSettings SettingsForMode(int mode) {
    // Any mode outside 0..kVideoModeCount-1, including -1 from a missing control entry, falls back
    // to 4. videoMode stores the mode actually used, not the one asked for.
    const int chosen = mode < 0 || mode >= kVideoModeCount ? 4 : mode;
    const TVideoModeInfo info = VideoModeInfo(chosen);
    TGameSettings settings;
    settings.windowed = info.windowed;
    settings.colourDepth = info.colourDepth;
    settings.videoMode = static_cast<std::uint8_t>(chosen);
    return settings;
}

// Only the refresh rate and colour depth come from the launcher; windowed stays as the mode
// defines it.
TGameSettings SettingsForChoice(const TSplashChoice& choice) {
    TGameSettings settings = SettingsForMode(choice.mode);
    settings.refreshRate = choice.refreshRate;
    settings.colourDepth = choice.colourDepth;
    return settings;
}

std::unique_ptr<TGameScene> MakeNamedScene(std::string_view name) {
    // The name is matched without regard to case, so "start" and "Start" both give the start
    // picture; any other name gives null.
    if (Upper(std::string(name)) == "START") return std::make_unique<TStartScene>();
    return nullptr;
}

// The order matters. The log is opened first, the data root is checked before the settings are
// read, and the launcher runs before the thread registers. An early return therefore has nothing
// to unregister, and both exits after registration unregister.
int RunGame(const TStartOptions& options) {
    const std::int64_t startMs = ClockNowMs();
    StartLog(options);
    if (const int code = CheckDataRoot(); code != kExitOk) return code;
    const TSettingsLoad settingsFile = LoadSettings();
    if (!settingsFile.error.empty()) ErrorBox(settingsFile.error);
    EnsureInstallationId(settingsFile.handle);
    const TLauncherOutcome launcher = AskLauncher(options, settingsFile.handle);
    if (!launcher.run) return kExitOk;
    const std::optional<TSplashChoice>& choice = launcher.choice;
    ThreadRegister("ControlThread");
    LogWrite("Running v1.8");

    // A confirmed launcher choice wins over the control file. With neither, CtlGetIntDef's -1
    // default yields mode 4 through SettingsForMode.
    const TGameSettings settings = choice
                                       ? SettingsForChoice(*choice)
                                       : SettingsForMode(CtlGetIntDef("duelmoor.ctl:\\options\\vidmode", -1));
    LogWrite(settings.windowed ? "Running in cooperative mode" : "Running in exclusive mode");
    // the card pictures' files are read while the graphics come up (or, when no thread can
    // be had, where they are needed)
    std::future<std::vector<TImageRead>> cardFiles =
        std::async(std::launch::async | std::launch::deferred, ReadCardPictureFiles);
    TROZazo8 game(20, MakeGameGraphics(options.headless));
    game.ChangeSettings(settings);
    if (options.debugOverlay) game.showDebugInfo = 3;
    // If the graphics fail to start, the thread is unregistered and kExitNoGraphics is returned
    // before any sound or scene exists.
    try {
        game.Run();
    } catch (const TBaseException& e) {
        LogWrite(e.Text());
        ErrorBox(GraphicsFailureText());
        ThreadUnregister();
        return kExitNoGraphics;
    }
    SoundStart(MakeSdlAudioOutput());
    SoundSignalStoredVolumes();
    ReadOptions();
    SetOptionsSettingsFile(settingsFile.handle);
    // These are declared before the try so the catch below can release whichever of them were
    // created.
    TConsoleScene console;
    std::vector<std::unique_ptr<TGameScene>> screens;
    std::unique_ptr<TScreenLinks> links;
    std::unique_ptr<TCardPainter> cards;
    std::unique_ptr<TLoadingScene> start;
    try {
        // The loading scene is added, activated and made renderable first, so it is drawn while
        // the content below loads; each LoadingStep marks a stage of that loading.
        start = std::make_unique<TLoadingScene>();
        game.AddScene(start.get());
        start->SetStatus(ssActive);
        game.AllowRendering(true);
        LoadingStep();
        // The small font is used only when the launcher was confirmed with it. cardFiles.get()
        // waits for the read-ahead. Its temporary vector lives until the end of this statement,
        // which covers the span's use inside the call.
        cards = LoadStartUpContent(game, choice && choice->smallFont, cardFiles.get());
        LoadingStep();
        game.AddScene(&console);
        RegisterConsoleToggle(console);
        LoadingStep();
        screens = MakeScreens();
        // Each screen is added to the game as it is visited. The links are built when the combat
        // screen is reached, so they exist once every screen up to it has been added.
        for (const auto& screen : screens) {
            game.AddScene(screen.get());
            LoadingStep();
            if (auto* combat = dynamic_cast<TCombatScene*>(screen.get()))
                links = std::make_unique<TScreenLinks>(*combat);
        }
        LogScenes(screens);
        LoadFaces(0);
        LoadBackgrounds();
        LoadingStep();
        CmdRunScript("scripts\\init.txt", false);
        LoadingStep();
        if (options.quickDuel) StartQuickDuel(options, screens, *start);
    } catch (const std::exception& e) {
        // a loading error ends the game cleanly, with the reason in the log and on screen
        ConsoleImportant(std::string("Exception during loading: ") + e.what(), -1);
        // Cleanup follows the normal shutdown: the card painter is cleared before it is destroyed,
        // and the game is stopped before scenes are removed. The loading scene is removed only if
        // it was created. The result is exit code 1.
        ErrorBox(std::string("Exception during loading: ") + e.what());
        SoundStop();
        SetCardPainter(nullptr);
        cards.reset();
        game.Stop();
        UnregisterConsoleToggle();
        links.reset();
        for (const auto& screen : screens) game.RemoveScene(screen.get());
        game.RemoveScene(&console);
        if (start) game.RemoveScene(start.get());
        ThreadUnregister();
        return 1;
    }
    // A quick duel has already replaced the start picture, so the splash wait, menu music and menu
    // transition are skipped.
    if (!options.quickDuel) {
        while (SplashPlaying) game.Delay(100);
        EventSignal("Sound\\PlayMusic\\Menu", 0);
        ShowMainMenu(*start, kMenuTransitionMs);
        LogWrite("Main menu shown after " + std::to_string(ClockNowMs() - startMs) + " ms");
        if (options.quitAtMenu) QuitAtMenu(game);
    }

    // The control loop pings the thread watchdog, checks section timeouts and sleeps 30 ms. An
    // EFatalError leaves RunGame at once, while any other exception is logged and the loop
    // continues.
    while (!game.LoopFinished()) {
        try {
            ThreadPing();
            SectionCheckTimeouts();
            game.Delay(30);
        } catch (const EFatalError&) {
            throw;
        } catch (const std::exception& e) {
            LogWrite(std::string("Error in ControlThread: ") + e.what());
        }
    }
    // the game's hand-over link, opened as any web link is; then the last sounds die away
    if (FindGameFile("play.url")) OpenShortcut("play.url");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    SoundStop();
    // The links go first because their destructor unsubscribes and resets the combat screen's
    // windows, so the combat screen must still exist. Screens are removed from the game before
    // they are destroyed.
    links.reset();
    for (const auto& screen : screens) game.RemoveScene(screen.get());
    screens.clear();
    SetCardPainter(nullptr);
    cards.reset();
    FreeFaces();
    FreeBackgrounds();
    FreeMenuPictures();
    FreeLoadingPictures();
    // The game stops only after the screens and shared pictures are freed. The console toggle is
    // unregistered before the console scene is removed, and the start scene is removed last.
    game.Stop();
    UnregisterConsoleToggle();
    game.RemoveScene(&console);
    game.RemoveScene(start.get());
    ThreadUnregister();
    return 0;
}

// "launcher", matched without regard to case, is handled before any scene lookup and needs neither
// a game object nor a registered thread. An unknown name gives kExitBadUsage.
int RenderScenePicture(const TStartOptions& options) {
    StartLog(options);
    if (const int code = CheckDataRoot(); code != kExitOk) return code;
    if (Upper(options.renderScene) == "LAUNCHER") return RenderLauncher(options);
    const std::unique_ptr<TGameScene> scene = MakeNamedScene(options.renderScene);
    if (!scene) {
        LogWrite("No scene named " + options.renderScene);
        std::fprintf(stderr, "duelmoor: no scene named %s\n", options.renderScene.c_str());
        return kExitBadUsage;
    }
    ThreadRegister("ControlThread");
    const int code = RenderWithGame(options, *scene);
    ThreadUnregister();
    return code;
}

} // namespace dm
