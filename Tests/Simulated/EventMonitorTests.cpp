#include "DesktopTestSupport.hpp"
#include "Platform/EventMonitors.hpp"
#include "Platform/OwnWindows.hpp"

namespace ovra::sim::testing {
namespace {

using platform::MouseEvent;
using platform::MouseEventKind;

class EventMonitorTests : public DesktopTests {
protected:
    // One monitor per kind, all writing into one list.
    void monitorAll() {
        for (const auto kind : {MouseEventKind::leftMouseDown, MouseEventKind::leftMouseUp, MouseEventKind::mouseMoved}) {
            monitors.push_back(*desktop.eventMonitors()->addGlobalMonitor(
                kind, [this](const MouseEvent& event) { events.push_back(event); }));
        }
    }
    std::vector<MouseEvent> delivered() {
        loop.runUntilIdle();
        auto result = events;
        events.clear();
        return result;
    }

    std::vector<platform::Subscription> monitors;
    std::vector<MouseEvent> events;
};

// Locations are in screen coordinates, y upwards: (100, 200) on a 900-high primary display
// is (100, 700).
TEST_F(EventMonitorTests, PointerMovesAndPrimaryButtonChangesReachTheMonitorsOnTheMainRunLoop) {
    monitorAll();
    desktop.movePointer({100, 200});
    EXPECT_TRUE(events.empty());  // nothing inside the call
    EXPECT_EQ(delivered(), (std::vector<MouseEvent>{{MouseEventKind::mouseMoved, {100, 700}}}));

    desktop.setPressedButtons(1);
    desktop.movePointer({150, 200});  // a drag: no mouse-moved event
    desktop.setPressedButtons(1 | 2);  // another button alone is not looked at
    desktop.setPressedButtons(2);
    desktop.setPressedButtons(0);
    desktop.movePointer({150, 200});  // no move at all
    EXPECT_EQ(delivered(), (std::vector<MouseEvent>{{MouseEventKind::leftMouseDown, {100, 700}},
                                                    {MouseEventKind::leftMouseUp, {150, 700}}}));
}

TEST_F(EventMonitorTests, ARemovedMonitorGetsNothingNotEvenWhatWasAlreadyPosted) {
    monitorAll();
    desktop.movePointer({10, 10});
    monitors.clear();
    desktop.setPressedButtons(1);
    EXPECT_TRUE(delivered().empty());

    desktop.setEventMonitorsAvailable(false);
    EXPECT_FALSE(desktop.eventMonitors()->addGlobalMonitor(MouseEventKind::mouseMoved, [](const MouseEvent&) {}));
    desktop.setEventMonitorsAvailable(true);
    EXPECT_TRUE(desktop.eventMonitors()->addGlobalMonitor(MouseEventKind::mouseMoved, [](const MouseEvent&) {}));
}

// Events sent to this application's own windows are not global; a window that lets clicks
// through does not count.
TEST_F(EventMonitorTests, EventsOverOwnWindowsAreNotSeen) {
    monitorAll();
    platform::OwnWindowConfiguration panel;
    panel.frame = Rect(0, 500, 200, 100);  // screen coordinates: global y 300 to 400
    auto window = desktop.ownWindows()->makeWindow(panel);
    window->orderFrontRegardless();
    desktop.movePointer({50, 350});
    desktop.setPressedButtons(1);
    desktop.setPressedButtons(0);
    EXPECT_TRUE(delivered().empty());

    window->close();
    panel.ignoresMouseEvents = true;
    auto seeThrough = desktop.ownWindows()->makeWindow(panel);
    seeThrough->orderFrontRegardless();
    desktop.setPressedButtons(1);
    EXPECT_EQ(delivered(), (std::vector<MouseEvent>{{MouseEventKind::leftMouseDown, {50, 550}}}));
}

TEST_F(EventMonitorTests, WarpsMoveThePointerQuietlyAndAreRecorded) {
    monitorAll();
    desktop.pointer()->warp({300, 400});
    desktop.pointer()->warp({310, 410});
    EXPECT_EQ(desktop.pointerWarps(), (std::vector<Point>{{300, 400}, {310, 410}}));
    EXPECT_EQ(desktop.pointer()->location(), (Point{310, 490}));
    EXPECT_TRUE(delivered().empty());
    // A move by the user is not a warp.
    desktop.movePointer({0, 0});
    EXPECT_EQ(desktop.pointerWarps().size(), 2u);
}

}  // namespace
}  // namespace ovra::sim::testing
