/*
 * Holds the real clock against the C library's time, and the virtual clock against exact sums.
 */
#include "Platform/Clock.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

namespace ovra::platform {
namespace {

TEST(SystemClockTests, ReadsTheMachineClocks) {
    const auto& clock = *SystemClock::shared();
    const double wall = clock.wallTime();
    // std::time cuts off the fraction of a second, so the two readings can differ by almost one
    // even with no delay between them.
    EXPECT_NEAR(wall, static_cast<double>(std::time(nullptr)), 2.0);
    const double first = clock.monotonicTime();
    EXPECT_GT(first, 0);
    EXPECT_GE(clock.monotonicTime(), first);
}

TEST(VirtualClockTests, AdvancesBothTimesAndStepsWallTimeAlone) {
    VirtualClock clock(100, 10);
    clock.advance(2.5);
    EXPECT_EQ(clock.wallTime(), 102.5);
    EXPECT_EQ(clock.monotonicTime(), 12.5);
    clock.setWallTime(50);
    EXPECT_EQ(clock.wallTime(), 50);
    EXPECT_EQ(clock.monotonicTime(), 12.5);
    // Monotonic time never goes back nor turns into NaN.
    clock.advance(-1);
    // NaN compares false with every number, so a test for negative steps alone would not catch it.
    clock.advance(std::nan(""));
    EXPECT_EQ(clock.monotonicTime(), 12.5);
}

}  // namespace
}  // namespace ovra::platform
