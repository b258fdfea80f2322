// Replays: duels recorded through the host's watcher play back on the engine alone
// with every hash matching (peers, a person against the computer, duels between
// computers decided by the rules or by the league's time limit, classic decks), the
// file reads back as written, damaged, altered and impossible replays are refused
// with a message naming the cause, and the replays folder keeps the newest 100.
#include "duel/DuelReplay.h"

#include "duel/CardActions.h"
#include "duel/ClassicDeck.h"
#include "duel/ComputerOpponent.h"
#include "duel/DuelFixtures.h"
#include "duel/DuelRandom.h"
#include "duel/HeadlessDuel.h"
#include "duel/RandomComputer.h"
#include "duel/TurnFlow.h"
#include "platform/ByteCodec.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace dm {
namespace {

constexpr int kActionLimit = 20000;

// Ten cards of three copies each, picked from seed, none of them online-only.
TDeck PickedDeck(std::uint32_t seed) {
    TDeck deck;
    deck.name.Set("Picked");
    std::vector<bool> used(kCardCount + 1, false);
    for (std::size_t entry = 1; entry <= 10;) {
        const auto card = static_cast<CardId>(1 + Random(seed, kCardCount));
        if (used[card] || CardInfo(card).onlineOnly != 0) continue;
        used[card] = true;
        deck.Entry(entry++) = {card, 3};
    }
    return deck;
}

// A clock that moves on by step at every reading.
class TSteppingClock : public IDuelClock {
public:
    explicit TSteppingClock(std::int64_t step) : step_(step) {}
    std::int64_t NowMs() override { return now_ += step_; }

private:
    std::int64_t now_ = 0;
    std::int64_t step_;
};

// One duel to record: its participants, seed and rules, and who plays the computers.
struct TSetup {
    TPlayerInfo one;
    TPlayerInfo two;
    std::uint32_t seed = 0;
    TDuelFlags flags;
    IComputerOpponent* computer = nullptr;
    IDuelClock* clock = nullptr;
};

struct TRecorded {
    TReplay replay;
    int winner = 0;
    std::int32_t hash = 0;
};

// Plays setup to its end: computers through the engine, every other seat by random
// legal actions, as clicks and peer messages come in.
TRecorded Record(const TSetup& setup) {
    TReplayRecorder recorder;
    const auto duel = std::make_unique<TDuel>();
    duel->info = {setup.one, setup.two};
    duel->seed = setup.seed;
    duel->flags = setup.flags;
    duel->parts = RulesDuelParts(setup.computer);
    duel->host.watcher = &recorder;
    if (setup.clock != nullptr) duel->host.clock = setup.clock;
    EXPECT_EQ(DuelStart(*duel), "");
    DuelBegin(*duel);
    TRandomChooser chooser;
    chooser.NewDuel(setup.seed * 3 + 1);
    for (int n = 0; duel->state.winner == 0 && n < kActionLimit; ++n) {
        RunAction(*duel, chooser.Choose(*duel));
    }
    EXPECT_TRUE(recorder.Finished());
    return {recorder.Replay(), duel->state.winner, DuelHash(duel->state)};
}

// Plays the recording back through the file's bytes.
void ExpectPlaysBack(const TRecorded& recorded, const std::string& what) {
    ASSERT_NE(recorded.winner, 0) << what;
    const std::vector<std::uint8_t> bytes = EncodeReplay(recorded.replay);
    const TReplay read = DecodeReplay(bytes);
    EXPECT_EQ(read, recorded.replay) << what;
    const TPlaybackResult played = PlayReplay(read);
    EXPECT_EQ(played.error, "") << what;
    EXPECT_EQ(played.actionsRun, recorded.replay.actions.size()) << what;
    EXPECT_EQ(played.winner, recorded.winner) << what;
    EXPECT_EQ(played.hash, recorded.hash) << what;
}

TSetup PeersDuel(std::uint32_t seed) {
    TSetup s;
    s.one = test::MakeInfo("North", kRemotePeer, PickedDeck(seed * 2));
    s.two = test::MakeInfo("South", kRemotePeer, PickedDeck(seed * 2 + 1));
    s.seed = seed;
    return s;
}

TEST(DuelReplay, PeerDuelsPlayBack) {
    for (std::uint32_t seed = 1; seed <= 40; ++seed)
        ExpectPlaysBack(Record(PeersDuel(seed)), "seed " + std::to_string(seed));
}

// A person against the computer at every level: the person's seat moves to player 2,
// the coin may give the first move to either, the computer's turns run inside the
// engine, and with the option on the engine ends the person's turns by itself.
TEST(DuelReplay, PersonAgainstComputerPlaysBack) {
    test::TRandomComputer computer(5);
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        TSetup s;
        const int level = 1 + static_cast<int>(seed % 5);
        const bool personFirst = seed % 2 == 0;
        const TPlayerInfo person = test::MakeInfo("Rowan", kLocalHuman, PickedDeck(seed * 5));
        const TPlayerInfo machine = test::MakeInfo("Ogre", level, PickedDeck(seed * 5 + 1));
        s.one = personFirst ? person : machine;
        s.two = personFirst ? machine : person;
        s.seed = seed;
        s.flags.autoEndTurn = seed % 3 == 0;
        s.computer = &computer;
        ExpectPlaysBack(Record(s), "seed " + std::to_string(seed));
    }
}

