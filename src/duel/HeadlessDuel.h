// Duels played without a screen, for the simulator, the benchmarks and the tests:
// who chooses the actions of each side (uniformly among the legal actions, or the
// computer opponent at a level), and a driver that plays one duel to its end, either
// on one engine or mirrored on two engines that hold the players in the two orders
// of a network duel's two computers, with every action crossing as its eight-byte
// network message, and the hashes and both player records compared byte for byte
// before every action.
// Relies on the card actions (CardActions.h), the turn flow and the real rules (DuelRules.h).
#pragma once

#include "duel/ComputerOpponent.h"
#include "duel/Duel.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace dm {

// What plays one side: "random" or "ai1".."ai5".
struct TSideKind {
    bool computer = false;
    int level = 0; // 1..5 for the computer
    std::string Name() const;
    bool operator==(const TSideKind&) const = default;
};
std::optional<TSideKind> ParseSideKind(std::string_view text);

// Chooses the actions of one side.
class IActionChooser {
public:
    virtual ~IActionChooser() = default;
    // A new duel begins; seed makes the choices of a duel repeatable.
    virtual void NewDuel(std::uint32_t /*seed*/) {}
    // The next action of the player on move in duel; it must pass the checks.
    virtual TDuelAction Choose(TDuel& duel) = 0;
};

// Uniform among the legal actions, ending the turn included, with a generator of its
// own (the duel's seed is left alone).
class TRandomChooser : public IActionChooser {
public:
    void NewDuel(std::uint32_t seed) override { seed_ = seed; }
    TDuelAction Choose(TDuel& duel) override;

private:
    std::uint32_t seed_ = 0;
};

// The computer opponent at a fixed level.
class TComputerChooser : public IActionChooser {
public:
    TComputerChooser(TComputerOpponent& computer, int level) : computer_(computer), level_(level) {}
    void NewDuel(std::uint32_t) override { computer_.NewDuel(); }
    TDuelAction Choose(TDuel& duel) override { return computer_.Choose(duel, level_); }

private:
    TComputerOpponent& computer_;
    int level_;
};

// The network message of an action: 0, type 10..13, hand position or slot, signed
// target, the sender's duel hash (little-endian int32).
using TActionMessage = std::array<std::uint8_t, 8>;
TActionMessage EncodeActionMessage(const TDuelAction& action, std::int32_t hash);
// Reads a message back; false when it is not an action message.
bool DecodeActionMessage(std::span<const std::uint8_t> bytes, TDuelAction& action, std::int32_t& hash);

struct THeadlessOptions {
    bool mirror = false;
    IDuelLogSink* log = nullptr;       // the duel log of the (first) engine, if wanted
    IDuelWatcher* watcher = nullptr;   // follows the (first) engine's duel, if wanted
    std::int64_t actionLimit = 200000; // a duel that runs longer is reported as a fault
};

struct THeadlessResult {
    int winner = 0; // side 1 or 2; 0 when the duel did not end
    int turns = 0;
    std::int64_t actions = 0; // actions run, ends of turn included
    std::int32_t hash = 0;    // duel hash of the final state
    bool desync = false;      // the two engines of a mirrored duel disagreed
    std::string failure;      // why the duel did not end normally; empty when it did
};

// Plays one duel between side 1 (who moves first) and side 2: their names and decks
// come from the participants, the duel starts from seed, and every action runs after
// the checks a player's click passes. On one engine both sides are network peers
// (nothing is hashed or sent); mirrored, each engine has its own side as the local
// player and the other as its peer. Both ways play the same rules.
THeadlessResult PlayHeadlessDuel(const TPlayerInfo& side1, const TPlayerInfo& side2, std::uint32_t seed,
                                 IActionChooser& chooser1, IActionChooser& chooser2,
                                 const THeadlessOptions& options);

} // namespace dm
