// What keeps the game from starting (the roots, the graphics) and the installation id.
#include "shell/StartChecks.h"

#include "foundation/Console.h"
#include "foundation/ControlFiles2.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace dm {
namespace {

namespace fs = std::filesystem;

TEST(StartChecks, InstallationIdIsMadeOnceAndSaved) {
    struct Case {
        const char* name;
        std::string settings;
        std::int32_t kept; // 0: a new id is expected
    };
    // The shipped file holds "UID     0", which counts as no id yet, like a file without any UID.
    const std::string shipped = test::ReadText(test::SourcePath("data/duelmoor.ctl"));
    const Case cases[] = {
        {"shipped", shipped, 0},
        {"missing", "$Section Options\n  vidmode -1\n$EndOfSection\n", 0},
        {"made before", "UID 12345678\n", 12345678},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Unloading before each case keeps an earlier case's loaded file from answering for this
        // one.
        CtlFreeAll();
        const fs::path file = UserPath(kSettingsFile);
        // Each case writes its settings text into the user settings file before loading it.
        test::WriteText(file, c.settings);
        const int handle = CtlLoad(file.string());
        const std::int32_t id = EnsureInstallationId(handle);
        // A nonzero stored id is returned as it is, and the file is left byte for byte unchanged.
        if (c.kept != 0) {
            EXPECT_EQ(id, c.kept);
            EXPECT_EQ(test::ReadText(file), c.settings); // not rewritten
            continue;
        }
        // A new id always has eight digits.
        EXPECT_GE(id, 10'000'000);
        EXPECT_LE(id, 99'999'999);
        // Asking again returns the same id, so it was stored in the loaded settings.
        EXPECT_EQ(EnsureInstallationId(handle), id); // asked again: the same id
        // Reloading from disk proves the new id was saved to the file, not only kept in memory.
        CtlFreeAll();
        CtlLoad(file.string());
        EXPECT_EQ(CtlGetInt("duelmoor.ctl:\\UID"), id);
        EXPECT_EQ(CtlGetInt("duelmoor.ctl:\\Options\\vidmode"), -1); // the rest is kept
        if (c.settings == shipped) {
            std::string expected = shipped;
            // Only the 9-character "UID     0" is replaced, keeping its padding, so every other
            // byte of the shipped file must survive the save.
            expected.replace(expected.find("UID     0"), 9, "UID     " + std::to_string(id));
            EXPECT_EQ(test::ReadText(file), expected); // comments and layout too
        }
    }
    CtlFreeAll();
}

TEST(StartChecks, InstallationIdStaysInMemoryWhenTheFileCannotBeSaved) {
    CtlFreeAll();
    const fs::path blocked = test::TempDir() / "blocked";
    // A plain file sits where the folder should be, so the settings can never be written under it.
    test::WriteText(blocked, "a file where the folder should be");
    // The settings are built from text in memory under a path that cannot be saved to.
    const int handle = CtlLoadFromText((blocked / kSettingsFile).string(), "UID 0\n");
    const std::int32_t id = EnsureInstallationId(handle);
    EXPECT_GE(id, 10'000'000);
    // Even though saving fails, a new id is still made and can be read back from memory.
    EXPECT_EQ(CtlGetInt("duelmoor.ctl:\\UID"), id);
    CtlFreeAll();
}

TEST(StartChecks, DataRootMustHoldTheShippedSettings) {
    const fs::path dir = test::TempDir();
    fs::create_directories(dir / "empty");
    test::WriteText(dir / "complete" / "DuelMoor.ctl", "UID 0\n");
    // A plain file in place of a folder is reported the same way as a path that does not exist.
    test::WriteText(dir / "plain-file", "x");
    struct Case {
        const char* root;
        const char* problem; // part of the text, or empty when the root serves
    };
    const Case cases[] = {
        {"nowhere", "is missing"},
        {"plain-file", "is missing"},
        {"empty", "has no duelmoor.ctl"},
        {"complete", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        const std::string problem = DataRootProblem(dir / c.root);
        // An empty expected text marks the one root that serves.
        if (*c.problem == 0) {
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
            // Each problem text names the root path it is about.
            EXPECT_NE(problem.find((dir / c.root).string()), std::string::npos) << problem;
        }
    }
}

TEST(StartChecks, UserRootIsCreatedAndLeftClean) {
    const fs::path dir = test::TempDir();
    const fs::path fresh = dir / "new" / "deeper";
    // Missing folders are created, even several levels deep, and nothing is written into them.
    EXPECT_EQ(UserRootProblem(fresh), "");
    EXPECT_TRUE(fs::is_directory(fresh));
    EXPECT_TRUE(fs::is_empty(fresh));

    // A file in the path makes the user folder impossible to create.
    test::WriteText(dir / "taken", "x");
    const std::string problem = UserRootProblem(dir / "taken" / "duelmoor");
    EXPECT_NE(problem.find("cannot write into its user folder"), std::string::npos) << problem;
    EXPECT_NE(problem.find((dir / "taken" / "duelmoor").string()), std::string::npos) << problem;

    // With the data root missing and the user root blocked, each check returns its own exit code.
    SetRoots({dir / "nowhere", dir / "taken" / "duelmoor"});
    EXPECT_EQ(CheckUserRoot(), kExitUserRootNotWritable);
    EXPECT_EQ(CheckDataRoot(), kExitNoData);
}

TEST(StartChecks, GraphicsFailureNamesTheMissingOpenGL) {
    const std::string generic = "Failed to run game with these settings, please try something else...";
    ConsoleReset();
    // With an empty console log the generic text is used.
    EXPECT_EQ(GraphicsFailureText(), generic); // nothing logged
    ConsoleImportant("Global error: Can't create OpenGL 3.3 context: no GLX", -1);
    ConsoleImportant("Thread MainThread unregistered", 0);
    // A later line from another source does not hide the OpenGL error, and the text then names
    // both the OpenGL 3.3 requirement and the logged reason.
    const std::string text = GraphicsFailureText();
    EXPECT_NE(text.find("needs OpenGL 3.3"), std::string::npos) << text;
    EXPECT_NE(text.find("no GLX"), std::string::npos) << text;
    // Only the latest error counts: a refused video mode is not blamed on OpenGL.
    ConsoleImportant("Global error: Can't create window: mode refused", -1);
    EXPECT_EQ(GraphicsFailureText(), generic);
    // The log is cleared so later tests start with an empty console.
    ConsoleReset();
}

} // namespace
} // namespace dm
