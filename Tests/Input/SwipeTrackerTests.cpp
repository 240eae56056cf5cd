/*
 * Tests SwipeTracker by feeding it finger counts, centroids and timestamps and recording what it
 * reports. The first sample of a gesture sets the origin, a later one beyond a threshold fixes the
 * axis, and from then on a horizontal gesture reports a scroll step per sample until the finger
 * count changes or `endGesture` is called. Swipes with another finger count do not scroll but are
 * remembered for a short time. Sample timestamps drive the velocity, while the age of a remembered
 * swipe comes from the virtual clock.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "Ovra/Input/SwipeTracker.hpp"

namespace ovra {
namespace {

using Centroid = SwipeTracker::Centroid;

// One `onScroll` call, kept so that tests can check delta and velocity together.
struct Step {
    double delta;
    double velocity;
};

class SwipeTrackerTests : public ::testing::Test {
protected:
    SwipeTrackerTests() {
        tracker.onScroll = [this](double delta, double velocity) { steps.push_back({delta, velocity}); };
        tracker.onEnd = [this] { ++ends; };
    }

    // Coordinates are floats, so results derived from them are compared with a tolerance.
    void sample(std::int64_t count, float x, float y, double timestamp) {
        tracker.track(count, Centroid{x, y}, timestamp);
    }

    // Shared with the tracker, so advancing it here ages what the tracker remembers. It is
    // independent of the timestamps given to `sample`.
    std::shared_ptr<platform::VirtualClock> clock = std::make_shared<platform::VirtualClock>();
    SwipeTracker tracker{clock};
    std::vector<Step> steps;
    int ends = 0;
};

constexpr double tolerance = 1e-6;

TEST_F(SwipeTrackerTests, AHorizontalSwipeScrollsWithDeltaAndVelocity) {
    sample(3, 0.50f, 0.5f, 10.000);
    sample(3, 0.52f, 0.5f, 10.010);  // decides horizontal
    sample(3, 0.53f, 0.5f, 10.020);
    ASSERT_EQ(steps.size(), 2u);
    // The deciding sample reports a step of exactly 0, so content does not jump by the distance
    // used up in finding the axis.
    EXPECT_EQ(steps[0].delta, 0.0);
    EXPECT_EQ(steps[0].velocity, 0.0);
    // From 0.52 to 0.53 is 0.01, times -1.6 gives -0.016; over 0.01 s that is a velocity of -1.6.
    EXPECT_NEAR(steps[1].delta, -0.016, tolerance);
    EXPECT_NEAR(steps[1].velocity, -1.6, 1e-4);
    EXPECT_EQ(tracker.axis(), SwipeTracker::Axis::horizontal);

    // Fingers moving left scroll the other way.
    sample(3, 0.43f, 0.5f, 10.070);
    // Moving -0.10 gives 0.16, and over 0.05 s a velocity of 3.2.
    EXPECT_NEAR(steps.back().delta, 0.16, tolerance);
    EXPECT_NEAR(steps.back().velocity, 3.2, 1e-4);
    EXPECT_EQ(ends, 0);
}

TEST_F(SwipeTrackerTests, ShortIntervalsDivideByAMillisecond) {
    sample(3, 0.50f, 0.5f, 1.0);
    sample(3, 0.40f, 0.5f, 1.1);
    sample(3, 0.39f, 0.5f, 1.1005);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_NEAR(steps[1].delta, 0.016, tolerance);
    // The samples are 0.5 ms apart, but the divisor does not go below 1 ms: 0.016 / 0.001 = 16,
    // where the true interval would give 32.
    EXPECT_NEAR(steps[1].velocity, 16.0, 1e-3);
}

TEST_F(SwipeTrackerTests, TheAxisIsDecidedOnceBeyondTheThreshold) {
    struct Case {
        const char* name;
        float dx, dy;
        SwipeTracker::Axis axis;
    };
    // Horizontal must be strictly larger to win, so the tie goes to vertical. The horizontal case
    // has to stay last, because the check after the loop relies on it.
    const Case cases[] = {
        {"within the threshold", 0.014f, -0.014f, SwipeTracker::Axis::undetermined},
        {"diagonal tie", 0.03f, 0.03f, SwipeTracker::Axis::vertical},
        {"mostly vertical", 0.01f, -0.02f, SwipeTracker::Axis::vertical},
        {"mostly horizontal", -0.02f, 0.019f, SwipeTracker::Axis::horizontal},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // One tracker serves all cases, so each starts by clearing the axis and origin of the one
        // before.
        tracker.endGesture();
        steps.clear();
        sample(3, 0.5f, 0.5f, 1.0);
        sample(3, 0.5f + item.dx, 0.5f + item.dy, 1.01);
        EXPECT_EQ(tracker.axis(), item.axis);
        EXPECT_EQ(steps.size(), item.axis == SwipeTracker::Axis::horizontal ? 1u : 0u);
        if (item.axis == SwipeTracker::Axis::vertical) {
            // Once vertical, even a wide horizontal movement does not scroll.
            sample(3, 0.9f, 0.5f + item.dy, 1.02);
            EXPECT_TRUE(steps.empty());
        }
    }
    // Only a horizontal gesture ends with onEnd; the last case was the horizontal one.
    tracker.endGesture();
    EXPECT_EQ(ends, 1);
}

TEST_F(SwipeTrackerTests, LiftingAFingerEndsTheSwipeOnceAndTheNextGestureStartsAfresh) {
    sample(3, 0.5f, 0.5f, 1.0);
    sample(3, 0.6f, 0.5f, 1.01);
    sample(2, 0.6f, 0.5f, 1.02);
    sample(2, 0.7f, 0.5f, 1.03);
    // The first two-finger sample ends the swipe; the second finds nothing running and stays
    // silent.
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(tracker.axis(), SwipeTracker::Axis::undetermined);

    steps.clear();
    sample(3, 0.2f, 0.5f, 2.0);  // the new origin
    sample(3, 0.21f, 0.5f, 2.01);
    EXPECT_TRUE(steps.empty()) << "0.01 from the new origin decides nothing";
    // Now 0.03 from the origin at 0.2, which is enough to decide. An origin left over from the
    // first gesture would have decided sooner.
    sample(3, 0.23f, 0.5f, 2.02);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].delta, 0.0);

    // No fingers at all end it as well.
    tracker.track(0, std::nullopt, 2.03);
    EXPECT_EQ(ends, 2);
}

TEST_F(SwipeTrackerTests, FingerCountZeroNeverScrollsNorEnds) {
    tracker.fingerCount = 0;
    for (int index = 0; index < 5; ++index) sample(3, 0.1f * static_cast<float>(index), 0.5f, index);
    // Zero fingers equals the configured count of 0 here, yet must not be taken for a matching
    // gesture.
    tracker.track(0, std::nullopt, 6);
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(ends, 0);
}

TEST_F(SwipeTrackerTests, ChangingTheFingerCountEndsARunningSwipeWithTheNextSample) {
    sample(3, 0.5f, 0.5f, 1.0);
    sample(3, 0.6f, 0.5f, 1.01);
    tracker.fingerCount = 4;
    // Assigning the count has no effect by itself; the tracker compares it when the next sample
    // comes in, and 3 no longer matches 4.
    EXPECT_EQ(ends, 0);
    sample(3, 0.7f, 0.5f, 1.02);
    EXPECT_EQ(ends, 1);
}

TEST_F(SwipeTrackerTests, SamplesThatAreNotFiniteAreDropped) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    sample(3, 0.5f, 0.5f, 1.0);
    sample(3, 0.6f, 0.5f, 1.01);
    sample(3, nan, 0.5f, 1.02);
    sample(3, 0.7f, infinity, 1.03);
    sample(3, 0.7f, 0.5f, std::numeric_limits<double>::quiet_NaN());
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(ends, 0) << "a dropped sample does not end the gesture";
    sample(3, 0.65f, 0.5f, 1.05);
    ASSERT_EQ(steps.size(), 2u);
    // Measured from 0.6, the last good sample: 0.05 * -1.6 = -0.08. Had a dropped sample at 0.7
    // been stored, the result would be +0.08.
    EXPECT_NEAR(steps[1].delta, -0.08, tolerance);
    EXPECT_TRUE(std::isfinite(steps[1].velocity));
}

TEST_F(SwipeTrackerTests, ASwipeWithAnotherFingerCountIsRememberedWithItsDirection) {
    sample(4, 0.50f, 0.5f, 1.0);
    sample(4, 0.46f, 0.5f, 1.1);
    EXPECT_FALSE(tracker.lastOtherSwipe()) << "0.04 is not beyond 0.05";
    sample(4, 0.44f, 0.5f, 1.2);
    ASSERT_TRUE(tracker.lastOtherSwipe());
    // The fingers moved left by 0.06, and the direction is the opposite one, just as scrolling
    // runs against the fingers.
    EXPECT_EQ(tracker.lastOtherSwipe()->direction, HorizontalDirection::right);
    EXPECT_EQ(tracker.lastOtherSwipe()->time, clock->monotonicTime());
    EXPECT_TRUE(steps.empty());

    // Every further sample beyond the threshold refreshes the time.
    clock->advance(1.0);
    // Still measured from the origin at 0.50, so 0.10 is beyond the threshold and the swipe is
    // stamped anew.
    sample(4, 0.40f, 0.5f, 2.2);
    EXPECT_EQ(tracker.lastOtherSwipe()->time, clock->monotonicTime());

    // A three-finger sample in between makes the next four-finger one a new origin.
    sample(3, 0.40f, 0.5f, 2.3);
    sample(4, 0.60f, 0.5f, 2.4);
    sample(4, 0.62f, 0.5f, 2.5);
    // Only 0.02 from the new origin at 0.60, so the old direction stands. Measured from 0.50,
    // these samples would already have turned it to left.
    EXPECT_EQ(tracker.lastOtherSwipe()->direction, HorizontalDirection::right);
    sample(4, 0.70f, 0.5f, 2.6);
    EXPECT_EQ(tracker.lastOtherSwipe()->direction, HorizontalDirection::left);
}

TEST_F(SwipeTrackerTests, TwoFingerSwipesAreNeverSpaceSwitches) {
    tracker.fingerCount = 4;
    // Both movements cover 0.8, far past the threshold, so only the finger count can keep them
    // from being remembered.
    sample(2, 0.9f, 0.5f, 1.0);
    sample(2, 0.1f, 0.5f, 1.1);
    sample(4, 0.9f, 0.5f, 1.2);
    sample(4, 0.1f, 0.5f, 1.3);
    EXPECT_FALSE(tracker.lastOtherSwipe()) << "neither two fingers nor the strip's own count";
}

TEST_F(SwipeTrackerTests, TheLastOtherSwipeCountsForTwoSecondsOfMonotonicTime) {
    EXPECT_FALSE(tracker.recentOtherSwipeDirection());
    sample(4, 0.2f, 0.5f, 1.0);
    sample(4, 0.3f, 0.5f, 1.1);
    EXPECT_EQ(tracker.recentOtherSwipeDirection(), HorizontalDirection::left);

    // Setting the wall clock back a day changes nothing.
    clock->setWallTime(clock->wallTime() - 86'400);
    // Just inside the limit. The next step brings the age to 1.999 + 0.001 = 2 s, which no longer
    // counts.
    clock->advance(1.999);
    EXPECT_EQ(tracker.recentOtherSwipeDirection(), HorizontalDirection::left);
    clock->advance(0.001);
    EXPECT_FALSE(tracker.recentOtherSwipeDirection()) << "exactly 2 s is too old";
}

TEST_F(SwipeTrackerTests, AnOnEndThatFeedsTheTrackerFindsItReset) {
    // Replaces the fixture's callback with one that calls back into the tracker. The state has to
    // be reset before `onEnd` runs; then the sample inside becomes the origin of a new gesture
    // instead of continuing the one being ended.
    tracker.onEnd = [this] {
        ++ends;
        EXPECT_EQ(tracker.axis(), SwipeTracker::Axis::undetermined);
        sample(3, 0.1f, 0.1f, 5.0);
    };
    sample(3, 0.5f, 0.5f, 1.0);
    sample(3, 0.6f, 0.5f, 1.01);
    tracker.endGesture();
    EXPECT_EQ(ends, 1);
}

}  // namespace
}  // namespace ovra
