// The league table and the stage results (see LeagueTable.h).
#include "screens/LeagueTable.h"

#include "duel/CardCatalogue.h"
#include "engine/rozazo8.h"
#include "engine/stdEffects.h"
#include "engine2/ImageMan.h"
#include "engine2/Painter8.h"
#include "engine2/UIClasses.h"
#include "engine2/engineTools.h"
#include "foundation/EventMan.h"
#include "foundation/MyServis.h"
#include "foundation/Structs.h"
#include "foundation/UDict.h"
#include "platform/Files.h"
#include "screens/Backgrounds.h"
#include "screens/Faces.h"

#include <algorithm>
#include <mutex>

namespace dm {
namespace {

constexpr std::string_view kLeaguePrefix = "UI\\LEAGUE\\";
constexpr std::string_view kStageOpenEvent = "UI\\STAGERESULT\\OPEN";
constexpr std::string_view kStageOk = "StageResult\\Ok";
constexpr std::string_view kSimulateEvent = "UI\\LEAGUE\\SIMULATE";

// The table: column titles at y 165, rows 25 pixels apart from y 200.
constexpr std::array<int, 4> kColumnX = {362, 452, 574, 663};
// A row's y comes from its position: position 3 is at 200 + 2 * 25 = 250.
constexpr int kHeadY = 165, kFirstRowY = 200, kRowHeight = 25;
constexpr int kTitleY = 128, kTableCentreX = 550, kLeagueNameY = 70;
// The information below the table and the opponent's portrait beside it.
constexpr int kInfoX = 350, kInfoY = 542, kInfoLineHeight = 26;
constexpr int kFaceX = 214, kFaceY = 543, kFaceSize = 120;

constexpr std::uint32_t kTextColour = 0xFFEADCB4;
constexpr std::uint32_t kHeadColour = 0xFFB8A57A;
constexpr std::uint32_t kHighlightColour = 0xFFFFD24A;
constexpr int kTextFont = 1, kTitleFont = 2;

// The stage results: lines 35 pixels apart below the title.
constexpr int kStageTitleY = 26, kStageFirstLineY = 72, kStageLineHeight = 35;
constexpr std::string_view kStagePrefix = "UI\\STAGERESULT\\";
constexpr std::string_view kStageWindow = "StageResult\\WND";
constexpr int kStageWidth = 440, kStageHeight = 360;
// The 128-pixel OK button at 156 is centred in the 440-pixel window: 156 + 64 = 220.
constexpr int kStageOkX = 156, kStageOkY = 300;

// The clock of the duels without display: the setup's, else the program's.
IDuelClock* DuelClock(const TLeagueDuelSetup& setup) {
    // Only used when the setup gives no clock; one object serves every duel.
    static TPlatformDuelClock programClock; // holds no state
    return setup.clock != nullptr ? setup.clock : &programClock;
}

std::unique_ptr<ILeagueRandom> MakeRandom(std::uint64_t seed) {
    // A nonzero seed gives the same sequence on every run; 0 takes a seed from the device.
    if (seed != 0) return std::make_unique<TLeagueRandom>(seed);
    return std::make_unique<TLeagueRandom>(TLeagueRandom::FromDevice());
}

// The league screen's pictures: the moving background and the panel picture over it.
struct TLeaguePicture {
    TDxManagedTexture* texture = nullptr; // owned by the texture manager
    bool background = false;
};

// Both league scenes call this from their constructors; call_once registers the drawers only the
// first time.
void RegisterLeaguePictures() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const std::string_view prefix : {"images\\League\\", "images\\windows\\stageresult"})
            ImageManager().RegisterDrawer(
                prefix,
                [](int, TImgDescriptor& image) {
                    auto picture = std::make_shared<TLeaguePicture>();
                    // The image named BACKGROUND loads no texture; it is painted by DrawBackground
                    // instead.
                    picture->background = image.subName == "BACKGROUND";
                    if (!picture->background) picture->texture = LoadImageFromFile(image.name, -1, -1);
                    // The picture is kept in the descriptor's shared data and cast back by the
                    // draw function below.
                    image.data = picture;
                },
                [](const TImgDescriptor& image, int x, int y, int width, int height, int, int,
                   std::uint32_t colour) {
                    const auto* picture = static_cast<const TLeaguePicture*>(image.data.get());
                    TDXPainter8* painter = ScenePainter();
                    // Without a scene painter, or for an image that was never prepared, nothing is
                    // drawn.
                    if (picture == nullptr || painter == nullptr) return;
                    if (picture->background)
                        return DrawBackground(*painter, kBgLeague, x, y, x + width, y + height);
                    if (picture->texture != nullptr) painter->DrawImage(x, y, *picture->texture, colour);
                });
    });
}

