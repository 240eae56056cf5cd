/*
 * Runs engine commands and overlay callbacks against simulated displays and checks both the strips
 * and what the windows were actually asked to do. Tests set a known arrangement, perform one
 * action, settle or advance, and then read columns, received frames, raises or pointer warps. The
 * desktop's records of requests and warps build up over time, so a test that compares them either
 * clears them first or counts from a saved position. A derived fixture adds two more displays for
 * the moves from one to the next.
 */
#include <gtest/gtest.h>

#include "Engine/EngineOperationsFixture.hpp"

namespace ovra::test {
namespace {

// Moving windows between displays, floating and tiling them, the pointer that follows focus,
// and the minimap's clicks and drags.
class WindowMovesTests : public EngineOperationsFixture {
protected:
    // Counts the accessibility actions sent to the window, whatever their name, since the request
    // record was last cleared.
    int raisesOf(std::uint32_t window) {
        int count = 0;
        for (const auto& request : desktop.requests()) {
            if (request.kind == sim::RequestKind::action && request.windowNumber == window) ++count;
        }
        return count;
    }

    // Writes the offset straight into the active strip, past the scrolling that would bring the
    // focused window into view.
    void setStoredOffset(double offset) {
        session().strips.edit(activeStrip(), [&](Strip& strip) {
            strip.viewOffset = offset;
            return true;
        });
    }
};

TEST_F(WindowMovesTests, MouseFollowsFocusWarpsToTheVisiblePartOfTheFocusedWindow) {
    struct Case {
        const char* name;
        Point pointer;
        std::optional<double> storedOffset;  // none: the command reveals b itself
        std::vector<Point> warps;
    };
    // The window b is shown at x 724 to 1432 and y 32 to 828, so its middle is (1078, 430). With
    // an offset of -300 it stands at 1024 to 1732 and the display cuts it at 1440; the middle of
    // the visible part is (1024 + 1440) / 2 = 1232. At 5000 nothing of it is visible, so there is
    // no target.
    const Case cases[] = {
        {"onto the middle of b", {100, 400}, std::nullopt, {{1078, 430}}},
        {"not when the pointer is on b already", {1000, 400}, std::nullopt, {}},
        {"onto the part of b on the display", {100, 400}, -300, {{1232, 430}}},
        {"not to a window off its display", {100, 400}, 5000, {}},
    };
    changePreferences([](Preferences& preferences) { preferences.mouseFollowsFocus = true; });
    const auto numbers = startWithWindows(3);
    const std::uint32_t a = numbers[0], b = numbers[1];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        arrange({{a}, {b}, {numbers[2]}}, a);
        desktop.movePointer(c.pointer);
        // Warps from earlier cases stay in the list, so the comparison below starts at this
        // position.
        const auto warpsBefore = desktop.pointerWarps().size();
        if (c.storedOffset) {
            // Focuses b in the strip without the command, which would reveal the window and
            // replace the offset under test.
            session().strips.edit(activeStrip(), [&](Strip& strip) { return strip.focus(*identifier(b)); });
            setStoredOffset(*c.storedOffset);
            engine().activateFocusedWindow(activeStrip());
        } else {
            engine().perform(Command::focusRight);
        }
        const auto warps = desktop.pointerWarps();
        EXPECT_EQ(std::vector<Point>(warps.begin() + static_cast<std::ptrdiff_t>(warpsBefore), warps.end()), c.warps);
    }
}

TEST_F(WindowMovesTests, PointerStaysWhereItIsUnlessMouseFollowsFocus) {
    // The same pointer position and command as in the first case above, but with the preference
    // left as it was.
    const auto numbers = startWithWindows(2);
    arrange({{numbers[0]}, {numbers[1]}}, numbers[0]);
    desktop.movePointer({100, 400});
    engine().perform(Command::focusRight);
    EXPECT_TRUE(desktop.pointerWarps().empty());
}

// Displays added out of order: A at x 0 (the fixture's), C at x 2880, then B at x 1440.
class NextDisplayTests : public WindowMovesTests {
protected:
    std::uint32_t a = 0, b = 0, c = 0, onA = 0, onB = 0, onC = 0, secondOnA = 0;

