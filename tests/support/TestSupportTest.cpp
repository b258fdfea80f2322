// The test harness itself: every test starts in a fresh user folder with the roots
// pointing into it, whatever an earlier test of the same program left behind, and
// the repository's fixtures are found from any working directory.
#include "support/TestSupport.h"

#include "platform/Files.h"

#include <gtest/gtest.h>

namespace dm {
namespace {

namespace fs = std::filesystem;

// Checks that the folder is fresh, then litters it and the roots as a careless test would.
void ExpectFreshFolderThenLitter() {
    const fs::path user = test::TempDir() / "user";
    EXPECT_TRUE(fs::is_directory(user));
    EXPECT_TRUE(fs::is_empty(user)) << "a file of an earlier test is still there";
    EXPECT_FALSE(fs::exists(test::TempDir() / "left.txt"));
    EXPECT_EQ(Roots().user, user);
    EXPECT_EQ(UserPath("saves\\save1.sav"), user / "saves/save1.sav");

    test::WriteText(UserPath("saves\\save1.sav"), "left over");
    test::WriteText(test::TempDir() / "left.txt", "left over");
    SetRoots({test::TempDir() / "elsewhere", test::TempDir() / "elsewhere"});
}

// Two identical tests: whichever runs second sees what the first left.
TEST(TestHarness, EveryTestStartsInAFreshUserFolder) {
    ExpectFreshFolderThenLitter();
}

TEST(TestHarness, EveryTestStartsInAFreshUserFolderAgain) {
    ExpectFreshFolderThenLitter();
}

TEST(TestHarness, FindsTheRepositoryWithoutHelp) {
    EXPECT_TRUE(fs::is_regular_file(test::SourcePath("tests/support/TestSupport.h")));
    EXPECT_TRUE(fs::is_regular_file(test::SourcePath("CMakeLists.txt")));
}

} // namespace
} // namespace dm
