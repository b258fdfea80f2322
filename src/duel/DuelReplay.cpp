// The replay file, its folder, the recorder and the playback.
#include "duel/DuelReplay.h"

#include "duel/CardActions.h"
#include "duel/DuelRandom.h"
#include "duel/TurnFlow.h"
#include "platform/ByteCodec.h"
#include "platform/Files.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <limits>
#include <memory>
#include <regex>
#include <system_error>

namespace dm {
namespace {

// Every replay file begins with these eight bytes. DecodeReplay checks them before it reads
// anything else, so a file of another kind is refused with a message of its own.
constexpr std::string_view kMagic = "DMREPLAY";
// DuelHash takes a sum modulo 1000000, so no real duel hash lies outside -999999..999999.
// DecodeAction refuses any recorded hash beyond that range.
constexpr std::int32_t kHashLimit = 999999;
constexpr int kMaxChoiceTarget = 50; // a choice list holds at most the deck's 50 entries

// The rule flags are packed into the payload's first byte, one bit each. This lets DecodeReplay
// refuse a byte with any other bit set. Example: online with auto end turn is 1 | 8 = 9.
enum : std::uint8_t { kRuleOnline = 1, kRuleOnlineVsComputer = 2, kRuleLeague = 4, kRuleAutoEndTurn = 8 };

// CRC-32 (the zlib polynomial, reflected), bit by bit: replays are small.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const std::uint8_t b : bytes) {
        crc ^= b;
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise. The polynomial
        // is therefore XORed in only after shifting out a one bit, without a branch.
        for (int i = 0; i < 8; ++i) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    // The final inversion, together with the all-ones start value, gives the usual CRC-32 result
    // that DecodeReplay compares with the header.
    return ~crc;
}

// DecodeReplay at the rule byte undoes this packing. A flag added here needs its bit in the mask
// checked there as well.
std::uint8_t RuleBits(const TReplayRules& r) {
    return static_cast<std::uint8_t>((r.online ? kRuleOnline : 0) |
                                     (r.onlineVsComputer ? kRuleOnlineVsComputer : 0) |
                                     (r.league ? kRuleLeague : 0) | (r.autoEndTurn ? kRuleAutoEndTurn : 0));
}

// Readable form of an action, used only in failure messages. An unknown kind still produces a line
// instead of failing.
std::string ActionText(const TDuelAction& a, int player) {
    const std::string who = "player " + std::to_string(player);
    const std::string on = " on target " + std::to_string(a.target);
    switch (a.kind) {
    case kActionEndTurn:
        return who + " ends the turn";
    case kActionUseCard:
        return who + " uses hand card " + std::to_string(a.index) + on;
    case kActionSacrifice:
        return who + " sacrifices hand card " + std::to_string(a.index);
    case kActionUseAbility:
        return who + " uses the ability in slot " + std::to_string(a.index) + on;
    default:
        return who + " takes action kind " + std::to_string(a.kind);
    }
}

// Actions compare by kind, index and target only. The player and the seed are checked separately
// by each caller.
bool SameAction(const TDuelAction& a, const TDuelAction& b) {
    return a.kind == b.kind && a.index == b.index && a.target == b.target;
}

// Reads one action record in the field order EncodeReplay writes: kind, player, index, a 16-bit
// target, a 32-bit seed and a 32-bit hash, 13 bytes in all.
TReplayAction DecodeAction(TByteReader& in) {
    // The record's start is kept so that each failure points at its field. at + 1 is the player
    // byte, and at + 9 is the hash, after 1 + 1 + 1 + 2 + 4 bytes.
    const std::size_t at = in.Offset();
    TReplayAction r;
    r.action.kind = in.U8();
    r.player = in.U8();
    r.action.index = in.U8();
    r.action.target = in.I16();
    r.seed = in.U32();
    r.hash = in.I32();
    const TDuelAction& a = r.action;
    // Each kind has its own ranges. An end of turn carries no index or target. Hand cards are 1..8
    // and ability slots 1..6. A sacrifice takes no target.
    const bool ok = [&] {
        switch (a.kind) {
        case kActionEndTurn:
            return a.index == 0 && a.target == 0;
        case kActionUseCard:
            return a.index >= 1 && a.index <= 8 && a.target >= -6 && a.target <= kMaxChoiceTarget;
        case kActionSacrifice:
            return a.index >= 1 && a.index <= 8 && a.target == 0;
        case kActionUseAbility:
            return a.index >= 1 && a.index <= 6 && a.target >= -6 && a.target <= kMaxChoiceTarget;
        default:
            return false;
        }
    }();
    if (!ok)
        in.Fail(at, "no such action (kind " + std::to_string(a.kind) + ", index " + std::to_string(a.index) +
                        ", target " + std::to_string(a.target) + ")");
    if (r.player != 1 && r.player != 2) in.Fail(at + 1, "no player " + std::to_string(r.player));
    if (r.hash < -kHashLimit || r.hash > kHashLimit)
        in.Fail(at + 9, "no duel hash " + std::to_string(r.hash));
    return r;
}

TPlayerInfo DecodeParticipant(TByteReader& in) {
    const std::size_t at = in.Offset();
    TPlayerInfo info = DecodePlayerInfo(in);
    // Controllers outside kRemotePeer..5 and deck kinds outside -1..2 are refused while decoding,
    // before a playback hands them to DuelStart.
    if (info.controller < kRemotePeer || info.controller > 5) {
        in.Fail(at, "no such kind of player (controller " + std::to_string(info.controller) + ")");
    }
    if (info.deckKind < -1 || info.deckKind > 2)
        in.Fail(at, "no such deck kind " + std::to_string(info.deckKind));
    return info;
}

// "2026-12-16_00-45-12-123" in UTC.
std::string TimeStamp(std::chrono::system_clock::time_point when) {
    // The time since the epoch is split into whole seconds for gmtime_r and a millisecond
    // remainder. Example: 1234 ms gives second 1 and the suffix "-234".
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d_%H-%M-%S", &utc);
    char millis[8];
    // %03d pads the milliseconds to three digits. This keeps every stamp the same length, so names
    // sort in time order as text.
    std::snprintf(millis, sizeof millis, "-%03d", static_cast<int>(ms % 1000));
    return std::string(text) + millis;
}

// Letters and digits of a participant's name, for the file name.
std::string NamePart(const TPlayerInfo& info) {
    std::string out;
    for (const char c : info.name.View()) {
        // Only ASCII letters and digits are kept, at most 16 of them. A name with none of these
        // becomes "player".
        if (std::isalnum(static_cast<unsigned char>(c)) != 0 && static_cast<unsigned char>(c) < 128) out += c;
        if (out.size() == 16) break;
    }
    return out.empty() ? "player" : out;
}

const std::regex& ReplayNamePattern() {
    // The pattern is the stamp, a three-digit counter, an underscore, any text, and the replay
    // extension. Other files in the folder are neither counted by WriteReplay nor removed by it.
    static const std::regex pattern(R"(\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d-\d{3}-\d{3}_.*\.replay)");
    return pattern;
}

// The replays of folder, oldest first.
std::vector<std::filesystem::path> ReplaysIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    // The error_code overloads make a missing or unreadable folder give an empty or partial list
    // instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file(ec) && std::regex_match(name, ReplayNamePattern()))
            found.push_back(entry.path());
    }
    // Names begin with a zero-padded UTC stamp and counter, so sorting the paths as text puts them
    // oldest first. WriteReplay removes from the front of this list.
    std::sort(found.begin(), found.end());
    return found;
}

