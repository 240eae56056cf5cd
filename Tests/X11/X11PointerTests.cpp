/*
 * Checks reading and moving the pointer on a test X server, with xdotool acting as the mouse. The
 * first test warps the pointer and compares its place with the server's answer; the fixture's
 * tests send moves and clicks to the global monitors and to an active tap. Both of those take a
 * function giving the primary display's rectangle. Because events arrive later, the tests wait for
 * an expected count or place, and run for a fixed time where nothing should come.
 */
#include "Platform/X11/X11Pointer.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "Platform/X11/X11EventMonitors.hpp"
#include "Platform/X11/X11PointerEventTaps.hpp"
#include "X11/InputSupport/InputTestDisplay.hpp"

namespace ovra::x11 {
namespace {

using platform::MouseEvent;
using platform::MouseEventKind;
using platform::PointerEvent;
using platform::PointerEventType;
using test::InputTestDisplay;

// The place as the server has it, counted from the root's top left corner, without going through
// the code under test. A failed query gives the default Point.
Point rootPointer(InputTestDisplay& display) {
    auto* reply = xcb_query_pointer_reply(display.connection()->raw(),
                                          xcb_query_pointer(display.connection()->raw(), display.connection()->root()),
                                          nullptr);
    const Point location = reply ? Point{static_cast<double>(reply->root_x), static_cast<double>(reply->root_y)} : Point{};
    std::free(reply);
    return location;
}

TEST(X11PointerTests, WarpsInGlobalCoordinatesAndReadsBackInScreenCoordinates) {
    InputTestDisplay display;
    ASSERT_EQ(display.failure(), "");
    // The same spot in three systems: relative to the primary display's top left, on the root, and
    // relative to the primary with y upwards. In the second case (10, 20) plus the origin (100,
    // 50) is (110, 70), and 700 - 20 = 680.
    struct Case {
        Rect primary;
        Point warpedTo;
        Point root;
        Point screen;
    };
    // The primary display at the root's corner, and one further in.
    const std::vector<Case> cases = {
        {Rect(0, 0, 1280, 800), {300, 200}, {300, 200}, {300, 600}},
        {Rect(100, 50, 1000, 700), {10, 20}, {110, 70}, {10, 680}},
    };
    for (const auto& item : cases) {
        // The function refers to the loop's current case, so each turn makes its own pointer,
        // which is gone before the next case begins.
        X11Pointer pointer(display.connection(), [&] { return item.primary; });
        pointer.warp(item.warpedTo);
        EXPECT_EQ(rootPointer(display), item.root);
        EXPECT_EQ(pointer.location(), item.screen);
    }

    X11Pointer pointer(display.connection(), [] { return Rect(0, 0, 1280, 800); });
    EXPECT_EQ(pointer.pressedButtons(), 0u);
    ASSERT_TRUE(display.run({"xdotool", "mousedown", "1"}));
    EXPECT_EQ(pointer.pressedButtons(), 1u);
    ASSERT_TRUE(display.run({"xdotool", "mousedown", "3"}));
    // A bit mask in which button 1 is bit 0 and button 3, the right one, is bit 1: 1 + 2 = 3.
    EXPECT_EQ(pointer.pressedButtons(), 3u);
    ASSERT_TRUE(display.run({"xdotool", "mouseup", "1", "mouseup", "3"}));
    EXPECT_EQ(pointer.pressedButtons(), 0u);
}

class X11PointerEventsTests : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(display.failure(), ""); }

    // Puts the pointer there without a raw event, as a warp does.
    bool place(int x, int y) { return display.run({"xdotool", "mousemove", std::to_string(x), std::to_string(y)}); }
    // Moves it as a mouse does: relative XTEST motion makes raw events, absolute motion none.
    bool moveBy(int dx, int dy) {
        return display.run({"xdotool", "mousemove_relative", "--", std::to_string(dx), std::to_string(dy)});
    }

    InputTestDisplay display;
    std::function<Rect()> primary = [] { return Rect(0, 0, 1280, 800); };
};

