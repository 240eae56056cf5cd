#include <gtest/gtest.h>

#include "LayoutEngine/FocusTracker.hpp"

namespace ovra {
namespace {

const WindowIdentifier a{1};
const WindowIdentifier w{2};
const WindowIdentifier other{3};

TEST(FocusTrackerTests, SettlesAtTheDeadline) {
    const double t = 10;
    FocusTracker tracker;
    tracker.move(a);
    tracker.request(w, t, 0.3);
    EXPECT_EQ(tracker.focusedWindow, w);
    EXPECT_TRUE(tracker.ignoresReports(t + 0.29));
    EXPECT_FALSE(tracker.ignoresReports(t + 0.3));

    EXPECT_EQ(tracker.finishSettling(t + 0.2), std::nullopt);
    ASSERT_TRUE(tracker.settling.has_value());

    // A report during settling moves the focus but keeps the record.
    tracker.move(other);
    EXPECT_EQ(tracker.focusedWindow, other);
    EXPECT_EQ(tracker.settling, (FocusTracker::Settling{w, a, t + 0.3}));

    EXPECT_EQ(tracker.finishSettling(t + 0.3), (FocusTracker::Settling{w, a, t + 0.3}));
    EXPECT_EQ(tracker.settling, std::nullopt);
    EXPECT_FALSE(tracker.ignoresReports(t + 0.31));
    EXPECT_EQ(tracker.finishSettling(t + 1), std::nullopt);
}

TEST(FocusTrackerTests, ANewerRequestReplacesTheRecord) {
    FocusTracker tracker;
    tracker.request(a, 5, 0.3);
    EXPECT_EQ(tracker.settling, (FocusTracker::Settling{a, std::nullopt, 5.3}));
    tracker.request(w, 5.2, 0.3);
    // The first request's re-check finds the later deadline and does nothing.
    EXPECT_EQ(tracker.finishSettling(5.3), std::nullopt);
    EXPECT_EQ(tracker.finishSettling(5.5), (FocusTracker::Settling{w, a, 5.5}));
}

TEST(FocusTrackerTests, OnlyTheTimesItIsGivenCount) {
    // The tracker reads no clock: any time base works, as long as one is used throughout, so a
    // jump of the wall clock cannot make reports be ignored for long.
    FocusTracker tracker;
    tracker.request(w, 1'000'000, 0.3);
    EXPECT_TRUE(tracker.ignoresReports(1'000'000.1));
    EXPECT_FALSE(tracker.ignoresReports(1'000'000.3));
    FocusTracker fresh;
    EXPECT_FALSE(fresh.ignoresReports(0));
    EXPECT_EQ(fresh.finishSettling(0), std::nullopt);
}

}  // namespace
}  // namespace ovra