// Shows to in place of the full screen now shown (a transition), or at once when none is.
void SwitchScreen(TUIScene& to) {
    // The first of these screens that is active, other than the target, is replaced by a
    // transition.
    for (const std::string_view name : {"MainMenu", "Combat", "League", "DeckEditor"}) {
        TUIScene* from = FindScreen(name);
        if (from != nullptr && from != &to && from->status == ssActive) {
            TTransitionEffect::Start(to, 600, *from);
            return;
        }
    }
    TUIGuard guard;
    // With no full screen active there is nothing to fade from, so the target is made active
    // directly.
    to.SetStatus(ssActive);
}

// A copy of the character's game, when one is loaded.
std::optional<TLeagueGame> LoadedGame(const TLeagueScreenState& state) {
    // A copy is made under the guard, so callers can work on it and write it back with StoreGame
    // without holding the lock.
    TUIGuard guard;
    if (!state.loaded) return std::nullopt;
    return state.loaded->game;
}

// Puts a changed copy of the game back (a save with a running duel no longer applies).
void StoreGame(TLeagueScreenState& state, const TLeagueGame& game) {
    TUIGuard guard;
    // With no character loaded, storing makes a fresh save to hold the game.
    if (!state.loaded) state.loaded.emplace();
    state.loaded->game = game;
    state.loaded->snapshot.reset();
}

void Tell(const TLeagueScreenState& state, std::string_view text) {
    // Without a message handler the text is dropped.
    if (state.messages.message) state.messages.message(text, "");
}

// The number of the deck named name in the list (letter case ignored), 0 when none is.
int DeckNamed(const TDeckList& list, std::string_view name) {
    // An empty name never matches a deck, even one with an empty name.
    if (name.empty()) return 0;
    // Decks are numbered 1..count, like the deck a participant names.
    for (int i = 1; i <= list.count; ++i)
        if (SameName(list.Deck(i).name.View(), name)) return i;
    return 0;
}

} // namespace

// ---- What the table shows

std::vector<TLeagueTableRow> LeagueTableRows(const TLeagueGame& game) {
    // 0 when the character has no opponent; no other row is then highlighted.
    const int opponent = CharacterOpponent(game);
    std::vector<TLeagueTableRow> rows;
    for (int i = 1; i <= kParticipants; ++i) {
        const TLeagueParticipant& p = game.Participant(i);
        // Participant 1 is the character; it and its opponent are highlighted.
        rows.push_back({p.position, p.name.Str(), p.wins, p.scores, i == 1 || i == opponent});
    }
    // The stable sort keeps participant order among equal positions.
    std::stable_sort(rows.begin(), rows.end(), [](const TLeagueTableRow& a, const TLeagueTableRow& b) {
        return a.position < b.position;
    });
    return rows;
}

std::vector<std::string> LeagueInfoLines(const TLeagueGame& game, const TDeckList& opponentDecks) {
    std::vector<std::string> lines;
    if (const int opponent = CharacterOpponent(game); opponent != 0) {
        const TLeagueParticipant& p = game.Participant(opponent);
        lines.push_back("^Your opponent:^ " + p.name.Str());
        std::string elements;
        // An opponent deck number outside the list leaves the elements line empty instead of
        // failing.
        if (p.deck >= 1 && p.deck <= opponentDecks.count)
            elements = ElementsText(DeckElements(opponentDecks.Deck(p.deck)));
        lines.push_back("^Uses elements:^ " + elements);
    }
    const int deck = game.Character().deck;
    // A deck number of 0 or outside the character's list counts as no deck: no price line is
    // added.
    const bool chosen = deck >= 1 && deck <= game.decks.count;
    lines.push_back("^Your deck:^ " + (chosen ? game.decks.Deck(deck).name.Str() : std::string("^absent^")));
    if (chosen)
        lines.push_back("^Deck cost^: " +
                        std::to_string(DeckPrice(game.decks.Deck(deck), LeaguePricing(game))));
    lines.push_back("^Mental power^: " + std::to_string(game.mentalPower));
    return lines;
}