    void SetUp() override {
        // In the order of adding, the display after Right would be Middle. Going by position,
        // Right is the last and the next is the leftmost.
        c = desktop.addDisplay({"Right", Rect(2880, 0, 1440, 900), std::nullopt});
        b = desktop.addDisplay({"Middle", Rect(1440, 0, 1440, 900), std::nullopt});
        editor = launch("com.example.Editor");
        onA = open(editor, "On A", Rect(100, 100, 600, 500));
        secondOnA = open(editor, "Also on A", Rect(200, 100, 600, 500));
        onB = open(editor, "On B", Rect(1600, 100, 600, 500));
        onC = open(editor, "On C", Rect(3000, 100, 600, 500));
        start();
        advance(1);
    }

    // Finds the display by its number and asks the engine for the strip active on it. A number
    // that is not connected gives a default key.
    StripKey stripOn(std::uint32_t display) {
        for (const auto& candidate : Display::connected(*desktop.displayList())) {
            if (candidate.identifier == display) return engine().activeStripKey(candidate);
        }
        return {};
    }
};

TEST_F(NextDisplayTests, TheRightmostDisplayWrapsToTheLeftmost) {
    // Makes On A the focused column of its display before the focus goes to the other one; the
    // moved window is inserted after it.
    engine().focus(*identifier(onA));
    advance(1);
    engine().focus(*identifier(onC));
    advance(1);

    engine().perform(Command::moveToNextDisplay);
    advance(1);
    EXPECT_EQ(columns(stripOn(display)), (Columns{{onA}, {onC}, {secondOnA}}));  // after A's focused column
    EXPECT_TRUE(columns(stripOn(c)).empty());
    EXPECT_EQ(session().focus.focusedWindow, identifier(onC));
    // The right half of the first display: 8 + 708 + 8 = 724, beside On A.
    EXPECT_EQ(frameOf(onC), Rect(724, 32, 708, 796));

    // The focus went along with the window, so the same command now takes it from the first
    // display to the middle one.
    engine().perform(Command::moveToNextDisplay);
    advance(1);
    EXPECT_EQ(columns(stripOn(b)), (Columns{{onB}, {onC}}));
}

TEST_F(NextDisplayTests, OneManagedDisplayLeavesTheWindowWhereItIs) {
    const auto displays = Display::connected(*desktop.displayList());
    // Disables the second and third displays in the list, which leaves the fixture's own as the
    // only one managed.
    changePreferences([&](Preferences& preferences) {
        preferences.disabledDisplays = {displays[1].uuid, displays[2].uuid};
    });
    advance(1);
    engine().focus(*identifier(onA));
    advance(1);
    const auto before = columns(stripOn(display));
    engine().perform(Command::moveToNextDisplay);
    advance(1);
    EXPECT_EQ(columns(stripOn(display)), before);
}

TEST_F(WindowMovesTests, FloatingAWindowCentresItOnItsDisplay) {
    const auto numbers = startWithWindows(2);
    const std::uint32_t a = numbers[0], b = numbers[1];
    arrange({{a}, {b}}, b);

    // The frame expected below starts at x (1440 - 864) / 2 = 288 and y 24 + (812 - 568.4) / 2 =
    // 145.8.
    engine().perform(Command::toggleFloating);
    settle();
    EXPECT_EQ(activeColumns(), (Columns{{a}}));
    EXPECT_EQ(managed(b)->floatingOverride, true);
    // 0.6 × 1440 by 0.7 × 812, centred on the visible frame (0, 24, 1440, 812).
    EXPECT_EQ(receivedFrames(b), (std::vector<ReceivedFrame>{{{288, 145.8, 864, 568.4}, true}}));
    EXPECT_EQ(raisesOf(b), 1);

    engine().perform(Command::toggleFloating);
    advance(1);
    // Toggling back stores an explicit false and does not return to unset, so the window is now
    // tiled by choice.
    EXPECT_EQ(managed(b)->floatingOverride, false);
    EXPECT_EQ(activeColumns().size(), 2u);
    EXPECT_EQ(focusedWindowOfStrip(), b);
}

TEST_F(WindowMovesTests, AWindowWhosePositionCannotBeReadFloatsWithoutANewFrame) {
    const auto numbers = startWithWindows(2);
    const std::uint32_t a = numbers[0], b = numbers[1];
    arrange({{a}, {b}}, b);
    // Makes reading the position fail, so there is no frame to tell which display the window is
    // on.
    desktop.overrideAttribute(desktop.windowElement(b), platform::AXAttribute::position,
                              platform::AXValue::error(platform::AXError::cannotComplete));

    engine().floatingWindows().setFloating(*managed(b), true, Focusing::takesFocus);
    settle();
    // The window still leaves the strip; it is just neither given a frame nor raised.
    EXPECT_EQ(activeColumns(), (Columns{{a}}));
    EXPECT_TRUE(receivedFrames(b).empty());
    EXPECT_EQ(raisesOf(b), 0);
}

TEST_F(WindowMovesTests, FloatingAsItAlreadyIsChangesNothing) {
    const auto numbers = startWithWindows(2);
    arrange({{numbers[0]}, {numbers[1]}}, numbers[1]);
    engine().floatingWindows().setFloating(*managed(numbers[1]), false, Focusing::takesFocus);
    // The override stays unset: asking for the state a window already has must not record a
    // choice.
    EXPECT_EQ(managed(numbers[1])->floatingOverride, std::nullopt);
    EXPECT_EQ(activeColumns().size(), 2u);
}

TEST_F(WindowMovesTests, MinimapClicksFocusAndDragsPlaceColumns) {
    const auto numbers = startWithWindows(3);
    const std::uint32_t a = numbers[0], b = numbers[1], c = numbers[2];
    arrange({{a}, {b}, {c}}, a);

    overlays().onMinimapColumnSelection(*identifier(c));
    settle();
    EXPECT_EQ(focusedWindowOfStrip(), c);
    EXPECT_EQ(activatedWindows(), std::vector<std::uint32_t>{c});
    // Columns are 708 wide with gaps of 8, so c starts at 8 + 2 × 716 = 1440. An offset of 716
    // brings it to 724, where it just fits.
    EXPECT_DOUBLE_EQ(strip().viewOffset, 716);

    // The click above activated c; clearing makes the later check about the move alone.
    desktop.clearRequests();
    overlays().onMinimapColumnMove(*identifier(a), 9);  // clamped to the last place
    settle();
    EXPECT_EQ(activeColumns(), (Columns{{b}, {c}, {a}}));
    EXPECT_TRUE(activatedWindows().empty());  // a moved column is not activated

    // The callbacks remain set after the engine stops, so a late click can still arrive and must
    // not start it again.
    engine().stop();
    overlays().onMinimapColumnSelection(*identifier(b));
    overlays().onMinimapColumnMove(*identifier(b), 0);
    EXPECT_FALSE(engine().isRunning);
}

TEST_F(WindowMovesTests, TabClicksFocusTheirWindow) {
    const auto numbers = startWithWindows(3);
    // The focus starts in the other column, and the tab clicked is not the first of its own.
    arrange({{numbers[0], numbers[1]}, {numbers[2]}}, numbers[2]);
    overlays().onTabSelection(*identifier(numbers[1]));
    settle();
    EXPECT_EQ(session().focus.focusedWindow, identifier(numbers[1]));
    EXPECT_EQ(focusedWindowOfStrip(), numbers[1]);
}

TEST_F(WindowMovesTests, OverlaysHandedInLaterAreWiredIntoTheEngine) {
    const auto numbers = startWithWindows(3);
    arrange({{numbers[0], numbers[1]}, {numbers[2]}}, numbers[2]);
    auto replacement = std::make_unique<RecordingOverlayCoordinator>();
    // Kept because the engine takes ownership of the overlays in the next step; it stays valid as
    // long as the engine holds them.
    auto* panels = replacement.get();
    engine().useOverlays(std::move(replacement));
    // Works through the callback that useOverlays() connected; nothing in the test sets it.
    panels->onTabSelection(*identifier(numbers[1]));
    settle();
    EXPECT_EQ(focusedWindowOfStrip(), numbers[1]);
    EXPECT_NE(panels->last(), nullptr);  // the next pass reaches the new overlays
}

}  // namespace
}  // namespace ovra::test
