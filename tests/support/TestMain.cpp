// The main() of every test program. Each process gets a fresh temporary folder
// that serves as the user root (and as XDG_DATA_HOME and HOME), so no test
// reads or writes the developer's own files; the folder is removed at exit.
// Nothing here opens a window or a sound device.
#include "support/TestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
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

} // namespace

const std::filesystem::path& TempDir() {
    return TempDirSlot();
}

} // namespace dm::test

int main(int argc, char** argv) {
    using namespace dm::test;
    TempDirSlot() = MakeTempDir();
    const auto user = TempDir() / "user";
    std::filesystem::create_directories(user);
    setenv("DUELMOOR_USER", user.c_str(), 1);
    setenv("XDG_DATA_HOME", TempDir().c_str(), 1);
    setenv("HOME", TempDir().c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();

    std::error_code ignored;
    if (std::getenv("DUELMOOR_KEEP_TEST_DIR") == nullptr) std::filesystem::remove_all(TempDir(), ignored);
    return result;
}
