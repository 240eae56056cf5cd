/*
 * Checks the minimap at two levels. The view tests set a presentation directly and look at the
 * scale, the tiles and the mapping from view positions back to columns. The panel tests present
 * through MinimapPanel, move a simulated clock and send mouse events through the desktop, so that
 * reveal, fade, hover, click and drag work together. Clicks and drags come back through two
 * callbacks, which the fixture records.
 */
#include <cstdlib>

#include "OverlayTestScene.hpp"

namespace ovra {
namespace {

using Kind = platform::OwnWindowMouseEvent::Kind;

// A column with a single window that takes the full height, so tile indices match column indices.
// Passing nullopt as the process makes a window without a known application.
MinimapColumn column(std::uint32_t window, double origin, double width, std::optional<std::int32_t> process = 1) {
    return {WindowIdentifier(window), origin, width, {{process, 1.0}}};
}

// Three 800-point columns with a 1200-point viewport at offset 0: factor 400 / 2400.
MinimapPresentation threeColumns(double viewOffset = 0) {
    MinimapPresentation presentation;
    presentation.key = {"display", 1, 0};
    presentation.displayFrame = Rect(0, 24, 1440, 812);
    presentation.columns = {column(1, 0, 800), column(2, 800, 800), column(3, 1600, 800)};
    presentation.focusedColumnIndex = 1;
    presentation.viewOffset = viewOffset;
    presentation.viewportWidth = 1200;
    return presentation;
}

TEST(MinimapViewTests, ScalesTheWholeStripIntoTheView) {
    MinimapView view;
    view.setPresentation(threeColumns());
    const auto scale = view.scale(threeColumns());
    EXPECT_EQ(scale.start, 0);
    // The strip ends at 2400, beyond the viewport's 1200, and is fitted into the 400 points left
    // between 10-point margins. The viewport outline is therefore 1200 / 6 = 200 wide.
    EXPECT_DOUBLE_EQ(scale.factor, 400.0 / 2400);
    EXPECT_EQ(view.viewportOutline(), Rect(10, 6, 200, 52));
    // Left overscroll moves the start and shifts every column right.
    view.setPresentation(threeColumns(-100));
    EXPECT_EQ(view.scale(threeColumns(-100)).start, -100);
    // The range now runs from -100 to 2400, so the factor is 400 / 2500 = 0.16. The first column
    // starts at 10 + 16, and the tile's own inset adds 1.
    EXPECT_DOUBLE_EQ(view.tiles()[0].frame.minX(), 10 + 100 * 400.0 / 2500 + 1);
    // With no columns, the viewport alone sets the end.
    MinimapPresentation empty = threeColumns();
    empty.columns.clear();
    EXPECT_DOUBLE_EQ(view.scale(empty).factor, 400.0 / 1200);
}

TEST(MinimapViewTests, ColumnsMapBackFromViewPositions) {
    MinimapView view;
    // Before the first presentation there is nothing to map to.
    EXPECT_EQ(view.columnIndex(100), std::nullopt);
    MinimapPresentation gaps = threeColumns();
    gaps.columns = {column(1, 0, 700), column(2, 800, 700)};
    view.setPresentation(gaps);
    const double factor = view.scale(gaps).factor;
    EXPECT_EQ(view.columnIndex(10 + factor * 350), 0);
    // Strip position 750 lies in the gap between 700 and 800.
    EXPECT_EQ(view.columnIndex(10 + factor * 750), std::nullopt);
    EXPECT_EQ(view.columnIndex(10 + factor * 1000), 1);
    // The content ends at 10 + 400, so 415 is in the right margin.
    EXPECT_EQ(view.columnIndex(415), std::nullopt);
}

TEST(MinimapViewTests, TilesShowTheFocusedColumnAndIconsWhereTheyFit) {
    test::ensureGuiApplication();
    auto icon = std::make_shared<QImage>(8, 8, QImage::Format_ARGB32_Premultiplied);
    icon->fill(QColor(0xE0, 0x70, 0x3C));
    MinimapView view([&](std::int32_t) { return icon; });
    MinimapPresentation presentation = threeColumns();
    // A column far too narrow to show at its scale, and a window the engine does not know.
    presentation.columns.push_back(column(4, 2400, 4));
    presentation.columns.push_back(column(5, 2404, 800, std::nullopt));
    view.setPresentation(presentation);
    const auto& tiles = view.tiles();
    ASSERT_EQ(tiles.size(), 5u);
    EXPECT_EQ(tiles[1].tint, MinimapView::Tint::accent);
    EXPECT_EQ(tiles[0].tint, MinimapView::Tint::none);
    EXPECT_TRUE(tiles[0].icon);
    EXPECT_TRUE(tiles[0].iconFrame);
    // The strip now ends at 3204, which leaves the 4-point column about 0.5 wide. Insetting by one
    // point on both sides would make that negative, so the width stops at 1, too narrow for an
    // icon.
    EXPECT_EQ(tiles[3].frame.width(), 1);
    EXPECT_FALSE(tiles[3].iconFrame);
    // The icon source above answers for any process, so the icon is missing here only because the
    // window has no process to ask for.
    EXPECT_FALSE(tiles[4].icon);
    // Tiles are inset by one point and take their share of the 44-point content height.
    EXPECT_EQ(tiles[0].frame.minY(), 11);
    EXPECT_EQ(tiles[0].frame.height(), 42);
    const QImage drawn = view.draw(3);
    test::writePicture(drawn, "minimap");
    // The focused column is tinted with the accent colour, the others are not.
    const Rect focused = tiles[1].frame;
    // Drawn at scale 3, so view points are multiplied by 3 to reach image pixels.
    const QColor tint = drawn.pixelColor(static_cast<int>(3 * (focused.minX() + 4)), static_cast<int>(3 * (focused.minY() + 4)));
    EXPECT_GT(tint.blue(), tint.red() + 60);
    const Rect plain = tiles[0].frame;
    const QColor untinted = drawn.pixelColor(static_cast<int>(3 * (plain.minX() + 4)), static_cast<int>(3 * (plain.minY() + 4)));
    EXPECT_LT(std::abs(untinted.blue() - untinted.red()), 20);
}

// Drives a whole panel on the simulated desktop. The callbacks only record, so nothing reorders
// the strip after a reported move; a test that wants changed columns has to present them itself.
class MinimapPanelTests : public test::OverlayTestScene {
protected:
    void SetUp() override {
        OverlayTestScene::SetUp();
        minimap.onColumnSelection = [this](WindowIdentifier window) { selections.push_back(window); };
        minimap.onColumnMove = [this](WindowIdentifier window, int index) { moves.emplace_back(window, index); };
    }

