// Replays of finished duels: what a duel started from (rules, participants with their
// decks and kinds, seed) and every action in the order it ran, each with the seed it
// began from and the duel hash after it. A recorder follows a duel through the host's
// watcher, so the combat screen, background duels and the simulator record alike,
// and writes each decided duel into a folder that keeps the newest 100 replays.
// Playback runs the actions on the engine alone (the computer's choices come from
// the file, no search runs) and checks every hash, so a replay made by this engine
// plays back exactly or names the first action where it does not.
// The file is a small versioned record (docs/replays.md) with a checksum, so a
// damaged or altered file is refused before anything is played.
// Relies on the turn flow and the card actions (TurnFlow.h, CardActions.h), the duel
// hash (DuelRandom.h), the byte codec and atomic file writes (platform).
#pragma once

#include "duel/Duel.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dm {

inline constexpr std::uint16_t kReplayVersion = 1;
inline constexpr std::size_t kReplayHeaderSize = 18; // magic 8, version 2, size 4, checksum 4
inline constexpr std::size_t kReplayActionSize = 13;
inline constexpr std::uint32_t kMaxReplayActions = 1000000;
inline constexpr std::size_t kReplaysKept = 100;
inline constexpr std::string_view kReplayExtension = ".replay";

// How a recorded duel was decided.
enum class TReplayEnd : std::uint8_t {
    kRules = 1,     // a player's life dropped below 1, or exhaustion
    kTimeLimit = 2, // a league duel between computers ran past its time limit
};

// One action as it ran: who was on move, what he did, the seed the duel held when it
// began (after the computer's choice) and the duel hash when the next action began,
// or when the duel was decided for the last one.
struct TReplayAction {
    TDuelAction action; // value is not recorded
    std::uint8_t player = 1;
    std::uint32_t seed = 0;
    std::int32_t hash = 0;
    bool operator==(const TReplayAction&) const = default;
};

// The switches of TDuelFlags that the caller sets and the rules read.
struct TReplayRules {
    bool online = false;
    bool onlineVsComputer = false;
    bool league = false;
    bool autoEndTurn = false;
    bool operator==(const TReplayRules&) const = default;
};

// A whole recorded duel.
struct TReplay {
    TReplayRules rules;
    std::uint32_t seed = 0;            // the seed DuelStart began from
    std::array<TPlayerInfo, 2> info{}; // the participants as DuelStart got them
    std::uint8_t winner = 0;           // 1 or 2, as the engine numbers the players after DuelStart
    TReplayEnd end = TReplayEnd::kRules;
    std::uint32_t limitElapsedMs = 0; // for kTimeLimit: the duel's age when the limit struck
    std::vector<TReplayAction> actions;
    bool operator==(const TReplay&) const = default;
};

// The file's bytes.
std::vector<std::uint8_t> EncodeReplay(const TReplay& replay);
// The file around a payload: magic, version, the payload's size and checksum.
std::vector<std::uint8_t> SealReplayPayload(std::span<const std::uint8_t> payload);
// Reads a replay file's bytes. A wrong magic, version, size or checksum, or a field
// out of its range, is refused with TDecodeError and a message for the user.
TReplay DecodeReplay(std::span<const std::uint8_t> bytes);
// Reads a replay file; TFileError or TDecodeError name the file and the cause.
TReplay ReadReplayFile(const std::filesystem::path& path);

// Writes replay atomically into folder (created when missing) under a name that
// sorts by the time given ("2026-12-16_00-45-12-123-000_Rowan_vs_Ogre.replay"), then
// removes the oldest replays beyond the newest kReplaysKept. Other files are left
// alone. Returns the new file; throws TFileError when it cannot be written (nothing
// is removed then).
std::filesystem::path
WriteReplay(const std::filesystem::path& folder, const TReplay& replay,
            std::chrono::system_clock::time_point when = std::chrono::system_clock::now());

// The user root's "replays" folder.
std::filesystem::path UserReplayFolder();

// Records the duels of the host it watches (set host.watcher before DuelStart); each
// DuelStart begins a new recording. A duel resumed from a snapshot is not recorded.
// With a folder, every decided duel is written there at once; a failed write goes to
// the duel's log file and LastError, and the duel goes on. Like the duel it watches,
// a recorder is used by one thread at a time.
class TReplayRecorder : public IDuelWatcher {
public:
    // An empty folder keeps replays in memory only.
    explicit TReplayRecorder(std::filesystem::path folder = {}) : folder_(std::move(folder)) {}

    void DuelStarting(const TDuel& duel) override;
    void ActionStarting(const TDuel& duel, const TDuelAction& action) override;
    void TimeLimitReached(const TDuel& duel) override;
    void DuelDecided(const TDuel& duel) override;

    // The replay of the last duel, finished or still being recorded.
    const TReplay& Replay() const { return replay_; }
    // Whether the last duel has been decided.
    bool Finished() const { return finished_; }
    // The file the last decided duel went to (empty when none was written).
    const std::filesystem::path& LastFile() const { return lastFile_; }
    // Why the last write failed (empty when it did not).
    const std::string& LastError() const { return lastError_; }

private:
    std::filesystem::path folder_;
    TReplay replay_;
    bool recording_ = false;
    bool finished_ = false;
    std::filesystem::path lastFile_;
    std::string lastError_;
};

// What a playback found.
struct TPlaybackResult {
    std::string error;          // empty when every action ran and every hash matched
    std::size_t actionsRun = 0; // actions that began as the replay says
    int winner = 0;             // the engine's winner at the end, 0 when undecided
    int turns = 0;
    std::int32_t hash = 0; // the duel hash at the end
};

// Plays replay on a fresh duel of the engine: the participants, seed and rules
// recorded, every action started from the seed recorded with it (whoever chose it
// may have drawn from the duel's generator), the computer's actions taken from the
// file, every other action passing the checks a click passes. Stops at the first difference: an action that
// is not possible or not the one recorded, a seed or hash that differs, a duel that ends too early or not at
// all, or another winner. log (optional) gets the duel log.
TPlaybackResult PlayReplay(const TReplay& replay, IDuelLogSink* log = nullptr);

} // namespace dm
