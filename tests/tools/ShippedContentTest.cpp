// Content the build ships, read from the build's data root through the game's own
// path lookup and loaders: the seed table (10,000 distinct non-zero seeds), the duel
// screen's colour script, the player portraits and the loading step table.
#include "engine2/Engine2Support.h"
#include "engine2/engineTools.h"
#include "foundation/CmdProc.h"
#include "platform/Files.h"
#include "screens/Faces.h"
#include "screens/LoadingSteps.h"
#include "screens/Options.h"
#include "support/TestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <set>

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
        face->Lock(0);
        const TRawImage raw = face->GetRawImage();
        EXPECT_EQ(ReadPixel(raw, raw.Row(60), 60).a, 255);
        face->Unlock();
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

} // namespace
} // namespace dm
