// Content the build ships, read from the build's data root through the game's own path
// lookup and loaders: the seed table (10,000 distinct non-zero seeds), the duel screen's
// colour script, the player portraits, the loading step table, the control-style pictures
// and the waiting animation in the classes and at the sizes their definitions and drawers
// place them, the default settings file with every key start-up reads, the start-up
// script's creation defaults and the smart-hint texts.
#include "engine2/Engine2Support.h"
#include "engine2/engineTools.h"
#include "foundation/CmdProc.h"
#include "foundation/ControlFiles2.h"
#include "foundation/Structs.h"
#include "platform/Files.h"
#include "screens/Faces.h"
#include "screens/LoadingSteps.h"
#include "screens/Options.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>

namespace dm {
namespace {

class ShippedContent : public testing::Test {
protected:
    void SetUp() override { SetRoots({test::BuildPath("data"), test::TempDir() / "user"}); }
};

TEST_F(ShippedContent, SeedTableHoldsTenThousandDistinctSeeds) {
    const auto path = FindGameFile("indexes.dat");
    ASSERT_TRUE(path);
    const std::vector<std::uint8_t> bytes = test::ReadBytes(*path);
    ASSERT_EQ(bytes.size(), 40000u);
    std::set<std::uint32_t> seeds;
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        seeds.insert(bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 | std::uint32_t{bytes[i + 3]} << 24);
    }
    EXPECT_EQ(seeds.size(), 10000u);
    EXPECT_EQ(seeds.count(0), 0u);
}

TEST_F(ShippedContent, CombatScriptSetsEveryDuelScreenColourOpaque) {
    CmdReset();
    const char* const names[] = {"HandColor1", "HandColor2", "SlotColor1", "SlotColor2", "BackSideColor"};
    std::atomic<std::int32_t> colours[std::size(names)] = {};
    for (std::size_t i = 0; i < std::size(names); ++i) VarRegisterInt(names[i], &colours[i]);
    CmdRunScript("Scripts\\appearance\\combat2.txt", false);
    for (std::size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(static_cast<std::uint32_t>(colours[i].load()) >> 24, 0xFFu) << names[i];
    }
    CmdReset();
}

TEST_F(ShippedContent, EveryPortraitLoadsOpaqueAtItsDrawnSize) {
    test::TTextureEnv env;
    const TFormatClasses classes = ChooseFormatClasses(env.device.Caps());
    std::set<TDxManagedTexture*> pictures;
    LoadFaces(classes.trueColor);
    for (std::int32_t number = 0; number <= kShippedFaces; ++number) {
        SCOPED_TRACE(number);
        TDxManagedTexture* const face = FacePicture(number);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->width, 120);
        EXPECT_EQ(face->height, 120);
        EXPECT_EQ(test::PixelAt(*face, 60, 60).a, 255);
        pictures.insert(face);
    }
    EXPECT_EQ(pictures.size(), static_cast<std::size_t>(kShippedFaces) + 1) << "no number shows the stand-in";
    FreeFaces();
}

TEST_F(ShippedContent, StepTableFillsTheBarExactlyOverItsSteps) {
    const auto path = FindGameFile(kStepsFile);
    ASSERT_TRUE(path);
    const TStepTable weights = DecodeStepTable(test::ReadBytes(*path));
    std::int64_t sum = 0;
    int weighted = 0;
    for (int i = 1; i <= kLoadingSteps; ++i) {
        ASSERT_GE(weights[i], 0);
        sum += weights[i];
        if (weights[i] > 0) weighted = i;
    }
    EXPECT_EQ(weights[0], sum);
    TLoadingSteps steps;
    steps.Step(0);
    int bar = 0;
    for (int i = 1; i <= weighted; ++i) {
        steps.Step(i);
        EXPECT_GT(steps.BarWidth(), bar) << "step " << i;
        bar = steps.BarWidth();
    }
    EXPECT_EQ(bar, kProgressBarWidth);
}

