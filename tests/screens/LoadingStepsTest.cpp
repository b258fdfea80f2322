// The loading progress: the bar grows by each step's weight of "Inf\Steps.dmr", a
// missing or unusable table leaves it empty, each step's duration is measured into
// the table written to "Inf\Steps.out", and steps beyond 100 change nothing.
#include "screens/LoadingSteps.h"

#include "platform/Files.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace dm {
namespace {

class LoadingProgress : public testing::Test {
protected:
    // Both roots lie in the test's temporary folder, so the weights come from data\Inf\Steps.dmr
    // and the measured table is written under the user root.
    void SetUp() override { SetRoots({test::TempDir() / "data", test::TempDir() / "user"}); }

    // Encodes the table into the file the loading steps take their weights from; each test writes
    // it before constructing its TLoadingSteps.
    static void WriteWeights(const TStepTable& table) {
        test::WriteBytes(test::TempDir() / "data" / "Inf" / "Steps.dmr", EncodeStepTable(table));
    }
};

TEST_F(LoadingProgress, TheBarGrowsByEachStepsWeight) {
    TStepTable weights{};
    weights[0] = 1000;
    weights[1] = 250;
    weights[2] = 250;
    weights[3] = 500;
    weights[4] = 900; // more than the total: the bar stops at its end
    WriteWeights(weights);
    TLoadingSteps steps;
    EXPECT_EQ(steps.BarWidth(), 0);
    // The first call only starts the clock, so no weight is added and the bar stays empty.
    steps.Step(1000);
    EXPECT_EQ(steps.BarWidth(), 0);
    // The total in index 0 is 1000 and a full bar is 237 wide: 250 gives 59, 500 gives 118, 1000
    // gives 237, and the 900 that would make 1900 is held at 237.
    for (const int expected : {59, 118, 237, 237}) {
        steps.Step(1000);
        EXPECT_EQ(steps.BarWidth(), expected);
    }
}

TEST_F(LoadingProgress, UnusableTablesLeaveTheBarEmpty) {
    TStepTable zeroTotal{};
    zeroTotal[1] = 50;
    // A usable file is 404 bytes, so 403 and 405 are both refused; a table whose total is 0 is
    // refused even with step 1 weighted.
    const struct {
        const char* what;
        std::optional<std::vector<std::uint8_t>> bytes;
    } cases[] = {
        {"missing", std::nullopt},
        {"short", std::vector<std::uint8_t>(403, 1)},
        {"long", std::vector<std::uint8_t>(405, 1)},
        {"total 0", EncodeStepTable(zeroTotal)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(test::TempDir() / "data" / "Inf" / "Steps.dmr");
        if (c.bytes) test::WriteBytes(test::TempDir() / "data" / "Inf" / "Steps.dmr", *c.bytes);
        // Every refused table is replaced by one whose total is 100, and still no step widens the
        // bar.
        EXPECT_EQ(ReadStepWeights()[0], 100);
        TLoadingSteps steps;
        for (int i = 0; i < 3; ++i) steps.Step(i);
        EXPECT_EQ(steps.BarWidth(), 0);
        // Three calls count two steps, because the first only starts the clock.
        EXPECT_EQ(steps.Steps(), 2);
    }
}

TEST_F(LoadingProgress, DurationsAreMeasuredForTheFirstHundredSteps) {
    TLoadingSteps steps;
    EXPECT_EQ(steps.Step(500), std::nullopt) << "the first call only starts the clock";
    // Step takes the current time in milliseconds; 530 - 500 gives step 1 a duration of 30.
    const std::optional<TStepTable> first = steps.Step(530);
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)[1], 30);
    const std::optional<TStepTable> second = steps.Step(600);
    ASSERT_TRUE(second);
    // Index 0 keeps the sum of the measured steps: 30 + 70 = 100.
    EXPECT_EQ((*second)[0], 100);
    EXPECT_EQ((*second)[2], 70);
    // Steps 3 to 100 still return the table; the next call returns nothing and leaves the count at
    // 100.
    for (int i = 3; i <= 100; ++i) ASSERT_TRUE(steps.Step(600 + i));
    EXPECT_EQ(steps.Step(5000), std::nullopt);
    EXPECT_EQ(steps.Steps(), 100);
}

TEST_F(LoadingProgress, TheProcessWideStepsWriteTheMeasuredTable) {
    LoadingStep();
    EXPECT_FALSE(std::filesystem::exists(UserPath(kMeasuredStepsFile)));
    LoadingStep();
    LoadingStep();
    const TStepTable measured = DecodeStepTable(test::ReadBytes(UserPath(kMeasuredStepsFile)));
    EXPECT_GE(measured[1], 10) << "every step pauses 10 ms";
    // The written total is the sum of the two measured steps, and step 3 was never reached.
    EXPECT_EQ(measured[0], measured[1] + measured[2]);
    EXPECT_EQ(measured[3], 0);
    EXPECT_EQ(LoadingBarWidth(), 0) << "no weights in this data root";
}

} // namespace
} // namespace dm
