// The main() of every test program. Each process gets a temporary folder that
// serves as the user root (and as XDG_DATA_HOME and HOME), so no test reads or
// writes the developer's own files; the folder is emptied before every test, so
// each test starts from a fresh user folder whether CTest runs it alone or the
// program runs whole, and it is removed at exit. Nothing here opens a window or a
// sound device.
#include "platform/Files.h"
#include "platform/ProgramUsage.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <system_error>

namespace dm::test {
namespace {

std::filesystem::path MakeTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "duelmoor-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    return pattern;
}

std::filesystem::path& TempDirSlot() {
    static std::filesystem::path dir;
    return dir;
}

// Empties the temporary folder and points the roots at it (an empty data root and
// the user folder), so nothing a test leaves behind reaches the next one.
void ResetTempDir() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(TempDir(), ec)) {
        std::filesystem::remove_all(entry.path(), ec);
        if (ec) ADD_FAILURE() << "cannot clear " << entry.path() << ": " << ec.message();
    }
    std::filesystem::create_directories(TempDir() / "user");
    SetRoots({TempDir() / "data", TempDir() / "user"});
}

class TFreshFolderPerTest final : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { ResetTempDir(); }
};

} // namespace

const std::filesystem::path& TempDir() {
    return TempDirSlot();
}

} // namespace dm::test

int main(int argc, char** argv) {
    using namespace dm::test;
    // GoogleTest takes its own flags and prints them for "--help" (and its other
    // spellings, left in place); any other argument is refused.
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h" || arg == "-?" || arg == "/?") continue;
        const std::string program = std::filesystem::path(argv[0]).filename().string();
        return dm::ShowUsageError(program, "unknown argument " + std::string(arg),
                                  "usage: " + program +
                                      " [--gtest_filter=PATTERN] [other --gtest_ flags]\n"
                                      "  --help lists the flags\n");
    }

    TempDirSlot() = MakeTempDir();
    const auto user = TempDir() / "user";
    std::filesystem::create_directories(user);
    setenv("DUELMOOR_USER", user.c_str(), 1);
    setenv("XDG_DATA_HOME", TempDir().c_str(), 1);
    setenv("HOME", TempDir().c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    // GoogleTest owns its listeners and deletes them at exit.
    testing::UnitTest::GetInstance()->listeners().Append(new TFreshFolderPerTest);
    const int result = RUN_ALL_TESTS();

    std::error_code ignored;
    if (std::getenv("DUELMOOR_KEEP_TEST_DIR") == nullptr) std::filesystem::remove_all(TempDir(), ignored);
    return result;
}