// The playback: the watcher that compares, the computer that answers from the file,
// and the clock that stands still until the time limit is due.
class TPlayback : public IDuelWatcher, public IComputerOpponent, public IDuelClock {
public:
    // The playback holds only a reference, so the replay must outlive it. PlayReplay keeps both
    // within one call.
    explicit TPlayback(const TReplay& replay) : replay_(replay) {}

    TPlaybackResult Run(IDuelLogSink* log);

    // Runs before each action. It first checks the hash recorded after the previous action, then
    // checks that this action, its player and the seed match the next record. next_ advances only
    // when all of them agree, and Run reads that advance as proof the action started.
    void ActionStarting(const TDuel& duel, const TDuelAction& action) override {
        if (!error_.empty()) return;
        const std::size_t n = next_ + 1;
        // Before the first action there is no earlier hash to compare.
        if (next_ > 0 && !HashMatches(duel)) return;
        if (next_ >= replay_.actions.size()) {
            Fail("the duel goes on after the last action (" + std::to_string(next_) +
                 "): " + ActionText(action, duel.state.current));
            return;
        }
        const TReplayAction& r = replay_.actions[next_];
        if (!SameAction(action, r.action) || duel.state.current != r.player) {
            Fail("action " + std::to_string(n) + " is \"" + ActionText(action, duel.state.current) +
                 "\", the replay says \"" + ActionText(r.action, r.player) + "\"");
        } else if (duel.seed != r.seed) {
            Fail("the seed before action " + std::to_string(n) + " is " + std::to_string(duel.seed) +
                 ", the replay says " + std::to_string(r.seed));
        } else {
            ++next_;
        }
    }