// A point of a style picture and the alpha it must have there: 0 (clear), 255 (solid)
// or -1 (seen through: more than clear, less than half).
struct TProbe {
    int x, y, alpha;
};

void ExpectAlpha(TColor8 pixel, const TProbe& p) {
    SCOPED_TRACE("at " + std::to_string(p.x) + "," + std::to_string(p.y));
    if (p.alpha >= 0) {
        EXPECT_EQ(pixel.a, p.alpha);
    } else {
        EXPECT_GT(pixel.a, 0);
        EXPECT_LT(pixel.a, 128);
    }
}

class ShippedStyles : public ShippedContent {
protected:
    test::TTextureEnv env;
    TFormatClasses classes = ChooseFormatClasses(env.device.Caps());
};

TEST_F(ShippedStyles, ButtonMenuScrollAndWaitingPicturesLoadAtTheirPlaces) {
    struct TPicture {
        std::string name;
        int width, height;
        std::vector<TProbe> probes;
    };
    // Faces are 4 pixels larger than their button all round: solid over the button,
    // clear in the corner; the focus and default marks leave the face and caption seen.
    const auto face = [](int w, int h) {
        return std::vector<TProbe>{{0, 0, 0}, {4, 4 + h / 2, 255}, {4 + w / 2, 4 + h / 2, 255}};
    };
    const auto mark = [](int w, int h) { return std::vector<TProbe>{{4 + w / 2, 4 + h / 2, 0}}; };
    std::vector<TPicture> pictures;
    for (const auto& [name, w, h] : {std::tuple{"button", 128, 32}, {"wide", 176, 32}, {"small", 88, 24}}) {
        const std::string base = std::string("images\\stylemain\\") + name;
        for (const char* state : {"", "_over", "_down", "_disabled"})
            pictures.push_back({base + state, w + 8, h + 8, face(w, h)});
        pictures.push_back({base + "_focused", w + 8, h + 8, mark(w, h)});
        pictures.push_back({base + "_default", w + 8, h + 8, mark(w, h)});
    }
    for (const char* state : {"", "_over", "_on", "_disabled"})
        pictures.push_back({std::string("images\\stylemain\\check") + state, 20, 20, {{10, 10, 255}}});
    pictures.push_back({"images\\stylemain\\inputbox", 248, 32, {{0, 0, 0}, {124, 16, 255}}});
    pictures.push_back({"images\\stylemain\\scrolltex", 16, 64, {{8, 0, 255}, {8, 63, 255}}});
    pictures.push_back({"images\\stylemain\\scroll_top", 16, 10, {{0, 0, 0}, {8, 9, 255}}});
    pictures.push_back({"images\\stylemain\\scroll_bottom", 16, 10, {{0, 9, 0}, {8, 0, 255}}});
    // the menu drawer puts its pictures at (x - 18, y - 107), (x - 8, y - 32), (x - 9, y - 33)
    // and (x - 10, y - 10) of a 220 x 44 button
    pictures.push_back({"images\\styleMenu\\firstbtn", 256, 161, {{18 + 110, 107 + 22, 255}, {0, 160, 0}}});
    pictures.push_back({"images\\styleMenu\\btn", 236, 86, {{8 + 110, 32 + 22, 255}, {0, 0, 0}}});
    pictures.push_back({"images\\styleMenu\\lastbtn", 238, 117, {{9 + 110, 33 + 22, 255}, {0, 116, 0}}});
    pictures.push_back({"images\\styleMenu\\highlight", 240, 64, {{120, 32, -1}, {0, 0, 0}}});
    // the waiting box's animation: 19 frames, the rune solid in the middle
    for (int k = 1; k <= 19; ++k)
        pictures.push_back({"Images\\NetMessage\\" + std::to_string(k), 48, 48, {{0, 0, 0}, {24, 24, 255}}});
    for (const TPicture& p : pictures) {
        SCOPED_TRACE(p.name);
        TDxManagedTexture* image = LoadImageFromFile(p.name, 512, 512, classes.trueColorAlpha);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, p.width);
        EXPECT_EQ(image->height, p.height);
        for (const TProbe& probe : p.probes) ExpectAlpha(test::PixelAt(*image, probe.x, probe.y), probe);
        env.manager.FreeImage(image);
    }
    // the thumb's body repeats along it: its grooves come every 8 rows, so its last
    // rows lead into its first without a seam
    TDxManagedTexture* thumb =
        LoadImageFromFile("images\\stylemain\\scrolltex", 512, 512, classes.trueColorAlpha);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            EXPECT_EQ(PackArgb(test::PixelAt(*thumb, x, y)), PackArgb(test::PixelAt(*thumb, x, 56 + y)))
                << x << "," << y;
        }
    }
    env.manager.FreeImage(thumb);
    // and the animation moves from each frame to the next
    for (int k = 1; k <= 19; ++k) {
        const std::vector<std::uint8_t> a = test::ReadBytes(*FindGameFile("images\\NetMessage\\" +
                                                                          std::to_string(k) + ".tga")),
                                        b = test::ReadBytes(*FindGameFile(
                                            "images\\NetMessage\\" + std::to_string(k % 19 + 1) + ".tga"));
        EXPECT_NE(a, b) << k;
    }
}

