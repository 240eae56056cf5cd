/*
 * Checks event taps on the simulated pointer, which moves across two displays. A tap is created
 * with a mask of event types, scheduled on the run loop and enabled. Moves then reach its handler
 * when the loop runs, and the handler may alter the event before it is passed on. Other tests
 * cover what the desktop can impose on taps, such as switching them off or refusing to create
 * them.
 */
#include "DesktopTestSupport.hpp"
#include "Platform/PointerEventTaps.hpp"

namespace ovra::sim::testing {
namespace {

using platform::PointerEvent;
using platform::PointerEventType;

// One bit for each event type, joined so that a tap hears plain moves as well as drags with any
// button.
constexpr std::uint64_t allPointerEvents =
    platform::eventMaskBit(PointerEventType::mouseMoved) | platform::eventMaskBit(PointerEventType::leftMouseDragged) |
    platform::eventMaskBit(PointerEventType::rightMouseDragged) |
    platform::eventMaskBit(PointerEventType::otherMouseDragged);

// The built-in display and a second one to its right, lower by 100 points.
class PointerTapTests : public DesktopTests {
protected:
    // Moves the pointer and empties the loop before a test makes its tap, so this first move is
    // not among the events seen. It leaves the pointer 40 points from the border at x 1440.
    PointerTapTests() {
        desktop.addDisplay({"Second", Rect(1440, 100, 1280, 800), std::nullopt});
        desktop.movePointer({1400, 500});
        loop.runUntilIdle();
    }

    std::shared_ptr<platform::EventTapPort> makeTap(std::uint64_t mask = allPointerEvents) {
        // Stores a copy of each event and leaves the event itself unchanged. The caller keeps the
        // returned tap for as long as it should listen.
        auto tap = taps->createActiveTap(mask, [this](PointerEvent& event) { seen.push_back(event); });
        tap->schedule(loop);
        tap->setEnabled(true);
        return tap;
    }

    // Set up before the constructor body runs, so it is ready for the tests to create taps from.
    std::shared_ptr<platform::PointerEventTaps> taps = desktop.pointerEventTaps();
    std::vector<PointerEvent> seen;
};

TEST_F(PointerTapTests, TheWindowServerMovesThePointerWhereADisplayIsAndStopsItAtTheEdgeOtherwise) {
    auto tap = makeTap();
    clock->advance(0.25);
    // From 1400 to 1500 crosses the border at 1440, and y 500 lies within the second display,
    // which spans 100 to 900.
    desktop.movePointerBy({100, 0});  // onto the second display
    // The target 1500, 0 is on neither display, so y stops at 100.
    desktop.movePointerBy({0, -500});  // above the second display: stops at its top
    EXPECT_TRUE(seen.empty()) << "delivered on the run loop";
    loop.runUntilIdle();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].type, PointerEventType::mouseMoved);
    EXPECT_EQ(seen[0].location, Point(1500, 500));
    EXPECT_EQ(seen[0].deltaX, 100);
    // Timestamps count nanoseconds of the monotonic clock, whose value is in seconds. The advance
    // by 0.25 above sets this moment apart from the setup.
    EXPECT_EQ(seen[0].timestamp, static_cast<std::uint64_t>((clock->monotonicTime()) * 1e9));
    EXPECT_EQ(seen[1].location, Point(1500, 100));
    EXPECT_EQ(seen[1].deltaY, -500) << "the motion the user made, not the one carried out";
}

TEST_F(PointerTapTests, DragsAreReportedByTheirButton) {
    auto tap = makeTap();
    // Buttons are bits: 1, 2 and 4 give the three kinds of drag, and 0 gives a plain move.
    for (const auto& [buttons, type] : {std::pair{1u, PointerEventType::leftMouseDragged},
                                        std::pair{2u, PointerEventType::rightMouseDragged},
                                        std::pair{4u, PointerEventType::otherMouseDragged},
                                        std::pair{0u, PointerEventType::mouseMoved}}) {
        desktop.setPressedButtons(buttons);
        seen.clear();
        desktop.movePointerBy({1, 1});
        loop.runUntilIdle();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].type, type);
    }
}

TEST_F(PointerTapTests, ATapMayChangeTheEventAndOnlyEnabledScheduledTapsOfTheTypeSeeIt) {
    auto changer = taps->createActiveTap(allPointerEvents, [](PointerEvent& event) { event.location = {7, 8}; });
    changer->schedule(loop);
    changer->setEnabled(true);
    desktop.movePointerBy({10, 0});
    loop.runUntilIdle();
    // The handler gets the event by reference, so the location it writes is the one passed on.
    EXPECT_EQ(desktop.passedOnPointerEvents().back().location, Point(7, 8));

    auto dragsOnly = makeTap(platform::eventMaskBit(PointerEventType::leftMouseDragged));
    // No button is pressed, so this is a plain move and falls outside the mask of the second tap.
    desktop.movePointerBy({10, 0});
    loop.runUntilIdle();
    EXPECT_TRUE(seen.empty());
    dragsOnly->invalidate();

    auto tap = makeTap();
    tap->setEnabled(false);
    // The first move happens while the tap is disabled, the second while it is enabled but
    // unscheduled. The loop runs only afterwards, which shows that missed events are not delivered
    // late.
    desktop.movePointerBy({10, 0});
    tap->setEnabled(true);
    tap->unschedule();
    desktop.movePointerBy({10, 0});
    loop.runUntilIdle();
    EXPECT_TRUE(seen.empty());
}

TEST_F(PointerTapTests, TheSystemTurnsTapsOffAndTellsThem) {
    auto tap = makeTap();
    EXPECT_EQ(desktop.enabledPointerTapCount(), 1u);
    // The argument selects the reason given in the notice: false for a timeout, true for user
    // input.
    desktop.disablePointerTaps(false);
    desktop.movePointerBy({10, 0});
    loop.runUntilIdle();
    EXPECT_FALSE(tap->isEnabled());
    ASSERT_EQ(seen.size(), 1u) << "only the notice";
    EXPECT_EQ(seen[0].type, platform::EventType::tapDisabledByTimeout);
    // A tap that was switched off stays off until its owner enables it again.
    tap->setEnabled(true);
    desktop.disablePointerTaps(true);
    loop.runUntilIdle();
    EXPECT_EQ(seen.back().type, platform::EventType::tapDisabledByUserInput);
}

TEST_F(PointerTapTests, RefusedTapsEventSourcesAndWarps) {
    desktop.setRefusesPointerTaps(true);
    EXPECT_EQ(taps->createActiveTap(allPointerEvents, [](PointerEvent&) {}), nullptr);
    auto source = taps->makeCombinedSessionEventSource();
    ASSERT_NE(source, nullptr);
    // The interval is set on the event source but takes effect on the desktop, where it is read
    // back.
    source->setLocalEventsSuppressionInterval(0);
    EXPECT_EQ(desktop.warpSuppressionInterval(), 0.0);
    desktop.setMakesEventSources(false);
    EXPECT_EQ(taps->makeCombinedSessionEventSource(), nullptr);

    // The target is on the second display. The desktop records the warp and the association, so a
    // test can check that both requests arrived.
    desktop.pointer()->warp({2000, 400});
    taps->associateMouseAndCursor(true);
    EXPECT_EQ(desktop.pointerWarps(), std::vector<Point>{Point(2000, 400)});
    EXPECT_EQ(desktop.mouseCursorAssociationCount(), 1u);
}

}  // namespace
}  // namespace ovra::sim::testing