    // A duel decided before all records are used is a failure. Otherwise the hash after the last
    // action is checked here, because no further ActionStarting will come.
    void DuelDecided(const TDuel& duel) override {
        if (!error_.empty()) return;
        if (next_ < replay_.actions.size()) {
            Fail("the duel was decided after action " + std::to_string(next_) + " of " +
                 std::to_string(replay_.actions.size()));
        } else if (next_ > 0) {
            HashMatches(duel);
        }
    }

    // The computer plays what the file says, with the seed its own choice left. The
    // turn flow trusts its computer, so the file's action passes the checks first.
    TDuelAction ChooseAction(TDuel& duel) override {
        if (error_.empty() && next_ >= replay_.actions.size()) {
            Fail("a computer is asked for an action after the last one (" + std::to_string(next_) + ")");
        }
        // If the check above just failed, error_ is set and this branch is skipped, so
        // actions[next_] is never read past the end.
        if (error_.empty()) {
            const TReplayAction& r = replay_.actions[next_];
            if (r.player != duel.state.current) {
                Fail("action " + std::to_string(next_ + 1) + " is the computer's (player " +
                     std::to_string(duel.state.current) + "), the replay says \"" +
                     ActionText(r.action, r.player) + "\"");
            } else if (std::string refusal = CheckAction(duel, r.action); !refusal.empty()) {
                Fail("action " + std::to_string(next_ + 1) + " (" + ActionText(r.action, r.player) +
                     ") is not possible: " + refusal);
            } else {
                // The recorded seed replaces whatever the duel's generator holds, so the action
                // starts from the same state as in the recorded duel.
                duel.seed = r.seed;
                return r.action;
            }
        }
        return {}; // ends the turn: after a difference the duel only runs out
    }

    // The time limit is the only timed rule that changes a duel, and it can strike
    // only in the last action, as it decides the duel.
    std::int64_t NowMs() override {
        // The clock reads 0 throughout and shows the recorded elapsed time only once every record
        // has been matched in a replay that ended by the time limit.
        const bool last = !replay_.actions.empty() && next_ >= replay_.actions.size();
        return replay_.end == TReplayEnd::kTimeLimit && last ? replay_.limitElapsedMs : 0;
    }

private:
    bool HashMatches(const TDuel& duel) {
        const std::int32_t hash = DuelHash(duel.state);
        // The hash after action next_ is stored in record next_ - 1. Both callers reach this only
        // with next_ > 0.
        const std::int32_t recorded = replay_.actions[next_ - 1].hash;
        if (hash == recorded) return true;
        Fail("the duel hash after action " + std::to_string(next_) + " is " + std::to_string(hash) +
             ", the replay says " + std::to_string(recorded));
        return false;
    }
    void Fail(std::string why) {
        // Only the first failure is kept, since later differences usually follow from it.
        if (error_.empty()) error_ = std::move(why);
    }

    const TReplay& replay_;
    std::size_t next_ = 0;
    std::string error_;
};