TEST_F(ShippedStyles, WindowSkinsLoadAsLargeImagesAroundTheirTexts) {
    struct TSkin {
        const char* name;
        int width, height;
        std::vector<TProbe> probes;
    };
    // The message box's three text lines lie within x 68..468, y 71..141, the waiting
    // box's two within x 114..414, y 53..98 and its animation at (40, 58): all on the
    // solid plate; the rounded corners are clear.
    const TSkin skins[] = {
        {"images\\windows\\message", 540, 224, {{0, 0, 0}, {68, 71, 255}, {468, 141, 255}, {270, 200, 255}}},
        {"images\\windows\\Connection", 440, 176, {{0, 0, 0}, {114, 53, 255}, {414, 98, 255}, {64, 82, 255}}},
    };
    for (const TSkin& skin : skins) {
        SCOPED_TRACE(skin.name);
        TLargeImage image(skin.name, 0.5, 512, 512, 512, classes.trueColorAlpha);
        EXPECT_EQ(image.Width(), skin.width);
        EXPECT_EQ(image.Height(), skin.height);
        for (const TProbe& p : skin.probes) {
            ExpectAlpha(test::PixelAt(*image.Tile(p.x / 512, p.y / 512), p.x % 512, p.y % 512), p);
        }
    }
}

TEST_F(ShippedContent, SettingsFileHoldsEveryStartUpKeyWithItsDefault) {
    struct TKey {
        const char* path;
        int type;
        std::int32_t value;
    };
    const TKey keys[] = {
        {"duelmoor.ctl:\\Options\\showsplash", ctBool, 1},
        {"duelmoor.ctl:\\options\\vidmode", ctInt, -1},
        {"duelmoor.ctl:\\options\\refresh", ctInt, 0},
        {"duelmoor.ctl:\\options\\lowvidmem", ctBool, 0},
        {"duelmoor.ctl:\\UID", ctInt, 0},
        {"duelmoor.ctl:\\Options\\SoundVolume", ctInt, 75},
        {"duelmoor.ctl:\\Options\\MusicVolume", ctInt, 75},
    };
    const auto expectDefaults = [&] {
        for (const TKey& key : keys) {
            SCOPED_TRACE(key.path);
            ASSERT_EQ(CtlKeyType(key.path), key.type);
            EXPECT_EQ(key.type == ctBool ? CtlGetBool(key.path) : CtlGetInt(key.path), key.value);
        }
    };
    // the shipped file, as start-up loads it into a new player's folder
    const TSettingsLoad load = LoadSettings();
    EXPECT_TRUE(load.created);
    EXPECT_EQ(load.error, "");
    EXPECT_NE(CtlSaveText(load.handle).find("# Duelmoor settings"), std::string::npos)
        << "made from the shipped file, not the built-in defaults";
    expectDefaults();
    // the defaults built into the program, used when no file can be had, are the same
    CtlFreeAll();
    CtlLoadFromText((test::TempDir() / "duelmoor.ctl").string(), DefaultSettingsText());
    expectDefaults();
    CtlFreeAll();
}