    // Global top-left coordinates of a point of the minimap's view.
    Point at(double x, double y) const {
        const Rect frame = minimap.panel().topLeftFrame();
        return {frame.minX() + x, frame.minY() + y};
    }

    // View x of a column's middle, the inverse of the view's own mapping. For threeColumns the
    // three middles are at about 76.7, 210 and 343.3. It reads the current presentation at each
    // call, so one must have been presented first.
    double columnMiddle(int index) const {
        const auto& presentation = *minimap.view().presentation();
        const auto scale = minimap.view().scale(presentation);
        const auto& c = presentation.columns[static_cast<std::size_t>(index)];
        return 10 + scale.factor * (c.origin + c.width / 2 - scale.start);
    }

    MinimapPanel minimap{panelServices, loop, {}};
    std::vector<WindowIdentifier> selections;
    std::vector<std::pair<WindowIdentifier, int>> moves;
};

TEST_F(MinimapPanelTests, RevealPlacesItNearTheBottomAndItFadesAwayByItself) {
    minimap.present(threeColumns(), true);
    ASSERT_TRUE(minimap.panel().isVisible());
    EXPECT_EQ(minimap.panel().level(), 25);
    // Centred, its bottom 28 points above the bottom of the visible frame (24 + 812).
    EXPECT_EQ(minimap.panel().topLeftFrame(), Rect(510, 836 - 64 - 28, 420, 64));
    EXPECT_EQ(minimap.panel().alpha(), 1);

    // 0.89 seconds is just inside the delay and 0.91 just past it. After another 0.1 the fade is
    // under way, and 0.2 later it has finished and the panel is gone.
    loop.advance(0.89);
    EXPECT_EQ(minimap.panel().alpha(), 1);
    loop.advance(0.02);
    loop.advance(0.1);
    EXPECT_GT(minimap.panel().alpha(), 0);
    EXPECT_LT(minimap.panel().alpha(), 1);
    loop.advance(0.2);
    EXPECT_FALSE(minimap.panel().isVisible());
}

TEST_F(MinimapPanelTests, FewerThanTwoColumnsAreNeverRevealed) {
    MinimapPresentation one = threeColumns();
    one.columns.resize(1);
    minimap.present(one, true);
    EXPECT_FALSE(minimap.panel().isVisible());
    // The content is taken over all the same; only the reveal is refused.
    EXPECT_EQ(minimap.view().presentation(), one);
}

TEST_F(MinimapPanelTests, EqualPresentationKeepsTheTilesButARevealRestartsTheTimer) {
    minimap.present(threeColumns(), true);
    const auto tiles = minimap.view().tiles().size();
    loop.advance(0.8);
    minimap.present(threeColumns(), true);
    EXPECT_EQ(minimap.view().tiles().size(), tiles);
    // 1.6 seconds after the first reveal but only 0.8 after the second, so the panel is opaque
    // only if the equal presentation restarted the timer.
    loop.advance(0.8);
    EXPECT_EQ(minimap.panel().alpha(), 1);
    // Without a reveal nothing restarts: it hides on schedule.
    minimap.present(threeColumns(50), false);
    // This makes 1.3 seconds since the last reveal, past both delay and fade. The changed view
    // offset must not buy more time.
    loop.advance(0.5);
    EXPECT_FALSE(minimap.panel().isVisible());
}

TEST_F(MinimapPanelTests, HoverHoldsItAndLeavingRestartsTheTimer) {
    minimap.present(threeColumns(), true);
    desktop.sendMouseEvent(Kind::moved, at(200, 30));
    EXPECT_TRUE(minimap.view().isHovered());
    loop.advance(5);
    EXPECT_TRUE(minimap.panel().isVisible());
    EXPECT_EQ(minimap.panel().alpha(), 1);
    // The panel is 64 points high, so y 300 is well outside it.
    desktop.sendMouseEvent(Kind::moved, at(200, 300));
    EXPECT_FALSE(minimap.view().isHovered());
    loop.advance(0.95);
    // Fading; a hover now brings it back for good.
    EXPECT_LT(minimap.panel().alpha(), 1);
    desktop.sendMouseEvent(Kind::moved, at(200, 30));
    loop.advance(1);
    EXPECT_TRUE(minimap.panel().isVisible());
    EXPECT_EQ(minimap.panel().alpha(), 1);
}

TEST_F(MinimapPanelTests, PressDuringTheFadeMakesItOpaqueAgain) {
    minimap.present(threeColumns(), true);
    loop.advance(0.95);
    ASSERT_LT(minimap.panel().alpha(), 1);
    // Pressed straight on without hovering first, as a quick click at the fading bar does.
    minimap.view().mouseDown({200, 30});
    EXPECT_EQ(minimap.panel().alpha(), 1);
    EXPECT_FALSE(minimap.hasHideTimer());
    loop.advance(2);
    EXPECT_TRUE(minimap.panel().isVisible());
    EXPECT_EQ(minimap.panel().alpha(), 1);
}

TEST_F(MinimapPanelTests, ClickSelectsTheColumnUnderTheRelease) {
    minimap.present(threeColumns(), true);
    const Point press = at(columnMiddle(2), 30);
    desktop.sendMouseEvent(Kind::down, press);
    // Exactly 3 points sideways is still a click.
    desktop.sendMouseEvent(Kind::dragged, {press.x + 3, press.y});
    // The release at about 346.3 is still over the third column, which spans 276.7 to 410, and
    // that column's window is 3.
    desktop.sendMouseEvent(Kind::up, {press.x + 3, press.y});
    EXPECT_EQ(selections, std::vector<WindowIdentifier>{WindowIdentifier(3)});
    EXPECT_TRUE(moves.empty());
}

TEST_F(MinimapPanelTests, DragMovesTheColumnOncePastTheMiddleOfTheNext) {
    minimap.present(threeColumns(), true);
    const Point press = at(columnMiddle(0), 30);
    desktop.sendMouseEvent(Kind::down, press);
    // The second column's middle is at 210. At 209 the drag has begun, being far beyond the
    // 3-point click distance, but has no move to report; at 211 the move goes out while the button
    // is still down.
    desktop.sendMouseEvent(Kind::dragged, at(columnMiddle(1) - 1, 30));
    EXPECT_EQ(minimap.view().draggedColumnIndex(), 0);
    EXPECT_TRUE(moves.empty());
    desktop.sendMouseEvent(Kind::dragged, at(columnMiddle(1) + 1, 30));
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0], std::make_pair(WindowIdentifier(1), 1));
    // The dragged column is drawn last, at the pointer, in white.
    EXPECT_EQ(minimap.view().tiles()[2].tint, MinimapView::Tint::dragged);
    desktop.sendMouseEvent(Kind::up, at(columnMiddle(1) + 1, 30));
    EXPECT_TRUE(selections.empty());
    EXPECT_EQ(minimap.view().draggedColumnIndex(), std::nullopt);
}