// ---- The worker

TLeagueWorker::~TLeagueWorker() {
    // Stopping asks the job to end and waits, so the thread never outlives the object it captures.
    Stop();
}

bool TLeagueWorker::Start(std::string name, std::function<void(std::stop_token)> job,
                          std::string_view doneEvent) {
    // Refuses a second job while one runs; the caller gets false.
    if (running_) return false;
    // The thread of an ended job is joined before the new one replaces it.
    if (thread_.joinable()) thread_.join(); // its job has ended
    // Set before the thread starts, so a Start made at once after this one is refused.
    running_ = true;
    thread_ = std::jthread([this, name = std::move(name), job = std::move(job),
                            done = std::string(doneEvent)](std::stop_token stop) {
        ThreadRegister(name);
        try {
            job(stop);
        } catch (const std::exception& e) {
            LogWrite(name + ": " + e.what());
        }
        ThreadUnregister();
        // Cleared before the done event, so the handler of that event sees the worker idle and can
        // start the next job.
        running_ = false;
        // A stopped job sends no done event, since Stop is called on the way to destroying the
        // owner.
        if (!done.empty() && !stop.stop_requested()) EventSignal(done, 0);
    });
    return true;
}

void TLeagueWorker::Stop() {
    if (!thread_.joinable()) return;
    // The job sees the request only through its stop token; one that never checks it runs to its
    // end before join returns.
    thread_.request_stop();
    thread_.join();
}

// ---- The league table

TLeagueScene::TLeagueScene(TLeagueScreenState& state, TChooseDeckScene* deckChoice, TLeagueDuelSetup setup)
    : TUIScene("League", 0), state_(state), deckChoice_(deckChoice), setup_(setup),
      random_(MakeRandom(setup.seed)) {
    // The lowest of the league scenes; the windows over it have higher z-orders.
    zOrder = 3;
    RegisterLeaguePictures();
    MakeControls(*this);
    EventSubscribe(
        "UI\\League", this, [this](std::string_view name, std::int32_t tag) { OnEvent(name, tag); },
        edQueued);
}

TLeagueScene::~TLeagueScene() {
    EventUnsubscribe(this);
    simulation_.Stop();
}

void TLeagueScene::BuildUI(TUIControl& root) {
    TUIGuard guard;
    root.transpMode = tmOpaque;
    for (const std::string_view name : {"League\\Background", "League\\image"})
        UICreate<TUIImage>(&root, 0, 0, 1024, 768, name)->transpMode = tmTransparent;
}

void TLeagueScene::WriteKey(std::uint16_t value) {
    TUIScene::WriteKey(value);
    // The simulation key is passed on to the base first, then runs the simulation through a queued
    // event.
    if (value == kSimulationKey) EventSignal(kSimulateEvent, 0);
}

std::optional<std::array<int, kParticipants + 1>> TLeagueScene::SimulationResult() const {
    // The simulation thread writes the result under the same lock.
    const std::lock_guard lock(simulationLock_);
    return simulationResult_;
}

void TLeagueScene::OnEvent(std::string_view name, std::int32_t tag) {
    const std::string what = EventBelow(name, kLeaguePrefix);
    if (what == "SHOW") return Show();
    if (what == "SIMULATE") return Simulate();
    // Past SHOW and SIMULATE, events count only while the table is the active screen.
    if (status != ssActive) return;
    // Keys come to the lowest active screen: they are the table's only while no window is over it.
    const bool keys = what == "KEYDOWN" && !Covered();
    const bool enter = keys && tag == kVkEnter;
    const bool escape = keys && tag == kVkEscape;
    if (what == "STARTDUEL\\CLICK" || enter) return StartDuel();
    if (what == "CHANGEDECK\\CLICK") return ChangeDeck();
    // The deck choice closes with one of these two events: with a deck chosen, or without.
    if (what == "NEEDCHANGEDECK") return DeckChoiceClosed(true);
    if (what == "BACKCHANGEDECK") return DeckChoiceClosed(false);
    if (what == "MAINMENU\\CLICK" || escape) {
        EventSignal("Sound\\PlayMusic\\Menu", 0);
        // Without a main menu screen the table is only frozen.
        if (TUIScene* menu = FindScreen("MainMenu")) return SwitchScreen(*menu);
        TUIGuard guard;
        SetStatus(ssFrozen);
    }
}