// The lines of a shipped text file that are not empty and not comments.
std::vector<std::string> CommandLines(std::string_view name) {
    const auto path = FindGameFile(name);
    EXPECT_TRUE(path) << name;
    std::vector<std::string> lines;
    if (!path) return lines;
    const std::vector<std::uint8_t> bytes = test::ReadBytes(*path);
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    for (std::string line; std::getline(in, line);) {
        line.erase(0, line.find_first_not_of(" \t\r"));
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    }
    return lines;
}

TEST_F(ShippedContent, StartUpScriptSetsCreationDefaultsTheUiKnows) {
    CmdReset();
    std::map<std::string, std::string> defaults;
    CmdRegister("DEFAULT", mkStarts, [&](std::string_view command) {
        std::istringstream words{std::string(command)};
        std::string word, key, value;
        words >> word >> key >> value;
        defaults[key] = value;
        return true;
    });
    CmdRunScript("scripts\\init.txt", false);
    CmdReset();
    const std::vector<std::string> lines = CommandLines("scripts\\init.txt");
    EXPECT_EQ(defaults.size(), lines.size()) << "every line sets one default, each only once";
    const std::set<std::string> numeric = {"X",     "Y",       "WIDTH", "HEIGHT", "HINTDELAY", "HINTDURATION",
                                           "COLOR", "BACKGND", "FONT",  "CURSOR", "STYLE"};
    for (const auto& [key, value] : defaults) {
        SCOPED_TRACE(key);
        if (key == "ALIGN") {
            EXPECT_TRUE(value == "LEFT" || value == "CENTER" || value == "RIGHT" || value == "JUSTIFY");
        } else {
            ASSERT_EQ(numeric.count(key), 1u);
            EXPECT_TRUE(ParseInt32(value)) << value;
        }
    }
    // new controls take the image look, at the size of the standard button face
    EXPECT_EQ(defaults["STYLE"], "2");
    EXPECT_EQ(defaults["WIDTH"], "128");
    EXPECT_EQ(defaults["HEIGHT"], "32");
}

TEST_F(ShippedContent, SmartHintTextsFitTheHintWindow) {
    for (int n = 1; n <= 6; ++n) {
        const std::string name = "help\\smarthints\\hint" + std::to_string(n) + ".txt";
        SCOPED_TRACE(name);
        const auto path = FindGameFile(name);
        ASSERT_TRUE(path);
        const std::vector<std::uint8_t> bytes = test::ReadBytes(*path);
        std::vector<std::string> lines(1);
        for (const std::uint8_t b : bytes) {
            EXPECT_TRUE(b == '\n' || (b >= 32 && b != 127)) << "byte " << int(b);
            if (b == '\n')
                lines.emplace_back();
            else
                lines.back() += static_cast<char>(b);
        }
        if (lines.back().empty()) lines.pop_back();
        EXPECT_GE(lines.size(), 3u);
        EXPECT_LE(lines.size(), 8u) << "the window shows eight lines";
        bool substituted = false;
        for (const std::string& line : lines) {
            EXPECT_LE(line.size(), 48u) << line;
            EXPECT_EQ(std::count(line.begin(), line.end(), '^') % 2, 0) << "unpaired marker: " << line;
            // a number or card name put in must stay outside the marked pieces
            for (const char* token : {"*cost*", "*card*"}) {
                const auto at = line.find(token);
                if (at == std::string::npos) continue;
                substituted = true;
                EXPECT_EQ(std::count(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(at), '^') % 2,
                          0)
                    << line;
            }
        }
        // hint 2 names the card's cost and hint 4 the creature, as the duel passes them
        EXPECT_EQ(substituted, n == 2 || n == 4);
    }
}

} // namespace
} // namespace dm
