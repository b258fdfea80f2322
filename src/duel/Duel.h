// The duel context: one duel's state, its two participants, its random seed, its
// flags and scratch values, the host links and the engine parts that the turn flow
// calls. Several duels can live in one process (the displayed duel, the computer's
// working copies, the league's background duels); the game keeps one as its global
// duel. A context is copyable: the links are not owned.
#pragma once

#include "duel/DuelHost.h"
#include "duel/DuelState.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace dm {

struct TDuel;

// The combat rules that the turn flow calls (DuelRules.h).
class IDuelRules {
public:
    virtual ~IDuelRules() = default;
    // The creature in owner's slot attacks; victim is the opponent at the end of a
    // turn, or the owner himself (hypnosis).
    virtual void CreatureAttacks(TDuel& duel, int owner, int slot, int victim) = 0;
    // The creature in owner's slot has life 0 (called by CheckDefeat).
    virtual void CreatureDies(TDuel& duel, int owner, int slot) = 0;
    // player draws a card; reveal shows which.
    virtual void DrawCard(TDuel& duel, int player, bool reveal) = 0;
};

// The player actions and their checks, for the computer's turn and the automatic
// end of turn. Checks return a refusal text, empty when allowed; they change nothing.
class IDuelActions {
public:
    virtual ~IDuelActions() = default;
    virtual std::string CanSacrifice(const TDuel& duel) = 0;
    virtual std::string CanUseCard(const TDuel& duel, int handPosition) = 0;
    virtual bool CanUseAbility(const TDuel& duel, int slot) = 0;
    // The actions read selectedIndex and state.target, and are started only after their checks.
    virtual void UseCard(TDuel& duel) = 0;
    virtual void Sacrifice(TDuel& duel) = 0;
    virtual void UseAbility(TDuel& duel) = 0;
};

// The computer opponent: the next action of the current player. It may try actions
// on the duel it is given but must leave state, participants and flags as it found
// them; only the seed may advance.
class IComputerOpponent {
public:
    virtual ~IComputerOpponent() = default;
    virtual TDuelAction ChooseAction(TDuel& duel) = 0;
    // A duel starts (or resumes from a snapshot): forget what belongs to the one before.
    virtual void NewDuel() {}
};

// The engine parts of one duel; none is owned.
struct TDuelParts {
    IDuelRules* rules = nullptr;
    IDuelActions* actions = nullptr;
    IComputerOpponent* computer = nullptr; // needed only when a computer plays
};

// The real rules and card actions (DuelRules.h) with the given computer opponent;
// every new duel starts with them and no computer.
TDuelParts RulesDuelParts(IComputerOpponent* computer = nullptr);

// Duel-wide switches. Callers set the first group before DuelStart.
struct TDuelFlags {
    bool online = false;            // part of the online mode: online-only cards stay
    bool onlineVsComputer = false;  // an online game against the computer: nothing is sent
    bool league = false;            // a league duel
    bool autoEndTurn = false;       // option: end a human's turn when he can do nothing
    bool showDescSpells = false;    // option: show the computer's spells before they are cast
    bool showDescCreatures = false; // option: show the computer's creatures before they are summoned
    bool hasWon = false;            // the player has won a duel before (smart hints off)
    bool aiThinking = false;        // a duel between two computers, run without display
    bool aiSilent = false;          // the computer is searching: no log, no animation, nothing sent
    bool firstTurn = false;         // the duel's first turn: no draw, no start-of-turn effects
};

// Scores that only the computer's search collects (while aiSilent).
struct TSearchScores {
    std::int64_t bonus = 0;        // B
    std::int64_t bounce = 0;       // R
    std::int64_t defeatWeight = 0; // W
    int searchingPlayer = 0;
};

// Bookkeeping of the computer's turns, so that a duel between computers runs its
// turns one after another instead of nesting one call per turn.
struct TTurnLoop {
    bool running = false;
    bool pending = false;
};

// One duel and everything its rules read and write besides the state record.
struct TDuel {
    TDuelState state{};
    std::array<TPlayerInfo, 2> info{}; // participants 1 and 2
    std::uint32_t seed = 0;            // the duel's random generator (DuelRandom.h)
    TDuelFlags flags;
    std::int64_t startTimeMs = 0;      // host clock at DuelBegin
    std::int32_t lastDamageSource = 0; // owner * 10 + slot of the last damage
    std::int32_t selectedIndex = 0;    // hand position or slot of the action being run
    TSearchScores search;
    bool outOfSyncShown = false; // the player has been told the duel is out of sync
    TTurnLoop turnLoop;
    TDuelHost host = NullDuelHost();
    TDuelParts parts = RulesDuelParts();

    // Participant 1 or 2.
    TPlayerInfo& Info(int p) { return info.at(static_cast<std::size_t>(p - 1)); }
    const TPlayerInfo& Info(int p) const { return info.at(static_cast<std::size_t>(p - 1)); }
};

// The displayed duel of the game.
TDuel& GlobalDuel();

// True while the computer simulates (a background duel or a search): nothing is shown.
bool IsSimulating(const TDuel& duel);
// Writes a log-file line unless simulating.
void DuelLogFile(TDuel& duel, std::string_view line);
// Adds a duel-log line (marked text) unless simulating.
void DuelMessage(TDuel& duel, std::string_view markedText);
// Animation of the next duel-log line, unless simulating (IDuelLogSink).
void DuelFlight(TDuel& duel, const TCardFlight& flight);
void DuelLifeChange(TDuel& duel, int player, int slot, int amount);
void DuelHighlight(TDuel& duel, int player, int slot);
void DuelSpeed(TDuel& duel, int percent);
// Signals a named event unless simulating.
void DuelSignal(TDuel& duel, std::string_view name);
// Plays the sound event of sounds.ctl ("Sound\Play\" + name) unless simulating.
void DuelSound(TDuel& duel, std::string_view name);
// The duel's watcher, or one that does nothing.
IDuelWatcher& DuelWatcher(const TDuel& duel);
// The participant's name as the log shows it.
std::string PlayerName(const TDuel& duel, int p);

} // namespace dm
