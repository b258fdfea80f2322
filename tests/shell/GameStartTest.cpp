// The game program's command line and the video settings of the stored mode.
#include "shell/GameStart.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace dm {
namespace {

// Each argument set is parsed on its own, so flags from one call never carry into the next.
TEST(GameStart, ReadsTheCommandLine) {
    const TStartOptions plain = ParseStartOptions({});
    // With no arguments debugGroups is "268"; "-v5" appends its digit, giving "2685" below.
    EXPECT_EQ(plain.debugGroups, "268");
    EXPECT_FALSE(plain.debugOverlay);
    EXPECT_FALSE(plain.headless);

    const TStartOptions all = ParseStartOptions({"-v5", "-dbg", "-CFG", "--headless"});
    EXPECT_EQ(all.debugGroups, "2685");
    EXPECT_TRUE(all.debugOverlay);
    // "-CFG" turns showLauncher on, while the launcher-key run below leaves it off.
    EXPECT_TRUE(all.showLauncher);
    EXPECT_TRUE(all.headless);

    // A render needs a scene and an output path, and it turns headless on by itself; "--frames"
    // must be followed by a positive whole number, since "0" and "3x" are rejected below.
    const TStartOptions render = ParseStartOptions({"--render", "start", "--frames", "12", "--out", "f.jpg"});
    EXPECT_EQ(render.renderScene, "start");
    EXPECT_EQ(render.renderFrames, 12);
    EXPECT_EQ(render.renderOut, "f.jpg");
    EXPECT_TRUE(render.headless);

    // 4294967295 is the largest 32-bit unsigned seed; 4294967296, "-1" and a 30-digit number are
    // all rejected, and the AI level must lie in 1..5.
    const TStartOptions quick = ParseStartOptions({"--quick-duel", "--ai", "5", "--seed", "4294967295"});
    EXPECT_TRUE(quick.quickDuel);
    EXPECT_EQ(quick.quickAi, 5);
    EXPECT_FALSE(quick.hotseat);
    EXPECT_EQ(quick.seed, 4294967295u);
    const TStartOptions hotseat = ParseStartOptions({"--quick-duel", "--hotseat"});
    EXPECT_TRUE(hotseat.hotseat);
    // Without "--ai" the level defaults to 3, and without "--seed" the seed stays empty rather
    // than zero.
    EXPECT_EQ(hotseat.quickAi, 3);
    EXPECT_FALSE(hotseat.seed.has_value());

    const TStartOptions launcher = ParseStartOptions({"--launcher-keys", "down,enter", "--quit-at-menu"});
    ASSERT_EQ(launcher.launcherKeys.size(), 2u);
    EXPECT_EQ(launcher.launcherKeys[1].key, TSplashKey::Enter);
    EXPECT_TRUE(launcher.quitAtMenu);
    EXPECT_FALSE(launcher.showLauncher);

    // Every set here must throw std::invalid_argument; "enter,return" fails because "return" is
    // not a key name.
    const std::vector<std::vector<std::string>> bad = {
        {"--render", "start"},                           // no --out
        {"--render"},                                    // no scene
        {"--render", "start", "--out", "f", "--frames"}, // no count
        {"--render", "start", "--out", "f", "--frames", "0"},
        {"--render", "start", "--out", "f", "--frames", "3x"},
        {"-DBG", "stray"}, // an argument the game does not take
        {"--fullscreen"},
        {"--quick-duel", "--ai", "6"}, // levels are 1..5
        {"--quick-duel", "--ai", "0"},
        {"--quick-duel", "--seed", "4294967296"},
        {"--quick-duel", "--seed", "-1"},
        {"--quick-duel", "--seed"},
        {"--quick-duel", "--seed", "123456789012345678901234567890"},
        {"--launcher-keys"},
        {"--launcher-keys", "enter,return"},
    };
    for (const auto& args : bad) EXPECT_THROW(ParseStartOptions(args), std::invalid_argument);
}

TEST(GameStart, VideoSettingsOfTheStoredMode) {
    struct Case {
        int stored;
        bool windowed;
        int depth;
        int mode;
    };
    // Each row is stored mode, windowed, colour depth, resulting mode. Stored -1 and 9 both fall
    // back to windowed mode 4. Only 0 and 1 are full screen, and only 0 runs at 32 bits.
    const Case cases[] = {{-1, true, 16, 4}, {0, false, 32, 0}, {1, false, 16, 1}, {2, true, 16, 2},
                          {3, true, 16, 3},  {5, true, 16, 5},  {6, true, 16, 6},  {9, true, 16, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const TGameSettings s = SettingsForMode(c.stored);
        EXPECT_EQ(s.windowed, c.windowed);
        EXPECT_EQ(s.colourDepth, c.depth);
        EXPECT_EQ(s.videoMode, c.mode);
        // Caption and the 1024 x 768 size are the same whatever the mode.
        EXPECT_EQ(s.caption, "Duelmoor");
        EXPECT_EQ(s.width, 1024);
        EXPECT_EQ(s.height, 768);
    }
    // a confirmed launcher brings its rate and depth: "85 Hz" in full screen runs at 85 Hz
    TSplashChoice choice;
    choice.mode = 0;
    // Refresh item 4 carries 85 Hz, matching the launcher's list on a 1280 x 1024 desktop.
    choice.refreshItem = 4;
    choice.refreshRate = 85;
    choice.colourDepth = 32;
    const TGameSettings chosen = SettingsForChoice(choice);
    EXPECT_EQ(chosen.refreshRate, 85);
    EXPECT_EQ(chosen.colourDepth, 32);
    EXPECT_FALSE(chosen.windowed);
    // A stored mode alone carries no rate, so it reports 0.
    EXPECT_EQ(SettingsForMode(0).refreshRate, 0);

    // Unknown scene names give nullptr instead of throwing.
    EXPECT_NE(MakeNamedScene("Start"), nullptr);
    EXPECT_EQ(MakeNamedScene("nothing"), nullptr);
}

} // namespace
} // namespace dm