bool TLeagueScene::Covered() const {
    const TROZazo8* game = Game();
    if (game == nullptr) return false;
    // Any other input scene drawn above the table counts as covering it.
    for (const TGameScene* scene : game->Scenes())
        if (scene != this && scene->zOrder > zOrder && scene->IsInputScene()) return true;
    return false;
}

void TLeagueScene::Show() {
    const std::optional<TLeagueGame> game = LoadedGame(state_);
    if (!game) return;
    TLeagueStage stage = TLeagueStage::LeagueTable;
    {
        TUIGuard guard;
        // The stage is read from the loaded save, running duel included, under the guard.
        stage = LeagueResumeStage(*state_.loaded);
    }
    TDeckList decks;
    try {
        // Opponent decks are loaded again at each show; on failure the empty list is kept.
        decks = LoadLeagueOpponentDecks();
    } catch (const TFileError& e) {
        Tell(state_, e.what()); // the table shows without the opponent's elements
    }
    {
        TUIGuard guard;
        opponentDecks_ = decks;
    }
    // The table becomes the active screen before any window is opened over it.
    SwitchScreen(*this);
    // A save with a running duel is shown at its table: the character's duel is played again.
    if (stage == TLeagueStage::StageResults) EventSignal(kStageOpenEvent, 0);
    // The final table is a window over this one, which stays below it as its backdrop.
    if (stage == TLeagueStage::TournamentResult || stage == TLeagueStage::AwardsDrawn) {
        if (FindScreen(kTournamentResultScene) != nullptr)
            EventSignal("UI\\TOURNAMENTRESULT\\SHOW", game->slot);
        else
            LogWrite("No tournament result screen: the league table is shown");
    }
}

void TLeagueScene::StartDuel() {
    const std::optional<TLeagueGame> game = LoadedGame(state_);
    // The round's duel is played once; past round 8 there is none.
    if (!game || game->round > kTournamentRounds || game->Character().Round(game->round).result != kNotPlayed)
        return;
    std::string refusal = CheckLeagueDuelStart(*game);
    std::array<TPlayerInfo, 2> players{};
    if (refusal.empty()) {
        TUIGuard guard;
        // The character is participant 1, against the round's opponent.
        refusal = LeagueDuelPlayers(*game, opponentDecks_, 1, CharacterOpponent(*game), players);
    }
    if (refusal.empty()) {
        // Each duel gets a new seed from the scene's sequence; without a duel handler the start is
        // refused.
        refusal = state_.playDuel ? state_.playDuel(players, random_->Next32()) : "^No duel screen^";
    }
    if (!refusal.empty()) Tell(state_, refusal);
}

void TLeagueScene::ChangeDeck() {
    if (deckChoice_ == nullptr) return;
    const std::optional<TLeagueGame> game = LoadedGame(state_);
    if (!game) return;
    TDeckScreenState& decks = DeckScreenState();
    {
        TUIGuard guard;
        decks.list = game->decks;
        // The deck choice works on the character's decks copied from its game.
        decks.listFile.clear(); // the character's decks live in its save, not in a deck file
        const int chosen = game->Character().deck;
        // The chosen deck is kept by name, since editing can change its number.
        chosenDeckName_ =
            chosen >= 1 && chosen <= game->decks.count ? game->decks.Deck(chosen).name.Str() : "";
    }
    // The setup prices with the game it is given: the loaded one, which stays while the window is open.
    TUIGuard guard;
    // The window is given the loaded game itself, kept while it is open, not a copy.
    deckChoice_->OpenDeckChoice(LeagueDeckChoice(state_.loaded->game));
}