// The real computer draws its noise from the duel's generator before each action.
TEST(DuelReplay, RealComputerPlaysBack) {
    TComputerOpponent computer;
    TSetup s;
    s.one = test::MakeInfo("Rowan", kLocalHuman, PickedDeck(11));
    s.two = test::MakeInfo("Ogre", 1, PickedDeck(12));
    s.seed = 77;
    s.computer = &computer;
    const TRecorded recorded = Record(s);
    ExpectPlaysBack(recorded, "level 1");
    const auto byComputer = std::count_if(recorded.replay.actions.begin(), recorded.replay.actions.end(),
                                          [](const TReplayAction& a) { return a.player == 1; });
    EXPECT_GT(byComputer, 0);
}

// Two computers in a league duel play without display; a clock that runs fast makes
// the time limit decide some of them, which must decide the playback alike.
TEST(DuelReplay, ComputerDuelsPlayBackWithTheTimeLimit) {
    test::TRandomComputer computer(9);
    int timedOut = 0;
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        TSteppingClock clock(seed % 2 == 0 ? 100 : 0);
        TSetup s;
        s.one = test::MakeInfo("Ogre", 2, PickedDeck(seed * 7));
        s.two = test::MakeInfo("Troll", 4, PickedDeck(seed * 7 + 1));
        s.seed = seed;
        s.flags.league = true;
        s.computer = &computer;
        s.clock = &clock;
        const TRecorded recorded = Record(s);
        timedOut += recorded.replay.end == TReplayEnd::kTimeLimit ? 1 : 0;
        EXPECT_EQ(recorded.replay.end == TReplayEnd::kTimeLimit, recorded.replay.limitElapsedMs > 4000);
        ExpectPlaysBack(recorded, "seed " + std::to_string(seed));
    }
    EXPECT_GT(timedOut, 0);
    EXPECT_LT(timedOut, 12);
}

// Classic decks are dealt in the generator's order, and the coin swaps them.
TEST(DuelReplay, ClassicDuelsPlayBack) {
    test::TRandomComputer computer(3);
    for (std::uint32_t seed : {21u, 22u}) {
        std::uint32_t generator = seed;
        TDeck one, two;
        GenerateClassicDeck(one, 0, generator);
        GenerateClassicDeck(two, 0, generator);
        TSetup s;
        s.one = test::MakeInfo("Ogre", 3, one, 0);
        s.two = test::MakeInfo("Rowan", kLocalHuman, two, 0);
        s.seed = generator;
        s.computer = &computer;
        ExpectPlaysBack(Record(s), "seed " + std::to_string(seed));
    }
}

