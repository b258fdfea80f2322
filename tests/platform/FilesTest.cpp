// Game paths, the two roots and atomic writes.
#include "platform/Files.h"

#include "support/TestSupport.h"

#include <chrono>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace dm {
namespace {

namespace fs = std::filesystem;

// Gives every test fresh, empty data and user roots under the test's temporary folder. It
// registers them with SetRoots, so FindGameFile and UserPath in the tests below resolve against
// these two folders and not against any installed game.
class FilesTest : public testing::Test {
protected:
    void SetUp() override {
        data_ = test::TempDir() / "data";
        user_ = test::TempDir() / "user";
        fs::create_directories(data_);
        fs::create_directories(user_);
        SetRoots({data_, user_});
    }
    fs::path data_, user_;
};

// Each path component is matched against the folder entries on disk without regard to case, and
// the result keeps the on-disk spelling. Components that match nothing are kept as written, so a
// path can name a file that does not exist yet.
TEST_F(FilesTest, ResolvesBackslashPathsWithoutRegardToCase) {
    test::WriteText(data_ / "Images" / "Combat" / "Panel.tga", "x");
    struct Case {
        const char* gamePath;
        fs::path expected;
    };
    // The last case shows that a leading "." component and the empty component between doubled
    // backslashes are both dropped.
    const Case cases[] = {
        {"images\\combat\\panel.tga", data_ / "Images/Combat/Panel.tga"},
        {"IMAGES/COMBAT/PANEL.TGA", data_ / "Images/Combat/Panel.tga"},
        {"images\\Combat\\new.tga", data_ / "Images/Combat/new.tga"}, // missing file kept as written
        {"missing\\Sub\\x", data_ / "missing/Sub/x"},
        {".\\images\\\\combat", data_ / "Images/Combat"},
    };
    for (const Case& c : cases) EXPECT_EQ(ResolvePath(data_, c.gamePath), c.expected) << c.gamePath;
}

// Folders untouched for a while keep their listing between look-ups; a change to them
// must show at once, and the choice among names differing in case must stay the same.
TEST_F(FilesTest, LookUpsInOldFoldersSeeLaterChanges) {
    const fs::path cards = data_ / "images" / "Cards";
    test::WriteText(cards / "FireSpirit.tga", "x");
    test::WriteText(cards / "seaSnake.tga", "b");
    test::WriteText(cards / "SeaSnake.tga", "a");
    // Moves the folder's modification time five minutes back, so the folder counts as untouched
    // and its listing may be kept between look-ups.
    const auto age = [&] {
        fs::last_write_time(cards, fs::last_write_time(cards) - std::chrono::minutes(5));
    };
    age();
    EXPECT_EQ(FindGameFile("Images\\cards\\firespirit.tga"), cards / "FireSpirit.tga");
    EXPECT_FALSE(FindGameFile("images\\cards\\firespirit.dds").has_value());
    EXPECT_EQ(FindGameFile("images\\cards\\SEASNAKE.TGA"), cards / "SeaSnake.tga");

    // The file is added after the listing was taken, yet the next look-up must already find it
    // under its on-disk spelling.
    test::WriteText(cards / "FireSpirit.DDS", "y");
    EXPECT_EQ(FindGameFile("images\\cards\\firespirit.dds"), cards / "FireSpirit.DDS");
    age();
    // The folder was aged again just before this rename, so a kept listing would still show the
    // old name; the look-up must miss it.
    fs::rename(cards / "FireSpirit.tga", cards / "Ember.tga");
    EXPECT_FALSE(FindGameFile("images\\cards\\firespirit.tga").has_value());
    EXPECT_EQ(FindGameFile("images\\cards\\EMBER.tga"), cards / "Ember.tga");
    age();
    // While both spellings existed, the look-up picked "SeaSnake.tga". With that one removed, only
    // "seaSnake.tga" is left to match.
    fs::remove(cards / "SeaSnake.tga");
    EXPECT_EQ(FindGameFile("images\\cards\\SEASNAKE.TGA"), cards / "seaSnake.tga");
}

// A file in the user root shadows the shipped one at the same game path, whatever the case of
// either path. UserPath resolves only into the user root.
TEST_F(FilesTest, ReadsLookInTheUserRootFirst) {
    test::WriteText(data_ / "inf" / "netopt.dmr", "shipped");
    EXPECT_EQ(FindGameFile("Inf\\netopt.dmr"), data_ / "inf/netopt.dmr");
    test::WriteText(user_ / "Inf" / "NetOpt.dmr", "mine");
    EXPECT_EQ(FindGameFile("inf\\netopt.dmr"), user_ / "Inf/NetOpt.dmr");
    EXPECT_FALSE(FindGameFile("inf\\nothing.dmr").has_value());
    EXPECT_EQ(UserPath("saves\\save1.sav"), user_ / "saves/save1.sav");
}

// "--user" and its value are taken from the arguments and removed, the other arguments keep their
// order, and the data root still comes from DUELMOOR_DATA. A "--data" with no value after it
// throws std::invalid_argument.
TEST_F(FilesTest, RootsComeFromTheCommandLineBeforeTheEnvironment) {
    setenv("DUELMOOR_DATA", "/env/data", 1);
    std::vector<std::string> args = {"-V5", "--user", "/cli/user", "-DBG"};
    const TRoots roots = RootsFromCommandLine(args);
    EXPECT_EQ(roots.data, "/env/data");
    EXPECT_EQ(roots.user, "/cli/user");
    EXPECT_EQ(args, (std::vector<std::string>{"-V5", "-DBG"}));
    std::vector<std::string> bad = {"--data"};
    EXPECT_THROW(RootsFromCommandLine(bad), std::invalid_argument);
    unsetenv("DUELMOOR_DATA");
}

// After two writes the folder must hold exactly one entry, the save itself. The file holds the
// second text in full, with no tail of the longer first one.
TEST_F(FilesTest, AtomicWriteReplacesWholeFileAndLeavesNoTemporaries) {
    const fs::path file = user_ / "saves" / "save1.sav";
    WriteFileAtomic(file, "first version");
    WriteFileAtomic(file, "second");
    EXPECT_EQ(test::ReadText(file), "second");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(file.parent_path())) ++entries;
    EXPECT_EQ(entries, 1u);
    const auto bytes = ReadWholeFile(file);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "second");
}