void TLeagueScene::DeckChoiceClosed(bool chosen) {
    std::optional<TLeagueGame> game = LoadedGame(state_);
    if (!game) return;
    int number = 0;
    {
        TUIGuard guard;
        const TDeckScreenState& decks = DeckScreenState();
        // Whatever the window changed in the list is copied back into the game.
        game->decks = decks.list;
        // Editing moves a deck to the end and deleting closes the gap: the chosen deck is
        // followed by its name (names are unique in a list).
        game->Character().deck = DeckNamed(game->decks, chosenDeckName_);
        // Only a close with a deck chosen takes the window's selection; 0 keeps the current deck.
        number = chosen ? decks.choice.Selected() : 0;
    }
    std::string refusal;
    try {
        refusal = number != 0 ? ChooseLeagueDeck(*game, number) : std::string();
        // When ChooseLeagueDeck succeeds, no save is written here.
        if (number == 0 || !refusal.empty()) SaveLeagueGame(*game); // the edits are kept either way
    } catch (const TFileError& e) {
        refusal = e.what();
    }
    if (!refusal.empty()) Tell(state_, refusal);
    // The game is stored back even after a refusal, so the edits are kept in memory too.
    StoreGame(state_, *game);
}

void TLeagueScene::Simulate() {
    const std::optional<TLeagueGame> game = LoadedGame(state_);
    // Only one simulation runs at a time; a second request while it runs is dropped.
    if (!game || simulation_.Running()) return;
    TDeckList decks;
    {
        TUIGuard guard;
        decks = opponentDecks_;
    }
    LogWrite("League simulation started");
    // The seed is drawn here, so the worker never touches the scene's random sequence.
    const std::uint64_t seed = random_->Next32();
    // The job works on its own copies of the game and decks; the only state it shares is the
    // result, written under the lock.
    simulation_.Start("LeagueSim", [this, copy = *game, decks, seed](std::stop_token stop) {
        TLeagueDuelEngine engine(setup_.computer);
        engine.host.clock = DuelClock(setup_);
        TLeagueRandom random(seed);
        // victories is indexed by participant number; the log loop starts at 2, skipping the
        // character.
        const auto victories =
            SimulateOpponentRounds(engine, copy, decks, setup_.simulationRounds, random, stop);
        for (int i = 2; i <= kParticipants; ++i)
            LogWrite("League simulation: " + Translate(copy.Participant(i).name.View()) + " " +
                     std::to_string(victories[static_cast<std::size_t>(i)]));
        const std::lock_guard lock(simulationLock_);
        simulationResult_ = victories;
    });
}

void TLeagueScene::RenderAfterUI(TDXPainter8& painter) {
    TUIGuard guard;
    if (!state_.loaded) return;
    const TLeagueGame& game = state_.loaded->game;
    painter.SetFont(kTitleFont);
    const std::string_view leagueNames[] = {"^Starting league^", "^Advanced league^", "^Major league^"};
    // League numbers 1..kLeagues pick a name; any other draws none.
    if (game.league >= 1 && game.league <= kLeagues)
        painter.TextOut(kTableCentreX, kLeagueNameY, kHighlightColour,
                        Translate(leagueNames[static_cast<std::size_t>(game.league - 1)]), 1);
    painter.TextOut(
        kTableCentreX, kTitleY, kTextColour,
        Translate("^Round^ " + std::to_string(std::min(game.round, kTournamentRounds)) + " ^of 8^"), 1);
    painter.SetFont(kTextFont);
    const std::array<std::string_view, 4> heads = {"^Position^", "^Name^", "^Wins^", "^Scores^"};
    for (std::size_t c = 0; c < heads.size(); ++c)
        painter.TextOut(kColumnX[c], kHeadY, kHeadColour, Translate(heads[c]));
    for (const TLeagueTableRow& row : LeagueTableRows(game)) {
        // Each row's y comes from its position, not from its place in the sorted list.
        const int y = kFirstRowY + (row.position - 1) * kRowHeight;
        const std::uint32_t colour = row.highlighted ? kHighlightColour : kTextColour;
        painter.TextOut(kColumnX[0], y, colour, std::to_string(row.position));
        painter.TextOut(kColumnX[1], y, colour, Translate(row.name));
        painter.TextOut(kColumnX[2], y, colour, std::to_string(row.wins));
        painter.TextOut(kColumnX[3], y, colour, std::to_string(row.scores));
    }
    int y = kInfoY;
    for (const std::string& line : LeagueInfoLines(game, opponentDecks_)) {
        painter.TextOut(kInfoX, y, kTextColour, Translate(line));
        y += kInfoLineHeight;
    }
    if (const int opponent = CharacterOpponent(game); opponent != 0)
        DrawFace(painter, kFaceX, kFaceY, game.Participant(opponent).face, kFaceSize, false);
}