// A recorded duel of a few dozen actions, as a file.
const TRecorded& Sample() {
    static const TRecorded sample = Record(PeersDuel(3));
    return sample;
}

std::string DecodeError(std::span<const std::uint8_t> bytes) {
    try {
        DecodeReplay(bytes);
    } catch (const TDecodeError& e) {
        return e.what();
    }
    return {};
}

TEST(DuelReplay, DamagedFilesAreRefused) {
    const std::vector<std::uint8_t> good = EncodeReplay(Sample().replay);
    struct TCase {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> change;
        const char* message;
    };
    const TCase cases[] = {
        {"empty", [](auto& b) { b.clear(); }, "not a replay"},
        {"bad magic", [](auto& b) { b[0] = 'X'; }, "not a replay (it does not begin with \"DMREPLAY\")"},
        {"short header", [](auto& b) { b.resize(12); }, "truncated in its header (12 of 18 bytes)"},
        {"version", [](auto& b) { b[8] = 2; }, "version 2, this program reads version 1"},
        {"payload cut", [](auto& b) { b.pop_back(); }, "truncated ("},
        {"bytes after", [](auto& b) { b.push_back(0); }, "1 unexpected bytes after its end"},
        {"seed altered", [](auto& b) { b[19] ^= 1; }, "damaged or altered (its checksum does not match)"},
        {"last hash altered", [](auto& b) { b.back() ^= 0x10; }, "damaged or altered"},
        {"checksum altered", [](auto& b) { b[14] ^= 0xFF; }, "damaged or altered"},
    };
    for (const TCase& c : cases) {
        std::vector<std::uint8_t> bytes = good;
        c.change(bytes);
        EXPECT_NE(DecodeError(bytes).find(c.message), std::string::npos)
            << c.name << ": " << DecodeError(bytes);
    }
    // Cut anywhere, the file is refused.
    for (std::size_t size = 0; size < good.size(); ++size) {
        EXPECT_NE(DecodeError(std::span(good).first(size)), "") << "cut at " << size;
    }
}

std::vector<std::uint8_t> SamplePayload() {
    const std::vector<std::uint8_t> file = EncodeReplay(Sample().replay);
    return {file.begin() + kReplayHeaderSize, file.end()};
}