TPlaybackResult TPlayback::Run(IDuelLogSink* log) {
    const auto duel = std::make_unique<TDuel>(); // a large record: keep it off the stack
    duel->info = replay_.info;
    duel->seed = replay_.seed;
    duel->flags.online = replay_.rules.online;
    duel->flags.onlineVsComputer = replay_.rules.onlineVsComputer;
    duel->flags.league = replay_.rules.league;
    duel->flags.autoEndTurn = replay_.rules.autoEndTurn;
    // The rule parts get this playback as their computer opponent, so computer seats answer
    // through ChooseAction.
    duel->parts = RulesDuelParts(this);
    // The host starts empty, and this playback becomes its clock and watcher. The log is replaced
    // only when one is given, so playback runs headless otherwise.
    duel->host = NullDuelHost();
    duel->host.clock = this;
    duel->host.watcher = this;
    if (log != nullptr) duel->host.log = log;

    TPlaybackResult result;
    if (std::string refusal = DuelStart(*duel); !refusal.empty()) {
        result.error = "the duel cannot start: " + refusal;
        return result;
    }
    DuelBegin(*duel);
    const std::vector<TReplayAction>& actions = replay_.actions;
    while (error_.empty() && duel->state.winner == 0 && next_ < actions.size()) {
        const TReplayAction& r = actions[next_];
        const std::string n = std::to_string(next_ + 1);
        const int current = duel->state.current;
        // This loop plays only the seats of persons. A record that falls to a computer seat at
        // this point means the turn order differs from the recording.
        if (r.player != current || IsComputer(duel->Info(current).controller)) {
            Fail("player " + std::to_string(current) + " is on move at action " + n + ", the replay says \"" +
                 ActionText(r.action, r.player) + "\"");
            break;
        }
        if (std::string refusal = CheckAction(*duel, r.action); !refusal.empty()) {
            Fail("action " + n + " (" + ActionText(r.action, r.player) + ") is not possible: " + refusal);
            break;
        }
        // Whoever chose the action may have drawn from the duel's generator (a computer
        // playing a person's seat does): the action starts from the seed recorded.
        duel->seed = r.seed;
        // If next_ is unchanged after RunAction, ActionStarting never accepted the action, so it
        // did not start.
        const std::size_t before = next_;
        RunAction(*duel, r.action);
        if (error_.empty() && next_ == before) Fail("action " + n + " did not run");
    }
    // The final checks run only after a clean run: every record used, a winner found, and that
    // winner the recorded one.
    if (error_.empty()) {
        if (next_ < actions.size()) {
            Fail("the duel was decided after action " + std::to_string(next_) + " of " +
                 std::to_string(actions.size()));
        } else if (duel->state.winner == 0) {
            Fail("the duel is not decided after the last action (" + std::to_string(next_) + ")");
        } else if (duel->state.winner != replay_.winner) {
            Fail("player " + std::to_string(duel->state.winner) + " wins, the replay says player " +
                 std::to_string(replay_.winner));
        }
    }
    // The result is filled in even after a failure, showing how far the playback got and the state
    // it reached.
    result.error = error_;
    result.actionsRun = next_;
    result.winner = duel->state.winner;
    result.turns = duel->state.turnNumber;
    result.hash = DuelHash(duel->state);
    return result;
}

} // namespace

// Payload order: rule byte, seed, both participants, winner, end kind, elapsed milliseconds,
// action count, then the action records. DecodeReplay reads them in the same order.
std::vector<std::uint8_t> EncodeReplay(const TReplay& replay) {
    TByteWriter payload;
    payload.U8(RuleBits(replay.rules));
    payload.U32(replay.seed);
    for (const TPlayerInfo& info : replay.info) EncodePlayerInfo(payload, info);
    payload.U8(replay.winner);
    payload.U8(static_cast<std::uint8_t>(replay.end));
    payload.U32(replay.limitElapsedMs);
    // The count lets the decoder require that the records fill the remaining bytes exactly.
    payload.U32(static_cast<std::uint32_t>(replay.actions.size()));
    for (const TReplayAction& r : replay.actions) {
        payload.U8(static_cast<std::uint8_t>(r.action.kind));
        payload.U8(r.player);
        payload.U8(static_cast<std::uint8_t>(r.action.index));
        payload.I16(static_cast<std::int16_t>(r.action.target));
        payload.U32(r.seed);
        payload.I32(r.hash);
    }
    return SealReplayPayload(payload.Data());
}

std::vector<std::uint8_t> SealReplayPayload(std::span<const std::uint8_t> payload) {
    // The header is the magic, a 16-bit version, the 32-bit payload size and the 32-bit CRC of the
    // payload alone.
    TByteWriter out(kReplayHeaderSize + payload.size());
    out.Bytes({reinterpret_cast<const std::uint8_t*>(kMagic.data()), kMagic.size()});
    out.U16(kReplayVersion);
    out.U32(static_cast<std::uint32_t>(payload.size()));
    out.U32(Crc32(payload));
    out.Bytes(payload);
    return out.Take();
}

