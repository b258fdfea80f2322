// What the program around a duel hands to the duel engine: a clock, a pacer, a log
// sink, an event sink and a network sink. The engine never draws, plays sound,
// touches the network or starts threads itself. Every interface has do-nothing
// defaults, so a headless duel (tests, the server, background duels) needs none.
#pragma once

#include "duel/CardCatalogue.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace dm {

struct TDuel;

// Action kinds, as the computer answers them and the network carries them.
enum : std::int32_t { kActionEndTurn = 0, kActionUseCard = 1, kActionSacrifice = 2, kActionUseAbility = 3 };

// One player action: the kind, a hand position (use, sacrifice) or slot (ability),
// and a target (signed slot or 1-based choice entry). value is the computer's score.
struct TDuelAction {
    std::int32_t kind = kActionEndTurn;
    std::int32_t index = 0;
    std::int32_t target = 0;
    std::int64_t value = 0;
    bool operator==(const TDuelAction&) const = default;
};

// Milliseconds for the timed rules (computer pacing, the league's background-duel limit).
class IDuelClock {
public:
    virtual ~IDuelClock() = default;
    virtual std::int64_t NowMs() { return 0; }
};

// The program's clock (platform/Clock.h), which tests can replace with a manual clock.
class TPlatformDuelClock : public IDuelClock {
public:
    std::int64_t NowMs() override;
};

// Where the duel logic waits for the screen.
class IDuelPacer {
public:
    virtual ~IDuelPacer() = default;
    // Returns once the clock has reached deadlineMs (computer pacing).
    virtual void WaitUntil(std::int64_t /*deadlineMs*/) {}
    // Shows the card the computer is about to play and returns when it is closed.
    virtual void ShowCard(CardId /*card*/, std::string_view /*caption*/) {}
};

// Waits on the program's clock (platform/Clock.h); shows nothing.
class TPlatformDuelPacer : public IDuelPacer {
public:
    void WaitUntil(std::int64_t deadlineMs) override;
};

// A place a card flies from or to on the duel screen.
enum class TCardPlaceKind : std::uint8_t { Hand, Slot, DrawPile, Sacrifice };
struct TCardPlace {
    TCardPlaceKind kind = TCardPlaceKind::Hand;
    int player = 0; // 1 or 2
    int index = 0;  // hand position or slot; 0 for the draw pile and the sacrifice place
    bool operator==(const TCardPlace&) const = default;
};

// A card moving between two places during the next duel-log line.
struct TCardFlight {
    CardId card = 0;
    TCardPlace from;
    TCardPlace to;
    bool operator==(const TCardFlight&) const = default;
};

// The log file and the duel log on the screen.
class IDuelLogSink {
public:
    virtual ~IDuelLogSink() = default;
    // A line for the program's log file ("EndTurn", "Duel hash = 12").
    virtual void WriteFile(std::string_view /*line*/) {}
    // A duel-log line in marked text; the real log animates it before returning.
    virtual void ShowMessage(std::string_view /*markedText*/) {}
    // The next line animates a card moving from one place to another.
    virtual void CardFlight(const TCardFlight& /*flight*/) {}
    // The life of a player (slot 0) or of his creature in slot changed by amount; shown
    // as a floating number, and with particles when show is set.
    virtual void LifeChange(int /*player*/, int /*slot*/, int /*amount*/, bool /*show*/) {}
    // The creature in slot of player fires a rule of its own: it hops during the next line.
    virtual void Highlight(int /*player*/, int /*slot*/) {}
    // The next line animates at percent of the normal speed.
    virtual void SetSpeed(int /*percent*/) {}
};

// Named events (sounds, screen triggers) and the points where the screens act.
class IDuelEventSink {
public:
    virtual ~IDuelEventSink() = default;
    // A named event ("CardUsed[Fire_Spirit]", the event passed to DuelStart).
    virtual void Signal(std::string_view /*name*/) {}
    // A duel with a human begins: the combat screen resets itself.
    virtual void ScreenReset() {}
    // A turn of player begins: end-turn buttons, per-turn animation, hint flags.
    virtual void TurnStarting(int /*player*/) {}
    // The duel is decided: the result window opens.
    virtual void DuelDecided(int /*winner*/) {}
    // A human's turn in a league duel begins: the league is saved.
    virtual void LeagueAutoSave() {}
    // A local human asks to end his turn; true when a smart hint is shown instead.
    virtual bool HintInsteadOfEndTurn() { return false; }
};

// Messages to the peer of a network duel.
class IDuelNetSink {
public:
    virtual ~IDuelNetSink() = default;
    // The 1162-byte duel snapshot (message kind 40).
    virtual void SendSnapshot(std::span<const std::uint8_t> /*snapshot*/) {}
    // A local action, with the duel hash taken before it.
    virtual void SendAction(const TDuelAction& /*action*/, std::int32_t /*hash*/) {}
};

// Follows a duel from its start to its decision, whoever plays it (a replay
// recorder, a replay's playback). Called also while computers duel without display,
// never from inside the computer's search. The duel must not be changed from here.
class IDuelWatcher {
public:
    virtual ~IDuelWatcher() = default;
    // DuelStart has checked the participants and changes nothing yet: participants,
    // seed and flags are as the caller set them.
    virtual void DuelStarting(const TDuel& /*duel*/) {}
    // An action of the player on move begins: it passed its checks (and the computer
    // chose it), and nothing of it has happened yet.
    virtual void ActionStarting(const TDuel& /*duel*/, const TDuelAction& /*action*/) {}
    // A league duel between computers ran past its time limit and is about to be decided.
    virtual void TimeLimitReached(const TDuel& /*duel*/) {}
    // The winner has just been set.
    virtual void DuelDecided(const TDuel& /*duel*/) {}
};

// The host links of one duel; none is owned, all must outlive the duel.
struct TDuelHost {
    IDuelClock* clock = nullptr;
    IDuelPacer* pacer = nullptr;
    IDuelLogSink* log = nullptr;
    IDuelEventSink* events = nullptr;
    IDuelNetSink* net = nullptr;
    IDuelWatcher* watcher = nullptr; // optional: none watches when null
};

// Host links that do nothing: a clock standing at 0, no waits, no log, no events, no network.
TDuelHost NullDuelHost();

} // namespace dm
