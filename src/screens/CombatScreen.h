// The combat screen: the scene on which a duel is played. It draws both players'
// panels, hands and creature slots, the duel log and the description of the card
// under the mouse, turns the local player's clicks into duel actions, shows the
// choice list for cards that pick from the deck, and carries the end-turn and
// surrender buttons. The duel logic never runs on the screen's thread: each action
// is started on a worker (one at a time) and the frame draws whatever state the
// logic has reached, under the "LockLogic" section that the duel log releases
// while it waits. Relies on EngineCls (TUIScene), the UI toolkit, card painting,
// the duel engine (turn flow, card actions, duel log, replays) and the game
// object's workers.
#pragma once

#include "duel/Duel.h"
#include "duel/DuelLog.h"
#include "duel/DuelReplay.h"
#include "duel/SmartHints.h"
#include "engine/EngineCls.h"
#include "foundation/MyServis.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace dm {

// Screen positions of the duel's elements on the 1024 x 768 canvas (player 1 at
// the top, player 2 at the bottom); the hit tests below use exactly these.
struct TCombatPoint {
    int x = 0;
    int y = 0;
    bool operator==(const TCombatPoint&) const = default;
};
// Top-left of hand card i (1..8) of player p.
TCombatPoint HandCardPos(int p, int i);
// Top-left of slot i (1..6) of player p.
TCombatPoint SlotPos(int p, int i);
// Top-left of the ability button of slot i of player p.
TCombatPoint AbilityButtonPos(int p, int i);
// Top-left of choice-list entry k (1-based) with the list scrolled by scroll pixels.
TCombatPoint ChoiceEntryPos(int k, int scroll);
// Hand position of player p under (x, y), 0 for none.
int HandCardAt(int p, int x, int y);
// Slot under (x, y): positive on local's side, negative on the other's, 0 for none.
int SlotAt(int local, int x, int y);
// Slot of local's ability button under (x, y), 0 for none.
int AbilityButtonAt(int local, int x, int y);
// Choice-list entry (1..count) under (x, y), 0 for none or outside the list area.
int ChoiceEntryAt(int count, int scroll, int x, int y);

// Starts the screen's duel actions one at a time on a worker.
class ICombatRunner {
public:
    virtual ~ICombatRunner() = default;
    // Starts routine; false while the previous one still runs.
    virtual bool Start(std::function<void()> routine) = 0;
    // Whether an action still runs.
    virtual bool Running() const = 0;
};

// Runs actions as worker routines of the game object (RunAsync).
class TGameCombatRunner : public ICombatRunner {
public:
    bool Start(std::function<void()> routine) override;
    bool Running() const override;

private:
    std::uint32_t id_ = 0;
};

inline constexpr std::int64_t kRefusalShowMs = 3500;
inline constexpr std::string_view kAutoSavePath = "saves\\AutoSave.sav";

// What the screen links a duel to.
struct TCombatLinks {
    ICombatRunner* runner = nullptr; // required
    IDuelClock* clock = nullptr;     // required: refusal texts, floating numbers
    IDuelPacer* pacer = nullptr;     // null: the log never waits (tests, headless)
    IComputerOpponent* computer = nullptr;
    TSmartHints* hints = nullptr;                        // null: no smart hints
    std::uint32_t particleSeed = std::random_device{}(); // scatter of the duel log's particles
};

// What the game around the screen shows and knows; each part may be left empty.
struct TCombatWindows {
    // Shows a card's description window with its caption; with wait, returns only once
    // the player has closed it (the computer's worker waits there, holding no lock).
    std::function<void(CardId card, std::string_view caption, bool wait)> showCard;
    // The switches of a duel: the options' (automatic end of turn, the computer's cards
    // shown; taken again before each action) and whether the player has ever won a duel
    // (taken when the duel starts).
    std::function<TDuelFlags()> duelFlags;
};

// A smart hint the screen asks for is signalled as "Combat\SmartHint\" + number with
// the hint's value as the tag.
inline constexpr std::string_view kCombatHintEvent = "Combat\\SmartHint\\";

// A floating text (a refusal, a change of life) and when it disappears.
struct TCombatFloat {
    std::string text;
    int x = 0, y = 0;
    std::uint32_t colour = 0;
    std::int64_t until = 0;
};

class TCombatScene : public TUIScene, public IDuelEventSink {
public:
    // The game's scene: actions on the game object's workers, the program's clock and
    // pacing, and a computer opponent of its own.
    TCombatScene();
    // Created frozen; imageName is the background element ("Combat\Background"; empty:
    // no pictures, for tests without a device).
    TCombatScene(TCombatLinks links, std::string_view imageName);
    ~TCombatScene() override;

    // Sets up a duel between the two participants from seed and starts it on a
    // worker; returns the refusal text of the participants, empty when started. The
    // duel's kind (league, online) comes from kind; the options' switches and the
    // player's record from the game's windows when linked, else from kind.
    std::string StartDuel(const TPlayerInfo& one, const TPlayerInfo& two, std::uint32_t seed,
                          const TDuelFlags& kind = {});
    // Links the game's windows and switches (before duels start).
    void SetWindows(TCombatWindows windows);

    // Window input (logical screen coordinates; button 1 left, 2 right).
    void SceneMouseMove(int x, int y) override;
    void SceneMouseButton(int button, bool down) override;
    void SceneMouseWheel(int delta) override;
    // Also shows the idle smart hint once it is due.
    bool ProcessScene() override;
    // Fills the arena that the panel leaves clear, then draws as a UI scene.
    void RenderScene() override;
    std::string_view ClassName() const override { return "TCombatScene"; }