TReplay DecodeReplay(std::span<const std::uint8_t> bytes) {
    const auto refuse = [](const std::string& why) { throw TDecodeError("replay file: " + why); };
    // The magic is checked before the header length, so a short file of another kind gets the
    // clearer message.
    if (bytes.size() < kMagic.size() ||
        !std::equal(kMagic.begin(), kMagic.end(), reinterpret_cast<const char*>(bytes.data()))) {
        refuse("not a replay (it does not begin with \"DMREPLAY\")");
    }
    if (bytes.size() < kReplayHeaderSize) {
        refuse("truncated in its header (" + std::to_string(bytes.size()) + " of " +
               std::to_string(kReplayHeaderSize) + " bytes)");
    }
    // The header is read from its own slice, so no header field can be taken from payload bytes.
    TByteReader header(bytes.first(kReplayHeaderSize), "replay file");
    header.Skip(kMagic.size());
    const std::uint16_t version = header.U16();
    if (version != kReplayVersion) {
        refuse("version " + std::to_string(version) + ", this program reads version " +
               std::to_string(kReplayVersion));
    }
    const std::uint32_t size = header.U32();
    const std::uint32_t checksum = header.U32();
    const auto payload = bytes.subspan(kReplayHeaderSize);
    // The size must match exactly. Truncated and extended files are both refused before the
    // checksum is computed.
    if (payload.size() < size) {
        refuse("truncated (" + std::to_string(payload.size()) + " of " + std::to_string(size) +
               " bytes after the header)");
    }
    if (payload.size() > size) {
        refuse(std::to_string(payload.size() - size) + " unexpected bytes after its end");
    }
    if (Crc32(payload) != checksum) refuse("damaged or altered (its checksum does not match)");

    // Offsets in messages count from the start of the file.
    TByteReader in(bytes, "replay file");
    in.Skip(kReplayHeaderSize);
    TReplay replay;
    const std::uint8_t rules = in.U8();
    // Bits outside the four known flags are refused, for example a rule byte of 16.
    if ((rules & ~(kRuleOnline | kRuleOnlineVsComputer | kRuleLeague | kRuleAutoEndTurn)) != 0) {
        in.Fail(kReplayHeaderSize, "unknown rule bits " + std::to_string(rules));
    }
    replay.rules = {(rules & kRuleOnline) != 0, (rules & kRuleOnlineVsComputer) != 0,
                    (rules & kRuleLeague) != 0, (rules & kRuleAutoEndTurn) != 0};
    replay.seed = in.U32();
    for (TPlayerInfo& info : replay.info) info = DecodeParticipant(in);
    const std::size_t resultAt = in.Offset();
    replay.winner = in.U8();
    if (replay.winner != 1 && replay.winner != 2)
        in.Fail(resultAt, "no winner " + std::to_string(replay.winner));
    const std::uint8_t end = in.U8();
    if (end != static_cast<std::uint8_t>(TReplayEnd::kRules) &&
        end != static_cast<std::uint8_t>(TReplayEnd::kTimeLimit)) {
        in.Fail(resultAt + 1, "no way of ending " + std::to_string(end));
    }
    replay.end = static_cast<TReplayEnd>(end);
    replay.limitElapsedMs = in.U32();
    const std::size_t countAt = in.Offset();
    const std::uint32_t count = in.U32();
    // The count is checked against its bound and the exact remaining bytes before reserve, so a
    // forged count cannot cause a huge allocation.
    if (count > kMaxReplayActions || count * kReplayActionSize != in.Remaining()) {
        in.Fail(countAt, std::to_string(count) + " actions do not fit the " + std::to_string(in.Remaining()) +
                             " bytes left");
    }
    replay.actions.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) replay.actions.push_back(DecodeAction(in));
    // Runs after all records are read, as a final guard that no byte is left unread.
    in.ExpectEnd();
    return replay;
}

TReplay ReadReplayFile(const std::filesystem::path& path) {
    // Reading is capped at 64u << 20 bytes, which is 64 MiB.
    const std::vector<std::uint8_t> bytes = ReadWholeFile(path, 64u << 20);
    try {
        return DecodeReplay(bytes);
    } catch (const TDecodeError& e) {
        // The path is put in front of the decoder's message, so the caller knows which file
        // failed.
        throw TDecodeError(path.string() + ": " + e.what());
    }
}

