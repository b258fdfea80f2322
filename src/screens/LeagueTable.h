// The league table (scene "League") and the stage results (scene "StageResult"). The
// table shows the character's tournament over the league's moving background: the
// standings, the next opponent with the elements of its deck, the character's deck and
// mental power; it starts the character's duel on the duel screen, lets the player
// change or edit the character's deck in the deck choice window, and leads back to the
// main menu. Ctrl+L runs the developer's balancing simulation on a copy of the
// tournament. The stage results book the character's duel, play the round's other
// duels one by one on a worker thread while the window stays responsive, and close the
// round once all six are known: the next round's table, or the tournament result at its
// end. The game record lives in the league screens' shared state; workers only ever
// get copies of it, and every result is booked (and saved) on the thread that handles
// the screens' events. Relies on the league model and its duels without display
// (league/League, league/LeagueRunner), the character choice (LeagueScreens), the deck
// choice window (DeckScreens), the small windows, the backgrounds, the portraits, the
// screen list of DuelSetup, the UI toolkit and the event manager.
#pragma once

#include "league/LeagueRunner.h"
#include "screens/DeckScreens.h"
#include "screens/DuelSetup.h"
#include "screens/LeagueScreens.h"
#include "screens/SmallWindow.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace dm {

class TChooseDeckScene;

// The result window's OK after the character's league duel: the stage results book it.
inline constexpr std::string_view kCharacterDuelDoneEvent = "UI\\STAGERESULT\\CHARACTERDUEL";
// Asks the stage results for the round's next background duel (or for the OK button).
inline constexpr std::string_view kDuelIsDoneEvent = "UI\\STAGERESULT\\DUELISDONE";
// What Ctrl+L gives the scene's key buffer: character 12 with the scan code of L (38).
inline constexpr std::uint16_t kSimulationKey = 12 + 256 * 38;
// The scene the end of a tournament switches to.
inline constexpr std::string_view kTournamentResultScene = "TournamentResult";

// One row of the league table, in the order of the positions.
struct TLeagueTableRow {
    int position = 0;
    std::string name; // marked text
    int wins = 0;
    int scores = 0;
    bool highlighted = false; // the character and its opponent of the round
    bool operator==(const TLeagueTableRow&) const = default;
};
// The table's rows, top position first.
std::vector<TLeagueTableRow> LeagueTableRows(const TLeagueGame& game);

// The lines below the table (marked texts): the opponent, the elements its deck uses,
// the character's deck, its price (only with a deck chosen) and the mental power.
std::vector<std::string> LeagueInfoLines(const TLeagueGame& game, const TDeckList& opponentDecks);

// One background job at a time on a thread of its own. A stop request asks the job to
// end; the thread is joined before the next job starts and when the worker goes.
class TLeagueWorker {
public:
    TLeagueWorker() = default;
    ~TLeagueWorker();
    TLeagueWorker(const TLeagueWorker&) = delete;
    TLeagueWorker& operator=(const TLeagueWorker&) = delete;

    // Starts job on a thread registered under name; false while the previous job runs.
    // doneEvent (when given) is signalled once the worker takes the next job.
    bool Start(std::string name, std::function<void(std::stop_token)> job, std::string_view doneEvent = {});
    // Whether a job runs.
    bool Running() const { return running_; }
    // Asks the job to stop and waits for it.
    void Stop();

private:
    std::atomic<bool> running_{false};
    std::jthread thread_;
};

// What the league's duels without display are played with.
struct TLeagueDuelSetup {
    IComputerOpponent* computer = nullptr; // null: the game's searching computer opponent
    IDuelClock* clock = nullptr;           // null: the program's clock (the background-duel time limit)
    std::uint64_t seed = 0;                // pairing and duel seeds; 0: from the random device
    int simulationRounds = 25;             // rounds of the Ctrl+L simulation
};

// The league table screen. "UI\LEAGUE\SHOW" shows it on the character loaded last,
// or goes on where the save left off.
class TLeagueScene : public TUIScene {
public:
    // deckChoice opens the character's decks (may be null: the deck change is then refused).
    TLeagueScene(TLeagueScreenState& state, TChooseDeckScene* deckChoice, TLeagueDuelSetup setup = {});
    ~TLeagueScene() override;
    std::string_view ClassName() const override { return "TLeagueScene"; }
    // Ctrl+L starts the simulation; every other key goes to the buffer.
    void WriteKey(std::uint16_t value) override;

    // Whether the simulation runs, and its victories per participant once it has run.
    bool Simulating() const { return simulation_.Running(); }
    std::optional<std::array<int, kParticipants + 1>> SimulationResult() const;

protected:
    void BuildUI(TUIControl& root) override;
    void RenderAfterUI(TDXPainter8& painter) override;

private:
    void OnEvent(std::string_view name, std::int32_t tag);
    // Whether another screen or window takes the input over the table.
    bool Covered() const;
    void Show();
    void StartDuel();
    void ChangeDeck();
    void DeckChoiceClosed(bool chosen);
    void Simulate();

    TLeagueScreenState& state_;
    TChooseDeckScene* deckChoice_;
    TLeagueDuelSetup setup_;
    TDeckList opponentDecks_; // read when the table is shown
    std::unique_ptr<ILeagueRandom> random_;
    std::string chosenDeckName_; // the character's deck while the deck choice is open
    mutable std::mutex simulationLock_;
    std::optional<std::array<int, kParticipants + 1>> simulationResult_;
    TScreenEntry entry_{*this};
    TLeagueWorker simulation_; // last: stopped before the rest goes
};

// The stage results window over the league table. "UI\STAGERESULT\OPEN" shows it
// modally and starts the round's background duels.
class TStageResultScene : public TUIScene {
public:
    explicit TStageResultScene(TLeagueScreenState& state, TLeagueDuelSetup setup = {});
    ~TStageResultScene() override;
    std::string_view ClassName() const override { return "TStageResultScene"; }

    // Whether the window is shown and waits for its OK.
    bool IsOpen() const { return open_; }
    // Whether a background duel is being played.
    bool Playing() const { return worker_.Running(); }

protected:
    void BuildUI(TUIControl& root) override;
    void RenderAfterUI(TDXPainter8& painter) override;

private:
    void OnEvent(std::string_view name, std::int32_t tag);
    void Open();
    void BookCharacterDuel();
    void NextDuel();
    void Confirm();
    void ShowOk(bool shown);

    TLeagueScreenState& state_;
    TLeagueDuelSetup setup_;
    std::unique_ptr<ILeagueRandom> random_;
    std::unique_ptr<TLeagueDuelEngine> engine_; // used by the worker only
    TDeckList opponentDecks_;
    bool open_ = false;
    // A finished background duel that waits to be booked, or why it failed.
    std::mutex playedLock_;
    std::optional<TDuelOutcome> played_;
    std::string failure_;
    TLeagueWorker worker_; // last: stopped before the rest goes
};

} // namespace dm