TEST(DuelReplay, SealedFilesWithBadFieldsAreRefused) {
    const std::vector<std::uint8_t> payload = SamplePayload();
    ASSERT_EQ(DecodeError(SealReplayPayload(payload)), "");
    // Every field cut short, with size and checksum to match.
    for (std::size_t size = 0; size < payload.size(); ++size) {
        const std::string error = DecodeError(
            SealReplayPayload(std::vector<std::uint8_t>(payload.begin(), payload.begin() + size)));
        EXPECT_NE(error.find("replay file: "), std::string::npos) << "cut at " << size << ": " << error;
    }
    constexpr std::size_t kInfo = 1 + 4;             // participants begin here
    constexpr std::size_t kResult = kInfo + 2 * 272; // winner, end, elapsed, count
    constexpr std::size_t kFirstAction = kResult + 1 + 1 + 4 + 4;
    struct TCase {
        const char* name;
        std::size_t at;
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    const TCase cases[] = {
        {"rule bits", 0, {0x80}, "unknown rule bits 128 (offset 18)"},
        {"controller", kInfo + 264, {9, 0, 0, 0}, "no such kind of player (controller 9)"},
        {"deck kind", kInfo + 260, {7, 0, 0, 0}, "no such deck kind 7"},
        {"name length", kInfo, {30}, "string length 30 exceeds 24"},
        {"winner", kResult, {3}, "no winner 3"},
        {"end", kResult + 1, {9}, "no way of ending 9"},
        {"count", kResult + 6, {0xFF, 0xFF, 0, 0}, "65535 actions do not fit"},
        {"action kind", kFirstAction, {4}, "no such action (kind 4"},
        {"end turn with an index", kFirstAction, {0, 1, 3}, "no such action (kind 0, index 3"},
        {"player", kFirstAction + 1, {3}, "no player 3"},
        {"ability slot", kFirstAction, {3, 1, 7}, "no such action (kind 3, index 7"},
        {"target", kFirstAction, {1, 1, 1, 60, 0}, "no such action (kind 1, index 1, target 60)"},
        {"hash", kFirstAction + 9, {0x40, 0x42, 0x0F, 0}, "no duel hash 1000000"},
    };
    for (const TCase& c : cases) {
        std::vector<std::uint8_t> changed = payload;
        std::copy(c.bytes.begin(), c.bytes.end(), changed.begin() + static_cast<std::ptrdiff_t>(c.at));
        const std::string error = DecodeError(SealReplayPayload(changed));
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    }
}

// A card the deck does not hold.
CardId UnusedCard(const TDeck& deck) {
    for (CardId card = 1;; ++card) {
        const bool held = std::any_of(deck.entries.begin(), deck.entries.end(),
                                      [&](const TDeckEntry& e) { return e.card == card; });
        if (!held && CardInfo(card).onlineOnly == 0) return card;
    }
}

TEST(DuelReplay, PlaybackNamesTheFirstDifference) {
    const TReplay& good = Sample().replay;
    ASSERT_GT(good.actions.size(), 10u);
    struct TCase {
        const char* name;
        std::function<void(TReplay&)> change;
        const char* message;
    };
    const TCase cases[] = {
        {"a hash", [](TReplay& r) { r.actions[4].hash += 1; }, "the duel hash after action 5 is "},
        {"an impossible action",
         [](TReplay& r) {
             r.actions.insert(r.actions.begin(), {{3, 1, 0, 0}, 1, r.seed, 0});
         },
         "action 1 (player 1 uses the ability in slot 1 on target 0) is not possible: "},
        {"the wrong player", [](TReplay& r) { r.actions[0].player = 2; }, "player 1 is on move at action 1"},
        {"a deck", [](TReplay& r) { r.info[1].deck.Entry(1).card = UnusedCard(r.info[1].deck); },
         "the duel hash after action 1 is "},
        {"a bad deck", [](TReplay& r) { r.info[0].deck.Entry(1).copies = 9; }, "the duel cannot start: "},
        {"the last action gone", [](TReplay& r) { r.actions.pop_back(); },
         "the duel is not decided after the last action"},
        {"an action too many",
         [](TReplay& r) {
             r.actions.push_back({{0, 0, 0, 0}, 1, 0, 0});
         },
         "the duel was decided after action "},
        {"the winner", [](TReplay& r) { r.winner = static_cast<std::uint8_t>(3 - r.winner); },
         "wins, the replay says player "},
    };
    for (const TCase& c : cases) {
        TReplay changed = good;
        c.change(changed);
        const TPlaybackResult played = PlayReplay(changed);
        EXPECT_NE(played.error.find(c.message), std::string::npos) << c.name << ": " << played.error;
    }
}

// The computer plays only its own recorded moves, and only those it could take.
TEST(DuelReplay, PlaybackRefusesMovesOfTheWrongComputer) {
    test::TRandomComputer computer(4);
    TSetup s;
    s.one = test::MakeInfo("Ogre", 2, PickedDeck(31));
    s.two = test::MakeInfo("Troll", 3, PickedDeck(32));
    s.seed = 8;
    s.computer = &computer;
    TReplay replay = Record(s).replay;
    ASSERT_GT(replay.actions.size(), 3u);
    replay.actions[2].player = static_cast<std::uint8_t>(3 - replay.actions[2].player);
    EXPECT_NE(PlayReplay(replay).error.find("action 3 is the computer's (player "), std::string::npos)
        << PlayReplay(replay).error;
    // An action the computer could not take is refused before the turn flow runs it.
    replay.actions[2].player = static_cast<std::uint8_t>(3 - replay.actions[2].player);
    replay.actions[2].action = {kActionUseAbility, 6, 0, 0};
    EXPECT_NE(PlayReplay(replay).error.find("action 3 (player "), std::string::npos)
        << PlayReplay(replay).error;
}

// An end of turn that a smart hint replaced ran nothing, so it is not recorded, and
// the playback (which shows no hints) still ends the turns the person really ended.
TEST(DuelReplay, EndOfTurnReplacedByAHintIsNotRecorded) {
    test::TRecordingHost host;
    TReplayRecorder recorder;
    const auto duel = std::make_unique<TDuel>();
    duel->info = {test::MakeInfo("Rowan", kLocalHuman, PickedDeck(41)),
                  test::MakeInfo("Peer", kRemotePeer, PickedDeck(42))};
    duel->seed = 6;
    duel->host = host.Links();
    duel->host.watcher = &recorder;
    ASSERT_EQ(DuelStart(*duel), "");
    DuelBegin(*duel);
    TRandomChooser chooser;
    chooser.NewDuel(6);
    for (int n = 0; duel->state.winner == 0 && n < kActionLimit; ++n) {
        const bool person = duel->Info(duel->state.current).controller == kLocalHuman;
        host.showHint = person && n % 4 == 0;
        const std::size_t recorded = recorder.Replay().actions.size();
        if (host.showHint) {
            RunAction(*duel, {kActionEndTurn, 0, 0, 0});
            EXPECT_EQ(recorder.Replay().actions.size(), recorded);
        } else {
            RunAction(*duel, chooser.Choose(*duel));
        }
    }
    ExpectPlaysBack({recorder.Replay(), duel->state.winner, DuelHash(duel->state)}, "hints");
}

TEST(DuelReplay, RecorderWritesIntoTheUserRoot) {
    TReplayRecorder recorder(UserReplayFolder());
    TSetup s = PeersDuel(5);
    TRandomChooser chooser;
    const auto duel = std::make_unique<TDuel>();
    duel->info = {s.one, s.two};
    duel->seed = s.seed;
    duel->host.watcher = &recorder;
    ASSERT_EQ(DuelStart(*duel), "");
    DuelBegin(*duel);
    while (duel->state.winner == 0) {
        EXPECT_EQ(recorder.LastFile(), "");
        RunAction(*duel, chooser.Choose(*duel));
    }
    EXPECT_EQ(recorder.LastError(), "");
    EXPECT_EQ(recorder.LastFile().parent_path(), Roots().user / "replays");
    EXPECT_EQ(ReadReplayFile(recorder.LastFile()), recorder.Replay());
}

TEST(DuelReplay, FolderKeepsTheNewest100) {
    const std::filesystem::path folder = UserReplayFolder();
    test::WriteText(folder / "notes.txt", "mine");
    const auto start = std::chrono::system_clock::time_point{} + std::chrono::hours(24 * 365 * 57);
    std::vector<std::filesystem::path> written;
    for (int i = 0; i < 104; ++i) {
        // Two replays share each millisecond.
        written.push_back(WriteReplay(folder, Sample().replay, start + std::chrono::milliseconds(i / 2)));
    }
    EXPECT_EQ(written[0].filename(), "2026-12-18_00-00-00-000-000_North_vs_South.replay");
    EXPECT_EQ(written[1].filename(), "2026-12-18_00-00-00-000-001_North_vs_South.replay");
    std::vector<std::filesystem::path> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) left.push_back(entry.path());
    std::sort(left.begin(), left.end());
    ASSERT_EQ(left.size(), kReplaysKept + 1);
    EXPECT_EQ(left.back(), folder / "notes.txt");
    left.pop_back();
    EXPECT_EQ(left, std::vector(written.begin() + 4, written.end()));

    // A write that fails removes nothing.
    const std::filesystem::path blocked = folder / "blocked";
    test::WriteText(blocked, "a file where the folder should be");
    EXPECT_THROW(WriteReplay(blocked, Sample().replay), TFileError);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 102);
}

} // namespace
} // namespace dm
