// The choosers of headless duels and the driver that plays one duel, mirrored or not.
#include "duel/HeadlessDuel.h"

#include "duel/CardActions.h"
#include "duel/DuelRandom.h"
#include "duel/DuelRules.h"
#include "duel/TurnFlow.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace dm {
namespace {

// Byte 1 of a message is this plus the action kind, so kind 2 goes out as 12. The decoder takes
// only types 10 to 13, so only kinds 0 to 3 survive the round trip.
constexpr std::uint8_t kFirstMessageType = 10; // end turn; use card, sacrifice, ability follow

// Keeps the last action message an engine sent to its peer.
class TCapturingNet : public IDuelNetSink {
public:
    // PlayHeadlessDuel empties this before each RunAction, so an empty value afterwards means that
    // action sent nothing.
    std::optional<TActionMessage> sent;
    // Each send overwrites the previous one, so if one action sends several messages, only the
    // last is kept.
    void SendAction(const TDuelAction& action, std::int32_t hash) override {
        sent = EncodeActionMessage(action, hash);
    }
};

// How an engine holds the two sides: alone, both are peers of a network nobody
// listens to (nothing is hashed or sent; the rules are those of the mirrored duel);
// mirrored, each engine holds its own side as the local player.
enum class TSeat { kAlone, kSide1Local, kSide2Local };

// One engine of a headless duel.
struct TEngine {
    TDuel duel;
    TCapturingNet net;
    int side1Player = 1; // where side 1 sits after DuelStart

    // Both engines get the same participants and seed; only the two controllers depend on the
    // seat.
    void Setup(const TPlayerInfo& side1, const TPlayerInfo& side2, TSeat seat, std::uint32_t seed,
               IDuelLogSink* log, IDuelWatcher* watcher) {
        duel.info = {side1, side2};
        // With kSide1Local, participant 1 is the local human and participant 2 the remote peer.
        // kSide2Local swaps them, and kAlone makes both remote peers.
        duel.Info(1).controller = seat == TSeat::kSide1Local ? kLocalHuman : kRemotePeer;
        duel.Info(2).controller = seat == TSeat::kSide2Local ? kLocalHuman : kRemotePeer;
        // DuelStart moves a local player 1 to player 2.
        side1Player = seat == TSeat::kSide1Local ? 2 : 1;
        duel.seed = seed;
        duel.parts = RulesDuelParts();
        duel.host = NullDuelHost();
        // host.net points into this engine's own member, so the engine must not be copied or moved
        // after Setup. PlayHeadlessDuel keeps engines behind unique_ptr for this reason.
        duel.host.net = &net;
        // Without a log the null host's log sink stays in place.
        if (log != nullptr) duel.host.log = log;
        duel.host.watcher = watcher;
    }
    // SideOf and PlayerOf are inverses. With side1Player 2, player 2 is side 1, and PlayerOf(2)
    // gives 3 - 2 = 1.
    int SideOf(int player) const { return player == side1Player ? 1 : 2; }
    int PlayerOf(int side) const { return side == 1 ? side1Player : 3 - side1Player; }
};

// Where the two engines hold different bytes for the same side, or empty. The hash
// cannot see every byte of a player record (some bytes cancel out in it), so the
// records are compared whole.
std::string RecordDifference(const TEngine& a, const TEngine& b) {
    // The same side sits at different player numbers in a mirrored pair, so each engine maps the
    // side through its own PlayerOf.
    for (const int side : {1, 2}) {
        const TPlayerBytes mine = PlayerBytes(a.duel.state.Player(a.PlayerOf(side)));
        const TPlayerBytes theirs = PlayerBytes(b.duel.state.Player(b.PlayerOf(side)));
        // Both arrays have kPlayerStateSize bytes. The first differing offset and its two values
        // are reported, and only for the first side that differs.
        const auto differs = std::mismatch(mine.begin(), mine.end(), theirs.begin());
        if (differs.first != mine.end()) {
            return "side " + std::to_string(side) + "'s player records differ at byte " +
                   std::to_string(differs.first - mine.begin()) + " (" + std::to_string(*differs.first) +
                   " and " + std::to_string(*differs.second) + ")";
        }
    }
    // An empty string means both sides match byte for byte.
    return {};
}

std::string ActionName(const TDuelAction& a) {
    return "kind " + std::to_string(a.kind) + ", index " + std::to_string(a.index) + ", target " +
           std::to_string(a.target);
}

} // namespace

