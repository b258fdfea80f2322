// Every program of the build keeps the same command-line manners: "--help" prints
// its usage on stdout and ends with status 0; an argument it does not take prints
// the usage on stderr and ends with status 2; every message ends in a newline. The
// build hands this test the names of all its programs, so a new one is checked too.
#include "support/TestSupport.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace dm {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Programs() {
    std::vector<std::string> names;
    std::string_view list = DM_PROGRAMS;
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        names.emplace_back(list.substr(0, comma));
        list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
    }
    return names;
}

struct TRun {
    int status = -1; // the exit status; -1 when killed or still running at the limit
    std::string out;
    std::string err;
};

// Runs a program with one argument in the test's folder, with a time limit (a program
// that ignored the argument might set off on a long run).
TRun RunProgram(const std::string& program, const std::string& arg) {
    const fs::path outFile = test::TempDir() / "run.out";
    const fs::path errFile = test::TempDir() / "run.err";
    const std::string path = test::BuildPath("bin/" + program).string();
    const pid_t child = fork();
    if (child == 0) {
        const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
            chdir(test::TempDir().c_str()) != 0) {
            _exit(127);
        }
        execl(path.c_str(), path.c_str(), arg.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    TRun run;
    if (child < 0) return run;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            status = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (status != -1 && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    run.out = test::ReadText(outFile);
    run.err = test::ReadText(errFile);
    return run;
}

TEST(Programs, HelpGoesToStdoutAndAnUnknownArgumentIsRefused) {
    const std::vector<std::string> programs = Programs();
    ASSERT_FALSE(programs.empty());
    for (const std::string& program : programs) {
        SCOPED_TRACE(program);
        const TRun help = RunProgram(program, "--help");
        EXPECT_EQ(help.status, 0);
        EXPECT_TRUE(help.out.ends_with('\n')) << help.out;
        EXPECT_EQ(help.err, "");

        const TRun unknown = RunProgram(program, "--no-such-option");
        EXPECT_EQ(unknown.status, 2);
        EXPECT_EQ(unknown.out, "");
        EXPECT_NE(unknown.err.find("usage: "), std::string::npos) << unknown.err;
        EXPECT_NE(unknown.err.find("--no-such-option"), std::string::npos) << unknown.err;
        EXPECT_TRUE(unknown.err.ends_with('\n'));
    }
}

} // namespace
} // namespace dm