// ---- The stage results

TStageResultScene::TStageResultScene(TLeagueScreenState& state, TLeagueDuelSetup setup)
    : TUIScene("StageResult", 0), state_(state), setup_(setup), random_(MakeRandom(setup.seed)) {
    // Above the table, the choice window and the new-character window.
    zOrder = 120;
    RegisterLeaguePictures();
    MakeControls(*this);
    EventSubscribe(
        "UI\\StageResult", this, [this](std::string_view name, std::int32_t tag) { OnEvent(name, tag); },
        edQueued);
}

TStageResultScene::~TStageResultScene() {
    EventUnsubscribe(this);
    worker_.Stop();
}

void TStageResultScene::BuildUI(TUIControl& root) {
    TUIGuard guard;
    // Centred across 1024 and down 743: (1024 - 440) / 2 = 292, (743 - 360) / 2 = 191.
    auto* window = UICreate<TUIControl>(&root, (1024 - kStageWidth) / 2, (743 - kStageHeight) / 2,
                                        kStageWidth, kStageHeight);
    window->name = kStageWindow;
    window->focusable = true;
    window->signals = sgAll;
    window->transpMode = tmOpaque;
    UICreate<TUIImage>(window, 0, 0, kStageWidth, kStageHeight, "windows\\stageresult")->transpMode =
        tmTransparent;
    auto* ok = UICreate<TUIButton>(window, kStageOkX, kStageOkY, 128, 32, kStageOk, "^OK^", kTextFont);
    ok->style = 2;
    // OK stays hidden until ShowOk shows it once the round is complete.
    ok->visible = false;
}

void TStageResultScene::ShowOk(bool shown) {
    TUIGuard guard;
    if (TUIControl* ok = FindControl(kStageOk)) ok->visible = shown;
}

void TStageResultScene::OnEvent(std::string_view name, std::int32_t tag) {
    const std::string what = EventBelow(name, kStagePrefix);
    if (what == "CHARACTERDUEL") return BookCharacterDuel();
    if (what == "OPEN") return Open();
    if (what == "DUELISDONE") return NextDuel();
    // Keys and clicks count only while the window is open.
    if (!open_) return;
    // The game's key events carry key codes, the window's own its scan codes.
    const int key = what == "KEYDOWN" ? tag : what == "WND\\KEYDOWN" ? KeyOfScanTag(tag) : 0;
    // OK, Enter, Escape and Space all confirm; Confirm does nothing until the round is complete.
    if (what == "OK\\CLICK" || key == kVkEnter || key == kVkEscape || key == kVkSpace) Confirm();
}

void TStageResultScene::Open() {
    ShowOk(false);
    open_ = true;
    // The window is shown modal, so input goes to it while it is open.
    TShowWindowEffect::Start(*this, 2, wkShowModal, 300);
    {
        TUIGuard guard;
        if (TUIControl* window = FindControl(kStageWindow)) SetFocusTo(window);
    }
    // kDuelIsDoneEvent is also the worker's done event, so this starts the chain of duels that
    // each finished duel carries on.
    EventSignal(kDuelIsDoneEvent, 0);
}

void TStageResultScene::BookCharacterDuel() {
    std::optional<TLeagueGame> game = LoadedGame(state_);
    std::optional<bool> won;
    {
        TUIGuard guard;
        // The swap takes the result and clears it in one step, so a decided duel is booked at most
        // once.
        std::swap(won, state_.characterWon);
    }
    if (!game || !won) return;
    const int opponent = CharacterOpponent(*game);
    try {
        if (*won) {
            // RecordResult takes the winner first, then the loser.
            RecordResult(*game, 1, opponent);
        } else {
            RecordResult(*game, opponent, 1);
        }
    } catch (const std::exception& e) { // not paired, booked already, or the save failed: nothing changes
        Tell(state_, e.what());
        return;
    }
    StoreGame(state_, *game);
    // The table is shown again; with the round's duels now open it brings up these results over
    // itself.
    EventSignal(kLeagueShowEvent, game->slot); // the table, then these results over it
}

