// The multiplayer and duel setup windows (see DuelSetup.h).
#include "screens/DuelSetup.h"

#include "duel/ClassicDeck.h"
#include "duel/Deck.h"
#include "engine/rozazo8.h"
#include "engine/stdEffects.h"
#include "engine2/ImageMan.h"
#include "engine2/Painter8.h"
#include "engine2/UIClasses.h"
#include "engine2/engineTools.h"
#include "foundation/EventMan.h"
#include "foundation/MyServis.h"
#include "foundation/UDict.h"
#include "platform/Clock.h"
#include "screens/DuelSeeds.h"
#include "screens/Faces.h"
#include "screens/MainMenu.h"
#include "screens/Options.h"

#include <array>
#include <mutex>
#include <random>

namespace dm {
namespace {

// All three names start with this window's "UI\SINGLEDUEL\" prefix, so they reach its own
// subscription. The worker signals the first one, and SetupChoice hands the other two to the deck
// choice as its ok and back events.
constexpr std::string_view kReadyEvent = "UI\\SINGLEDUEL\\DUELISREADY";
constexpr std::string_view kChosenEvent = "UI\\SINGLEDUEL\\CUSTOMIZEDOK";
constexpr std::string_view kChoiceBackEvent = "UI\\SINGLEDUEL\\CUSTOMIZEDBACK";
constexpr std::uint32_t kLabelColour = 0xFFF0F060;
constexpr std::uint32_t kNameColour = 0xFFE0FFD0;
constexpr std::uint32_t kTitleColour = 0xFFFFFFAA;
constexpr int kMainFont = 1;
// The same limit sets the edit boxes' maxLength (32 fits the uint8_t cast) and cuts the names in
// SaveNames.
constexpr std::size_t kMaxSetupName = 32;
constexpr std::uint32_t kKeepPlayersDeckOdds = 10240; // 1 in this many keeps the player's own deck
// LevelName indexes this with the clamped level minus one, so level 1 reads entry 0 and level 5
// reads entry 4.
constexpr std::array<std::string_view, 5> kLevelNames = {"^Novice mage^", "^Advanced mage^", "^Expert mage^",
                                                         "^Master mage^", "^Archmage^"};

// What a duel start asks of the worker: the participants with their chosen decks, or
// none for classic decks.
using TChosenPlayers = std::optional<std::array<TPlayerInfo, 2>>;

// Every field sits behind the one mutex because three threads touch it: the control thread, the
// worker and the render-time drawer. Each accessor locks it and copies out rather than handing out
// references.
struct TSetupModule {
    std::mutex mutex;
    TSetupState state;
    std::uint32_t preparation = 0;         // the worker preparing a duel, 0 when none ran yet
    TChosenPlayers request;                // what the running preparation starts
    // The nested optional tells "never started" (outer empty) apart from "started with classic
    // decks" (inner nullopt). This lets PrepareSetupDuelAgain refuse only the first case.
    std::optional<TChosenPlayers> lastRun; // what the last preparation started; empty: none yet
    std::optional<TPreparedDuel> prepared; // waiting for the duel screen
    TSetupDeckChoice deckChoice;
};

TSetupModule& Module() {
    static TSetupModule module;
    return module;
}

// change runs while the non-recursive mutex is held, so it must not call SetupState or any other
// helper that locks the module.
template <class F>
void ChangeState(F change) {
    std::scoped_lock lock(Module().mutex);
    change(Module().state);
}

// Truncates by bytes: a 40-byte name keeps its first 32 bytes, and shorter text comes back
// unchanged.
std::string Cut(std::string text, std::size_t size) {
    if (text.size() > size) text.resize(size);
    return text;
}

// The worker that prepares the duel the module's request asks for and hands it over.
std::int32_t PrepareDuel(std::int32_t, std::stop_token) {
    // The state and the request are read under separate locks. The state only matters when the
    // request is empty and the classic decks must be drawn from the faces, level and mode.
    const TSetupState state = SetupState();
    TChosenPlayers chosen;
    {
        std::scoped_lock lock(Module().mutex);
        chosen = Module().request;
    }
    TPreparedDuel duel;
    // ClassicDuelPlayers takes the seed by reference and advances it while it draws both decks. So
    // the stored seed is the point the duel goes on from, not the one it started with.
    duel.seed = PickDuelSeed(0).value_or(static_cast<std::uint32_t>(std::random_device{}()));
    duel.players = chosen ? *chosen : ClassicDuelPlayers(state, duel.seed);
    {
        std::scoped_lock lock(Module().mutex);
        // The duel is stored before the signal, so the ready handler, or whoever calls
        // TakePreparedDuel, finds it waiting.
        Module().prepared = duel;
    }
    EventSignal(kReadyEvent, 0);
    return 1;
}

// The link is copied out so that open and chosen are called without the module lock held.
TSetupDeckChoice DeckChoiceLink() {
    std::scoped_lock lock(Module().mutex);
    return Module().deckChoice;
}

// The deck choice titled title, answering with the setup window's events.
TChoiceSetup SetupChoice(std::string title) {
    // The ok event routes to DeckChosen and the back event reopens the setup window, both through
    // TSingleDuelScene::OnEvent.
    TChoiceSetup choice;
    choice.title = std::move(title);
    choice.okEvent = kChosenEvent;
    choice.backEvent = kChoiceBackEvent;
    return choice;
}

// Whether the worker of the last start still runs.
bool PreparationRunning() {
    TROZazo8* game = Game();
    std::uint32_t id = 0;
    {
        std::scoped_lock lock(Module().mutex);
        id = Module().preparation;
    }
    // An id of 0 means nothing has started yet. An AsyncResult of 0 for the last id is taken as
    // the worker still running.
    return game != nullptr && id != 0 && game->AsyncResult(id) == 0;
}

// Starts the preparation of chosen (see TSingleDuelScene::StartDuel); false while one
// runs. Starts come from the control thread only, so none slips in between.
bool StartPreparation(TChosenPlayers chosen) {
    TROZazo8* game = Game();
    if (game == nullptr || PreparationRunning()) return false;
    {
        std::scoped_lock lock(Module().mutex);
        // The request is written before RunAsync so the worker reads it. lastRun keeps the same
        // players for PrepareSetupDuelAgain.
        Module().request = chosen;
        Module().lastRun = std::move(chosen);
    }
    const std::uint32_t id = game->RunAsync(PrepareDuel, 0, "PrepareDuel");
    std::scoped_lock lock(Module().mutex);
    // The id is stored only after RunAsync returns. Until then PreparationRunning still checks the
    // previous id.
    Module().preparation = id;
    return true;
}

// The screens of this unit and the main menu's, by name.
struct TScreenList {
    std::mutex mutex;
    std::vector<TUIScene*> scenes;
};

TScreenList& ScreenList() {
    static TScreenList list;
    return list;
}

} // namespace

// Centres the window in a 1024 by 743 area. For example, a width of 500 gives x = (1024 - 500) / 2
// = 262.
std::unique_ptr<TUIControl> MakeSkinnedWindow(std::string_view name, std::string_view picture) {
    auto window = std::make_unique<TUISkinnedWindow>(name, "", false);
    window->SetBackground(std::make_unique<TLargeImage>(picture, 0.0, 512, 512, 512, 0));
    window->x = (1024 - window->width) / 2;
    window->y = (743 - window->height) / 2;
    return window;
}

// Both scenes declare this entry as their last member. So a scene is listed only after its other
// members exist, and unlisted before they are destroyed.
TScreenEntry::TScreenEntry(TUIScene& scene) : scene_(scene) {
    std::scoped_lock lock(ScreenList().mutex);
    ScreenList().scenes.push_back(&scene_);
}

TScreenEntry::~TScreenEntry() {
    std::scoped_lock lock(ScreenList().mutex);
    std::erase(ScreenList().scenes, &scene_);
}

// Returns the first registered scene whose name matches by SameName. The pointer is used after the
// lock is released.
TUIScene* FindScreen(std::string_view name) {
    std::scoped_lock lock(ScreenList().mutex);
    for (TUIScene* scene : ScreenList().scenes)
        if (SameName(scene->Name(), name)) return scene;
    return nullptr;
}

TSetupState SetupState() {
    std::scoped_lock lock(Module().mutex);
    return Module().state;
}

// Copies the faces, level and names from the options record. The mode is left as it was.
void LoadSetupFromOptions() {
    const TGameOptions options = GameOptions();
    ChangeState([&](TSetupState& s) {
        s.face1 = options.face1;
        s.face2 = options.face2;
        s.computerLevel = options.computerLevel;
        s.name1 = options.name1.Str();
        s.name2 = options.name2.Str();
    });
}

std::int32_t StepFace(std::int32_t face, int delta) {
    // The double modulo keeps negative steps in range. Face 1 with delta -1 gives (-1 % N + N) % N
    // + 1 = N, the last face, and face N with delta +1 gives 1.
    return ((face - 1 + delta) % kShippedFaces + kShippedFaces) % kShippedFaces + 1;
}

std::int32_t StepLevel(std::int32_t level, int delta) {
    return std::clamp(level + delta, 1, kMaxComputerLevel);
}

std::string_view LevelName(std::int32_t level) {
    return kLevelNames.at(static_cast<std::size_t>(StepLevel(level, 0) - 1));
}

std::int32_t ClassicBalance(std::int32_t level) {
    // Level 1 gives 3600 and level 5 gives 0. ClassicDuelPlayers gives the computer's deck the
    // negated value.
    return 4500 - 900 * level;
}

std::array<TPlayerInfo, 2> SetupPlayers(const TSetupState& state) {
    std::array<TPlayerInfo, 2> players;
    TPlayerInfo& one = players[0];
    TPlayerInfo& two = players[1];
    one.name.Set(state.name1);
    one.controller = kLocalHuman;
    one.face = state.face1;
    // In a single duel the computer's level serves as its controller, its face number and, through
    // LevelName, its name. Every other mode, LocalNetwork included, takes the second person's name
    // and face.
    if (state.mode == TSetupMode::Single) {
        two.name.Set(LevelName(state.computerLevel));
        two.controller = state.computerLevel;
        two.face = state.computerLevel;
    } else {
        two.name.Set(state.name2);
        two.controller = kLocalHuman;
        two.face = state.face2;
    }
    return players;
}

std::array<TPlayerInfo, 2> ClassicDuelPlayers(const TSetupState& state, std::uint32_t& seed) {
    std::array<TPlayerInfo, 2> players = SetupPlayers(state);
    // Only a single duel is unbalanced. Hotseat and any other mode draw both decks with 0. Both
    // draws share seed, so the second deck starts where the first left it.
    const std::int32_t balance = state.mode == TSetupMode::Single ? ClassicBalance(state.computerLevel) : 0;
    const int first = GenerateClassicDeck(players[0].deck, balance, seed);
    LogWrite("Deck1 time is: " + std::to_string(first));
    const int second = GenerateClassicDeck(players[1].deck, -balance, seed);
    LogWrite("Deck2 time is: " + std::to_string(second));
    return players;
}

int PickComputerDeck(int count, int chosen, const std::function<std::uint32_t(std::uint32_t)>& random) {
    // With no decks the result is 0, which is not a valid deck number.
    if (count < 1) return 0;
    int deck = static_cast<int>(random(static_cast<std::uint32_t>(count))) + 1;
    // For example, with count 3 and chosen 2, a first draw of 2 is redrawn unless random(10240)
    // returns 0. With count 1 every draw equals chosen, so the loop ends only when random(10240)
    // returns 0.
    while (deck == chosen && random(kKeepPlayersDeckOdds) != 0)
        deck = static_cast<int>(random(static_cast<std::uint32_t>(count))) + 1;
    return deck;
}

std::optional<TPreparedDuel> TakePreparedDuel() {
    std::scoped_lock lock(Module().mutex);
    // The prepared duel is handed out once: a second call before the next preparation gets an
    // empty optional.
    return std::exchange(Module().prepared, std::nullopt);
}

bool PrepareSetupDuelAgain() {
    std::optional<TChosenPlayers> last;
    {
        std::scoped_lock lock(Module().mutex);
        last = Module().lastRun;
    }
    // lastRun is copied under the lock and StartPreparation runs outside it, because
    // StartPreparation locks the module again. An inner nullopt makes the worker draw new classic
    // decks with a new seed.
    return last.has_value() && StartPreparation(*last);
}

void SetSetupDeckChoice(TSetupDeckChoice choice) {
    std::scoped_lock lock(Module().mutex);
    Module().deckChoice = std::move(choice);
}

// ---- the multiplayer window ----

TMultiplayerScene::TMultiplayerScene() : TUIScene("Multiplayer", 0) {
    frequency = 30;
    zOrder = 40;
    transparent = true;
    // an activation makes the window, which the start-up script then fills
    SetStatus(ssActive);
    SetStatus(ssFrozen);
    // Queued events under the window's prefix reach OnEvent. The destructor unsubscribes, so the
    // lambda's this is not used after the scene is gone.
    EventSubscribe(
        "UI\\MULTIPLAYER\\", this, [this](std::string_view name, std::int32_t tag) { OnEvent(name, tag); },
        edQueued);
}

TMultiplayerScene::~TMultiplayerScene() {
    EventUnsubscribe(this);
}

std::unique_ptr<TUIControl> TMultiplayerScene::MakeRoot() {
    return MakeSkinnedWindow("Multiplayer\\WND", "images\\windows\\multiplayer");
}

void TMultiplayerScene::OnEvent(std::string_view name, std::int32_t tag) {
    const auto is = [name](std::string_view what) { return SameName(name, what); };
    if (is("UI\\MULTIPLAYER\\HOTSEAT\\CLICK")) {
        TShowWindowEffect::Start(*this, 2, wkHide, 300);
        // The setup window opens while this window's 300 ms hide effect is halfway through.
        ClockSleepMs(150);
        OpenDuelSetup(TSetupMode::Hotseat);
    } else if (is("UI\\MULTIPLAYER\\BACK\\CLICK") || (is("UI\\MULTIPLAYER\\KEYDOWN") && tag == 27)) {
        // Leaving resets the shared mode to Single. The setup drawer and the next back handling
        // read that mode.
        ChangeState([](TSetupState& s) { s.mode = TSetupMode::Single; });
        TShowWindowEffect::Start(*this, 2, wkHide, 300);
    }
}

// ---- the duel setup window ----

TSingleDuelScene::TSingleDuelScene() : TUIScene("SingleDuel", 0) {
    frequency = 30;
    zOrder = 102;
    transparent = true;
    // Each construction loads the names, faces and level from the options record. The mode keeps
    // its current value.
    LoadSetupFromOptions();
    static std::once_flag drawer;
    // The drawer is registered once per process however many setup scenes are built. It draws from
    // a locked copy of the state each time it paints.
    std::call_once(drawer, [] {
        ImageManager().RegisterDrawer(
            "Images\\SingleDuelMain", nullptr,
            [](const TImgDescriptor&, int x, int y, int, int, int, int, std::uint32_t) {
                TDXPainter8* painter = ScenePainter();
                if (painter == nullptr) return;
                const TSetupState s = SetupState();
                DrawFace(*painter, x + 48, y + 54, s.face1, 120, true);
                std::string_view title = "^Single duel^";
                if (s.mode == TSetupMode::LocalNetwork) {
                    DrawFace(*painter, x + 248, y + 54, 0, 120, false);
                    title = "^Local Network^";
                } else if (s.mode == TSetupMode::Hotseat) {
                    DrawFace(*painter, x + 248, y + 54, s.face2, 120, false);
                    title = "^Hotseat^";
                } else {
                    // In a single duel the computer's level is also its face number.
                    DrawFace(*painter, x + 248, y + 54, s.computerLevel, 120, false);
                }
                painter->SetFont(kMainFont);
                painter->TextOut(x + 210, y - 14, kTitleColour, Translate(title), 1);
            });
    });
    // an activation makes the window, which the start-up script then fills
    SetStatus(ssActive);
    SetStatus(ssFrozen);
    EventSubscribe(
        "UI\\SINGLEDUEL\\", this, [this](std::string_view name, std::int32_t tag) { OnEvent(name, tag); },
        edQueued);
}

TSingleDuelScene::~TSingleDuelScene() {
    EventUnsubscribe(this);
}

std::unique_ptr<TUIControl> TSingleDuelScene::MakeRoot() {
    return MakeSkinnedWindow("SingleDuel\\WND", "images\\windows\\singleduel");
}

void TSingleDuelScene::BuildUI(TUIControl& root) {
    LogSeedTableSum();
    auto main = std::make_unique<TUIImage>(5, 24, 300, 300, "SingleDuelMain");
    main->anchorRight = main->anchorBottom = true;
    main->transpMode = tmTransparent;
    UIAttach(std::move(main), &root);
    auto label = std::make_unique<TUILabel>(0, 0, 0, 0, "SingleDuel\\AILabel", "", kLabelColour, kMainFont);
    label->align = 2;
    label->transpMode = tmTransparent;
    UIAttach(std::move(label), &root);
    // Both name boxes are always built. ShowMode hides the second one outside hotseat.
    for (const std::string_view box : {"SingleDuel\\PlayerName", "SingleDuel\\Player2Name"}) {
        auto edit = std::make_unique<TUIEditBox>(0, 0, 0, 0, box, kMainFont, kNameColour);
        edit->noBorder = true;
        edit->maxLength = static_cast<std::uint8_t>(kMaxSetupName);
        UIAttach(std::move(edit), &root);
    }
}

void TSingleDuelScene::Open(TSetupMode mode) {
    // The mode is stored before the window shows, so the drawer and ShowMode already see the new
    // mode.
    ChangeState([mode](TSetupState& s) { s.mode = mode; });
    TShowWindowEffect::Start(*this, 2, wkShowModal, 400);
    const TSetupState s = SetupState();
    TUIGuard guard;
    TUIControl* root = Root();
    if (auto* edit = FindPart<TUIEditBox>(root, "SingleDuel\\PlayerName")) edit->text = s.name1;
    if (auto* edit = FindPart<TUIEditBox>(root, "SingleDuel\\Player2Name")) edit->text = s.name2;
    ShowMode();
    if (TUIControl* classic = FindPart<TUIControl>(root, "SingleDuel\\ClassicDuel")) SetFocusTo(classic);
}

void TSingleDuelScene::ShowMode() {
    const TSetupState s = SetupState();
    TUIGuard guard;
    TUIControl* root = Root();
    auto* label = FindPart<TUILabel>(root, "SingleDuel\\AILabel");
    auto* second = FindPart<TUIEditBox>(root, "SingleDuel\\Player2Name");
    if (label != nullptr) {
        // The label stays visible in single and LAN modes. It shows "LAN opponent" in LAN mode and
        // the level's name otherwise.
        label->visible = s.mode != TSetupMode::Hotseat;
        label->caption =
            Translate(s.mode == TSetupMode::LocalNetwork ? "^LAN opponent^" : LevelName(s.computerLevel));
    }
    if (second != nullptr) second->visible = s.mode == TSetupMode::Hotseat;
}

void TSingleDuelScene::SaveNames() {
    std::string first, second;
    {
        TUIGuard guard;
        if (auto* edit = FindPart<TUIEditBox>(Root(), "SingleDuel\\PlayerName"))
            first = Cut(edit->text, kMaxSetupName);
        if (auto* edit = FindPart<TUIEditBox>(Root(), "SingleDuel\\Player2Name"))
            second = Cut(edit->text, kMaxSetupName);
    }
    ChangeState([&](TSetupState& s) {
        s.name1 = first;
        s.name2 = second;
    });
    // The state is reread so the options also get the faces and level changed by earlier clicks,
    // not only the names.
    const TSetupState s = SetupState();
    TGameOptions options = GameOptions();
    options.name1.Set(s.name1);
    options.name2.Set(s.name2);
    options.face1 = s.face1;
    options.face2 = s.face2;
    options.computerLevel = s.computerLevel;
    SetGameOptions(options);
    WriteOptions();
}

bool TSingleDuelScene::Preparing() const {
    return PreparationRunning();
}

void TSingleDuelScene::StartDuel(std::optional<std::array<TPlayerInfo, 2>> chosen) {
    // LAN mode starts nothing. Otherwise a start made while a preparation runs is dropped
    // silently, since StartPreparation's false result is ignored.
    if (SetupState().mode == TSetupMode::LocalNetwork) {
        LogWrite("Local network duels are not available");
        return;
    }
    StartPreparation(std::move(chosen));
}

void TSingleDuelScene::ChooseDecks() {
    const TSetupDeckChoice link = DeckChoiceLink();
    if (!link.open || Preparing()) return;
    const TSetupState s = SetupState();
    // Clearing player 1's pending deck makes every choice begin with player 1.
    firstDeck_.reset();
    // the choice lies below this window: it steps aside and comes back if no deck is chosen
    TShowWindowEffect::Start(*this, 2, wkHide, 300);
    link.open(
        SetupChoice(s.mode == TSetupMode::Single ? "^Choose a deck^" : "^Choose a deck for^ " + s.name1));
}

void TSingleDuelScene::DeckChosen() {
    const TSetupDeckChoice link = DeckChoiceLink();
    if (!link.chosen) return;
    const auto [list, number] = link.chosen();
    // The chosen number must lie in 1..count. 0 (nothing confirmed) or an out-of-range number
    // ignores the event.
    if (number < 1 || number > list.count) return;
    const TDeck& deck = list.Deck(number);
    const TSetupState s = SetupState();
    // The first confirmation in hotseat only stores player 1's deck and reopens the choice for
    // player 2. The second confirmation reaches the code below.
    if (s.mode == TSetupMode::Hotseat && !firstDeck_) {
        firstDeck_ = deck;
        link.open(SetupChoice("^Choose a deck for^ " + s.name2));
        return;
    }
    std::array<TPlayerInfo, 2> players = SetupPlayers(s);
    // In single mode firstDeck_ is empty, so player 1 gets the confirmed deck. In hotseat player 1
    // gets the stored deck.
    players[0].deck = firstDeck_.value_or(deck);
    players[0].deckKind = 2;
    players[1].deckKind = 2;
    if (s.mode == TSetupMode::Hotseat) {
        players[1].deck = deck;
    } else {
        std::random_device device;
        std::mt19937 random(device());
        // The computer draws from the same list the player chose from. count is at least 1 here
        // because number lies in 1..count, so n - 1 never wraps.
        players[1].deck = list.Deck(PickComputerDeck(list.count, number, [&random](std::uint32_t n) {
            return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(random);
        }));
        players[1].deckKind = 1;
    }
    // The pending deck is cleared before the checks, so a refused pair leaves nothing behind for
    // the next choice.
    firstDeck_.reset();
    for (const TPlayerInfo& player : players) {
        // The first deck with a nonempty refusal text is named in a message, the window reopens in
        // the same mode, and no duel starts.
        if (const std::string refusal = CheckDuelDeck(player.deck, false); !refusal.empty()) {
            ShowMenuMessage(Translate(player.deck.name.View()) + ": " + refusal);
            Open(s.mode);
            return;
        }
    }
    StartDuel(players);
}

void TSingleDuelScene::DuelIsReady() {
    TUIScene* combat = FindScreen("Combat");
    if (combat == nullptr) {
        LogWrite("No combat screen to show the duel");
        return;
    }
    // When the combat screen is already active, the new duel came from the result window, and the
    // combat screen takes it there.
    if (combat->status == ssActive) return; // a new duel after the last one: the duel screen stays
    if (status == ssActive) {
        TShowWindowEffect::Start(*this, 2, wkHide, 350);
        ClockSleepMs(100);
    }
    TUIScene* menu = FindScreen("MainMenu");
    // The transition runs from the main menu when it is listed, otherwise from this window.
    TTransitionEffect::Start(*combat, 600, menu != nullptr ? static_cast<TGameScene&>(*menu) : *this);
}

void TSingleDuelScene::OnEvent(std::string_view name, std::int32_t tag) {
    const auto is = [name](std::string_view what) { return SameName(name, what); };
    // The mode is read once, before any branch changes it. The back branch relies on the mode the
    // window was opened with.
    const TSetupMode mode = SetupState().mode;
    if (is("UI\\SINGLEDUEL\\PLAYERLEFT\\CLICK") || is("UI\\SINGLEDUEL\\PLAYERRIGHT\\CLICK")) {
        const int delta = is("UI\\SINGLEDUEL\\PLAYERLEFT\\CLICK") ? -1 : 1;
        ChangeState([delta](TSetupState& s) { s.face1 = StepFace(s.face1, delta); });
    } else if (is("UI\\SINGLEDUEL\\AILEFT\\CLICK") || is("UI\\SINGLEDUEL\\AIRIGHT\\CLICK")) {
        const int delta = is("UI\\SINGLEDUEL\\AILEFT\\CLICK") ? -1 : 1;
        if (mode == TSetupMode::Single) {
            ChangeState([delta](TSetupState& s) { s.computerLevel = StepLevel(s.computerLevel, delta); });
            ShowMode();
        } else if (mode == TSetupMode::Hotseat) {
            ChangeState([delta](TSetupState& s) { s.face2 = StepFace(s.face2, delta); });
        }
    } else if (is("UI\\SINGLEDUEL\\CLASSICDUEL\\CLICK")) {
        SaveNames();
        StartDuel(std::nullopt);
    } else if (is("UI\\SINGLEDUEL\\PLAYCUSTOMIZEDDECK\\CLICK")) {
        SaveNames();
        ChooseDecks();
    } else if (is(kChosenEvent)) {
        DeckChosen();
    } else if (is(kChoiceBackEvent)) {
        firstDeck_.reset();
        Open(mode);
    } else if (is("UI\\SINGLEDUEL\\BACK\\CLICK") || (is("UI\\SINGLEDUEL\\KEYDOWN") && tag == 27)) {
        SaveNames();
        TShowWindowEffect::Start(*this, 2, wkHide, 300);
        // Only the hotseat and LAN setups came from the multiplayer window. They reset the deck
        // choice's scroll bar and return there, while a single setup just hides.
        if (mode != TSetupMode::Single) {
            {
                TUIGuard guard;
                // dynamic_cast gives nullptr when the control is missing or not a scroll bar, so
                // nothing is reset then.
                if (auto* scroll = dynamic_cast<TUIScrollBar*>(FindControl("ChooseDeck\\Scroll")))
                    scroll->value = 0;
            }
            OpenMultiplayer();
        }
    } else if (is(kReadyEvent)) {
        DuelIsReady();
    }
}

void OpenDuelSetup(TSetupMode mode) {
    // Nothing happens when no live scene named "SingleDuel" is a TSingleDuelScene.
    if (auto* setup = dynamic_cast<TSingleDuelScene*>(FindScreen("SingleDuel"))) setup->Open(mode);
}

void OpenMultiplayer() {
    if (TUIScene* window = FindScreen("Multiplayer")) TShowWindowEffect::Start(*window, 2, wkShowModal, 400);
}

} // namespace dm
