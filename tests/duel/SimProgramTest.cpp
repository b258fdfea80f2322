// The duelmoor-sim program as a user runs it: mirrored random and computer duels
// that must agree on both engines, repeatable JSON lines, the plain-text log,
// scenario files, and bad arguments or scenario files refused with status 2 and a
// message before anything is played. The runs are small: under the sanitizers the
// two classic decks of a duel take about half a second to make; the long runs
// (thousands of duels) belong to a Release build.
#include "support/TestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace dm {
namespace {

struct TRun {
    int status = -1;
    std::string out;
    std::string err;
};

// The program is built next to this test program.
std::filesystem::path SimPath() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "duelmoor-sim";
}

// Runs the program with arguments (no shell quoting needed for these).
TRun Sim(const std::string& args) {
    const auto out = test::TempDir() / "sim.out";
    const auto err = test::TempDir() / "sim.err";
    const std::string command =
        "'" + SimPath().string() + "' " + args + " > '" + out.string() + "' 2> '" + err.string() + "'";
    const int raw = std::system(command.c_str());
    TRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = test::ReadText(out);
    run.err = test::ReadText(err);
    return run;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The output without the times, which are the only thing allowed to differ.
std::string WithoutTimes(const std::string& text) {
    static const std::regex times(R"(("ms":[0-9.]+)|(duels per second [0-9.]+))");
    return std::regex_replace(text, times, "");
}

TEST(SimProgram, MirroredRandomDuelsAgree) {
    const TRun run = Sim("--p1 random --p2 random --games 12 --mirror --seed 100");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 1u) << run.out;
    EXPECT_TRUE(std::regex_match(
        lines[0],
        std::regex(
            R"(duels 12, side 1 \(random\) wins \d+, side 2 \(random\) wins \d+, mean turns [0-9.]+, duels per second [0-9.]+)")))
        << lines[0];
}

// Random duels whose two engines once fell out of step (a two-sided spell hit the
// players in the engine's own order).
TEST(SimProgram, MirroredDuelsThatOnceDivergedAgree) {
    for (const char* seed : {"8496", "2171", "100034"}) {
        const TRun run = Sim(std::string("--p1 random --p2 random --games 1 --mirror --seed ") + seed);
        EXPECT_EQ(run.status, 0) << "seed " << seed << ": " << run.err;
    }
}

TEST(SimProgram, MirroredComputerDuelsAgree) {
    const TRun run = Sim("--p1 ai5 --p2 ai3 --games 1 --mirror --seed 4");
    EXPECT_EQ(run.status, 0) << run.err;
    const TRun low = Sim("--p1 ai1 --p2 ai2 --games 1 --mirror --seed 9");
    EXPECT_EQ(low.status, 0) << low.err;
}

TEST(SimProgram, JsonLinesRepeat) {
    const std::string args = "--p1 random --p2 ai1 --games 2 --seed 7 --json";
    const TRun first = Sim(args);
    ASSERT_EQ(first.status, 0) << first.err;
    const std::vector<std::string> lines = Lines(first.out);
    ASSERT_EQ(lines.size(), 3u);
    const std::regex json(
        R"(\{"seed":(7|8),"winner":[12],"turns":\d+,"actions":\d+,"hash":-?\d+,"ms":[0-9.]+\})");
    for (std::size_t i = 0; i < 2; ++i) EXPECT_TRUE(std::regex_match(lines[i], json)) << lines[i];
    EXPECT_EQ(WithoutTimes(Sim(args).out), WithoutTimes(first.out));
}

TEST(SimProgram, LogIsPlainText) {
    const TRun run = Sim("--games 1 --seed 3 --log");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("== duel 1, seed 3 ==\n"), std::string::npos);
    EXPECT_NE(run.out.find(" ends turn --\n"), std::string::npos);
    EXPECT_NE(run.out.find(" is defeated!\n"), std::string::npos);
    EXPECT_EQ(run.out.find('^'), std::string::npos);
    EXPECT_EQ(run.out.find('~'), std::string::npos);
}