TEST_F(X11PointerEventsTests, GlobalMonitorsSeeRawMovesAndPrimaryClicksWhereThePointerIs) {
    X11EventMonitors monitors(display.connection(), primary);
    std::vector<MouseEvent> events;
    auto record = [&](const MouseEvent& event) { events.push_back(event); };
    // All three monitors write to one list, so the list also shows the order in which different
    // kinds arrive.
    auto moved = monitors.addGlobalMonitor(MouseEventKind::mouseMoved, record);
    auto down = monitors.addGlobalMonitor(MouseEventKind::leftMouseDown, record);
    auto up = monitors.addGlobalMonitor(MouseEventKind::leftMouseUp, record);
    ASSERT_TRUE(moved && down && up);

    ASSERT_TRUE(place(400, 300));
    ASSERT_TRUE(moveBy(1, 0));
    ASSERT_TRUE(display.runUntil([&] { return !events.empty(); }));
    // The move starts from the warped place, so x is 400 + 1 = 401, and y is flipped: 800 - 300 =
    // 500.
    EXPECT_EQ(events.back(), (MouseEvent{MouseEventKind::mouseMoved, {401, 500}}));

    // A move with the primary button down is a drag, which the move monitor does not see.
    // (Raw events carry no position, so each step waits for the last to arrive.)
    events.clear();
    ASSERT_TRUE(display.run({"xdotool", "mousedown", "1"}));
    ASSERT_TRUE(display.runUntil([&] { return events.size() == 1; }));
    ASSERT_TRUE(moveBy(1, 0));
    // Gives a wrongly reported drag time to arrive while the button is still down; it would show
    // up as an extra entry in the count below.
    display.runFor(0.1);
    ASSERT_TRUE(display.run({"xdotool", "mouseup", "1"}));
    // Accepts more than two so that a surplus event ends the wait as well; the exact count is
    // checked after a further pause.
    ASSERT_TRUE(display.runUntil([&] { return events.size() >= 2; }));
    display.runFor(0.1);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], (MouseEvent{MouseEventKind::leftMouseDown, {401, 500}}));
    // x is 402, not 401: the drag was not reported, but the release still carries the place it led
    // to.
    EXPECT_EQ(events[1], (MouseEvent{MouseEventKind::leftMouseUp, {402, 500}}));

    // Other buttons are no left clicks; a cancelled monitor hears nothing more.
    events.clear();
    moved->cancel();
    // The click is with button 3, which neither button monitor covers, and the move would have
    // gone to the cancelled monitor.
    ASSERT_TRUE(display.run({"xdotool", "click", "3", "mousemove_relative", "1", "0"}));
    display.runFor(0.2);
    EXPECT_TRUE(events.empty());
}

TEST_F(X11PointerEventsTests, AnActiveTapSeesMovesAndDragsAndPutsThePointerWhereItSays) {
    X11PointerEventTaps taps(display.connection(), primary);
    // Holds no button presses or releases, so the handler sees motion only, with or without the
    // primary button held.
    const std::uint64_t mask = platform::eventMaskBit(PointerEventType::mouseMoved) |
                               platform::eventMaskBit(PointerEventType::leftMouseDragged);
    std::vector<PointerEvent> seen;
    std::optional<Point> redirect;
    auto tap = taps.createActiveTap(mask, [&](PointerEvent& event) {
        seen.push_back(event);
        // The event is passed by reference, and writing to its location is how a handler sends the
        // pointer elsewhere.
        if (redirect) event.location = *redirect;
    });
    ASSERT_TRUE(tap);
    // Not enabled yet: nothing arrives.
    tap->schedule(display.runLoop());
    ASSERT_TRUE(place(100, 100));
    ASSERT_TRUE(moveBy(1, 1));
    display.runFor(0.2);
    EXPECT_TRUE(seen.empty());

    // The pointer may be accelerated: the event says where it went and how far.
    tap->setEnabled(true);
    // Read before the move, because the distance is not taken to be 30 and 40: the deltas are
    // compared with how far the pointer really went.
    const Point before = rootPointer(display);
    ASSERT_TRUE(moveBy(30, 40));
    ASSERT_TRUE(display.runUntil([&] { return !seen.empty(); }));
    const Point after = rootPointer(display);
    EXPECT_EQ(seen.back().type, PointerEventType::mouseMoved);
    // Equal to the root position without a flip: a tap counts y from the top, unlike the global
    // monitors above.
    EXPECT_EQ(seen.back().location, after);
    EXPECT_EQ(seen.back().deltaX, after.x - before.x);
    EXPECT_EQ(seen.back().deltaY, after.y - before.y);
    EXPECT_GT(after.x - before.x, 0);
    EXPECT_GT(seen.back().timestamp, 0u);

    seen.clear();
    ASSERT_TRUE(display.run({"xdotool", "mousedown", "1", "mousemove_relative", "5", "0", "mouseup", "1"}));
    ASSERT_TRUE(display.runUntil([&] { return !seen.empty(); }));
    // Only the move in the middle fits the mask, and with button 1 held it counts as a drag.
    EXPECT_EQ(seen.back().type, PointerEventType::leftMouseDragged);

    // A tap that changes the location moves the pointer there.
    redirect = Point{600, 400};
    ASSERT_TRUE(moveBy(5, 0));
    // Asks the server, since the event's location alone would not show that the pointer was really
    // moved.
    ASSERT_TRUE(display.runUntil([&] { return rootPointer(display) == Point{600, 400}; }));

    tap->invalidate();
    seen.clear();
    ASSERT_TRUE(moveBy(5, 0));
    display.runFor(0.2);
    // The handler is still there with its redirect set, so an empty list means that invalidate
    // stopped the calls.
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(taps.makeCombinedSessionEventSource());
}

}  // namespace
}  // namespace ovra::x11
