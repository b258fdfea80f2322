// The options window and the loading screen (see OptionsScreen.h).
#include "screens/OptionsScreen.h"

#include "engine/stdEffects.h"
#include "engine2/ImageMan.h"
#include "engine2/Painter8.h"
#include "engine2/UIClasses.h"
#include "engine2/engineTools.h"
#include "foundation/ControlFiles2.h"
#include "foundation/EventMan.h"
#include "foundation/MyServis.h"
#include "foundation/UDict.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "screens/DuelSetup.h"
#include "screens/LoadingSteps.h"
#include "screens/Options.h"

#include <cmath>
#include <mutex>

namespace dm {

// DrawLoading sets this true while a partner picture is on screen and false otherwise;
// FreeLoadingPictures clears it.
std::atomic<bool> SplashPlaying{false};

namespace {

// The window's volume bars read and store these control-file keys, defaulting to 75, rather than
// the volumes in the options record.
constexpr std::string_view kSoundKey = "duelmoor.ctl:\\Options\\SoundVolume";
constexpr std::string_view kMusicKey = "duelmoor.ctl:\\Options\\MusicVolume";
constexpr std::int32_t kDefaultStoredVolume = 75;
constexpr std::uint32_t kScrollColour = 0x806060A0;
constexpr std::uint32_t kNameColour = 0xFFE0FFD0;
constexpr std::uint32_t kLevelColour = 0xFFF0F060;
constexpr int kMainFont = 1;

// A value of 0 means no settings file; Close calls CtlSave only for a nonzero handle.
std::atomic<int> settingsFile{0};

// The loading screen's pictures; the optional ones are nullptr when absent.
struct TLoadingPictures {
    TDxManagedTexture* loading = nullptr;
    TDxManagedTexture* banner = nullptr;
    TDxManagedTexture* progress = nullptr;
    std::array<TDxManagedTexture*, 2> partners{}; // splash1, splash2
    // Stays -1 until the first draw; the partner-picture timing is measured from that draw.
    std::int64_t firstDrawMs = -1;
};

TDxManagedTexture* LoadOptional(std::string_view name) {
    // Checking first lets a missing optional picture give nullptr instead of going to the loader.
    if (!FindImageFile(name)) return nullptr;
    return LoadImageFromFile(name);
}

void DrawLoading(TDXPainter8& painter, TLoadingPictures& p) {
    const std::int64_t now = ClockNowMs();
    if (p.firstDrawMs < 0) p.firstDrawMs = now;
    painter.FillRect(0, 0, 1023, 767, 0xFF000000);
    if (p.loading != nullptr) painter.DrawImage(256, 320, *p.loading, 0xFF808080);
    const int bar = LoadingBarWidth();
    // The progress picture is stretched from x 393 to 393 + bar; a width of 0 draws nothing.
    if (p.progress != nullptr && bar > 0)
        painter.DrawScaled(393, 373, 393 + bar, 394, *p.progress, 0xFF808080);
    if (p.banner != nullptr)
        painter.DrawImage(1023 - p.banner->width, 767 - p.banner->height, *p.banner, 0xF0808080);
    // the partner pictures: splash2 (or splash1 alone) first, then splash1 when both exist
    const std::int64_t t = now - p.firstDrawMs;
    TDxManagedTexture* shown = nullptr;
    std::int64_t since = t;
    // With both pictures, t 2500 shows splash2 at since 2500, and t 5000 shows splash1 at since
    // 1000, which gives level 128. With splash1 alone, it runs from t 0. With neither, nothing is
    // shown.
    if (p.partners[1] != nullptr) {
        shown = t < 4000 ? p.partners[1] : p.partners[0];
        if (t >= 4000) since = t - 4000;
    } else {
        shown = p.partners[0];
    }
    // Level -1 means no picture is drawn and SplashPlaying goes false.
    const int level = shown != nullptr ? SplashLevel(since) : -1;
    SplashPlaying = level >= 0;
    if (level >= 0)
        painter.DrawScaled(0, 0, 1024, 768, *shown,
                           0xFF000000 + static_cast<std::uint32_t>(level) * 0x010101);
}

std::mutex loadingMutex;
// Made on the first background draw and freed by FreeLoadingPictures; every access holds
// loadingMutex.
std::unique_ptr<TLoadingPictures> loadingPictures;

std::string_view LoadingBackground() {
    static std::once_flag once;
    // call_once registers the drawer only once, however many loading scenes are made.
    std::call_once(once, [] {
        ImageManager().RegisterDrawer(
            "Loading\\", [](int, TImgDescriptor&) {},
            [](const TImgDescriptor& image, int, int, int, int, int, int, std::uint32_t) {
                TDXPainter8* painter = ScenePainter();
                // Only the BACKGROUND sub-image is painted, and only when a scene painter exists.
                if (painter == nullptr || image.subName != "BACKGROUND") return;
                std::scoped_lock lock(loadingMutex);
                // The pictures are loaded lazily inside the lock, so the first draw pays for the
                // loading. The same pictures are reused until they are freed.
                if (!loadingPictures) {
                    auto& p = loadingPictures = std::make_unique<TLoadingPictures>();
                    p->loading = LoadImageFromFile("images\\Loading\\loading");
                    p->banner = LoadOptional("images\\Loading\\banner");
                    p->progress = LoadImageFromFile("images\\Loading\\progress");
                    p->partners = {LoadOptional("kvdata\\splash1.jpg"), LoadOptional("kvdata\\splash2.jpg")};
                }
                DrawLoading(*painter, *loadingPictures);
            });
    });
    return "Loading\\Background";
}

} // namespace

void FreeLoadingPictures() {
    std::scoped_lock lock(loadingMutex);
    loadingPictures.reset();
    // With the pictures gone no partner picture can be showing, so the flag is cleared too.
    SplashPlaying = false;
}

void SetOptionsSettingsFile(int handle) {
    settingsFile = handle;
}

TOptionsScene::TOptionsScene() : TUIScene("Options", 0) {
    frequency = 30;
    zOrder = 10;
    transparent = true;
    // an activation makes the window, which the start-up script then fills
    SetStatus(ssActive);
    SetStatus(ssFrozen);
    EventSubscribe(
        "UI\\OPTIONS\\", this, [this](std::string_view name, std::int32_t tag) { OnEvent(name, tag); },
        edDirect);
}

TOptionsScene::~TOptionsScene() {
    // Unsubscribing stops the direct callbacks, which capture this, from reaching a destroyed
    // scene.
    EventUnsubscribe(this);
}

std::unique_ptr<TUIControl> TOptionsScene::MakeRoot() {
    return MakeSkinnedWindow("Options\\WND", "images\\windows\\options");
}

void TOptionsScene::BuildUI(TUIControl& root) {
    for (const std::string_view name : {"Options\\SoundScroll", "Options\\MusicScroll"}) {
        // Each bar runs 0..kMaxVolume and moves 10 per page step.
        auto bar = std::make_unique<TUIScrollBar>(0, 0, 0, 0, name, 0, kMaxVolume, 0);
        bar->horizontal = true;
        bar->pageSize = 10;
        bar->color = kScrollColour;
        UIAttach(std::move(bar), &root);
    }
    for (const std::string_view name : {"Options\\PlayerName", "Options\\Player2Name"}) {
        auto edit = std::make_unique<TUIEditBox>(0, 0, 0, 0, name, kMainFont, kNameColour);
        // 32 matches the capacity of the TShortString<32> names the text is stored into.
        edit->maxLength = 32;
        UIAttach(std::move(edit), &root);
    }
    auto label = std::make_unique<TUILabel>(0, 0, 0, 0, "Options\\AILabel", "", kLevelColour, kMainFont);
    label->align = 1;
    label->transpMode = tmTransparent;
    UIAttach(std::move(label), &root);
}

void TOptionsScene::Open() {
    const TGameOptions options = GameOptions();
    // The level is edited in level_ and written to the record only by Close.
    level_ = options.computerLevel;
    TShowWindowEffect::Start(*this, 2, wkShowModal, 400);
    TUIGuard guard;
    TUIControl* root = Root();
    const std::pair<std::string_view, bool> switches[] = {
        {"Options\\ShowDescSpells", options.ShowDescSpells},
        {"Options\\ShowDescCreatures", options.ShowDescCreatures},
        {"Options\\AutoEndTurn", options.AutoEndTurn}};
    // FindPart gives null for a part that is absent, and such a part is skipped.
    for (const auto& [name, on] : switches)
        if (auto* button = FindPart<TUIButton>(root, name)) button->SetPressed(on);
    if (auto* bar = FindPart<TUIScrollBar>(root, "Options\\SoundScroll"))
        bar->SetValue(CtlGetIntDef(kSoundKey, kDefaultStoredVolume), false);
    if (auto* bar = FindPart<TUIScrollBar>(root, "Options\\MusicScroll"))
        bar->SetValue(CtlGetIntDef(kMusicKey, kDefaultStoredVolume), false);
    if (auto* edit = FindPart<TUIEditBox>(root, "Options\\PlayerName")) edit->text = options.name1.Str();
    if (auto* edit = FindPart<TUIEditBox>(root, "Options\\Player2Name")) edit->text = options.name2.Str();
    ShowLevel();
}

void TOptionsScene::ShowLevel() {
    TUIGuard guard;
    if (auto* label = FindPart<TUILabel>(Root(), "Options\\AILabel"))
        label->caption = Translate(LevelName(level_));
}

void TOptionsScene::OnEvent(std::string_view name, std::int32_t tag) {
    const auto is = [name](std::string_view what) { return SameName(name, what); };
    // The handler edits a copy of the record and stores it at the end. That happens only for the
    // three switches and the two volumes; the other branches return first.
    TGameOptions options = GameOptions();
    if (is("UI\\OPTIONS\\SHOWDESCSPELLS\\CLICK")) {
        options.ShowDescSpells = tag != 0;
    } else if (is("UI\\OPTIONS\\SHOWDESCCREATURES\\CLICK")) {
        options.ShowDescCreatures = tag != 0;
    } else if (is("UI\\OPTIONS\\AUTOENDTURN\\CLICK")) {
        options.AutoEndTurn = tag != 0;
    } else if (is("UI\\OPTIONS\\SOUNDSCROLL\\CHANGED") || is("UI\\OPTIONS\\MUSICSCROLL\\CHANGED")) {
        const bool sound = is("UI\\OPTIONS\\SOUNDSCROLL\\CHANGED");
        // A tag of 130 becomes 100 and -5 becomes 0.
        const std::int32_t volume = std::clamp(tag, 0, kMaxVolume);
        (sound ? options.soundVolume : options.musicVolume) = volume;
        // The new volume takes effect at once through the signal, and is also stored in the
        // control file; a failure there is only logged.
        EventSignal(sound ? "Sound\\SetVolume\\Sound" : "Sound\\SetVolume\\Music", volume);
        try {
            CtlSetInt(sound ? kSoundKey : kMusicKey, volume);
        } catch (const std::exception& e) {
            LogWrite(e.what());
        }
    } else if (is("UI\\OPTIONS\\AILEFT\\CLICK") || is("UI\\OPTIONS\\AIRIGHT\\CLICK")) {
        level_ = StepLevel(level_, is("UI\\OPTIONS\\AILEFT\\CLICK") ? -1 : 1);
        ShowLevel();
        return;
    } else if (is("UI\\OPTIONS\\OK\\CLICK") || (is("UI\\OPTIONS\\KEYDOWN") && tag == 27)) {
        Close();
        return;
    } else {
        return;
    }
    SetGameOptions(options);
}

void TOptionsScene::Close() {
    TGameOptions options = GameOptions();
    {
        TUIGuard guard;
        // The edit boxes are read under the UI guard; the name fields are the only ones taken from
        // controls at closing.
        if (auto* edit = FindPart<TUIEditBox>(Root(), "Options\\PlayerName")) options.name1.Set(edit->text);
        if (auto* edit = FindPart<TUIEditBox>(Root(), "Options\\Player2Name")) options.name2.Set(edit->text);
    }
    options.computerLevel = level_;
    SetGameOptions(options);
    // LoadSetupFromOptions runs after SetGameOptions so that it sees the new names and level. A
    // failed WriteOptions leaves the new record in force in memory.
    LoadSetupFromOptions();
    WriteOptions();
    if (settingsFile != 0) {
        try {
            CtlSave(settingsFile);
        } catch (const std::exception& e) {
            LogWrite(e.what());
        }
    }
    TShowWindowEffect::Start(*this, 3, wkHide, 400);
}

void OpenOptions() {
    // When no scene named "Options" exists, or it is not a TOptionsScene, nothing opens.
    if (auto* options = dynamic_cast<TOptionsScene*>(FindScreen("Options"))) options->Open();
}

int SplashLevel(std::int64_t t) {
    // For example, t 500 gives lround(64) = 64, t 1000..2999 give 128, t 3500 gives 64, and t 4000
    // or a negative t gives -1, which means nothing is drawn.
    if (t < 0 || t >= 4000) return -1;
    if (t < 1000) return static_cast<int>(std::lround(static_cast<double>(t) * 128 / 1000));
    if (t < 3000) return 128;
    return static_cast<int>(std::lround(static_cast<double>(4000 - t) * 128 / 1000));
}

TLoadingScene::TLoadingScene() : TUIScene("Loading", 0, LoadingBackground()) {
    frequency = 0;
    zOrder = 0;
}

} // namespace dm
