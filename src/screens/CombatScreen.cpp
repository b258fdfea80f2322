// The combat screen (see CombatScreen.h).
#include "screens/CombatScreen.h"

#include "duel/CardActions.h"
#include "duel/CardEffects.h"
#include "duel/CardTexts.h"
#include "duel/ClassicDeck.h"
#include "duel/Combat.h"
#include "duel/ComputerOpponent.h"
#include "duel/Snapshot.h"
#include "duel/TurnFlow.h"
#include "engine/rozazo8.h"
#include "engine2/ImageMan.h"
#include "engine2/Painter8.h"
#include "engine2/UIClasses.h"
#include "engine2/engineTools.h"
#include "foundation/CmdProc.h"
#include "foundation/EventMan.h"
#include "foundation/UDict.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "screens/CardPaint.h"
#include "screens/CombatAnimation.h"
#include "screens/Faces.h"

#include <algorithm>
#include <mutex>
#include <random>

namespace dm {
namespace {

constexpr int kHandW = 88, kHandH = 90;
constexpr int kAbilityW = 85, kAbilityH = 30;
constexpr int kChoiceW = 88, kChoiceH = 100;
constexpr int kChoiceLeft = 1, kChoiceRight = 499, kChoiceTop = 590, kChoiceBottom = 747;
constexpr int kDescX = 535, kDescY = 586, kDescHeight = 132, kDescLineH = 18;
constexpr int kFont = 1;
constexpr std::uint32_t kTextColour = 0xFFEADCB4;
constexpr std::uint32_t kNameColour = 0xFFFFF090;
constexpr std::uint32_t kPlainColour = 0xFFBBBBCC;
constexpr std::uint32_t kGainColour = 0xFF40FF40;
constexpr std::uint32_t kRefusalColour = 0xFFFFD060;
constexpr std::uint32_t kArenaColour = 0xFF141826;
constexpr int kFaceX = 39, kFaceSize = 120;
constexpr std::array<int, 2> kFaceY = {86, 327};

// Inclusive on all four edges, so right and bottom are the last pixels inside; callers pass x +
// width - 1 for the right edge.
bool Inside(int x, int y, int left, int top, int right, int bottom) {
    return x >= left && x <= right && y >= top && y <= bottom;
}

// A marked text as the player reads it on one line.
std::string ShownText(std::string_view marked) {
    // Translates first, then turns the '~' line separators into spaces, the same character
    // DrawDescription splits lines on, so a multi-line text reads as one line.
    std::string text = Translate(marked);
    std::replace(text.begin(), text.end(), '~', ' ');
    return text;
}

// Runs work with lock released as often as this thread holds it, taking it back as often
// afterwards, so that frames are drawn and input is handled while the duel's thread waits
// or thinks.
template <class TWork>
void WithoutLock(TMyCriticalSection& lock, TWork work) {
    // Counts each Leave so that exactly as many Enter calls restore the same recursion depth
    // afterwards; when the lock is not held at all, held stays 0 and nothing is taken back.
    int held = 0;
    for (; lock.HeldByMe(); ++held) lock.Leave();
    work();
    for (; held > 0; --held) lock.Enter();
}

// The routine of the one running action: a worker routine takes only a number, so
// the closure waits here while its worker starts.
std::mutex gActionLock;
// Filled by TGameCombatRunner::Start and emptied by RunCombatAction under gActionLock; the swap
// leaves it empty, so each routine runs at most once.
std::function<void()> gAction;

// Runs on the worker that Start launches; the number and the stop token are ignored. It returns 1
// even after an exception, while Running treats an AsyncResult of 0 as an action still under way.
std::int32_t RunCombatAction(std::int32_t, std::stop_token) {
    std::function<void()> routine;
    {
        const std::lock_guard lock(gActionLock);
        routine.swap(gAction);
    }
    // An exception from the routine is only logged and does not leave the worker; whatever the
    // routine changed in the duel before throwing stays changed.
    try {
        if (routine) routine();
    } catch (const std::exception& e) {
        LogWrite(std::string("Error in combat action: ") + e.what());
    }
    return 1;
}

// The screen's pictures by name under "Combat\": the background panel in tiles,
// the others ("Slot", "Hand", "UseAbility" ...) as single textures from images\combat.
struct TCombatPicture {
    // The loader fills exactly one of these two: large for the BACKGROUND sub-name, picture for
    // any other name.
    std::unique_ptr<TLargeImage> large;
    TDxManagedTexture* picture = nullptr;
};

// The pictures loaded so far, freed with the scene while their texture manager still
// lives (the image manager keeps its descriptors until the program ends).
struct TCombatPictures {
    std::mutex lock;
    // Weak pointers, so this list never keeps a picture alive by itself; the descriptor's data
    // holds the shared owner.
    std::vector<std::weak_ptr<TCombatPicture>> loaded;
};
TCombatPictures& CombatPictures() {
    static TCombatPictures pictures;
    return pictures;
}

// Walks every picture still alive: it drops the tiled image and frees the texture through
// TextureMan when that manager exists, then clears the pointer so the drawer draws nothing.
// Afterwards the list is emptied, so a picture loaded later is tracked again.
void FreeCombatPictures() {
    TCombatPictures& pictures = CombatPictures();
    const std::lock_guard lock(pictures.lock);
    for (const auto& weak : pictures.loaded) {
        const std::shared_ptr<TCombatPicture> picture = weak.lock();
        if (!picture) continue;
        picture->large.reset();
        if (picture->picture != nullptr && TextureMan() != nullptr) TextureMan()->FreeImage(picture->picture);
        picture->picture = nullptr;
    }
    pictures.loaded.clear();
}

// call_once makes the loader and drawer pair register for "Combat\\" names once per process,
// however many scenes are built; the constructor calls this before the base scene resolves its
// image name.
void RegisterCombatPictures() {
    static std::once_flag once;
    std::call_once(once, [] {
        ImageManager().RegisterDrawer(
            "Combat\\",
            [](int, TImgDescriptor& image) {
                // Loader: picks the tiled panel for the BACKGROUND sub-name; otherwise substr(7)
                // drops the seven characters of "Combat\\", so "Combat\\Slot" loads
                // "images\\combat\\Slot". Every result is recorded for FreeCombatPictures.
                auto data = std::make_shared<TCombatPicture>();
                if (image.subName == "BACKGROUND") {
                    data->large =
                        std::make_unique<TLargeImage>("images\\combat\\panel", 0.0, 512, 512, 256, 0);
                } else {
                    data->picture = LoadImageFromFile("images\\combat\\" + image.name.substr(7), -1, -1);
                }
                image.data = data;
                TCombatPictures& pictures = CombatPictures();
                const std::lock_guard lock(pictures.lock);
                pictures.loaded.push_back(data);
            },
            [](const TImgDescriptor& image, int x, int y, int, int, int, int, std::uint32_t colour) {
                // Drawer: ignores the size and crop arguments and draws whichever part is present
                // at x, y with the tint. It draws nothing when the data or the painter is missing,
                // or after FreeCombatPictures has emptied both parts.
                const auto* data = static_cast<const TCombatPicture*>(image.data.get());
                TDXPainter8* painter = ScenePainter();
                if (data == nullptr || painter == nullptr) return;
                if (data->large) data->large->Draw(*painter, x, y, colour);
                if (data->picture != nullptr) painter->DrawImage(x, y, *data->picture, colour);
            });
    });
}

// Draws a picture of the screen, loading it on first use; a missing one is drawn as nothing.
void DrawPicture(std::string_view name, int x, int y, std::uint32_t colour = 0xFF808080) {
    try {
        ImageManager().DrawImageHandle(ImageManager().GetImageHandle(name), x, y, 0, 0, 0, 0, colour);
    } catch (const EError& e) {
        LogWrite(std::string("Combat picture: ") + e.Text());
    }
}

} // namespace

// Indices are 1-based. Player 1's hand row is at y 37 and player 2's at y 470, with cards 90
// apart; for example p 2, i 3 gives (430, 470).
TCombatPoint HandCardPos(int p, int i) {
    return {250 + 90 * (i - 1), 37 + 433 * (p - 1)};
}

// Six slots per player, 96 apart. Player 1's row is at y 188 and player 2's at 312; for example p
// 2, i 6 gives (732, 312).
TCombatPoint SlotPos(int p, int i) {
    return {252 + 96 * (i - 1), 188 + 124 * (p - 1)};
}

// Buttons sit outside the pair of slot rows: 32 px above player 1's slots and 86 px below player
// 2's. For example, slot (252, 312) of player 2 gets its button at (252, 398).
TCombatPoint AbilityButtonPos(int p, int i) {
    const TCombatPoint slot = SlotPos(p, i);
    return {slot.x, p == 1 ? slot.y - 32 : slot.y + 86};
}

// Entries are 1-based, four to a row. For k 5: r = 8/4 = 2 and c = 5 - 4 = 1, which gives (110,
// 713 - scroll). For k 1 it gives (110, 605 - scroll).
TCombatPoint ChoiceEntryPos(int k, int scroll) {
    const int r = (k + 3) / 4;
    const int c = k - 4 * (r - 1);
    return {95 * c + 15, 108 * r + 497 - scroll};
}

// Tests all eight positions whatever the hand holds and returns the first index hit, or 0;
// UpdateHover drops indices beyond handCount.
int HandCardAt(int p, int x, int y) {
    for (int i = 1; i <= 8; ++i) {
        const TCombatPoint at = HandCardPos(p, i);
        if (Inside(x, y, at.x, at.y, at.x + kHandW - 1, at.y + kHandH - 1)) return i;
    }
    return 0;
}

// Returns +i for a slot of the local player, -i for one of the other player, and 0 for no slot or
// an invalid local. The hit box reaches 3 px left and 5 px above the slot's corner and ends at +88
// and +90.
int SlotAt(int local, int x, int y) {
    if (!ValidPlayer(local)) return 0;
    for (int p = 1; p <= 2; ++p)
        for (int i = 1; i <= 6; ++i) {
            const TCombatPoint at = SlotPos(p, i);
            if (Inside(x, y, at.x - 3, at.y - 5, at.x + 88, at.y + 90)) return p == local ? i : -i;
        }
    return 0;
}

// Only the local player's six button positions are tested, whether or not the slot holds a
// creature; UpdateHover keeps the index only if CanUseAbility allows it. The box spans x to x +
// kAbilityW inclusive.
int AbilityButtonAt(int local, int x, int y) {
    if (!ValidPlayer(local)) return 0;
    for (int i = 1; i <= 6; ++i) {
        const TCombatPoint at = AbilityButtonPos(local, i);
        if (Inside(x, y, at.x, at.y, at.x + kAbilityW, at.y + kAbilityH - 1)) return i;
    }
    return 0;
}

// Points outside the panel return 0 before any entry is tested, so a partly scrolled-out entry
// takes clicks only on its visible part. Otherwise it returns the 1-based entry index hit.
int ChoiceEntryAt(int count, int scroll, int x, int y) {
    if (!Inside(x, y, kChoiceLeft, kChoiceTop, kChoiceRight, kChoiceBottom)) return 0;
    for (int k = 1; k <= count; ++k) {
        const TCombatPoint at = ChoiceEntryPos(k, scroll);
        if (Inside(x, y, at.x, at.y, at.x + kChoiceW - 1, at.y + kChoiceH - 1)) return k;
    }
    return 0;
}

// One action at a time: it returns false, leaving gAction untouched, when there is no game object
// or an action is still running. Otherwise it hands the routine over under gActionLock and
// remembers the async id that Running polls.
bool TGameCombatRunner::Start(std::function<void()> routine) {
    TROZazo8* game = Game();
    if (game == nullptr || Running()) return false;
    {
        const std::lock_guard lock(gActionLock);
        gAction = std::move(routine);
    }
    id_ = game->RunAsync(&RunCombatAction, 0, "CombatAction");
    return true;
}

// An id_ of 0 means no action was ever started.
bool TGameCombatRunner::Running() const {
    const TROZazo8* game = Game();
    return id_ != 0 && game != nullptr && game->AsyncResult(id_) == 0;
}

// Waits for the animation clock, and for the player to close the window of the card the
// computer plays, with "LockLogic" released, so that frames are drawn meanwhile.
class TCombatScene::TLogicPacer : public IDuelPacer {
public:
    TLogicPacer(TCombatScene& scene, IDuelPacer* inner) : scene_(scene), inner_(inner) {}
    // With no inner pacer it returns at once. Otherwise the wait runs with lockLogic_ released, so
    // rendering and input can take it meanwhile.
    void WaitUntil(std::int64_t deadlineMs) override {
        if (inner_ != nullptr) WithoutLock(scene_.lockLogic_, [&] { inner_->WaitUntil(deadlineMs); });
    }
    void ShowCard(CardId card, std::string_view caption) override {
        // The windows are copied under windowsLock_ first, so the callback runs holding neither
        // windowsLock_ nor lockLogic_.
        const TCombatWindows windows = scene_.Windows();
        if (windows.showCard) WithoutLock(scene_.lockLogic_, [&] { windows.showCard(card, caption, true); });
    }

private:
    TCombatScene& scene_;
    IDuelPacer* inner_;
};

// The computer searches a copy of the duel with "LockLogic" released, so that frames
// keep coming while it thinks; the duel itself only takes the seed the search advanced.
class TCombatScene::TUnlockedComputer : public IComputerOpponent {
public:
    TUnlockedComputer(TMyCriticalSection& lock, IComputerOpponent& inner) : lock_(lock), inner_(inner) {}
    // A copy is searched because, with the lock released, rendering and input read duel_
    // concurrently. Only the seed comes back, so random draws used in the search still advance the
    // duel's stream.
    TDuelAction ChooseAction(TDuel& duel) override {
        TDuel copy = duel;
        TDuelAction action;
        WithoutLock(lock_, [&] { action = inner_.ChooseAction(copy); });
        duel.seed = copy.seed;
        return action;
    }
    void NewDuel() override { inner_.NewDuel(); }

private:
    TMyCriticalSection& lock_;
    IComputerOpponent& inner_;
};

// Each finished duel log line goes to the program log.
void TCombatScene::TLogFile::WriteFile(std::string_view line) {
    LogWrite(line);
}

// Lets the duel log take lockLogic_, so log changes are serialised with duel logic and rendering,
// which hold the same lock.
class TCombatScene::TLogLock : public IDuelLogLock {
public:
    explicit TLogLock(TMyCriticalSection& lock) : lock_(lock) {}
    void lock() override { lock_.Enter(); }
    void unlock() override { lock_.Leave(); }

private:
    TMyCriticalSection& lock_;
};

// Default collaborators owned by a scene built with the default constructor. Links hands out raw
// pointers to them, so owned_ must live as long as links_ is used.
struct TCombatScene::TOwnedLinks {
    TGameCombatRunner runner;
    TPlatformDuelClock clock;
    TPlatformDuelPacer pacer;
    TComputerOpponent computer;
    TCombatLinks Links() { return {&runner, &clock, &pacer, &computer, &GlobalSmartHints()}; }
};

TCombatScene::TCombatScene() : TCombatScene(std::make_unique<TOwnedLinks>(), "Combat\\Background") {}

// owned->Links() runs before owned is moved into owned_. The pointers stay valid because the
// objects sit on the heap, and the unique_ptr only changes owner.
TCombatScene::TCombatScene(std::unique_ptr<TOwnedLinks> owned, std::string_view imageName)
    : TCombatScene(owned->Links(), imageName) {
    owned_ = std::move(owned);
}

// The comma expression registers the picture loader before TUIScene receives imageName.
TCombatScene::TCombatScene(TCombatLinks links, std::string_view imageName)
    : TUIScene("Combat", 0, (RegisterCombatPictures(), imageName)), links_(links), duel_(GlobalDuel()),
      recorder_(UserReplayFolder()) {
    // pacer_ always wraps links_.pacer, even when that is null; in that case the log gets no pacer
    // at all (see logLinks.pacer).
    pacer_ = std::make_unique<TLogicPacer>(*this, links_.pacer);
    logLock_ = std::make_unique<TLogLock>(lockLogic_);
    if (links_.computer != nullptr)
        computer_ = std::make_unique<TUnlockedComputer>(lockLogic_, *links_.computer);
    if (links_.hints != nullptr)
        hintEvents_ = std::make_unique<TSmartHintEvents>(*links_.hints, duel_, *this);
    TDuelLog::TLinks logLinks;
    logLinks.clock = links_.clock;
    logLinks.pacer = links_.pacer != nullptr ? pacer_.get() : nullptr;
    logLinks.lock = logLock_.get();
    logLinks.translate = [](std::string_view text) { return Translate(text); };
    logLinks.file = &logFile_;
    logLinks.particleSeed = links_.particleSeed;
    // The painter appears once the game object runs, after the screens are made.
    logLinks.width = [](std::string_view text) {
        const TDXPainter8* painter = ScenePainter();
        // Before a painter exists, a text's width is taken as its character count.
        return painter != nullptr ? painter->TextWidth(text, kFont) : static_cast<int>(text.size());
    };
    log_ = std::make_unique<TDuelLog>(std::move(logLinks));
    // An empty image name turns off all picture drawing and the arena fill, and such a scene never
    // frees the shared pictures.
    picturesShown_ = !imageName.empty();
    // Binds five script variables to the atomic colour members and then lets the appearance script
    // set them; if the script fails, the error is logged and the defaults stay. The destructor
    // removes the same five names.
    for (const auto& [name, colour] : {std::pair{"HandColor1", &handColour_[0]},
                                       {"HandColor2", &handColour_[1]},
                                       {"SlotColor1", &slotColour_[0]},
                                       {"SlotColor2", &slotColour_[1]},
                                       {"BackSideColor", &backColour_}})
        VarRegisterInt(name, colour);
    try {
        CmdRunScript("Scripts\\appearance\\combat2.txt", false);
    } catch (const std::exception& e) {
        LogWrite(std::string("Combat colours: ") + e.what());
    }
    SetStatus(ssFrozen);
    Subscribe();
}

TCombatScene::~TCombatScene() {
    // Unsubscribing first stops new clicks from starting actions while the wait below runs.
    EventUnsubscribe(this);
    for (const char* name : {"HandColor1", "HandColor2", "SlotColor1", "SlotColor2", "BackSideColor"})
        VarRemove(name);
    // The duel's links point here: a running action must not outlive them.
    while (links_.runner->Running()) ClockSleepMs(5);
    // The duel's host points into this scene, so it is detached before the scene goes.
    duel_.host = NullDuelHost();
    // Only a scene that drew pictures frees them; they are shared by every combat scene through
    // CombatPictures.
    if (picturesShown_) FreeCombatPictures();
}

void TCombatScene::Subscribe() {
    // Every handler is subscribed for direct delivery and ignores the event's name and value.
    const auto on = [this](std::string_view name, std::function<void()> handler) {
        EventSubscribe(
            name, this, [handler = std::move(handler)](std::string_view, std::int32_t) { handler(); },
            edDirect);
    };
    // Both skip buttons end the turn; EndTurnClicked itself checks that the clicking side is a
    // local human on move.
    on("UI\\Combat\\Skip1\\Click", [this] { EndTurnClicked(); });
    on("UI\\Combat\\Skip2\\Click", [this] { EndTurnClicked(); });
    // Surrender is only asked for here; the confirmation comes back as NeedSurrender, which calls
    // Surrender.
    on("UI\\Combat\\Surrender\\Click", [this] {
        if (!ActionRunning()) EventSignal("Combat\\AskSurrender", 0);
    });
    on("UI\\Combat\\NeedSurrender", [this] { Surrender(); });
    on("UI\\Combat\\Chat\\Enter", [this] {
        // The text is taken and the box emptied under TUIGuard, and SendChat runs after the guard
        // is gone.
        std::string text;
        {
            TUIGuard guard;
            if (auto* chat = dynamic_cast<TUIEditBox*>(FindControl("Combat\\Chat"))) {
                text = chat->text;
                chat->text.clear();
                chat->cursorPos = 0;
            }
        }
        SendChat(text);
    });
    on("UI\\Combat\\Options\\Click", [] { EventSignal("Combat\\OpenOptions", 0); });
    on("UI\\Combat\\ViewHelp\\Click", [] { EventSignal("Combat\\OpenHelp", 0); });
    EventSubscribe(
        "UI\\Combat\\KeyDown", this,
        [this](std::string_view, std::int32_t key) {
            // Only the low byte of the key value is compared; one key opens help, another asks for
            // surrender unless an action runs.
            if ((key & 0xFF) == 112) EventSignal("Combat\\OpenHelp", 0);
            if ((key & 0xFF) == 27 && !ActionRunning()) EventSignal("Combat\\AskSurrender", 0);
        },
        edDirect);
}

// Returns an empty string on success or the refusal text. The duel is rebuilt under lockLogic_; if
// DuelStart refuses, duel_ stays reset, result_ keeps the old banner and no action starts. On
// success DuelBegin runs on the worker.
std::string TCombatScene::StartDuel(const TPlayerInfo& one, const TPlayerInfo& two, std::uint32_t seed,
                                    const TDuelFlags& kind) {
    if (ActionRunning()) return "^An action is still running^";
    TDuelFlags flags = kind;
    ApplySwitches(flags);
    // hasWon comes from the options window when it supplies flags, and otherwise from kind.
    flags.hasWon = DuelSwitches().value_or(kind).hasWon;
    {
        const TSectionLock lock(lockLogic_);
        duel_ = TDuel{};
        duel_.flags = flags;
        duel_.info = {one, two};
        duel_.seed = seed;
        // computer_ is null when no computer link was given.
        duel_.parts = RulesDuelParts(computer_.get());
        duel_.host.clock = links_.clock;
        duel_.host.pacer = pacer_.get();
        duel_.host.log = log_.get();
        // Events go to the hint object when one exists, and otherwise to the scene itself.
        duel_.host.events = hintEvents_ != nullptr ? static_cast<IDuelEventSink*>(hintEvents_.get()) : this;
        duel_.host.watcher = &recorder_;
        const std::string refusal = DuelStart(duel_);
        if (!refusal.empty()) return refusal;
    }
    result_.clear();
    links_.runner->Start([this] {
        const TSectionLock lock(lockLogic_);
        DuelBegin(duel_);
    });
    return {};
}

// windows_ is replaced under windowsLock_; readers get a copy through Windows and call its
// functions with no lock held.
void TCombatScene::SetWindows(TCombatWindows windows) {
    const std::lock_guard guard(windowsLock_);
    windows_ = std::move(windows);
}

TCombatWindows TCombatScene::Windows() const {
    const std::lock_guard guard(windowsLock_);
    return windows_;
}

// Returns nullopt when the windows supply no duelFlags callback.
std::optional<TDuelFlags> TCombatScene::DuelSwitches() const {
    const TCombatWindows windows = Windows();
    if (!windows.duelFlags) return std::nullopt;
    return windows.duelFlags();
}

// Copies only the three switches; every other flag keeps its value.
void TCombatScene::ApplySwitches(TDuelFlags& flags) const {
    const std::optional<TDuelFlags> switches = DuelSwitches();
    if (!switches) return;
    flags.autoEndTurn = switches->autoEndTurn;
    flags.showDescSpells = switches->showDescSpells;
    flags.showDescCreatures = switches->showDescCreatures;
}

// Returns the current player if a local human controls it, else the other player if that one is a
// local human, else 0. For example, with current 1 a computer and player 2 local, it returns 2.
int TCombatScene::LocalPlayer() const {
    const int current = duel_.state.current;
    if (!ValidPlayer(current)) return 0;
    if (duel_.Info(current).controller == kLocalHuman) return current;
    const int other = 3 - current;
    return duel_.Info(other).controller == kLocalHuman ? other : 0;
}

// A name that parses as a hint is re-sent as kCombatHintEvent plus the hint number, carrying its
// value; any other name passes on with value 0.
void TCombatScene::Signal(std::string_view name) {
    // the hint window belongs to the game: it is asked for by an event of the screen's own
    if (const std::optional<THint> hint = ParseHintSignal(name)) {
        EventSignal(std::string(kCombatHintEvent) + std::to_string(hint->number), hint->value);
        return;
    }
    EventSignal(name, 0);
}

// After the base UI step, the idle hint is checked under lockLogic_, with the current time and
// whether an action runs.
bool TCombatScene::ProcessScene() {
    const bool result = TUIScene::ProcessScene();
    if (hintEvents_ != nullptr) {
        const TSectionLock lock(lockLogic_);
        hintEvents_->ShowIdleHint(links_.clock->NowMs(), ActionRunning());
    }
    return result;
}

// The log is cleared before lockLogic_ is taken; selection and log scroll are reset under it.
void TCombatScene::ScreenReset() {
    log_->Clear();
    {
        const TSectionLock lock(lockLogic_);
        ClearSelection();
        logScroll_ = 0;
    }
    TurnStarting(duel_.state.current);
    // A different piece of music than the previous duel's.
    std::random_device random;
    // Draws 1 to 4 until the number differs from the previous duel's. With four choices, the loop
    // ends after few draws.
    int music = previousMusic_;
    while (music == previousMusic_) music = static_cast<int>(random() % 4) + 1;
    previousMusic_ = music;
    EventSignal("Sound\\PlayMusic\\Combat" + std::to_string(music), 0);
}

// Each skip button shows only for the player on move, and only when a local human controls that
// player.
void TCombatScene::TurnStarting(int player) {
    TUIGuard guard;
    for (int p = 1; p <= 2; ++p)
        if (TUIControl* skip = FindControl("Combat\\Skip" + std::to_string(p)))
            skip->visible = p == player && duel_.Info(p).controller == kLocalHuman;
}

// result_ becomes the banner that DrawFloats shows, and both skip buttons are hidden until the
// next TurnStarting.
void TCombatScene::DuelDecided(int winner) {
    const std::string name = Translate(PlayerName(duel_, winner));
    result_ = name + " " + Translate("^wins the duel^");
    EventSignal("Combat\\DuelDecided", winner);
    EventSignal("Sound\\PlayMusic\\None", 0);
    TUIGuard guard;
    for (int p = 1; p <= 2; ++p)
        if (TUIControl* skip = FindControl("Combat\\Skip" + std::to_string(p))) skip->visible = false;
}

// Clicks count only with no action running, the duel undecided, and a local human on move.
bool TCombatScene::TakesClicks() const {
    return !ActionRunning() && duel_.state.winner == 0 && LocalPlayer() != 0 &&
           LocalPlayer() == duel_.state.current;
}

// lockHandler_ serialises this with the other input handlers. The snapshot is written under
// lockLogic_ before the turn ends; a failed write is only logged and the turn still ends.
bool TCombatScene::EndTurnClicked() {
    const TSectionLock handler(lockHandler_);
    LogWrite("Signal");
    if (!TakesClicks()) return false;
    {
        const TSectionLock lock(lockLogic_);
        ClearSelection();
        const TSnapshotBytes snapshot = SaveSnapshot(duel_);
        try {
            WriteFileAtomic(UserPath(kAutoSavePath), snapshot);
        } catch (const std::exception& e) {
            LogWrite(std::string("AutoSave failed: ") + e.what());
        }
    }
    StartAction({kActionEndTurn, 0, 0, 0});
    return true;
}

// The player on move is the loser. It waits in 5 ms steps, holding lockHandler_ but not
// lockLogic_, so the running action can finish; the winner is then 3 - loser, so 1 gives 2 and 2
// gives 1.
void TCombatScene::Surrender() {
    const TSectionLock handler(lockHandler_);
    if (duel_.state.winner != 0) return;
    while (ActionRunning()) ClockSleepMs(5);
    const TSectionLock lock(lockLogic_);
    const int loser = duel_.state.current;
    log_->AddMessage(PlayerName(duel_, loser) + " ^surrenders^", 0, false);
    duel_.state.winner = static_cast<std::uint8_t>(3 - loser);
    DuelWatcher(duel_).DuelDecided(duel_);
    DuelDecided(duel_.state.winner);
}

// Only after a decided duel with no action running. Player 1 keeps its computer level if it was a
// computer; otherwise both players are human. The seed mixes the clock with the old duel's seed
// and passes through QuickDuelPlayers before StartDuel uses it. Returns true when StartDuel gave
// no refusal.
bool TCombatScene::StartAnotherDuel() {
    if (duel_.state.winner == 0 || ActionRunning()) return false;
    const std::int32_t first = duel_.Info(1).controller;
    std::uint32_t seed = static_cast<std::uint32_t>(ClockNowMs()) ^ duel_.seed;
    const auto players = QuickDuelPlayers(IsComputer(first) ? first : 0, seed);
    return StartDuel(players[0], players[1], seed).empty();
}

// Rate limit over the last three presses: a press is dropped when three are recorded, the oldest
// within 5000 ms and the newest within 2500 ms, and a dropped press does not enter the history.
// For example, after presses at 0, 1000 and 2000, one at 3000 is dropped, while one at 5500 is
// kept and the history becomes {1000, 2000, 5500}.
void TCombatScene::SendChat(std::string_view text) {
    const std::int64_t now = links_.clock->NowMs();
    if (chatPresses_ >= 3 && now - chatTimes_[0] <= 5000 && now - chatTimes_[2] <= 2500) return;
    chatPresses_ = std::min(chatPresses_ + 1, 3);
    chatTimes_ = {chatTimes_[1], chatTimes_[2], now};
    // An empty text still counts as a press but adds nothing to the log.
    if (text.empty()) return;
    // Chat lines are always credited to player 2's name.
    const std::string sender = duel_.Info(2).name.Str();
    log_->AddMessage(sender + ": " + std::string(text), kLogChatTag, false, sender);
}

// The selection is cleared at once on the calling thread. The worker checks the action again under
// lockLogic_, so an action made stale by a finished duel or a refused check does nothing. Every
// action except ending the turn is followed by AutoEndTurn.
void TCombatScene::StartAction(const TDuelAction& action) {
    ClearSelection();
    links_.runner->Start([this, action] {
        // the options window may have changed its switches since the last action
        const TSectionLock lock(lockLogic_);
        ApplySwitches(duel_.flags);
        if (duel_.state.winner != 0 || !CheckAction(duel_, action).empty()) return;
        DuelWatcher(duel_).ActionStarting(duel_, action);
        RunAction(duel_, action);
        if (action.kind != kActionEndTurn) AutoEndTurn(duel_);
    });
}

// This also resets the duel's target, so it belongs under lockLogic_, as in ScreenReset and in the
// click handlers that reach it.
void TCombatScene::ClearSelection() {
    pending_ = 0;
    choices_.clear();
    choiceScroll_ = 0;
    targets_ = {};
    prompt_.clear();
    duel_.state.target = 0;
}

void TCombatScene::ShowRefusal(const std::string& text) {
    // The refusal shows until kRefusalShowMs after now; after that, Refusal returns an empty
    // string.
    refusal_ = {ShownText(text), 0, 0, kRefusalColour, links_.clock->NowMs() + kRefusalShowMs};
    EventSignal("Sound\\Play\\Refused", 0);
}

std::string TCombatScene::Refusal() const {
    return links_.clock->NowMs() < refusal_.until ? refusal_.text : std::string();
}

void TCombatScene::SceneMouseMove(int x, int y) {
    // The position is stored before the lock is taken; the hover is then recomputed from it under
    // lockLogic_.
    mouseX_ = x;
    mouseY_ = y;
    const TSectionLock lock(lockLogic_);
    UpdateHover();
}

// Recomputes every hovered item from the stored mouse position. A hand index beyond handCount
// stays 0; slots are judged from player 2's side when no local human exists; the ability only
// counts when the local player is on move and CanUseAbility allows it.
void TCombatScene::UpdateHover() {
    const int local = LocalPlayer();
    hoveredHand_ = 0;
    if (local != 0) {
        const int h = HandCardAt(local, mouseX_, mouseY_);
        if (h <= duel_.state.Player(local).handCount) hoveredHand_ = h;
    }
    hoveredSlot_ = SlotAt(local != 0 ? local : 2, mouseX_, mouseY_);
    const int ability = AbilityButtonAt(local, mouseX_, mouseY_);
    hoveredAbility_ =
        ability != 0 && local == duel_.state.current && CanUseAbility(duel_, ability) ? ability : 0;
    hoveredChoice_ = ChoiceEntryAt(static_cast<int>(choices_.size()), choiceScroll_, mouseX_, mouseY_);
}

void TCombatScene::SceneMouseWheel(int delta) {
    const TSectionLock lock(lockLogic_);
    // With choices open, the wheel scrolls the choice list in pixels up to rows * 108 - 157, where
    // 157 is the panel height, so 9 choices give 3 rows and a limit of 167. Otherwise it moves the
    // log by one line per event, with a positive delta going back to older lines.
    if (!choices_.empty()) {
        const int rows = (static_cast<int>(choices_.size()) + 3) / 4;
        choiceScroll_ = std::clamp(choiceScroll_ - delta, 0, std::max(0, rows * 108 - 157));
    } else {
        logScroll_ = std::clamp(logScroll_ + (delta > 0 ? 1 : -1), 0,
                                std::max(0, static_cast<int>(log_->LineCount()) - kLogRowsShown));
    }
}

void TCombatScene::SceneMouseButton(int button, bool down) {
    // Only presses count, and only when TakesKeys allows them.
    if (!down || !TakesKeys()) return;
    CardId described = 0;
    std::string caption;
    {
        // Locks are taken in the order lockHandler_, then lockLogic_, the same order as in
        // EndTurnClicked and Surrender.
        const TSectionLock handler(lockHandler_);
        const TSectionLock lock(lockLogic_);
        UpdateHover();
        // a right click on a creature in play describes it, whoever's turn it is; a right
        // click on a hand card stays the sacrifice, and one on a target takes the target
        if (button != 1 && pending_ == 0) described = HoveredCreature();
        if (described != 0) {
            // The caption names the creature's owner: a positive slot belongs to the viewer, a
            // negative one to the other player.
            const int viewer = LocalPlayer() != 0 ? LocalPlayer() : 2;
            caption = PlayerName(duel_, hoveredSlot_ > 0 ? viewer : 3 - viewer) + " ^summon^";
        } else if (TakesClicks()) {
            HandleClick(button);
        }
    }
    // The card window opens only after both locks are released, from a fresh copy of the windows.
    const TCombatWindows windows = Windows();
    if (described != 0 && windows.showCard) windows.showCard(described, caption, false);
}

// Checks in priority order: a left click on a hand card uses it, any other button on a hand card
// sacrifices it, an ability button prepares the ability, and only then does a click pick a target
// for the pending selection.
void TCombatScene::HandleClick(int button) {
    if (hoveredHand_ != 0 && button == 1) {
        // A refused card shows a hint if the hint object takes it; otherwise it shows the refusal
        // text.
        const std::string refusal = CanUseCard(duel_, hoveredHand_);
        if (refusal.empty()) {
            PrepareAction(hoveredHand_);
        } else if (hintEvents_ == nullptr || !hintEvents_->ShowRefusedCardHint(hoveredHand_)) {
            ShowRefusal(refusal);
        }
        return;
    }
    if (hoveredHand_ != 0) {
        const std::string refusal = CanSacrifice(duel_);
        if (refusal.empty()) {
            StartAction({kActionSacrifice, hoveredHand_, 0, 0});
        } else {
            ShowRefusal(refusal);
        }
        return;
    }
    if (hoveredAbility_ != 0) {
        PrepareAction(-hoveredAbility_);
        return;
    }
    if (pending_ == 0) return;
    int target = 0;
    // With a choice list, the hovered entry number is the target; otherwise it is the signed slot,
    // but only if FillTargets marked it valid.
    if (!choices_.empty()) {
        target = hoveredChoice_;
    } else if (hoveredSlot_ != 0) {
        const int side = hoveredSlot_ > 0 ? 0 : 1;
        if (targets_[side][std::abs(hoveredSlot_) - 1] != 0) target = hoveredSlot_;
    }
    if (target == 0) return;
    const int pending = pending_;
    // The sign of pending_ selects the kind: positive is a hand index for a card, negative an
    // ability slot.
    StartAction({pending > 0 ? kActionUseCard : kActionUseAbility, std::abs(pending), target, 0});
}

// pending is a hand index when positive and a slot index when negative. The action starts at once
// when there is neither a target nor a deck choice. A deck choice list is used only for abilities
// and spells, so creatures go to slot targets. Exactly one valid target starts the action at once;
// with none, the prompt stays and no slot is clickable.
void TCombatScene::PrepareAction(int pending) {
    ClearSelection();
    const int p = duel_.state.current;
    const bool ability = pending < 0;
    const CardId card =
        ability ? duel_.state.Player(p).Slot(-pending).card : duel_.state.Player(p).Hand(pending);
    const TCardInfo& info = CardInfo(card);
    const bool needsTarget =
        ability ? info.abilityNeedsTarget != 0 : info.needsTarget != 0 || IsCreature(card);
    const int kind = ability ? kActionUseAbility : kActionUseCard;
    if (!needsTarget && info.choosesFromDeck == 0) {
        StartAction({kind, std::abs(pending), 0, 0});
        return;
    }
    pending_ = pending;
    if (info.choosesFromDeck != 0 && (ability || IsSpell(card))) {
        choices_ = ChoiceList(duel_, p, card);
    } else {
        FillTargets(pending);
        int valid = 0, only = 0;
        for (int side = 0; side < 2; ++side)
            for (int s = 1; s <= 6; ++s)
                if (targets_[side][s - 1] != 0) {
                    ++valid;
                    only = side == 0 ? s : -s;
                }
        if (valid == 1) {
            StartAction({kind, std::abs(pending), only, 0});
            return;
        }
    }
    const std::string name = Translate(info.name);
    if (ability) {
        prompt_ = Translate("^Select target for`ability^ ") + name + Translate("^'s ability^");
    } else {
        prompt_ =
            Translate(IsCreature(card) ? "^Select position for^ " : "^Select target for`spell^ ") + name;
    }
}

// targets_[0] is the viewer's side (positive targets) and targets_[1] the other side. A valid
// entry holds side + 1 and an invalid one holds 0.
void TCombatScene::FillTargets(int pending) {
    for (int side = 0; side < 2; ++side)
        for (int s = 1; s <= 6; ++s) {
            const int target = side == 0 ? s : -s;
            const bool valid = pending > 0 ? IsValidCardTarget(duel_, pending, target)
                                           : IsValidAbilityTarget(duel_, -pending, target);
            targets_[side][s - 1] = valid ? static_cast<std::uint8_t>(side + 1) : 0;
        }
}

// Each later check overrides the earlier ones, so priority rises from hovered choice to hand card,
// log word, ability button and, highest, a creature in a slot.
CardId TCombatScene::DescribedCard() const {
    const int local = LocalPlayer();
    CardId card = 0;
    if (pending_ != 0 && hoveredChoice_ != 0 && hoveredChoice_ <= static_cast<int>(choices_.size()))
        card = choices_[static_cast<std::size_t>(hoveredChoice_ - 1)];
    if (local != 0 && hoveredHand_ != 0) card = duel_.state.Player(local).Hand(hoveredHand_);
    if (const CardId word = LogItemCard(*log_, hoveredLog_); word != 0) card = word;
    if (local != 0 && hoveredAbility_ != 0) card = duel_.state.Player(local).Slot(hoveredAbility_).card;
    if (const CardId creature = HoveredCreature(); creature != 0) card = creature;
    return card;
}

// The creature in the hovered slot of either side (life above 0), 0 for none.
CardId TCombatScene::HoveredCreature() const {
    if (hoveredSlot_ == 0) return 0;
    const int viewer = LocalPlayer() != 0 ? LocalPlayer() : 2;
    const int owner = hoveredSlot_ > 0 ? viewer : 3 - viewer;
    const TSlot& slot = duel_.state.Player(owner).Slot(std::abs(hoveredSlot_));
    return slot.life > 0 ? slot.card : 0;
}

// The local player's cards are shown. The other player's cards are 0 (face down), except the card
// the player on move is playing at handAnimIndex.
CardId TCombatScene::ShownHandCard(int p, int i) const {
    const TPlayerState& player = duel_.state.Player(p);
    if (i < 1 || i > player.handCount) return 0;
    if (p == LocalPlayer()) return player.Hand(i);
    // the card the other player is playing shows its face until it leaves his hand
    return p == duel_.state.current && i == duel_.state.handAnimIndex ? player.Hand(i) : 0;
}

// Fills the whole 1024 by 768 arena before the base scene draws, but only when pictures are shown.
void TCombatScene::RenderScene() {
    if (TDXPainter8* painter = ScenePainter(); painter != nullptr && picturesShown_)
        painter->FillRect(0, 0, 1023, 767, kArenaColour);
    TUIScene::RenderScene();
}

// The whole frame is drawn under lockLogic_, and an exception only loses the rest of that frame.
// The order layers the slot pictures under the cards, the animation over them, and the refusal and
// banner last, on top.
void TCombatScene::RenderAfterUI(TDXPainter8& painter) {
    try {
        const TSectionLock lock(lockLogic_);
        painter.SetFont(kFont);
        const int local = LocalPlayer();
        hoveredLog_ = LogItemAt(*log_, logScroll_, mouseX_, mouseY_); // lines come in under a still mouse
        if (TCardPainter* cards = CardPainter())
            cards->SetBackSideColor(static_cast<std::uint32_t>(backColour_.load()));
        for (int p = 1; p <= 2; ++p) {
            if (picturesShown_) {
                const auto tint = [](const std::atomic<std::int32_t>& c) {
                    return static_cast<std::uint32_t>(c.load());
                };
                // One hand strip per player, starting 10 px left and 5 px above the first card.
                DrawPicture("Combat\\Hand", HandCardPos(p, 1).x - 10, HandCardPos(p, 1).y - 5,
                            tint(handColour_[p - 1]));
                for (int i = 1; i <= 6; ++i)
                    DrawPicture("Combat\\Slot", SlotPos(p, i).x - 2, SlotPos(p, i).y - 3,
                                tint(slotColour_[p - 1]));
            }
            DrawPlayer(painter, p);
            DrawHand(painter, p, local);
            DrawSlots(painter, p, local);
        }
        DrawCombatAnimation(painter, log_->Animation(), local,
                            picturesShown_ ? TCombatPictureDraw(&DrawPicture) : TCombatPictureDraw());
        DrawLog(painter);
        DrawChoices(painter);
        if (!prompt_.empty()) {
            painter.SetFont(kFont);
            const TCombatPoint at = SlotPos(2, 4);
            painter.TextOut(at.x - 4, at.y - 30, kNameColour, prompt_);
        }
        DrawDescription(painter, DescribedCard());
        DrawFloats(painter);
    } catch (const std::exception& e) {
        LogWrite(std::string("Error in combat renderframe: ") + e.what());
    }
}

void TCombatScene::DrawPlayer(TDXPainter8& painter, int p) {
    const TPlayerState& player = duel_.state.Player(p);
    const bool onMove = duel_.state.current == p;
    DrawFace(painter, kFaceX, kFaceY[static_cast<std::size_t>(p - 1)], duel_.Info(p).face, kFaceSize, false);
    painter.SetFont(kFont);
    // Names are at y 57 for player 1 and 301 for player 2. The stats use labels at x 106 and
    // values at x 196, in rows at 245p - 25, 245p - 1 and 245p + 24, which gives 220, 244 and 269
    // for player 1.
    painter.TextOut(40, 244 * p - 187, onMove ? kNameColour : kTextColour, ShownText(PlayerName(duel_, p)));
    painter.TextOut(196 - 90, 245 * p - 25, kTextColour, Translate("^Life^"));
    painter.TextOut(196, 245 * p - 25, kTextColour, std::to_string(player.life));
    painter.TextOut(196 - 90, 245 * p - 1, kTextColour, Translate("^Power^"));
    painter.TextOut(196, 245 * p - 1, kTextColour, std::to_string(player.power));
    painter.TextOut(196 - 90, 245 * p + 24, kTextColour, Translate("^Mana^"));
    painter.TextOut(196, 245 * p + 24, kTextColour, std::to_string(player.mana));
}

void TCombatScene::DrawHand(TDXPainter8& painter, int p, int local) {
    const TPlayerState& player = duel_.state.Player(p);
    TCardPainter* cards = CardPainter();
    for (int i = 1; i <= player.handCount; ++i) {
        // A card in flight is drawn by the animation, so its hand spot stays empty.
        if (FlightCoversHand(log_->Animation(), p, i)) continue; // the card is in flight
        const TCombatPoint at = HandCardPos(p, i);
        const bool shown = p == local;
        const CardId card = ShownHandCard(p, i);
        std::int32_t flags = 0;
        // A card unusable on its owner's turn is dimmed, and highlighting overrides that when it
        // is hovered or pending. pending_ only matches hand indices when it is positive.
        if (shown && p == duel_.state.current && !CanUseCard(duel_, i).empty()) flags = kCardDimmed;
        if (shown && (i == hoveredHand_ || i == pending_)) flags = kCardHighlighted;
        const TCardInfo& info = CardInfo(card);
        if (cards != nullptr && cards->Loaded()) {
            cards->PaintCard(card, at.x, at.y, -1, 0, 255, flags, info.life, info.attack, info.cost);
        } else {
            painter.FillRect(at.x, at.y, at.x + kHandW - 1, at.y + kHandH - 1,
                             card != 0 ? 0xFF403828 : 0xFF303040);
            if (card != 0)
                painter.TextOut(at.x + 2, at.y + 2, kTextColour, Translate(info.name).substr(0, 11));
        }
    }
}

void TCombatScene::DrawSlots(TDXPainter8& painter, int p, int local) {
    const TPlayerState& player = duel_.state.Player(p);
    TCardPainter* cards = CardPainter();
    const int viewer = local != 0 ? local : 2;
    // side 0 is the viewer's row, and hovered compares against the signed value that SlotAt
    // returned.
    const int side = p == viewer ? 0 : 1;
    for (int i = 1; i <= 6; ++i) {
        const TCombatPoint at{SlotPos(p, i).x, SlotPos(p, i).y + log_->Animation().HopOffset(p, i)};
        const TSlot& slot = player.Slot(i);
        const bool target = targets_[side][i - 1] != 0;
        const bool hovered = hoveredSlot_ == (side == 0 ? i : -i);
        if (slot.card != 0) {
            const TCardInfo& info = CardInfo(slot.card);
            if (cards != nullptr && cards->Loaded()) {
                // A slot glows only when it is both a valid target and hovered.
                cards->UpdateSlotGlow(p, i, target && hovered);
                cards->PaintSlotGlow(at.x, at.y, p, i);
                cards->PaintCard(slot.card, at.x, at.y, -1, slot.attackBonus, 255,
                                 target ? kCardHighlighted : 0, slot.life, AttackValue(duel_, p, i),
                                 info.cost);
            } else {
                painter.FillRect(at.x, at.y, at.x + 87, at.y + 89, 0xFF504030);
                painter.TextOut(at.x + 2, at.y + 2, kTextColour, Translate(info.name).substr(0, 11));
                painter.TextOut(at.x + 2, at.y + 70, kTextColour,
                                std::to_string(AttackValue(duel_, p, i)) + "/" + std::to_string(slot.life));
            }
        } else if (target) {
            // An empty slot that is a valid target gets a translucent fill, stronger when hovered.
            painter.FillRect(at.x, at.y, at.x + 87, at.y + 89, hovered ? 0x80FFE080 : 0x40FFE080);
        }
        // Ability buttons of the local player's creatures.
        if (p == local && slot.card != 0 && CardInfo(slot.card).abilityCost != 0) {
            const TCombatPoint button = AbilityButtonPos(p, i);
            const bool usable = p == duel_.state.current && CanUseAbility(duel_, i);
            // This colour is used only when pictures are off; with pictures, the image name
            // encodes the same three states.
            const std::uint32_t colour = slot.abilityUsed != 0 ? 0xFF404040
                                         : usable ? (hoveredAbility_ == i ? 0xFF80A040 : 0xFF506030)
                                                  : 0xFF303030;
            if (picturesShown_) {
                DrawPicture(slot.abilityUsed != 0  ? "Combat\\AbilityUsed"
                            : hoveredAbility_ == i ? "Combat\\UseAbility"
                                                   : "Combat\\DefUseAbility",
                            button.x, button.y);
            } else {
                painter.FillRect(button.x, button.y, button.x + kAbilityW, button.y + kAbilityH - 1, colour);
            }
            painter.TextOut(button.x + 4, button.y + 6, kTextColour,
                            Translate("^Ability^") + " " + std::to_string(CardInfo(slot.card).abilityCost));
        }
    }
}

void TCombatScene::DrawLog(TDXPainter8& painter) {
    // last is the index of the newest line shown, logScroll_ lines back from the end. Up to
    // kLogRowsShown + 1 lines are drawn, with the extra one covering the slide, all clipped to
    // kLogArea.
    const int count = static_cast<int>(log_->LineCount());
    const int offset = log_->Animation().ScrollOffset();
    const int last = count - 1 - logScroll_;
    painter.SetFont(kFont); // card painting leaves its own font set
    painter.SetClipping(kLogArea);
    for (int line = 0; line <= kLogRowsShown && last - line >= 0; ++line) {
        const TLogLine& entry = log_->Line(static_cast<std::size_t>(last - line));
        // The newest line sits at the bottom row, older ones above; all slide up as a line comes in.
        const int top = LogRowTop(line, offset);
        for (std::size_t k = 0; k < entry.itemCount; ++k) {
            const TLogItem& item = entry.items[k];
            // Items with a positive tag use the name colour; otherwise chat lines use the gain
            // colour and other lines the plain colour.
            const std::uint32_t colour = item.tag > 0 ? kNameColour : entry.chat ? kGainColour : kPlainColour;
            painter.TextOut(kLogLeft + item.x, top, colour, item.text.View());
        }
    }
    painter.RestoreClipping();
}

void TCombatScene::DrawChoices(TDXPainter8& painter) {
    if (choices_.empty()) return;
    TCardPainter* cards = CardPainter();
    painter.SetClipping(TRectI{kChoiceLeft, kChoiceTop, kChoiceRight, kChoiceBottom});
    // The translucent panel is filled inside the clip, and then every entry is drawn; entries
    // scrolled outside are cut off by the clip.
    painter.FillRect(kChoiceLeft, kChoiceTop, kChoiceRight, kChoiceBottom, 0xC0101018);
    for (int k = 1; k <= static_cast<int>(choices_.size()); ++k) {
        const TCombatPoint at = ChoiceEntryPos(k, choiceScroll_);
        const CardId card = choices_[static_cast<std::size_t>(k - 1)];
        const TCardInfo& info = CardInfo(card);
        if (cards != nullptr && cards->Loaded()) {
            cards->PaintCard(card, at.x, at.y, -1, 0, 255, k == hoveredChoice_ ? kCardHighlighted : 0,
                             info.life, info.attack, info.cost);
        } else {
            painter.FillRect(at.x, at.y, at.x + kChoiceW - 1, at.y + kChoiceH - 1, 0xFF403828);
            painter.TextOut(at.x + 2, at.y + 2, kTextColour, Translate(info.name).substr(0, 11));
        }
    }
    painter.RestoreClipping();
}

void TCombatScene::DrawDescription(TDXPainter8& painter, CardId card) {
    if (card == 0) return;
    const TCardInfo& info = CardInfo(card);
    const std::string text =
        Translate(std::string(info.name) + "~" + ComposeDescription(info, CardText(card)));
    std::vector<std::string> lines;
    for (std::size_t start = 0;;) {
        // find returns npos past the last separator; min turns it into size, which ends the final
        // piece and the loop. An empty text gives one empty line.
        const std::size_t cut = std::min(text.find('~', start), text.size());
        lines.push_back(text.substr(start, cut - start));
        if (cut == text.size()) break;
        start = cut + 1;
    }
    const int n = static_cast<int>(lines.size());
    // Spreads n lines evenly over the block. For n 3, gap = (132 - 54) / 4 = 19, and the lines sit
    // at y 623, 660 and 697.
    const int gap = (kDescHeight - kDescLineH * n) / (n + 1);
    const std::string abilityWord = Translate("^Ability^");
    TCardPainter* cards = CardPainter();
    for (int k = 1; k <= n; ++k) {
        const std::string& line = lines[static_cast<std::size_t>(k - 1)];
        const std::uint32_t colour = k == 1 || line.starts_with(abilityWord) ? kNameColour : kPlainColour;
        const int y = kDescY + k * (gap + kDescLineH);
        if (cards != nullptr && cards->Loaded()) {
            cards->PaintDescriptionLine(kDescX, y, colour, line, kFont);
        } else {
            painter.TextOut(kDescX, y, colour, line);
        }
    }
}

// The refusal is drawn where the prompt sits, on top of it, and the result banner is drawn over
// the middle of the board.
void TCombatScene::DrawFloats(TDXPainter8& painter) {
    painter.SetFont(kFont);
    const std::string refusal = Refusal();
    if (!refusal.empty()) {
        const TCombatPoint at = SlotPos(2, 4);
        painter.TextOut(at.x - 4, at.y - 30, refusal_.colour, refusal);
    }
    if (!result_.empty()) {
        painter.FillRect(312, 330, 712, 400, 0xE0101018);
        painter.TextOut(512, 345, kNameColour, result_, 1);
        painter.TextOut(512, 370, kTextColour, Translate("^Click for a new duel^"), 1);
    }
}

// With aiLevel above 0, player 1 is a computer at that level named by PlayerTitle and player 2 is
// "Player"; with 0, both are humans named "Player 1" and "Player 2". The same seed variable goes
// into both deck generations and back to the caller.
std::array<TPlayerInfo, 2> QuickDuelPlayers(int aiLevel, std::uint32_t& seed) {
    std::array<TPlayerInfo, 2> players;
    for (int p = 1; p <= 2; ++p) {
        TPlayerInfo& info = players[static_cast<std::size_t>(p - 1)];
        GenerateClassicDeck(info.deck, 0, seed);
        info.deckKind = 0;
        info.face = p;
        info.controller = p == 1 && aiLevel > 0 ? aiLevel : kLocalHuman;
        if (p == 1 && aiLevel > 0) {
            info.name.Set(PlayerTitle(aiLevel));
        } else {
            info.name.Set(aiLevel > 0 ? "Player" : "Player " + std::to_string(p));
        }
    }
    return players;
}

} // namespace dm
