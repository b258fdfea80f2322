// The replaceable clock: real time moves forward, the manual clock only when told.
#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace dm {
namespace {

TEST(Clock, RealClockIsMonotonic) {
    const auto a = ClockNowMs();
    ClockSleepMs(2);
    const auto b = ClockNowMs();
    EXPECT_GE(b - a, 2);
}

TEST(Clock, ManualClockStandsStillUntilAdvanced) {
    {
        TManualClock clock(1000);
        EXPECT_EQ(ClockNowMs(), 1000);
        ClockSleepMs(5000); // returns at once under a manual clock
        EXPECT_EQ(ClockNowMs(), 1000);
        clock.Advance(250);
        EXPECT_EQ(ClockNowMs(), 1250);
        clock.Set(int64_t{1} << 40); // far beyond 32 bits
        EXPECT_EQ(ClockNowMs(), int64_t{1} << 40);
        EXPECT_EQ(ClockTick32(), 0u);
    }
    EXPECT_LT(ClockNowMs(), 1000000); // real clock again
}

} // namespace
} // namespace dm