// Gives back what ParseSideKind reads: level 3 becomes "ai3".
std::string TSideKind::Name() const {
    return computer ? "ai" + std::to_string(level) : "random";
}

std::optional<TSideKind> ParseSideKind(std::string_view text) {
    if (text == "random") return TSideKind{false, 0};
    // The text must be exactly three characters, so "ai0", "ai6" and "ai10" are refused; case
    // matters.
    if (text.size() == 3 && text.starts_with("ai") && text[2] >= '1' && text[2] <= '5') {
        return TSideKind{true, text[2] - '0'};
    }
    return std::nullopt;
}

TDuelAction TRandomChooser::Choose(TDuel& duel) {
    const std::vector<TDuelAction> actions = LegalActions(duel);
    // With no legal action a default action is returned. The driver's CheckAction then decides
    // whether it runs.
    if (actions.empty()) return {};
    // The draw uses the chooser's own seed_ rather than the duel's generator. The result is used
    // as an index, so it must be below the action count.
    return actions[static_cast<std::size_t>(Random(seed_, static_cast<std::int32_t>(actions.size())))];
}

TActionMessage EncodeActionMessage(const TDuelAction& action, std::int32_t hash) {
    TActionMessage m{};
    // Byte 0 stays zero from the value-initialised array; the decoder refuses any other value
    // there.
    m[1] = static_cast<std::uint8_t>(kFirstMessageType + action.kind);
    // End turn leaves byte 2 at zero. Other kinds keep only the low eight bits of the index.
    if (action.kind != kActionEndTurn) m[2] = static_cast<std::uint8_t>(action.index);
    if (action.kind == kActionUseCard || action.kind == kActionUseAbility) {
        // The target goes out as a signed byte: -3 becomes 0xFD, and the decoder's int8 cast turns
        // it back into -3.
        m[3] = static_cast<std::uint8_t>(static_cast<std::int8_t>(action.target));
    }
    const auto h = static_cast<std::uint32_t>(hash);
    // Little-endian: hash 0x12345678 puts 78, 56, 34, 12 into bytes 4 to 7.
    for (int i = 0; i < 4; ++i) m[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(h >> (8 * i));
    return m;
}

bool DecodeActionMessage(std::span<const std::uint8_t> bytes, TDuelAction& action, std::int32_t& hash) {
    if (bytes.size() != 8 || bytes[0] != 0 || bytes[1] < kFirstMessageType ||
        bytes[1] > kFirstMessageType + 3) {
        return false;
    }
    // The action is cleared so the fields a kind does not carry stay at their defaults, matching
    // the encoder's zero bytes.
    action = {};
    action.kind = bytes[1] - kFirstMessageType;
    if (action.kind != kActionEndTurn) action.index = bytes[2];
    if (action.kind == kActionUseCard || action.kind == kActionUseAbility) {
        action.target = static_cast<std::int8_t>(bytes[3]);
    }
    std::uint32_t h = 0;
    for (int i = 0; i < 4; ++i)
        h |= static_cast<std::uint32_t>(bytes[static_cast<std::size_t>(4 + i)]) << (8 * i);
    // The cast back to int32 restores negative hashes from their unsigned bits.
    hash = static_cast<std::int32_t>(h);
    return true;
}

THeadlessResult PlayHeadlessDuel(const TPlayerInfo& side1, const TPlayerInfo& side2, std::uint32_t seed,
                                 IActionChooser& chooser1, IActionChooser& chooser2,
                                 const THeadlessOptions& options) {
    THeadlessResult result;
    // Engines are large records; keep them off the stack.
    const auto first = std::make_unique<TEngine>();
    const auto second = options.mirror ? std::make_unique<TEngine>() : nullptr;
    // Only the first engine gets the log and the watcher, so a mirrored duel is logged and watched
    // once.
    first->Setup(side1, side2, second ? TSeat::kSide1Local : TSeat::kAlone, seed, options.log,
                 options.watcher);
    if (second) second->Setup(side1, side2, TSeat::kSide2Local, seed, nullptr, nullptr);
    for (TEngine* e : {first.get(), second.get()}) {
        if (e == nullptr) continue;
        // If either engine refuses to start, the function returns before any action with winner 0
        // and no desync.
        if (std::string refusal = DuelStart(e->duel); !refusal.empty()) {
            result.failure = refusal;
            return result;
        }
    }
    // DuelBegin runs only after both engines have started.
    DuelBegin(first->duel);
    if (second) DuelBegin(second->duel);

    // Sets the failure reason; every caller breaks out of the loop right after.
    const auto fail = [&result](std::string why, bool desync) {
        result.failure = std::move(why);
        result.desync = desync;
    };
    // The loop follows the first engine's winner; the second engine's outcome is compared only
    // after the loop.
    while (first->duel.state.winner == 0) {
        if (result.actions >= options.actionLimit) {
            fail("the duel did not end within " + std::to_string(options.actionLimit) + " actions", false);
            break;
        }
        const int side = first->SideOf(first->duel.state.current);
        // The moving side acts on the engine where it is the local player (always the first engine
        // when alone). The other engine, if any, receives the action as the peer.
        TEngine& local = second && side == 2 ? *second : *first;
        TEngine* peer = second ? (side == 2 ? first.get() : second.get()) : nullptr;
        if (peer != nullptr) {
            // The hashes are compared first. Since a hash can miss some bytes, equal hashes still
            // lead to a whole-record comparison.
            std::string differs = DuelHash(local.duel.state) != DuelHash(peer->duel.state)
                                      ? std::string("the hashes differ")
                                      : RecordDifference(local, *peer);
            if (!differs.empty()) {
                // actions + 1 numbers the action about to run.
                fail(differs + " before action " + std::to_string(result.actions + 1), true);
                break;
            }
        }
        IActionChooser& chooser = side == 1 ? chooser1 : chooser2;
        const TDuelAction action = chooser.Choose(local.duel);
        // A refused choice counts as the chooser's fault, not a desync.
        if (std::string refusal = CheckAction(local.duel, action); !refusal.empty()) {
            fail("side " + std::to_string(side) + " chose a refused action (" + ActionName(action) +
                     "): " + refusal,
                 false);
            break;
        }
        // Clearing the message keeps one from an earlier action from being taken as this action's
        // message.
        local.net.sent.reset();
        RunAction(local.duel, action);
        ++result.actions;
        if (peer == nullptr) continue;

        // The action crosses to the peer as the network duel carries it.
        TDuelAction received;
        std::int32_t hash = 0;
        // A missing or unreadable message is a desync, because the peer would never learn of the
        // action.
        if (!local.net.sent || !DecodeActionMessage(*local.net.sent, received, hash)) {
            fail("action " + std::to_string(result.actions) + " sent no message", true);
            break;
        }
        // The hash travels in the message and is checked by the peer engine before the action runs
        // there.
        if (!CheckOpponentHash(peer->duel, hash)) {
            fail("wrong hash received with action " + std::to_string(result.actions), true);
            break;
        }
        if (!RunRemoteAction(peer->duel, received)) {
            fail("the peer refused action " + std::to_string(result.actions) + " (" + ActionName(received) +
                     ")",
                 true);
            break;
        }
    }

    const TDuel& duel = first->duel;
    // The winner is mapped to a side through the first engine. It stays 0 when the limit or a
    // failure ended the loop.
    if (duel.state.winner != 0) result.winner = first->SideOf(duel.state.winner);
    result.turns = duel.state.turnNumber;
    result.hash = DuelHash(duel.state);
    // The final comparison runs only when nothing failed earlier, so the first failure reason is
    // the one kept.
    if (second && result.failure.empty()) {
        const TDuel& other = second->duel;
        const int otherWinner = other.state.winner != 0 ? second->SideOf(other.state.winner) : 0;
        if (otherWinner != result.winner || DuelHash(other.state) != result.hash) {
            fail("the engines end the duel differently", true);
        } else if (std::string differs = RecordDifference(*first, *second); !differs.empty()) {
            fail(differs + " at the end of the duel", true);
        }
    }
    return result;
}

} // namespace dm
