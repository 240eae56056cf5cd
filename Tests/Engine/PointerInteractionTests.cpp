/*
 * Feeds swipes, window drags, resizes, clicks and pointer moves to the engine on a simulated
 * desktop and checks what becomes of the strip. A scroll first changes only the shown offset, and
 * the stored view offset follows when the gesture ends. Drags and resizes are recognised from
 * window frames that change while the button is down, and they take effect on the strip at the
 * release. The simulated desktop reports its events later, so the tests call settle() or advance()
 * between an action and its check.
 */
#include <cmath>
#include <limits>

#include "EngineOperationsFixture.hpp"
#include "Platform/Simulated/SimulatedSwipe.hpp"
#include "Platform/Simulated/UserWindowDrag.hpp"

namespace ovra::test {
namespace {

using Grip = sim::UserWindowDrag::Grip;

// Columns are 708 wide and 716 apart: column i stands at x = 8 + 716 i − view offset.
class PointerInteractionTests : public EngineOperationsFixture {
protected:
    const Display& shownOn() { return engine().displays().front(); }
    // The offset the animator shows, which differs from strip().viewOffset during a scroll or an
    // animation. The animator must have an offset for the active strip, since the result is
    // dereferenced.
    double shownOffset() { return *engine().animator().shownOffset(activeStrip()); }
    std::optional<std::uint32_t> dragged() {
        const auto held = engine().pointerGestures().windowBeingDragged();
        return held ? std::optional(windowNumberOf(*held)) : std::nullopt;
    }
    std::optional<std::uint32_t> resized() {
        const auto held = engine().pointerGestures().windowBeingResized();
        return held ? std::optional(windowNumberOf(*held)) : std::nullopt;
    }
    // The strip as settling would leave it after a scroll to `offset`.
    Strip settledAt(double offset) {
        // Works on a copy, so asking for the expected result leaves the session alone. It starts
        // from the strip as it is now: call it before the gesture ends, or the strip has already
        // settled once.
        Strip expected = strip();
        expected.settle(offset, engine().configuration(shownOn()), shownOn().visibleFrame);
        return expected;
    }
};

// ---- Scrolling ----

struct SwipeEnd {
    // Becomes the last part of the test's name, so it has to be unique within the suite and made
    // of letters and digits.
    const char* name;
    // Positive carries the view to the right, to larger offsets; negative carries it back.
    double velocity;  // widths per second at the end
};

class SwipeEndTests : public PointerInteractionTests, public ::testing::WithParamInterface<SwipeEnd> {};

TEST_P(SwipeEndTests, ASwipeMovesTheShownOffsetAndSettlesWhereItsVelocityWouldCarryIt) {
    const auto numbers = startWithWindows(4);
    arrange({{numbers[0]}, {numbers[1]}, {numbers[2]}, {numbers[3]}}, numbers[0]);
    // The strip to scroll is found from the pointer, so it must be over the display before the
    // first sample.
    desktop.movePointer({700, 400});

    engine().pointerGestures().scroll(0.05, 1);
    // The last sample's velocity decides the projection; the 1 given with the first sample is
    // replaced.
    engine().pointerGestures().scroll(0.05, GetParam().velocity);
    settle();
    EXPECT_DOUBLE_EQ(shownOffset(), 144) << "0.1 of 1,440 points";
    EXPECT_EQ(strip().viewOffset, 0) << "the stored offset waits for the end";
    // Windows follow the shown offset while the gesture lasts: the second column moves from 724 to
    // 580.
    EXPECT_EQ(lastFrame(numbers[1])->frame.minX(), 724 - 144);
    // During the gesture the offset follows the samples directly, with no animation still running
    // towards it.
    EXPECT_TRUE(engine().animator().spring(activeStrip())->isAtRest());

    // The projection adds 0.15 s of travel at the final velocity. At 2 widths per second that is
    // 432 points, so the strip settles from 576; at −1 it is −216, so it settles from −72, before
    // the start of the strip; at 0 it settles from 144.
    const Strip expected = settledAt(144 + GetParam().velocity * 1440 * 0.15);
    engine().pointerGestures().endScroll();
    EXPECT_FALSE(engine().pointerGestures().scrollingStrip());
    // The stored offset and the focused column change at once, without waiting for the animation.
    EXPECT_EQ(strip().viewOffset, expected.viewOffset);
    EXPECT_EQ(strip().focusedColumnIndex, expected.focusedColumnIndex);
    advance(2);
    EXPECT_DOUBLE_EQ(shownOffset(), expected.viewOffset) << "the spring ran to the settled offset";
}

// One case without speed, one along the scroll and one against it, so both signs of the projection
// are covered.
INSTANTIATE_TEST_SUITE_P(Velocities, SwipeEndTests,
                         ::testing::Values(SwipeEnd{"AtRest", 0}, SwipeEnd{"FlungRight", 2},
                                           SwipeEnd{"FlungBack", -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PointerInteractionTests, TheProjectionDecidesWhereAFlingSettles) {
    const auto numbers = startWithWindows(4);
    arrange({{numbers[0]}, {numbers[1]}, {numbers[2]}, {numbers[3]}}, numbers[0]);
    // Without the projection the fling would come back to the first column.
    ASSERT_NE(settledAt(144).viewOffset, settledAt(144 + 2 * 1440 * 0.15).viewOffset);
    desktop.movePointer({700, 400});
    // One sample of 0.1 widths reaches the same 144 points as the two samples of 0.05 above.
    engine().pointerGestures().scroll(0.1, 2);
    engine().pointerGestures().endScroll();
    EXPECT_EQ(strip().viewOffset, settledAt(144 + 432).viewOffset);
    // Each column holds one window, in the order of numbers, so the column index is also the index
    // of the window.
    EXPECT_EQ(focusedWindowOfStrip(), numbers[strip().focusedColumnIndex]);
    settle();
    ASSERT_FALSE(activatedWindows().empty()) << "the focused strip's window is activated";
    EXPECT_EQ(activatedWindows().back(), focusedWindowOfStrip());
}

TEST_F(PointerInteractionTests, SamplesThatCannotBeUsedChangeNothing) {
    const auto numbers = startWithWindows(3);
    arrange({{numbers[0]}, {numbers[1]}, {numbers[2]}}, numbers[0]);
    desktop.movePointer({700, 400});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    engine().pointerGestures().scroll(nan, 1);
    engine().pointerGestures().scroll(0.1, infinity);
    // The delta is finite, but multiplied by the width of 1,440 it exceeds the largest double,
    // about 1.8e308. A check of the arguments alone would let it through.
    engine().pointerGestures().scroll(1e308, 0);  // the offset itself would overflow
    engine().pointerGestures().scroll(0, 1e308);  // and so would the speed in points
    // A refused sample must not begin a gesture either, or a later endScroll() would settle a
    // strip that never moved.
    EXPECT_FALSE(engine().pointerGestures().scrollingStrip());
    EXPECT_DOUBLE_EQ(shownOffset(), 0);

    engine().pointerGestures().endScroll();  // no gesture: nothing
    // Covers the refused samples as well as the end without a gesture: nothing has been asked of
    // the desktop.
    EXPECT_TRUE(desktop.requests().empty());

    engine().stop();
    // This sample is valid in itself; it is ignored because the engine has stopped.
    engine().pointerGestures().scroll(0.1, 0);
    EXPECT_FALSE(engine().pointerGestures().scrollingStrip());
}

TEST_F(PointerInteractionTests, AScrollKeepsItsStripWhenThePointerCrossesToAnotherDisplay) {
    // The second display is wider than the first, which makes the scale of the second sample
    // visible in the result.
    desktop.addDisplay({"Second", Rect(1440, 0, 1920, 1080), std::nullopt});
    const auto numbers = startWithWindows(3);
    arrange({{numbers[0]}, {numbers[1]}, {numbers[2]}}, numbers[0]);
    const StripKey first = activeStrip();
    desktop.movePointer({700, 400});
    engine().pointerGestures().scroll(0.05, 0);
    desktop.movePointer({2000, 400});
    engine().pointerGestures().scroll(0.05, 0);
    ASSERT_TRUE(engine().pointerGestures().scrollingStrip());
    EXPECT_EQ(engine().pointerGestures().scrollingStrip(), first);
    // Both samples are scaled by the first display's width: 72 + 72 = 144. Scaled by the 1,920 of
    // the display now under the pointer, the second would add 96 and give 168.
    EXPECT_DOUBLE_EQ(shownOffset(), 144);
}

TEST_F(PointerInteractionTests, ASimulatedSwipeDrivesTheEngineThroughItsSamples) {
    const auto numbers = startWithWindows(4);
    arrange({{numbers[0]}, {numbers[1]}, {numbers[2]}, {numbers[3]}}, numbers[0]);
    desktop.movePointer({700, 400});
    sim::SimulatedSwipe swipe(mainLoop);
    swipe.onScroll = [this](double delta, double velocity) { engine().pointerGestures().scroll(delta, velocity); };
    swipe.onEnd = [this] { engine().pointerGestures().endScroll(); };
    // 0.6 widths in 0.06 s: 10 widths per second, projected 1.5 widths further.
    swipe.play(sim::SimulatedSwipe::evenly(0.6, 6, 0.01, clock->monotonicTime()));
    // All the samples have arrived by now, but the end has not. The expected strip must be worked
    // out in this gap, while the stored offset is still the old one.
    advance(0.065);
    // A tolerance is needed because the offset is a sum of several fractions of the width: 0.6 ×
    // 1,440 = 864.
    EXPECT_NEAR(shownOffset(), 864, 1e-9);
    // The projection adds 10 × 1,440 × 0.15 = 2,160 points, so the strip settles from 3,024, far
    // past its last column.
    const Strip expected = settledAt(864 + 10 * 1440 * 0.15);
    advance(0.01);
    EXPECT_FALSE(engine().pointerGestures().scrollingStrip());
    EXPECT_EQ(strip().viewOffset, expected.viewOffset);
}

// ---- Dragging and resizing ----

TEST_F(PointerInteractionTests, AMoveWithTheButtonDownIsADragOnlyBeyondTwoPoints) {
    const auto numbers = startWithWindows(2);
    arrange({{numbers[0]}, {numbers[1]}}, numbers[0]);
    const auto a = numbers[0];
    desktop.setWindowFrame(a, Rect(8 + 2.5, 32, 708, 796));  // the button is up
    settle();
    EXPECT_EQ(dragged(), std::nullopt);
    // Back to its place, so that the drag below is measured from the column's own frame.
    desktop.setWindowFrame(a, Rect(8, 32, 708, 796));

    sim::UserWindowDrag drag(desktop, a, Grip::titleBar);
    drag.moveBy({2, 0});
    settle();
    EXPECT_EQ(dragged(), std::nullopt) << "exactly 2 points";
    // The moves add up: the window is now at (0, −2) from its place, again exactly 2 points away,
    // this time upwards.
    drag.moveBy({-2, -2});
    settle();
    EXPECT_EQ(dragged(), std::nullopt);
    // The total is now (0, −2.5). What counts is the distance from the place, not the size of the
    // last step, which is only half a point.
    drag.moveBy({0, -0.5});
    settle();
    EXPECT_EQ(dragged(), a) << "2.5 points";

    desktop.clearRequests();
    // A full layout would normally put each window into its place; the dragged one must be left
    // out, or it would jump away from the pointer.
    engine().layout(LayoutAnimation::immediate);
    settle();
    EXPECT_TRUE(receivedFrames(a).empty()) << "a dragged window is left to the user";
}

struct ResizeCase {
    const char* name;
    // The size the window is recorded to have taken, or nothing if the applied frame of 708 is all
    // there is to compare with.
    std::optional<Size> measured;
    double width;
    bool isResize;
};

class ResizeRecognitionTests : public PointerInteractionTests, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(ResizeRecognitionTests, AResizeIsMeasuredAgainstTheMeasuredSizeWhenThereIsOne) {
    const auto numbers = startWithWindows(2);
    arrange({{numbers[0]}, {numbers[1]}}, numbers[0]);
    // Set before the frame changes, since the comparison is made when the change arrives.
    managed(numbers[0])->measuredSize = GetParam().measured;
    desktop.setPressedButtons(1);
    desktop.setWindowFrame(numbers[0], Rect(8, 32, GetParam().width, 796));
    settle();
    EXPECT_EQ(resized().has_value(), GetParam().isResize);
}

// A difference of 2 is tolerated and one of 3 is a resize. The last two cases end at the same
// width of 721 and differ only in the measured size: 721 − 718 = 3 is a resize, 721 − 720 = 1 is
// not, although both are 13 wider than applied.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ResizeRecognitionTests,
    ::testing::Values(ResizeCase{"TwoWiderThanApplied", std::nullopt, 710, false},
                      ResizeCase{"ThreeWiderThanApplied", std::nullopt, 711, true},
                      ResizeCase{"ThreeWiderThanMeasured", Size{718, 796}, 721, true},
                      ResizeCase{"ThirteenWiderThanAppliedOneThanMeasured", Size{720, 796}, 721, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PointerInteractionTests, AResizeReplacesADragAndTheReleaseFinishesOnlyTheResize) {
    const auto numbers = startWithWindows(3);
    arrange({{numbers[0]}, {numbers[1]}, {numbers[2]}}, numbers[0]);
    const auto a = numbers[0];
    sim::UserWindowDrag move(desktop, a, Grip::titleBar);
    move.moveBy({1000, 0});  // over the second column
    settle();
    ASSERT_EQ(dragged(), a);
    // Still under the same press, the window now also grows from 708 to 848, which turns the drag
    // into a resize.
    desktop.setWindowFrame(a, Rect(1008, 32, 708 + 140, 796));
    settle();
    EXPECT_EQ(dragged(), std::nullopt);
    EXPECT_EQ(resized(), a);

    // Worked out before the release, from the strip and the configuration that the engine will use
    // to turn 848 points into a proportion.
    const double expected = StripGeometry(strip(), engine().configuration(shownOn()), shownOn().visibleFrame)
                                .proportion(848);
    move.release();
    settle();
    EXPECT_EQ(resized(), std::nullopt);
    // The window lies over the second column, so a release that also finished the drag would have
    // reordered the columns.
    EXPECT_EQ(activeColumns(), (Columns{{numbers[0]}, {numbers[1]}, {numbers[2]}})) << "not dropped elsewhere";
    EXPECT_EQ(strip().columns[0].width, ColumnWidth::proportion(expected));
    // Guards the check above: if 848 points gave the usual half, it would pass without any resize.
    EXPECT_NE(expected, 0.5);
    // The new size is remembered as measured, so the next resize is compared with 848 rather than
    // with the applied width.
    EXPECT_EQ(managed(a)->measuredSize, (Size{848, 796}));
}

struct ShareCase {
    const char* name;
    ColumnPresentation presentation;
    // Taken from the working area's height before the windows share the rest, so it decides
    // whether there is any height to share.
    double innerGap;
    // What the column should hold after the release; both windows start at 0.5.
    std::vector<double> shares;
};

class HeightShareTests : public PointerInteractionTests, public ::testing::WithParamInterface<ShareCase> {};

// The working area is 796 high; with one gap of 8 the windows share 788, of which 315.2 is 0.4.
TEST_P(HeightShareTests, ResizingAStackedWindowSetsItsShareOfTheHeightLeftByTheGaps) {
    const auto numbers = startWithWindows(3);
    arrange({{numbers[0], numbers[1]}, {numbers[2]}}, numbers[0]);
    session().strips.edit(activeStrip(), [&](Strip& edited) {
        edited.columns[0].presentation = GetParam().presentation;
        return true;
    });
    changePreferences([&](Preferences& preferences) { preferences.innerGap = GetParam().innerGap; });
    // Gives the new gap and presentation time to be applied, because the frame read next is the
    // starting point of the resize.
    advance(1);
    const auto applied = *managed(numbers[0])->appliedFrame;
    sim::UserWindowDrag resize(desktop, numbers[0], Grip::bottomRightCorner);
    // The origin stays, as when the bottom right corner is pulled. The width changes too, but this
    // test looks only at the height.
    desktop.setWindowFrame(numbers[0], Rect(applied.minX(), applied.minY(), 600, 315.2));
    settle();
    ASSERT_EQ(resized(), numbers[0]);
    resize.release();
    settle();
    const auto& column = strip().columns[0];
    ASSERT_EQ(column.heightShares.size(), 2u);
    // For the stacked case 315.2 / 788 = 0.4, and the other window gets the remaining 0.6.
    EXPECT_NEAR(column.heightShares[0], GetParam().shares[0], 1e-9);
    EXPECT_NEAR(column.heightShares[1], GetParam().shares[1], 1e-9);
}

// With a gap of 796 nothing is left to share, and with 900 the rest is −104. Dividing by either
// would give useless shares, so the column keeps the ones it had.
INSTANTIATE_TEST_SUITE_P(
    Columns, HeightShareTests,
    ::testing::Values(ShareCase{"Stacked", ColumnPresentation::stacked, 8, {0.4, 0.6}},
                      ShareCase{"TabbedKeepsItsShares", ColumnPresentation::tabbed, 8, {0.5, 0.5}},
                      ShareCase{"GapsThatLeaveNoHeight", ColumnPresentation::stacked, 796, {0.5, 0.5}},
                      ShareCase{"GapsBeyondTheHeight", ColumnPresentation::stacked, 900, {0.5, 0.5}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PointerInteractionTests, DroppingAStackedWindowPopsItOutAndMovesItUnderThePointer) {
    const auto numbers = startWithWindows(3);
    const auto a = numbers[0], b = numbers[1], c = numbers[2];
    arrange({{a, b}, {c}}, a);
    sim::UserWindowDrag drag(desktop, b, Grip::titleBar);
    // Once b has its own column, c stands at 1,440: the pointer at 1,438 is nearest to it.
    drag.moveBy({1438 - drag.pointer().x, 0});
    settle();
    ASSERT_EQ(dragged(), b);
    drag.release();
    settle();
    // b first gets a column of its own after a, at index 1, and then takes the index of c, which
    // moves c one to the left.
    EXPECT_EQ(activeColumns(), (Columns{{a}, {c}, {b}}));
    EXPECT_EQ(focusedWindowOfStrip(), b);
    EXPECT_EQ(dragged(), std::nullopt);
}

TEST_F(PointerInteractionTests, DroppingOntoAnotherDisplayInsertsUnderThePointerOrFirst) {
    const auto secondNumber = desktop.addDisplay({"Second", Rect(1440, 0, 1920, 1080), std::nullopt});
    const auto numbers = startWithWindows(3);
    arrange({{numbers[0]}, {numbers[1]}, {numbers[2]}}, numbers[0]);
    const auto displays = Display::connected(*desktop.displayList());
    const StripKey second = engine().activeStripKey(displays.back());
    // The key above was taken from the last display in the list; this makes sure that it is the
    // one just added.
    ASSERT_EQ(displays.back().identifier, secondNumber);

    sim::UserWindowDrag first(desktop, numbers[2], Grip::titleBar);
    // An x of 2,000 lies well inside the second display, which reaches from 1,440 to 3,360.
    first.moveBy({2000 - first.pointer().x, 0});
    settle();
    first.release();
    settle();
    EXPECT_EQ(columns(second), (Columns{{numbers[2]}})) << "an empty strip takes it at 0";

    sim::UserWindowDrag next(desktop, numbers[1], Grip::titleBar);
    next.moveBy({2000 - next.pointer().x, 0});  // over the one column there: it takes its index
    settle();
    next.release();
    settle();
    // The column under the pointer has index 0, so the newcomer goes before it and not after it.
    EXPECT_EQ(columns(second), (Columns{{numbers[1]}, {numbers[2]}}));
    EXPECT_EQ(activeColumns(), (Columns{{numbers[0]}}));
}

TEST_F(PointerInteractionTests, ADropWhereNoStripIsUnderThePointerSendsTheWindowBack) {
    desktop.addDisplay({"Disabled", Rect(1440, 0, 1920, 1080), std::nullopt});
    const auto numbers = startWithWindows(2);
    arrange({{numbers[0]}, {numbers[1]}}, numbers[0]);
    const auto displays = Display::connected(*desktop.displayList());
    // A disabled display has no strip to drop onto, although the pointer can still be there.
    changePreferences([&](Preferences& preferences) { preferences.disabledDisplays = {displays.back().uuid}; });
    settle();
    desktop.clearRequests();

    sim::UserWindowDrag drag(desktop, numbers[0], Grip::titleBar);
    drag.moveBy({1700, 0});
    settle();
    drag.release();
    // Longer than a settle(), so that a return that is animated has ended before the frame is
    // read.
    advance(1);
    // The window never left its column during the drag; only its frame has to be restored.
    EXPECT_EQ(activeColumns(), (Columns{{numbers[0]}, {numbers[1]}}));
    EXPECT_EQ(frameOf(numbers[0]), Rect(8, 32, 708, 796));
}

TEST_F(PointerInteractionTests, AMissedReleaseEndsTheDragAtTheNextEventSoNoWindowStaysHeld) {
    const auto numbers = startWithWindows(2);
    arrange({{numbers[0]}, {numbers[1]}}, numbers[0]);
    sim::UserWindowDrag drag(desktop, numbers[0], Grip::titleBar);
    drag.moveBy({0, 100});
    settle();
    ASSERT_EQ(dragged(), numbers[0]);
    // The monitors never hear the button go up (it went up over a panel of ours, say).
    engine().applicationObservation().releasePointerButtonMonitors();
    drag.release();
    settle();
    // The release went unheard, so the drag is still held even though the button is up. Without
    // this check the test could pass on an ordinary release.
    ASSERT_EQ(dragged(), numbers[0]);

    // Any command would not prove much by itself; this one moves the focus to the other window, so
    // the dragged one returns because the drag has ended and not because it was focused.
    engine().perform(Command::focusRight);
    advance(1);
    EXPECT_EQ(dragged(), std::nullopt);
    EXPECT_EQ(frameOf(numbers[0]).minY(), 32) << "back in its place";
}

TEST_F(PointerInteractionTests, AClickThatFocusesAWindowScrollsOnlyAtTheRelease) {
    const auto numbers = startWithWindows(3);
    // The third column shows from 1,040.
    arrange({{numbers[0]}, {numbers[1]}, {numbers[2]}}, numbers[1], 400);

    // The press comes before the focus change, as in a real click, so the engine sees the button
    // down when the focus arrives.
    desktop.setPressedButtons(1);
    desktop.focusWindow(numbers[2]);
    advance(1);
    EXPECT_EQ(focusedWindowOfStrip(), numbers[2]);
    EXPECT_EQ(strip().viewOffset, 400) << "held: the strip stays under the pointer";
    // The reveal is only put off: this flag carries it over to the release.
    EXPECT_TRUE(engine().pointerGestures().revealsFocusedColumnAfterClick());

    // Built after the focus has moved, since the offset it gives is the one that reveals the
    // column focused now.
    const StripGeometry geometry(strip(), engine().configuration(shownOn()), shownOn().visibleFrame);
    const double revealing = geometry.viewOffsetRevealingFocusedColumn();
    // If the column were already in view at 400, the test could not tell a late scroll from none.
    ASSERT_NE(revealing, 400);
    desktop.setPressedButtons(0);
    settle();
    EXPECT_EQ(strip().viewOffset, revealing);
    EXPECT_FALSE(engine().pointerGestures().revealsFocusedColumnAfterClick());
}

// ---- Focus follows the pointer ----

struct RestingCase {
    const char* name;
    double offBy;  // of the applied frame from the placement
    bool focuses;
};

class FocusFollowsMouseTests : public PointerInteractionTests, public ::testing::WithParamInterface<RestingCase> {};

TEST_P(FocusFollowsMouseTests, FocusFollowsThePointerOnlyToWindowsRestingInTheirPlaces) {
    const auto numbers = startWithWindows(2);
    changePreferences([](Preferences& preferences) { preferences.focusFollowsMouse = true; });
    arrange({{numbers[0]}, {numbers[1]}}, numbers[0]);
    // A reference into the engine's own record, so the assignment below changes what the engine
    // believes it applied; the window itself does not move.
    auto& applied = *managed(numbers[1])->appliedFrame;
    applied = applied.offsetBy(GetParam().offBy, 0);
    // The second column reaches from 724 to 1,432, so the pointer is over it.
    desktop.movePointer({1000, 400});
    settle();
    EXPECT_EQ(focusedWindowOfStrip() == numbers[1], GetParam().focuses);
    // Both places that hold the focus must agree: the strip's focused column and the session's
    // focused window.
    EXPECT_EQ(session().focus.focusedWindow == identifier(numbers[1]), GetParam().focuses);
    EXPECT_EQ(strip().viewOffset, 0) << "no scrolling";
}

// A single point off is enough to count as not resting, which keeps the focus from following
// windows that are still on their way.
INSTANTIATE_TEST_SUITE_P(AppliedFrames, FocusFollowsMouseTests,
                         ::testing::Values(RestingCase{"Resting", 0, true}, RestingCase{"ElsewhereBy1", 1, false},
                                           RestingCase{"ElsewhereBy3", 3, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PointerInteractionTests, FocusDoesNotFollowWhileTheButtonIsDownOrTheSettingIsOff) {
    const auto numbers = startWithWindows(2);
    arrange({{numbers[0]}, {numbers[1]}}, numbers[0]);
    desktop.movePointer({1000, 400});
    // Called directly, so the result does not depend on whether a move is reported while the
    // setting is off.
    engine().pointerGestures().pointerMoved();  // the setting is off
    settle();
    EXPECT_EQ(focusedWindowOfStrip(), numbers[0]);

    changePreferences([](Preferences& preferences) { preferences.focusFollowsMouse = true; });
    settle();
    // Pressed on the menu bar, where a press focuses no window, and dragged over the other one.
    desktop.movePointer({1000, 10});
    desktop.setPressedButtons(1);
    // The button stays down during this move, so the pointer reaches the window as part of a press
    // that began elsewhere.
    desktop.movePointer({1000, 400});
    engine().pointerGestures().pointerMoved();
    settle();
    EXPECT_EQ(focusedWindowOfStrip(), numbers[0]);
}

}  // namespace
}  // namespace ovra::test
