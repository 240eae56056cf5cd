/*
 * Replays scripted scroll swipes and pointer drags against the simulated desktop and checks what
 * comes out: scroll steps, window frames, accessibility notifications and mouse events. Time
 * belongs to the manual run loop, so a test decides with advance or runUntilIdle when callbacks
 * are delivered. The fixtures collect those callbacks in vectors that the tests read afterwards.
 * The last test puts a second display under the primary one and checks its menu bar, its flipped
 * coordinates and the space of a window moved there.
 */
#include <cmath>
#include <limits>

#include "DesktopTestSupport.hpp"
#include "Platform/EventMonitors.hpp"
#include "Platform/Simulated/SimulatedSwipe.hpp"
#include "Platform/Simulated/UserWindowDrag.hpp"

namespace ovra::sim::testing {
namespace {

using platform::MouseEvent;
using platform::MouseEventKind;

// ---- Swipes ----

struct Step {
    double delta;
    double velocity;
    double time;

    friend bool operator==(const Step&, const Step&) = default;
};

class SimulatedSwipeTests : public DesktopTests {
protected:
    SimulatedSwipeTests() {
        // Both callbacks stamp the clock at the moment of delivery, so a test can check when a
        // step came as well as its size.
        swipe.onScroll = [this](double delta, double velocity) {
            steps.push_back({delta, velocity, clock->monotonicTime()});
        };
        swipe.onEnd = [this] { endedAt.push_back(clock->monotonicTime()); };
    }

    SimulatedSwipe swipe{loop};
    std::vector<Step> steps;
    std::vector<double> endedAt;
};

TEST_F(SimulatedSwipeTests, SamplesArriveAtTheirTimesAsStepsWithVelocityAndAnEnd) {
    const double start = clock->monotonicTime();
    // Samples lie 0.01 s apart: the landing at start + 1, three steps of 0.3 / 3 = 0.1 at 1.01,
    // 1.02 and 1.03, and the end at 1.04.
    swipe.play(SimulatedSwipe::evenly(0.3, 3, 0.01, start + 1));
    loop.advance(1.0);
    EXPECT_TRUE(steps.empty()) << "landing reports no step";
    // Stops at 1.035, between the last step and the end, so that the two can be told apart.
    loop.advance(0.035);
    ASSERT_EQ(steps.size(), 3u);
    for (std::size_t index = 0; index < steps.size(); ++index) {
        EXPECT_DOUBLE_EQ(steps[index].delta, 0.1);
        EXPECT_NEAR(steps[index].velocity, 10.0, 1e-6) << "0.1 widths in 0.01 s";
        EXPECT_NEAR(steps[index].time, start + 1 + 0.01 * static_cast<double>(index + 1), 1e-9);
    }
    EXPECT_TRUE(endedAt.empty());
    loop.advance(0.01);
    ASSERT_EQ(endedAt.size(), 1u);
    EXPECT_NEAR(endedAt[0], start + 1.04, 1e-9);
}

TEST_F(SimulatedSwipeTests, CloseSamplesCountAMillisecondAndUnmeasurableOnesArePassedOn) {
    const double now = clock->monotonicTime();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    swipe.play({{0, ScrollPhase::changed, now},  // moving before landing: nothing
                {0, ScrollPhase::began, now},
                {0.002, ScrollPhase::changed, now},
                {nan, ScrollPhase::changed, now},
                {0, ScrollPhase::ended, nan}});
    loop.runUntilIdle();
    ASSERT_EQ(steps.size(), 2u);
    // The samples share one time, so the elapsed time is 0 and is raised to 0.001 s: 0.002 / 0.001
    // = 2 instead of a division by zero.
    EXPECT_DOUBLE_EQ(steps[0].velocity, 2.0) << "0.002 over the shortest interval";
    EXPECT_TRUE(std::isnan(steps[1].delta));
    EXPECT_TRUE(std::isnan(steps[1].velocity));
    EXPECT_EQ(endedAt.size(), 1u) << "a time that is not a number arrives at once";
}

TEST_F(SimulatedSwipeTests, NothingArrivesOnceTheSwipeIsGone) {
    {
        // The swipe is destroyed with samples still due on a loop that outlives it; advancing that
        // loop must not reach its callback.
        SimulatedSwipe gone{loop};
        gone.onScroll = [this](double delta, double velocity) { steps.push_back({delta, velocity, 0}); };
        gone.play(SimulatedSwipe::evenly(1, 2, 0.01, clock->monotonicTime()));
    }
    loop.advance(1);
    EXPECT_TRUE(steps.empty());
}

// ---- Dragging a window ----

class UserWindowDragTests : public DesktopTests {
protected:
    UserWindowDragTests() {
        observer->addNotification(element(window), platform::AXNotification::windowMoved);
        observer->addNotification(element(window), platform::AXNotification::windowResized);
        observer->scheduleOnMainRunLoop();
        // A monitor takes one kind of event, so down and up need one each; both append to the same
        // vector, which keeps their order.
        for (const auto kind : {MouseEventKind::leftMouseDown, MouseEventKind::leftMouseUp}) {
            monitors.push_back(*desktop.eventMonitors()->addGlobalMonitor(
                kind, [this](const MouseEvent& event) { mouse.push_back(event.kind); }));
        }
    }

