/*
 * Tests how GestureEventTapMonitor turns trackpad touches into swipes, with a simulated trackpad,
 * a manual run loop and a recorded log around it. A touch event sent by a test waits until
 * `runUntilIdle`, then passes through the monitor's tap to a real SwipeTracker, whose callbacks
 * fill `deltas` and `ends`. Assertions placed before the loop runs check what happens at once;
 * those after it check what was delivered.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "Ovra/Input/GestureEventTapMonitor.hpp"
#include "Platform/ManualRunLoop.hpp"
#include "Platform/Simulated/SimulatedTrackpad.hpp"
#include "Support/RecordedEngineLog.hpp"

namespace ovra {
namespace {

using platform::TouchPhase;

class GestureEventTapMonitorTests : public ::testing::Test {
protected:
    // The callbacks are set in the constructor body, when the members declared further down
    // already exist. The velocity is ignored because these tests look only at distances and
    // endings.
    GestureEventTapMonitorTests() {
        tracker->onScroll = [this](double delta, double) { deltas.push_back(delta); };
        tracker->onEnd = [this] { ++ends; };
    }

    // Three fingers side by side around `x`.
    void threeFingers(double x, double timestamp, TouchPhase phase = TouchPhase::moved) {
        // The offsets cancel and the heights average 0.5, so the centroid is (x, 0.5) and
        // successive calls differ only horizontally.
        trackpad->touch({{x - 0.1, 0.4}, {x, 0.5}, {x + 0.1, 0.6}}, phase, timestamp);
    }

    test::RecordedEngineLog log;
    // Declared before the loop and the tracker because both initialisers use it. The monitor comes
    // after everything it is built from, and so is destroyed before it.
    std::shared_ptr<platform::VirtualClock> clock = std::make_shared<platform::VirtualClock>();
    platform::ManualRunLoop loop{clock};
    std::shared_ptr<sim::SimulatedTrackpad> trackpad = std::make_shared<sim::SimulatedTrackpad>();
    std::shared_ptr<SwipeTracker> tracker = std::make_shared<SwipeTracker>(clock);
    std::unique_ptr<GestureEventTapMonitor> monitor =
        std::make_unique<GestureEventTapMonitor>(tracker, trackpad, loop, log);
    std::vector<double> deltas;
    int ends = 0;
};

TEST_F(GestureEventTapMonitorTests, TouchesReachTheTrackerAsCountAndCentroid) {
    ASSERT_TRUE(monitor->start());
    EXPECT_TRUE(monitor->start()) << "a second start keeps the one tap";
    EXPECT_EQ(trackpad->liveTapCount(), 1u);

    threeFingers(0.5, 1.0);
    threeFingers(0.6, 1.01);
    threeFingers(0.65, 1.02);
    EXPECT_TRUE(deltas.empty()) << "events arrive on the run loop";
    loop.runUntilIdle();
    ASSERT_EQ(deltas.size(), 2u);
    // The sample at 0.6 settles the axis and reports a delta of 0. The next one moves 0.05
    // further, which the tracker scales by -1.6: 0.05 * -1.6 = -0.08.
    EXPECT_NEAR(deltas[1], -0.08, 1e-6);

    // A lifted finger is not counted: two of three remain, which ends the swipe.
    trackpad->send({platform::EventType::gesture, 1.03,
                    std::vector<platform::Touch>{{0.55, 0.4, TouchPhase::ended},
                                                 {0.65, 0.5, TouchPhase::moved},
                                                 {0.75, 0.6, TouchPhase::cancelled}}});
    loop.runUntilIdle();
    EXPECT_EQ(ends, 1);
}

TEST_F(GestureEventTapMonitorTests, OtherEventsAndUnreadableOnesAreIgnored) {
    ASSERT_TRUE(monitor->start());
    threeFingers(0.5, 1.0);
    threeFingers(0.6, 1.01);
    trackpad->send({platform::EventType::gesture, 1.02, std::nullopt});
    // A finger at a position no trackpad reports.
    trackpad->send({platform::EventType::gesture, 1.03,
                    std::vector<platform::Touch>{{1e300, 0.4, TouchPhase::moved},
                                                 {std::numeric_limits<double>::quiet_NaN(), 0.5, TouchPhase::moved},
                                                 {0.5, 0.6, TouchPhase::moved}}});
    loop.runUntilIdle();
    // The one delta is the 0 from the sample at 0.6. Taking either bad event for lifted fingers
    // would have raised `ends`; a NaN in one x makes the whole average NaN, and the tracker drops
    // such a sample without ending the swipe.
    EXPECT_EQ(deltas.size(), 1u);
    EXPECT_EQ(ends, 0);
}

TEST_F(GestureEventTapMonitorTests, ATapTheSystemTurnsOffIsTurnedOnAgain) {
    ASSERT_TRUE(monitor->start());
    trackpad->timeOutTaps();
    EXPECT_EQ(trackpad->enabledTapCount(), 0u);
    // The tap is turned on again from the run loop, not inside the call that disabled it, hence
    // the count of 0 just before.
    loop.runUntilIdle();
    EXPECT_EQ(trackpad->enabledTapCount(), 1u);
}

TEST_F(GestureEventTapMonitorTests, AFailedTapIsLoggedAndCanBeRetried) {
    trackpad->setRefusesTaps(true);
    EXPECT_FALSE(monitor->start());
    EXPECT_FALSE(monitor->isRunning());
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"Could not create the gesture event tap"}));
    trackpad->setRefusesTaps(false);
    EXPECT_TRUE(monitor->start());
}

TEST_F(GestureEventTapMonitorTests, StoppingEndsARunningSwipeAndRemovesTheTap) {
    ASSERT_TRUE(monitor->start());
    threeFingers(0.5, 1.0);
    threeFingers(0.6, 1.01);
    loop.runUntilIdle();
    // An event already on its way when the tap goes is not delivered.
    threeFingers(0.7, 1.02);
    monitor->stop();
    // Checked before the loop runs: `stop` itself ends the swipe and does not wait for another
    // event.
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(trackpad->liveTapCount(), 0u);
    loop.runUntilIdle();
    EXPECT_EQ(deltas.size(), 1u);
    monitor->stop();
    EXPECT_EQ(ends, 1) << "stopping twice ends nothing more";

    EXPECT_TRUE(monitor->start());
    EXPECT_EQ(trackpad->liveTapCount(), 1u);
}

TEST_F(GestureEventTapMonitorTests, DestroyingTheMonitorRemovesItsTap) {
    ASSERT_TRUE(monitor->start());
    threeFingers(0.5, 1.0);
    // The monitor goes while an event is still queued, so delivery must not call into the
    // destroyed object.
    monitor.reset();
    EXPECT_EQ(trackpad->liveTapCount(), 0u);
    loop.runUntilIdle();  // the event in flight finds no monitor
    EXPECT_TRUE(deltas.empty());
}

}  // namespace
}  // namespace ovra