    // IDuelEventSink: sounds and screen points of the duel.
    void Signal(std::string_view name) override;
    void ScreenReset() override;
    void TurnStarting(int player) override;
    void DuelDecided(int winner) override;

    // The human whose hand is shown and who acts with the mouse: the current player
    // if he is a human here, else the other if he is; 0 for none.
    int LocalPlayer() const;
    // Ends the current human's turn ("Combat\Skip" buttons): the duel is saved to
    // the autosave file first. False when refused (an action runs, not his turn).
    bool EndTurnClicked();
    // The current player gives up (after the question, or at once for tests).
    void Surrender();
    // A decided duel is followed by another between the same kinds of players, with
    // new classic decks. False while the duel runs or an action is still running.
    bool StartAnotherDuel();
    // Enter in the chat line: the text goes into the duel log as player 2's line,
    // unless the line is pressed too often (three presses within 5 s, the last within 2.5 s).
    void SendChat(std::string_view text);

    // Reading for tests and drawing (take LogicLock() while the duel may run).
    const TDuel& Duel() const { return duel_; }
    const TDuelLog& Log() const { return *log_; }
    TMyCriticalSection& LogicLock() { return lockLogic_; }
    bool ActionRunning() const { return links_.runner->Running(); }
    // The prompt line while a target is chosen, empty otherwise.
    const std::string& Prompt() const { return prompt_; }
    // The refusal text still shown, empty when none.
    std::string Refusal() const;
    // The cards of the choice list while it is shown (empty otherwise).
    const std::vector<CardId>& Choices() const { return choices_; }
    // Target table: [side 0 own, 1 opponent][slot-1] is 0, 1 (own) or 2 (opponent's).
    const std::array<std::array<std::uint8_t, 6>, 2>& Targets() const { return targets_; }
    // The card drawn at hand position i of player p: his own cards for the local player,
    // the card being played for the other, 0 (its back) otherwise.
    CardId ShownHandCard(int p, int i) const;
    // The text of the result shown when the duel is decided, empty before.
    const std::string& ResultText() const { return result_; }

protected:
    void RenderAfterUI(TDXPainter8& painter) override;

private:
    class TLogicPacer;
    class TLogLock;
    class TUnlockedComputer;
    // The duel log's lines for the program's log file.
    class TLogFile : public IDuelLogSink {
    public:
        void WriteFile(std::string_view line) override;
    };
    struct TOwnedLinks;

    TCombatScene(std::unique_ptr<TOwnedLinks> owned, std::string_view imageName);

    void Subscribe();
    void HandleClick(int button);
    void PrepareAction(int pending);
    void StartAction(const TDuelAction& action);
    void ClearSelection();
    void ShowRefusal(const std::string& text);
    void FillTargets(int pending);
    void UpdateHover();
    bool TakesClicks() const;
    CardId DescribedCard() const;
    CardId HoveredCreature() const;
    TCombatWindows Windows() const;
    std::optional<TDuelFlags> DuelSwitches() const;
    void ApplySwitches(TDuelFlags& flags) const;

    void DrawPlayer(TDXPainter8& painter, int p);
    void DrawHand(TDXPainter8& painter, int p, int local);
    void DrawSlots(TDXPainter8& painter, int p, int local);
    void DrawLog(TDXPainter8& painter);
    void DrawChoices(TDXPainter8& painter);
    void DrawDescription(TDXPainter8& painter, CardId card);
    void DrawFloats(TDXPainter8& painter);

    std::unique_ptr<TOwnedLinks> owned_;
    TCombatLinks links_;
    TDuel& duel_;
    TMyCriticalSection lockHandler_{"LockHandler"};
    TMyCriticalSection lockLogic_{"LockLogic"};
    std::unique_ptr<TLogicPacer> pacer_;
    std::unique_ptr<TUnlockedComputer> computer_;
    std::unique_ptr<TSmartHintEvents> hintEvents_;
    mutable std::mutex windowsLock_;
    TCombatWindows windows_;
    std::unique_ptr<TLogLock> logLock_;
    TLogFile logFile_;
    std::unique_ptr<TDuelLog> log_;
    TReplayRecorder recorder_;

    int mouseX_ = 0, mouseY_ = 0;
    int pending_ = 0;     // hand position (> 0) or -slot of the action whose target is chosen
    int hoveredHand_ = 0; // hand position under the mouse
    int hoveredAbility_ = 0;
    int hoveredSlot_ = 0; // signed, from the local player's view
    int hoveredChoice_ = 0;
    int hoveredLog_ = 0;   // 100 x log line + item + 1 of the log word under the mouse
    int logScroll_ = 0;    // lines scrolled back
    int choiceScroll_ = 0; // pixels
    std::vector<CardId> choices_;
    std::array<std::array<std::uint8_t, 6>, 2> targets_{};
    std::string prompt_;
    TCombatFloat refusal_;
    std::string result_;
    int previousMusic_ = 0;
    std::array<std::int64_t, 3> chatTimes_{}; // the last three accepted presses, oldest first
    int chatPresses_ = 0;                     // accepted presses, counted up to the three kept
    bool picturesShown_ = false;              // the screen's own pictures (none in tests without a device)
    // Console variables set by the appearance script (ARGB).
    std::array<std::atomic<std::int32_t>, 2> handColour_{};
    std::array<std::atomic<std::int32_t>, 2> slotColour_{};
    std::atomic<std::int32_t> backColour_{static_cast<std::int32_t>(0xFF808080u)};
};

// The participants of a quick duel: a person (player 2) against the computer at
// level aiLevel (1..5), or two people at this computer when aiLevel is 0; the
// classic decks are drawn from seed, which then seeds the duel.
std::array<TPlayerInfo, 2> QuickDuelPlayers(int aiLevel, std::uint32_t& seed);

} // namespace dm