    // Runs the loop to deliver what is pending, then empties the log, so a call reports just what
    // happened since the one before.
    std::vector<std::string> notifications() {
        loop.runUntilIdle();
        auto names = log.names();
        log.received.clear();
        return names;
    }

    std::uint32_t window = addWindow("Window", Rect(100, 100, 600, 400));
    NotificationLog log;
    // Members are initialised in declaration order, so log has to stand above observer, whose
    // callback it supplies.
    std::unique_ptr<platform::AccessibilityObserver> observer =
        accessibility->createObserver(application, log.callback()).observer;
    std::vector<platform::Subscription> monitors;
    std::vector<MouseEventKind> mouse;
};

TEST_F(UserWindowDragTests, ATitleBarDragMovesTheWindowWithThePointerWhileTheButtonIsDown) {
    UserWindowDrag drag(desktop, window, UserWindowDrag::Grip::titleBar);
    // The grip is the middle of the title bar: x = 100 + 600 / 2 = 400, and y is 10 points below
    // the window's top.
    EXPECT_EQ(drag.pointer(), (Point{400, 110}));
    // Constructing the drag already presses the left button, bit 0 of the mask; release clears it.
    EXPECT_EQ(desktop.pointer()->pressedButtons() & 1U, 1U);
    drag.moveBy({30, -5});
    drag.moveBy({20, 0});
    // 100 + 30 + 20 = 150 and 100 - 5 = 95, with the size untouched.
    EXPECT_EQ(desktop.window(window)->frame, Rect(150, 95, 600, 400));
    EXPECT_EQ(notifications(), (std::vector<std::string>{"AXWindowMoved", "AXWindowMoved"}));
    drag.release();
    loop.runUntilIdle();
    EXPECT_EQ(desktop.pointer()->pressedButtons(), 0U);
    EXPECT_EQ(mouse, (std::vector<MouseEventKind>{MouseEventKind::leftMouseDown, MouseEventKind::leftMouseUp}));
}

TEST_F(UserWindowDragTests, AnEdgeDragResizesOnlyAlongThatEdge) {
    struct Case {
        UserWindowDrag::Grip grip;
        Point start;
        Rect after;
    };
    // A drag starts 2 points inside the edge it pulls, 700 - 2 = 698 across or 500 - 2 = 498 down,
    // and an edge grip sits at the middle of its edge.
    for (const Case& c : {Case{UserWindowDrag::Grip::rightEdge, {698, 300}, Rect(100, 100, 640, 400)},
                          Case{UserWindowDrag::Grip::bottomEdge, {400, 498}, Rect(100, 100, 600, 430)},
                          Case{UserWindowDrag::Grip::bottomRightCorner, {698, 498}, Rect(100, 100, 640, 430)}}) {
        // Restores the frame and drains the log, so that the check at the end sees this case's
        // notifications alone.
        desktop.setWindowFrame(window, Rect(100, 100, 600, 400));
        notifications();
        UserWindowDrag drag(desktop, window, c.grip);
        EXPECT_EQ(drag.pointer(), c.start);
        // The same diagonal move for each grip: the right edge takes the 40, the bottom edge the
        // 30, the corner both.
        drag.moveBy({40, 30});
        drag.release();
        EXPECT_EQ(desktop.window(window)->frame, c.after);
        EXPECT_EQ(notifications(), (std::vector<std::string>{"AXWindowResized"}));
    }
}

// ---- Displays stacked vertically ----

TEST_F(DesktopTests, ADisplayBelowThePrimaryHasItsOwnMenuBarAndTakesWindowsMovedOntoIt) {
    const auto below = desktop.addDisplay({"Below", Rect(0, 900, 1440, 900), std::nullopt});
    // The menu bar takes 24 points off the top, 900 + 24 = 924 and 900 - 24 = 876; nothing is
    // taken off the bottom for a Dock.
    EXPECT_EQ(desktop.visibleFrame(below), Rect(0, 924, 1440, 876));
    const auto screens = desktop.displayList()->screens();
    ASSERT_EQ(screens.size(), 2u);
    // Flipped against the primary display's height of 900: 900 - (900 + 900) = -900.
    EXPECT_EQ(screens[1].frame, Rect(0, -900, 1440, 900)) << "screen coordinates grow upwards";

    // A window hanging from the primary display's bottom edge reaches into the lower display.
    const auto window = addWindow("Window", Rect(100, 835, 600, 400));
    EXPECT_TRUE(desktop.window(window)->isOnScreen);
    desktop.setWindowFrame(window, Rect(100, 1000, 600, 400));
    // From 1000 to 1400 the window lies wholly on the lower display, so its space has changed
    // along with its frame.
    EXPECT_EQ(desktop.window(window)->space, desktop.activeSpace(below));
}

}  // namespace
}  // namespace ovra::sim::testing