TEST(SimProgram, ScenarioFiles) {
    const auto file = test::TempDir() / "bolt.txt";
    test::WriteText(file,
                    "# Fire Bolt on the Ice Guard\np1* mana=3 hand=FireBolt\np2 slots=IceGuard\nuse 1 -1\n");
    const TRun run = Sim("--scenario '" + file.string() + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("p1* life=40 mana=2 power=0 slots=.,.,.,.,.,. hand= "), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("p2 life=40 mana=0 power=0 slots=IceGuard:11,"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("log:\nP1 cast Fire Bolt\n"), std::string::npos) << run.out;

    const auto bad = test::TempDir() / "bad.txt";
    test::WriteText(bad, "p1* mana=0 hand=FireBolt\np2 slots=IceGuard\nuse 1 -1\n");
    const TRun refused = Sim("--scenario '" + bad.string() + "' --log");
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("line 3: refused: "), std::string::npos) << refused.err;
    EXPECT_EQ(refused.out, "");
}

std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Every recorded duel plays back with each hash matching, printing its duel log; a
// damaged file is refused before anything is played, and a file whose actions were
// rewritten (and sealed again) stops at the first hash that differs.
TEST(SimProgram, RecordedDuelsPlayBack) {
    const auto folder = test::TempDir() / "replays";
    const TRun run =
        Sim("--p1 random --p2 random --games 2 --seed 41 --mirror --record '" + folder.string() + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    const TRun computer = Sim("--p1 ai1 --p2 random --games 1 --seed 9 --record '" + folder.string() + "'");
    ASSERT_EQ(computer.status, 0) << computer.err;
    const std::vector<std::filesystem::path> files = FilesIn(folder);
    ASSERT_EQ(files.size(), 3u);
    for (const auto& file : files) {
        const TRun played = Sim("--replay '" + file.string() + "'");
        EXPECT_EQ(played.status, 0) << file << ": " << played.err;
        EXPECT_NE(played.out.find(" ends turn --\n"), std::string::npos) << played.out;
        EXPECT_TRUE(std::regex_search(
            played.out,
            std::regex(
                R"(is defeated!\nreplay: \d+ actions, \d+ turns, every duel hash matches; Side [12] \((random|ai1)\) wins\n$)")))
            << played.out;
    }

    std::vector<std::uint8_t> bytes = test::ReadBytes(files[0]);
    bytes[30] ^= 1;
    const auto altered = test::TempDir() / "altered.replay";
    test::WriteBytes(altered, bytes);
    const TRun refused = Sim("--replay '" + altered.string() + "'");
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("altered.replay: replay file: damaged or altered"), std::string::npos)
        << refused.err;
    EXPECT_EQ(refused.out, "");

    // The last action's hash, changed and sealed with a fresh checksum.
    bytes = test::ReadBytes(files[1]);
    bytes[bytes.size() - 4] ^= 1; // the low byte
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 18; i < bytes.size(); ++i) {
        crc ^= bytes[i];
        for (int k = 0; k < 8; ++k) crc = (crc & 1u) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    for (std::size_t i = 0; i < 4; ++i) bytes[14 + i] = static_cast<std::uint8_t>(~crc >> (8 * i));
    test::WriteBytes(altered, bytes);
    const TRun mismatch = Sim("--replay '" + altered.string() + "'");
    EXPECT_EQ(mismatch.status, 3);
    EXPECT_TRUE(std::regex_search(
        mismatch.err, std::regex("the replay does not play back: the duel hash after action \\d+ is")))
        << mismatch.err;
}

TEST(SimProgram, BadArgumentsAreRefused) {
    struct TCase {
        const char* args;
        const char* message;
    };
    const TCase cases[] = {
        {"--p1 ai6", "--p1 must be random or ai1..ai5"},
        {"--p2", "--p2 needs a value"},
        {"--games 0", "--games needs a number from 1"},
        {"--games 12x", "--games needs a number"},
        {"--seed -1", "--seed needs a number from 0 to 4294967295"},
        {"--seed 4294967296", "--seed needs a number"},
        {"--fast", "unknown argument \"--fast\""},
        {"--scenario", "--scenario needs a value"},
        {"--scenario x.txt --mirror", "--scenario may be combined only with --log"},
        {"--scenario /nonexistent/file.txt", "cannot read the scenario file"},
        {"--replay", "--replay needs a value"},
        {"--replay -v", "--replay needs a file name"},
        {"--record --mirror", "--record needs a folder"},
        {"--replay x.replay --games 2", "--replay takes no other option"},
        {"--replay x.replay --seed 1", "--replay takes no other option"},
        {"--replay /nonexistent/x.replay", "/nonexistent/x.replay"},
    };
    for (const TCase& c : cases) {
        const TRun run = Sim(c.args);
        EXPECT_EQ(run.status, 2) << c.args;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args << ": " << run.err;
        EXPECT_EQ(run.out, "") << c.args;
    }
}

} // namespace
} // namespace dm