void TStageResultScene::NextDuel() {
    std::optional<TDuelOutcome> played;
    std::string failure;
    {
        const std::lock_guard lock(playedLock_);
        // The last duel's result and failure are taken and cleared together, under the lock the
        // worker writes them with.
        std::swap(played, played_);
        std::swap(failure, failure_);
    }
    if (!failure.empty()) Tell(state_, failure);
    std::optional<TLeagueGame> game = LoadedGame(state_);
    // Nothing starts while a duel is still being played.
    if (!game || worker_.Running()) return;
    if (played) {
        try {
            RecordResult(*game, played->winner, played->loser);
        } catch (const std::exception& e) {
            Tell(state_, e.what());
            return;
        }
        StoreGame(state_, *game);
    }
    // 0 means no participant has a duel left this round; OK shows only if the round is also
    // complete.
    const int i = NextUnplayedParticipant(*game);
    if (i == 0) {
        if (RoundComplete(*game)) ShowOk(true);
        return;
    }
    // Opponent decks are loaded at most once, on the first duel that needs them.
    if (opponentDecks_.count == 0) {
        try {
            opponentDecks_ = LoadLeagueOpponentDecks();
        } catch (const TFileError& e) {
            Tell(state_, e.what());
            return;
        }
    }
    const int j = game->Participant(i).Round(game->round).opponent;
    // The higher participant number plays first.
    const int first = std::max(i, j), second = std::min(i, j);
    // The seed is drawn on this thread, so the worker never touches random_.
    const std::uint32_t seed = random_->Next32();
    worker_.Start(
        "LeagueDuels",
        [this, copy = *game, decks = opponentDecks_, first, second, seed](std::stop_token) {
            // The duel engine is made on the worker thread for the first duel, then reused for the
            // following ones.
            if (!engine_) {
                engine_ = std::make_unique<TLeagueDuelEngine>(setup_.computer);
                engine_->host.clock = DuelClock(setup_);
            }
            TDuelOutcome outcome;
            std::string failure;
            try {
                outcome.winner = PlayLeagueDuel(*engine_, copy, decks, first, second, seed);
                outcome.loser = outcome.winner == first ? second : first;
            } catch (const std::exception& e) {
                failure = e.what();
            }
            const std::lock_guard lock(playedLock_);
            // A failed duel leaves no result, and a duel that succeeds clears the failure text.
            if (failure.empty()) played_ = outcome;
            failure_ = failure;
        },
        kDuelIsDoneEvent);
}

void TStageResultScene::Confirm() {
    std::optional<TLeagueGame> game = LoadedGame(state_);
    // Confirming is ignored until every duel of the round is recorded.
    if (!game || !RoundComplete(*game)) return;
    try {
        ConfirmRound(*game, *random_); // the table's show goes on to the tournament result after round 8
    } catch (const std::exception& e) {
        Tell(state_, e.what());
        return;
    }
    StoreGame(state_, *game);
    ShowOk(false);
    open_ = false;
    // Hidden with the same effect that showed it.
    TShowWindowEffect::Start(*this, 2, wkHide, 300);
    EventSignal(kLeagueShowEvent, game->slot); // the next round's table, or the tournament's result
}

void TStageResultScene::RenderAfterUI(TDXPainter8& painter) {
    TUIGuard guard;
    const TUIControl* window = FindControl(kStageWindow);
    if (window == nullptr || !window->VisibleInTree() || !state_.loaded) return;
    const TUIRect r = window->GetGlobalRect();
    const TLeagueGame& game = state_.loaded->game;
    painter.SetFont(kTitleFont);
    painter.TextOut(r.left + kStageWidth / 2, r.top + kStageTitleY, kHighlightColour,
                    Translate("^Stage results:^"), 1);
    painter.SetFont(kTextFont);
    int y = r.top + kStageFirstLineY;
    // One centred line per duel result of the round, each 35 pixels below the last.
    for (const TDuelOutcome& outcome : RoundOutcomes(game)) {
        painter.TextOut(r.left + kStageWidth / 2, y, kTextColour, Translate(OutcomeText(game, outcome)), 1);
        y += kStageLineHeight;
    }
}

} // namespace dm