TEST_F(FilesTest, FailedWriteKeepsTheOldFile) {
    // Folder permission bits do not stop root, so the locked-folder case cannot fail under root
    // and is skipped.
    if (geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
    const fs::path dir = user_ / "locked";
    WriteFileAtomic(dir / "a.ctl", "old");
    // Mode 0500 allows reading and entering the folder but not creating entries in it, so
    // WriteFileAtomic cannot create its temporary file there. The folder is made writable again
    // before the old content is checked.
    chmod(dir.c_str(), 0500);
    EXPECT_THROW(WriteFileAtomic(dir / "a.ctl", "new"), TFileError);
    chmod(dir.c_str(), 0700);
    EXPECT_EQ(test::ReadText(dir / "a.ctl"), "old");
}

TEST_F(FilesTest, FailedRenameKeepsTheOldFile) {
    // A folder standing where the file should go: the rename fails on any account.
    const fs::path target = user_ / "blocked";
    // The non-empty folder takes the target's name, so replacing it with the written file fails
    // after the temporary file has been written.
    fs::create_directories(target / "inside");
    EXPECT_THROW(WriteFileAtomic(target, "data"), TFileError);
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(user_)) ++entries;
    // The only entry left in the user root is "blocked" itself.
    EXPECT_EQ(entries, 1u); // no temporary left behind
}

TEST_F(FilesTest, ReadingAMissingFileNamesIt) {
    try {
        ReadWholeFile(user_ / "nope.dcl");
        FAIL();
    } catch (const TFileError& e) {
        // The error text must include the missing file's name.
        EXPECT_NE(std::string(e.what()).find("nope.dcl"), std::string::npos);
    }
}

} // namespace
} // namespace dm
