/*
 * Checks where trackpad swipes go: to the practice strip during a lesson, otherwise to the
 * engine's strip under the pointer, and when the gesture tap runs at all. Most tests call the
 * tracker's onScroll and onEnd callbacks themselves, so no finger movement has to be simulated;
 * the Space swipe test feeds raw finger positions instead. The first scroll of a gesture picks its
 * target, which stays until onEnd, so each gesture must be ended before the next begins.
 */
#include <gtest/gtest.h>

#include "Application/ApplicationScene.hpp"

namespace ovra::test {
namespace {

using SwipeRoutingTests = ApplicationScene;

TEST_F(SwipeRoutingTests, ALessonScrollsAndSettlesThePracticeStrip) {
    launch();
    auto strip = std::make_shared<PracticeStrip>(4, 0.5, 0);
    controller().setPracticeStrip(strip);
    controller().swipeTracker->onScroll(0.3, 2.0);
    EXPECT_DOUBLE_EQ(strip->scrolledDistance().value(), 0.3 * PracticeStrip::displayArea().width());
    // Read between the scroll and the end, so the last check can show that ending the swipe moved
    // the strip to a resting place.
    const double unsettled = strip->strip()->viewOffset;
    controller().swipeTracker->onEnd();
    // An equal strip given the same scroll and settle directly supplies the expected offset, so no
    // layout number is written here.
    PracticeStrip expected(4, 0.5, 0);
    expected.scroll(0.3);
    expected.settleAfterSwipe();
    EXPECT_EQ(strip->strip()->viewOffset, expected.strip()->viewOffset);
    EXPECT_NE(strip->strip()->viewOffset, unsettled);
}

TEST_F(SwipeRoutingTests, TheTargetIsLatchedForTheWholeGesture) {
    launch();
    auto strip = std::make_shared<PracticeStrip>(4, 0.5, 0);
    // Started on the engine: a strip set midway gets neither the steps nor the end.
    controller().swipeTracker->onScroll(0.1, 1.0);
    // The strip is set after the engine received the first step, and its scrolled distance must
    // stay 0.
    controller().setPracticeStrip(strip);
    controller().swipeTracker->onScroll(0.1, 1.0);
    controller().swipeTracker->onEnd();
    EXPECT_DOUBLE_EQ(strip->scrolledDistance().value(), 0.0);

    // Started on the strip: cleared midway, the rest of the gesture and its end stay with it.
    controller().swipeTracker->onScroll(0.3, 1.0);
    controller().setPracticeStrip(nullptr);
    controller().swipeTracker->onScroll(0.1, 1.0);
    controller().swipeTracker->onEnd();
    // Steps of 0.3 and 0.1 add up to 0.4 of the display width, although the second came after the
    // strip was cleared.
    EXPECT_DOUBLE_EQ(strip->scrolledDistance().value(), 0.4 * PracticeStrip::displayArea().width());
    PracticeStrip expected(4, 0.5, 0);
    expected.scroll(0.4);
    expected.settleAfterSwipe();
    EXPECT_EQ(strip->strip()->viewOffset, expected.strip()->viewOffset);
}

TEST_F(SwipeRoutingTests, WithoutALessonASwipeScrollsTheStripUnderThePointer) {
    for (const char* title : {"One", "Two", "Three"}) openWindow(title, Rect(100, 100, 900, 600));
    launch();
    advance(2);
    auto& engine = controller().engine();
    ASSERT_EQ(engine.session->windows().size(), 3u);
    controller().swipeTracker->onScroll(0.5, 0.0);
    // A copy of the strip's identity, needed because scrollingStrip() is empty once the gesture
    // ends while the strip is still looked up below.
    const auto gesture = engine.pointerGestures().scrollingStrip();
    ASSERT_TRUE(gesture.has_value());
    // Where the strip is shown as the fingers lift, the reference for the distance it may still
    // travel while settling.
    const double scrolledTo = *engine.animator().shownOffset(*gesture);
    controller().swipeTracker->onEnd();
    EXPECT_FALSE(engine.pointerGestures().scrollingStrip().has_value());
    advance(2);
    // Settled on a column edge near where the fingers left it, not back where it started.
    EXPECT_NE(engine.session->strips.find(*gesture)->viewOffset, 0.0);
    EXPECT_NEAR(engine.session->strips.find(*gesture)->viewOffset, scrolledTo, 400.0);
}

TEST_F(SwipeRoutingTests, FingerCountAndPermissionDecideTheGestureTap) {
    launch();
    EXPECT_TRUE(controller().swipeMonitor()->isRunning());
    EXPECT_EQ(trackpad->liveTapCount(), 1u);
    // A finger count of 0 turns swiping off, and with it the monitor.
    changeSettings([](Preferences& p) { p.swipeFingerCount = 0; });
    EXPECT_FALSE(controller().swipeMonitor()->isRunning());
    changeSettings([](Preferences& p) { p.swipeFingerCount = 4; });
    EXPECT_TRUE(controller().swipeMonitor()->isRunning());
    EXPECT_EQ(controller().swipeTracker->fingerCount, 4);
    setTrusted(false);
    advance(0.1);
    EXPECT_FALSE(controller().swipeMonitor()->isRunning());
    // Unlike setTrusted above, this posts no notification, so the monitor has to return within a
    // virtual second without being told.
    desktop.setTrusted(true);
    advance(1.0);
    EXPECT_TRUE(controller().swipeMonitor()->isRunning());
}

TEST_F(SwipeRoutingTests, ASpaceSwipeExplainsASpaceChangeForLessThanTwoSeconds) {
    launch();
    auto& tracker = *controller().swipeTracker;
    // Taken from the engine, so the test covers its link to the tracker and not just the tracker's
    // own record.
    auto answer = controller().engine().recentSpaceSwipeDirection;
    EXPECT_EQ(answer(), std::nullopt);
    // Four fingers while three scroll: the system's own Space switch.
    for (int step = 0; step <= 10; ++step) {
        // Eleven samples move the first coordinate from 0.8 to 0.3 over 0.1 seconds, with four
        // fingers down.
        tracker.track(4, SwipeTracker::Centroid{0.8f - 0.05f * static_cast<float>(step), 0.5f}, step * 0.01);
    }
    // No fingers and no position: the lift ends the gesture, and the swipe is on record
    // afterwards.
    tracker.track(0, std::nullopt, 0.2);
    ASSERT_TRUE(tracker.lastOtherSwipe().has_value());
    const auto direction = tracker.lastOtherSwipe()->direction;
    const double recordedAt = tracker.lastOtherSwipe()->time;
    // The clock advances by an amount, not to a time, so the present time is subtracted to land
    // 1.999 seconds after the swipe. The further 0.001 below makes it 2 seconds, and the answer is
    // gone.
    clock->advance(recordedAt + 1.999 - clock->monotonicTime());
    EXPECT_EQ(answer(), direction);
    clock->advance(0.001);
    EXPECT_EQ(answer(), std::nullopt);
}

}  // namespace
}  // namespace ovra::test
