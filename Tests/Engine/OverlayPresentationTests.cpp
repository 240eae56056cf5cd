/*
 * Checks what the engine hands to the overlays after a layout pass: the border of the focused
 * window, the dimmed windows, the tab bars and the minimap. A test arranges windows into columns,
 * triggers a pass through applyFrames(), setStrip() or a command, and compares the latest recorded
 * presentation with exact frames. Those frames follow from a usable area of 1440 by 812 points at
 * y 24 with 8-point gaps: a half-width column is (1424 - 8) / 2 = 708 wide, and neighbouring
 * columns start 716 apart, at x 8 and 724.
 */
#include <gtest/gtest.h>

#include "Engine/EngineOperationsFixture.hpp"

namespace ovra::test {
namespace {

class OverlayPresentationTests : public EngineOperationsFixture {
protected:
    // Reads the most recent pass at the time of the call, so call it again after a change. At
    // least one pass must have been presented, since the result is dereferenced unchecked.
    const OverlayPresentation& presented() { return *overlays().last(); }

    // The window must already be managed, because its number is taken from its record; the frame
    // is the expected one, not the current one.
    WindowOutline outline(std::uint32_t window, Rect frame) { return {managed(window)->windowNumber, frame}; }

    void setStrip(const std::function<void(Strip&)>& change) {
        session().strips.edit(activeStrip(), [&](Strip& strip) {
            change(strip);
            return true;
        });
        // Laying out without animation puts the strip at its new offset at once, so the frames can
        // be compared exactly.
        engine().layout(LayoutAnimation::immediate);
        settle();
    }
};

TEST_F(OverlayPresentationTests, FocusedWindowGetsTheBorderAndTheOthersInViewAreDimmed) {
    const auto numbers = startWithWindows(3);
    const std::uint32_t a = numbers[0], b = numbers[1], c = numbers[2];
    arrange({{a}, {b}, {c}}, b);
    engine().applyFrames();

    EXPECT_EQ(presented().focus, outline(b, {724, 32, 708, 796}));
    // c is parked at the right edge with one point showing: not in view.
    EXPECT_EQ(presented().dimmed, (std::vector<WindowOutline>{outline(a, {8, 32, 708, 796})}));
    EXPECT_FALSE(presented().revealsMinimap);
}

TEST_F(OverlayPresentationTests, FocusScrolledOutOfViewGetsNoBorder) {
    const auto numbers = startWithWindows(3);
    const std::uint32_t a = numbers[0], b = numbers[1], c = numbers[2];
    arrange({{a}, {b}, {c}}, a);
    // An offset of 716 is one column and its gap: a moves out to the left, b lands at x 8 and c at
    // 724. With the focus out of view, both visible windows are dimmed.
    setStrip([](Strip& strip) { strip.viewOffset = 716; });

    EXPECT_EQ(presented().focus, std::nullopt);
    EXPECT_EQ(presented().dimmed,
              (std::vector<WindowOutline>{outline(b, {8, 32, 708, 796}), outline(c, {724, 32, 708, 796})}));
}

TEST_F(OverlayPresentationTests, DimmedFramesAreClippedToTheDisplay) {
    const auto numbers = startWithWindows(2);
    arrange({{numbers[0]}, {numbers[1]}}, numbers[0]);
    setStrip([](Strip& strip) { strip.viewOffset = -100; });  // b hangs 100 pt past the right edge
    // The second column starts at 724 + 100 = 824, and 1440 - 824 leaves 616 of its 708 points on
    // the display.
    EXPECT_EQ(presented().dimmed, (std::vector<WindowOutline>{outline(numbers[1], {824, 32, 616, 796})}));
}

TEST_F(OverlayPresentationTests, OnlyTheActiveWindowOfAColumnCountsAsInView) {
    const auto numbers = startWithWindows(4);
    const std::uint32_t a = numbers[0], b = numbers[1], c = numbers[2], d = numbers[3];
    arrange({{a, b, c}, {d}}, a);
    engine().applyFrames();
    // Three windows share the height: (796 - 2 * 8) / 3 = 260. The windows b and c are on the
    // display too, yet they are not dimmed, because a stands for the whole column.
    EXPECT_EQ(presented().focus, outline(a, {8, 32, 708, 260}));
    EXPECT_EQ(presented().dimmed, (std::vector<WindowOutline>{outline(d, {724, 32, 708, 796})}));

    arrange({{a, b, c}, {d}}, d);
    engine().applyFrames();
    EXPECT_EQ(presented().focus, outline(d, {724, 32, 708, 796}));
    EXPECT_EQ(presented().dimmed, (std::vector<WindowOutline>{outline(a, {8, 32, 708, 260})}));
}

TEST_F(OverlayPresentationTests, FloatingFocusTakesItsBorderFromTheFrameReadBack) {
    editor = launch("com.example.Editor");
    const auto a = open(editor, "Notes", Rect(100, 100, 600, 500));
    const auto b = open(editor, "Drafts", Rect(140, 100, 600, 500));
    const auto dialog = open(editor, window("Save", Rect(500, 300, 400, 200), "AXDialog"));
    start();
    arrange({{a}, {b}}, a);
    desktop.focusWindow(dialog);
    advance(1);

    ASSERT_EQ(session().focus.focusedWindow, identifier(dialog));
    // The dialog is in no column, so its border uses the frame it was opened with. Both tiled
    // columns are dimmed, as neither holds the focus.
    EXPECT_EQ(presented().focus, outline(dialog, {500, 300, 400, 200}));
    EXPECT_EQ(presented().dimmed,
              (std::vector<WindowOutline>{outline(a, {8, 32, 708, 796}), outline(b, {724, 32, 708, 796})}));
}

TEST_F(OverlayPresentationTests, TabbedColumnShowsAllItsTabsAndNamesTheVisibleOne) {
    const auto numbers = startWithWindows(3);
    const std::uint32_t a = numbers[0], b = numbers[1], c = numbers[2];
    arrange({{a, b}, {c}}, b);
    engine().perform(Command::toggleTabbedColumn);
    advance(2);
    engine().applyFrames();

    ASSERT_EQ(presented().tabBars.size(), 1u);
    const TabBarPresentation& bar = presented().tabBars.front();
    EXPECT_EQ(bar.frame, Rect(8, 32, 708, 26));
    EXPECT_EQ(bar.visibleFrame, Rect(8, 32, 708, 26));
    EXPECT_EQ(bar.tabs, (std::vector<TabPresentation>{{*identifier(a), "Window 1"}, {*identifier(b), "Window 2"}}));
    EXPECT_EQ(bar.activeWindow, *identifier(b));
    // Only the visible tab is in view.
    EXPECT_EQ(presented().focus, outline(b, {8, 66, 708, 762}));
    EXPECT_EQ(presented().dimmed, (std::vector<WindowOutline>{outline(c, {724, 32, 708, 796})}));
}

TEST_F(OverlayPresentationTests, TabBarNeedsOnePointOnTheDisplay) {
    const auto numbers = startWithWindows(1);
    arrange({{numbers[0]}}, numbers[0]);
    engine().perform(Command::toggleTabbedColumn);
    advance(2);
    struct Case {
        double viewOffset;
        std::size_t bars;
    };
    // The column's left edge at 1439.5 leaves half a point on the display, at 1439 one point.
    for (const Case c : {Case{-1431.5, 0}, Case{-1431, 1}}) {
        SCOPED_TRACE(c.viewOffset);
        // Without scrolling the column starts at x 8, so an offset of -1431 puts it at 8 + 1431 =
        // 1439.
        setStrip([&](Strip& strip) { strip.viewOffset = c.viewOffset; });
        ASSERT_EQ(presented().tabBars.size(), c.bars);
        if (c.bars == 1) {
            EXPECT_EQ(presented().tabBars.front().visibleFrame, Rect(1439, 32, 1, 26));
        }
    }
}

TEST_F(OverlayPresentationTests, MinimapDescribesTheFocusedStripAtTheShownOffset) {
    const auto numbers = startWithWindows(3);
    const std::uint32_t a = numbers[0], b = numbers[1], c = numbers[2];
    arrange({{a, b}, {c}}, c);
    engine().applyFrames();

    ASSERT_TRUE(presented().minimap);
    const MinimapPresentation& minimap = *presented().minimap;
    const auto pid = std::optional(editor);
    MinimapPresentation expected;
    expected.key = activeStrip();
    expected.displayFrame = Rect(0, 24, 1440, 812);
    // Column positions are measured along the strip, without the display margin: 0, then 708 + 8 =
    // 716. The two stacked windows take half the height each.
    expected.columns = {{*identifier(a), 0, 708, {{pid, 0.5}, {pid, 0.5}}}, {*identifier(c), 716, 708, {{pid, 1.0}}}};
    expected.focusedColumnIndex = 1;
    expected.viewOffset = 0;
    expected.viewportWidth = 1424;
    EXPECT_EQ(minimap, expected);

    // While the strip moves, the minimap follows the animated offset.
    session().strips.edit(activeStrip(), [](Strip& strip) {
        strip.viewOffset = 300;
        return true;
    });
    engine().layout(LayoutAnimation::animated);
    mainLoop.advance(1.0 / 60);
    const double shown = *engine().animator().shownOffset(activeStrip());
    // One frame into the animation the offset must lie strictly between both ends; at 0 or 300 the
    // comparison below could not tell the shown offset from the stored one.
    ASSERT_GT(shown, 0);
    ASSERT_LT(shown, 300);
    EXPECT_EQ(presented().minimap->viewOffset, shown);
}

TEST_F(OverlayPresentationTests, RevealingTheMinimapIsAskedOfOnePassOnly) {
    const auto numbers = startWithWindows(3);
    arrange({{numbers[0]}, {numbers[1]}, {numbers[2]}}, numbers[0]);
    engine().perform(Command::focusLast);
    advance(2);
    const auto& passes = overlays().presented();
    // More than two passes are required so that the loop has later ones to check; with a single
    // pass it would prove nothing.
    ASSERT_GT(passes.size(), 2u);
    EXPECT_TRUE(passes.front().revealsMinimap);
    for (std::size_t pass = 1; pass < passes.size(); ++pass) EXPECT_FALSE(passes[pass].revealsMinimap);
}

TEST_F(OverlayPresentationTests, NoMinimapWithoutFocusOverADisabledDisplay) {
    desktop.addDisplay({"External", Rect(1440, 0, 1920, 1080), std::nullopt});
    const auto numbers = startWithWindows(2);
    arrange({{numbers[0]}, {numbers[1]}}, numbers[0]);
    const auto external = Display::connected(*desktop.displayList()).back().uuid;
    changePreferences([&](Preferences& preferences) { preferences.disabledDisplays = {external}; });
    settle();
    // With no focused window, the display under the pointer decides. The external display spans x
    // 1440 to 3360, so a pointer at 700 is on the enabled one and at 2000 on the disabled one.
    session().focus.focusedWindow.reset();

    desktop.movePointer({700, 400});
    engine().applyFrames();
    EXPECT_TRUE(presented().minimap);
    desktop.movePointer({2000, 400});
    engine().applyFrames();
    EXPECT_FALSE(presented().minimap);
}

}  // namespace
}  // namespace ovra::test