TEST_F(MinimapPanelTests, DragFromAGapMovesNothingAndSelectsNothing) {
    MinimapPresentation gaps = threeColumns();
    gaps.columns = {column(1, 0, 700), column(2, 800, 700), column(3, 1600, 800)};
    minimap.present(gaps, true);
    const auto scale = minimap.view().scale(gaps);
    // Strip position 750 is between the first two columns, at view x 135.
    const Point gap = at(10 + scale.factor * 750, 30);
    desktop.sendMouseEvent(Kind::down, gap);
    desktop.sendMouseEvent(Kind::dragged, at(columnMiddle(1), 30));
    // The pointer has now passed the middles of two columns, yet no column was picked up at the
    // press, so there is nothing to move. Having been a drag, it is not a click on release either.
    desktop.sendMouseEvent(Kind::dragged, at(columnMiddle(2) + 5, 30));
    desktop.sendMouseEvent(Kind::up, at(columnMiddle(2) + 5, 30));
    EXPECT_TRUE(moves.empty());
    EXPECT_TRUE(selections.empty());
}

TEST_F(MinimapPanelTests, ColumnGoneDuringADragReportsNoMove) {
    minimap.present(threeColumns(), true);
    desktop.sendMouseEvent(Kind::down, at(columnMiddle(2), 30));
    desktop.sendMouseEvent(Kind::dragged, at(columnMiddle(2) - 10, 30));
    ASSERT_EQ(minimap.view().draggedColumnIndex(), 2);
    // The dragged index 2 no longer exists in the two remaining columns. The factor becomes 400 /
    // 1600, so columnMiddle now gives 110 and 310, and the pointer goes to 105 and then 315.
    // Crossing these middles must not report a move for a column that is gone.
    MinimapPresentation shorter = threeColumns();
    shorter.columns.resize(2);
    minimap.present(shorter, false);
    desktop.sendMouseEvent(Kind::dragged, at(columnMiddle(0) - 5, 30));
    desktop.sendMouseEvent(Kind::dragged, at(columnMiddle(1) + 5, 30));
    EXPECT_TRUE(moves.empty());
}

}  // namespace
}  // namespace ovra
