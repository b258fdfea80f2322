// The main menu (see MainMenu.h).
#include "screens/MainMenu.h"

#include "engine/stdEffects.h"
#include "engine2/ImageMan.h"
#include "engine2/Painter8.h"
#include "engine2/UIClasses.h"
#include "engine2/engineTools.h"
#include "foundation/Console.h"
#include "foundation/EventMan.h"
#include "foundation/MyServis.h"
#include "foundation/UDict.h"
#include "league/League.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "screens/DuelSetup.h"
#include "screens/OpenUrl.h"
#include "screens/OptionsScreen.h"

#include <mutex>

namespace dm {
namespace {

// The presence of these user files records, across runs, that a single duel was won and that the
// league was entered before.
constexpr std::string_view kWonMarker = "inf\\waswin.dmr";
constexpr std::string_view kLeagueMarker = "inf\\wasleague.dmr";
constexpr std::string_view kVersionText = "v1.8";
constexpr std::uint32_t kVersionColour = 0xA0C0D0E0;
constexpr int kMainFont = 1;
constexpr int kKeyEscape = 27;
constexpr int kKeyF1 = 112;
constexpr int kLeagueHint = 6;

struct TMenuModule {
    std::mutex mutex;
    TMenuBoxes boxes;
    TLeagueMarkers markers;
};

// A function-local static, so the boxes and markers exist before any caller first uses them.
TMenuModule& Module() {
    static TMenuModule module;
    return module;
}

// Returns a copy taken under the lock, so the callbacks below run without holding the module's
// mutex.
TMenuBoxes Boxes() {
    std::scoped_lock lock(Module().mutex);
    return Module().boxes;
}

void ShowMessage(std::string_view text, std::string_view okEvent, int x, int y) {
    if (const TMenuBoxes boxes = Boxes(); boxes.message) return boxes.message(text, okEvent, x, y);
    // Without a message box the text goes to the console, and okEvent is signalled at once so that
    // code waiting for the OK still goes on.
    ConsoleImportant(Translate(text), -1);
    if (!okEvent.empty()) EventSignal(okEvent, 0);
}

void AskQuestion(std::string_view text, std::string_view yesEvent, int x, int y) {
    if (const TMenuBoxes boxes = Boxes(); boxes.question) return boxes.question(text, yesEvent, {}, x, y);
    // With no question box the answer counts as yes. The exit question then exits directly.
    ConsoleImportant(Translate(text), -1);
    if (!yesEvent.empty()) EventSignal(yesEvent, 0);
}

void ShowSmartHint(int number, std::string_view closeEvent) {
    // Without a hint box the hint is only logged, and closeEvent is not signalled.
    if (const TMenuBoxes boxes = Boxes(); boxes.smartHint) return boxes.smartHint(number, closeEvent);
    LogWrite("Smart hint " + std::to_string(number));
}

// The pictures of the menu's background, loaded on first drawing and freed with
// FreeMenuPictures (they belong to the texture manager of that time).
struct TMenuPictures {
    std::unique_ptr<TLargeImage> background;
    TDxManagedTexture* logo = nullptr;
};

std::mutex picturesMutex;
std::unique_ptr<TMenuPictures> pictures;

void DrawMenuBackground(TDXPainter8& painter) {
    std::scoped_lock lock(picturesMutex);
    // The pictures are loaded on the first drawing after start-up or after FreeMenuPictures.
    if (!pictures) {
        pictures = std::make_unique<TMenuPictures>();
        pictures->background =
            std::make_unique<TLargeImage>("images\\menu\\background", 0.0, 512, 512, 512, 0);
        pictures->logo = LoadImageFromFile("images\\menu\\logo");
    }
    pictures->background->Draw(painter, 0, 0, 0xFF808080);
    if (pictures->logo != nullptr) painter.DrawImage(72, 50, *pictures->logo, 0xFF808080);
    painter.SetFont(kMainFont);
    painter.TextOut(110, 724, kVersionColour, kVersionText);
}

// Registers the "MainMenu\" drawer once and returns the background's image name.
std::string_view MenuBackground() {
    static std::once_flag once;
    // The drawer is registered only once, even when several menu scenes are built.
    std::call_once(once, [] {
        ImageManager().RegisterDrawer(
            "MainMenu\\", [](int, TImgDescriptor&) {},
            [](const TImgDescriptor& image, int, int, int, int, int, int, std::uint32_t) {
                // Draws only the BACKGROUND sub-image, and only while a scene painter exists.
                if (TDXPainter8* painter = ScenePainter();
                    painter != nullptr && image.subName == "BACKGROUND")
                    DrawMenuBackground(*painter);
            });
    });
    return "MainMenu\\Background";
}

bool GameFileExists(std::string_view name) {
    return FindGameFile(name).has_value();
}

} // namespace

void FreeMenuPictures() {
    std::scoped_lock lock(picturesMutex);
    // The next drawing loads the pictures again.
    pictures.reset();
}

void SetMenuBoxes(TMenuBoxes boxes) {
    std::scoped_lock lock(Module().mutex);
    Module().boxes = std::move(boxes);
}

void ShowMenuMessage(std::string_view text) {
    ShowMessage(text, {}, 0, 0);
}

TLeagueMarkers LeagueMarkers() {
    std::scoped_lock lock(Module().mutex);
    return Module().markers;
}

void NoteSingleDuelWon() {
    std::scoped_lock lock(Module().mutex);
    // Sets only the flag in memory. The won marker file is not written here.
    Module().markers.won = true;
}

TMainMenuScene::TMainMenuScene() : TUIScene("MainMenu", 0, MenuBackground()) {
    frequency = 30;
    zOrder = 2;
    {
        std::scoped_lock lock(Module().mutex);
        // Both markers are read from the files whenever a menu scene is constructed, which
        // replaces any flags set in memory before.
        Module().markers = {GameFileExists(kWonMarker), GameFileExists(kLeagueMarker)};
    }
    // Events are queued, so OnEvent runs on the thread that handles queued events, not inside the
    // signaller.
    for (const std::string_view prefix : {"UI\\Menu\\", "UI\\MainMenu\\"})
        EventSubscribe(
            prefix, this, [this](std::string_view name, std::int32_t tag) { OnEvent(name, tag); }, edQueued);
}

TMainMenuScene::~TMainMenuScene() {
    // Unsubscribing before the scene goes keeps queued events from reaching a destroyed object.
    EventUnsubscribe(this);
}

void TMainMenuScene::RenderScene() {
    if (!logoChecked_) {
        // the web link behind the logo is offered only with both of its pictures
        logoChecked_ = true;
        // Checked on the first render only, because the files are looked up once and the button
        // stays hidden afterwards.
        const bool logo = GameFileExists("kvdata\\logo_a.tga") && GameFileExists("kvdata\\logo_na.tga");
        TUIGuard guard;
        if (TUIControl* button = FindControl("Menu\\OrnLogo"); button != nullptr && !logo)
            button->visible = false;
    }
    TUIScene::RenderScene();
}

void TMainMenuScene::OnEvent(std::string_view name, std::int32_t tag) {
    const auto is = [name](std::string_view what) { return SameName(name, what); };
    if (is("UI\\MENU\\SINGLEDUEL\\CLICK")) {
        OpenDuelSetup(TSetupMode::Single);
    } else if (is("UI\\MENU\\MULTIPLAYER\\CLICK")) {
        OpenMultiplayer();
    } else if (is("UI\\MAINMENU\\KEYDOWN") && tag == kKeyF1) {
        EventSignal("UI\\MENU\\HELP\\CLICK", 0); // the help window answers the menu's help button
    } else if (is("UI\\MENU\\LEAGUE\\CLICK")) {
        EnterLeague();
    } else if (is("UI\\MENU\\OPTIONS\\CLICK")) {
        OpenOptions();
    } else if (is("UI\\MENU\\EXIT\\CLICK") || (is("UI\\MAINMENU\\KEYDOWN") && tag == kKeyEscape)) {
        AskQuestion("^Do you really want to exit?^", "UI\\MENU\\NEEDEXIT", 200, 250);
    } else if (is("UI\\MENU\\NEEDEXIT")) {
        // Stops the music, then waits 300 ms before the engine's exit command.
        EventSignal("sound\\PlayMusic\\None", 0);
        ClockSleepMs(300);
        EventSignal("Engine\\Cmd\\Exit", 0);
    } else if (is("UI\\MENU\\ORNLOGO\\CLICK")) {
        OpenShortcut("website.url");
    }
}

void TMainMenuScene::EnterLeague() {
    const TLeagueMarkers markers = LeagueMarkers();
    // The league opens in stages. Without a won duel only the message appears. On the first visit
    // the marker is written and the hint is shown, and closing the hint signals the league click
    // again, so this method then runs with visited set.
    if (!markers.won) {
        ShowMessage("^You should win one single duel~to gain access to the League.^", {}, 0, 0);
        return;
    }
    if (!markers.visited) {
        try {
            WriteFileAtomic(UserPath(kLeagueMarker), std::string_view{});
        } catch (const std::exception& e) {
            // A failed write is only logged. visited is still set for this run, so the hint is not
            // repeated until the next start.
            LogWrite(e.what());
        }
        {
            std::scoped_lock lock(Module().mutex);
            Module().markers.visited = true;
        }
        ShowSmartHint(kLeagueHint, "UI\\MENU\\LEAGUE\\CLICK");
        return;
    }
    // With saved characters the choice window opens modally; with none, a new character is started
    // directly.
    if (!ScanSaves().entries.empty()) {
        EventSignal("UI\\CHOOSECHAR\\SHOW", 0); // the list is read again
        if (TUIScene* choice = FindScreen("ChooseChar"))
            TShowWindowEffect::Start(*choice, 2, wkShowModal, 400);
    } else {
        EventSignal("UI\\CHOOSECHAR\\NEW\\CLICK", 0);
    }
}

void ShowMainMenu(TGameScene& from, std::int32_t durationMs) {
    // Does nothing when no "MainMenu" screen is registered.
    if (TUIScene* menu = FindScreen("MainMenu")) TTransitionEffect::Start(*menu, durationMs, from);
}

} // namespace dm