std::filesystem::path WriteReplay(const std::filesystem::path& folder, const TReplay& replay,
                                  std::chrono::system_clock::time_point when) {
    const std::string stamp = TimeStamp(when);
    const std::string names = NamePart(replay.info[0]) + "_vs_" + NamePart(replay.info[1]);
    // Replays of the same millisecond follow each other by a counter.
    int counter = 0;
    for (const std::filesystem::path& p : ReplaysIn(folder)) {
        const std::string name = p.filename().string();
        // The counter starts past the highest one already used with the same stamp. Example: with
        // "-000" and "-001" present it becomes 2. The substr skips the dash after the stamp.
        if (name.starts_with(stamp))
            counter = std::max(counter, std::stoi(name.substr(stamp.size() + 1, 3)) + 1);
    }
    // The counter has three digits in the name. A fourth digit would no longer match
    // ReplayNamePattern.
    if (counter > 999) throw TFileError("too many replays in one millisecond in " + folder.string());
    char number[8];
    std::snprintf(number, sizeof number, "-%03d", counter);
    const std::filesystem::path path =
        folder / (stamp + number + "_" + names + std::string(kReplayExtension));
    WriteFileAtomic(path, EncodeReplay(replay));

    // The folder is listed again so the new file counts. The oldest files are removed until
    // kReplaysKept remain.
    const std::vector<std::filesystem::path> all = ReplaysIn(folder);
    for (std::size_t i = 0; i + kReplaysKept < all.size(); ++i) {
        std::error_code ec; // one that cannot be removed now goes at a later write
        std::filesystem::remove(all[i], ec);
    }
    return path;
}

std::filesystem::path UserReplayFolder() {
    return UserPath("replays");
}

void TReplayRecorder::DuelStarting(const TDuel& duel) {
    // Each duel starts from an empty replay, copying the rules, the seed and the participants that
    // the playback restores.
    replay_ = {};
    replay_.rules = {duel.flags.online, duel.flags.onlineVsComputer, duel.flags.league,
                     duel.flags.autoEndTurn};
    replay_.seed = duel.seed;
    replay_.info = duel.info;
    recording_ = true;
    finished_ = false;
    lastFile_.clear();
    lastError_.clear();
}

void TReplayRecorder::ActionStarting(const TDuel& duel, const TDuelAction& action) {
    if (!recording_) return;
    // The hash after an action is known only when the next action starts or the duel is decided.
    // It is therefore written into the previous record here.
    if (!replay_.actions.empty()) replay_.actions.back().hash = DuelHash(duel.state);
    TReplayAction r;
    r.action = {action.kind, action.index, action.target, 0};
    r.player = duel.state.current;
    // This is the seed before the action, which the playback sets back before running it.
    r.seed = duel.seed;
    replay_.actions.push_back(r);
}

void TReplayRecorder::TimeLimitReached(const TDuel& duel) {
    if (!recording_) return;
    replay_.end = TReplayEnd::kTimeLimit;
    const std::int64_t age = duel.host.clock->NowMs() - duel.startTimeMs;
    // The elapsed time is clamped into the 32-bit field, so a negative age or a huge one cannot
    // wrap.
    replay_.limitElapsedMs = static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(age, 0, std::numeric_limits<std::uint32_t>::max()));
}

void TReplayRecorder::DuelDecided(const TDuel& duel) {
    if (!recording_) return;
    // Recording stops here, so later calls do nothing until the next DuelStarting.
    recording_ = false;
    finished_ = true;
    if (!replay_.actions.empty()) replay_.actions.back().hash = DuelHash(duel.state);
    replay_.winner = duel.state.winner;
    // With no folder set, the finished replay is kept only in memory.
    if (folder_.empty()) return;
    try {
        lastFile_ = WriteReplay(folder_, replay_);
    } catch (const std::exception& e) {
        // A failed write does not reach the duel. The message is kept in lastError_ and written to
        // the log file.
        lastError_ = e.what();
        duel.host.log->WriteFile("Replay not written - " + lastError_);
    }
}

TPlaybackResult PlayReplay(const TReplay& replay, IDuelLogSink* log) {
    TPlayback playback(replay);
    return playback.Run(log);
}

} // namespace dm
