/*
 * Checks StripGeometry in three ways: tables of hand-worked numbers, inputs that allow no layout,
 * and random strips compared with plain scans. A test combines a Strip, a LayoutConfiguration and
 * a display Rect; the geometry derives the working area and column extents, and its queries answer
 * placements or view offsets from them. Extents are measured from the left edge of the content,
 * while screen positions add the working area's origin and subtract the view offset. The geometry
 * keeps reading its strip after construction, so the strips here are named locals that outlive it.
 * The scan helpers near the end must keep their candidate order, because ties are decided by it.
 */
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "LayoutEngine/StripGeometry.hpp"
#include "StripTestSupport.hpp"

namespace ovra {
namespace {

using testing::column;
using testing::configuration;
using testing::stripOfWidths;
using testing::unevenStrip;
using testing::displayOf1000;
using testing::ids;
using testing::w;

// NaN compares unequal even to itself, so no equality check could confirm it as an answer. Tests
// that feed it in expect an empty result, a false or an ordinary number instead.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// The width is taken from the accepted width if there is one, then from full width, then from the
// column's own rule, and is clamped last. A proportion is a share of the viewport plus one gap,
// less that gap: 0.5 × 1010 − 10 = 495, so two halves and the gap between them fill exactly 1000.
TEST(StripGeometryTests, WidthRule) {
    struct Case {
        std::string name;
        ColumnWidth width;
        bool isFullWidth;
        // Empty means that no width has been accepted. A present value takes precedence even when
        // it is unusable: NaN over a fixed 500 gives the minimum 120, not 500.
        std::optional<double> accepted;
        double viewport;
        double expected;
    };
    // The lower bound is 120 and the upper bound is the viewport. Where they conflict, as with a
    // viewport of 100, the viewport wins and every rule gives 100. Infinite values end at the
    // bound on their own side, and NaN ends at the lower one.
    const std::vector<Case> cases = {
        {"half", ColumnWidth::proportion(0.5), false, {}, 1000, 495},
        {"whole", ColumnWidth::proportion(1.0), false, {}, 1000, 1000},
        {"a tenth is raised to the minimum", ColumnWidth::proportion(0.1), false, {}, 1000, 120},
        {"fixed", ColumnWidth::fixed(640), false, {}, 1000, 640},
        {"fixed wider than the viewport", ColumnWidth::fixed(2000), false, {}, 1000, 1000},
        {"full width", ColumnWidth::proportion(0.3), true, {}, 1000, 1000},
        {"accepted beats full width", ColumnWidth::proportion(0.3), true, 700, 1000, 700},
        {"accepted is lowered to the viewport", ColumnWidth::proportion(0.3), true, 1300, 1000,
         1000},
        {"accepted is raised to the minimum", ColumnWidth::fixed(500), false, 50, 1000, 120},
        {"small viewport, proportion", ColumnWidth::proportion(0.5), false, {}, 100, 100},
        {"small viewport, fixed", ColumnWidth::fixed(30), false, {}, 100, 100},
        {"small viewport, full width", ColumnWidth::fixed(30), true, {}, 100, 100},
        {"a width that is not a number", ColumnWidth::fixed(nan), false, {}, 1000, 120},
        {"an accepted width that is not a number", ColumnWidth::fixed(500), false, nan, 1000, 120},
        {"an infinite width", ColumnWidth::proportion(infinity), false, {}, 1000, 1000},
        {"a negative width", ColumnWidth::fixed(-infinity), false, {}, 1000, 120},
    };
    for (const auto& testCase : cases) {
        Column c = column({1}, testCase.width);
        c.isFullWidth = testCase.isFullWidth;
        c.acceptedWidth = testCase.accepted;
        // The last argument is the gap, which only the proportion rule uses here: a tenth is 0.1 ×
        // 1010 − 10 = 91 before it is raised to 120.
        EXPECT_DOUBLE_EQ(StripGeometry::resolvedWidth(c, testCase.viewport, 10), testCase.expected)
            << testCase.name;
    }
}

TEST(StripGeometryTests, ExtentsLieSideBySideWithGaps) {
    const Strip halfAndFixed =
        stripOfWidths({ColumnWidth::proportion(0.5), ColumnWidth::fixed(300)});
    // The outer gap of 10 is taken off the display on every side, which leaves a working area 1000
    // wide. The second column starts one inner gap after the first: 495 + 10 = 505, and ends at
    // 505 + 300 = 805.
    const StripGeometry geometry(halfAndFixed, configuration(), displayOf1000);
    EXPECT_EQ(geometry.workingArea, Rect(10, 10, 1000, 800));
    EXPECT_EQ(geometry.viewportWidth(), 1000);
    EXPECT_EQ(geometry.extents, (std::vector<ColumnExtent>{{0, 495}, {505, 300}}));
    EXPECT_EQ(geometry.extents[1].end(), 805);
    EXPECT_EQ(geometry.extents[1].center(), 655);
    EXPECT_EQ(geometry.contentWidth(), 805);
    // The largest offset is the content width less the viewport, but not below zero: 805 − 1000 is
    // raised to 0.
    EXPECT_EQ(geometry.maximumViewOffset(), 0);
    // This inverts the width rule by adding the gap back on both sides of the division: (495 + 10)
    // / (1000 + 10) = 0.5.
    EXPECT_DOUBLE_EQ(geometry.proportion(495), 0.5);
    // The column's centre less half the viewport: 655 − 500. Clamping is not part of this query,
    // since the maximum offset here is 0.
    EXPECT_DOUBLE_EQ(geometry.centeredViewOffset(1), 155);

    // Content narrower than the viewport: every clamped reveal is 0.
    for (double offset : {-200.0, 0.0, 300.0}) {
        // With a maximum offset of 0 the clamp leaves a single possible value, so it makes no
        // difference whether the starting offset is kept or the column is centred first.
        Strip strip = stripOfWidths({ColumnWidth::proportion(0.5), ColumnWidth::fixed(300)}, 1,
                                    offset);
        EXPECT_EQ(StripGeometry(strip, configuration(CenteringMode::onOverflow), displayOf1000)
                      .viewOffsetRevealingFocusedColumn(),
                  0);
    }

    const Strip none;
    const StripGeometry empty(none, configuration(), displayOf1000);
    // Without columns there is no nearest index to name, so that query answers an empty optional,
    // while the numeric ones answer zero, even for a scroll that reached 300.
    EXPECT_EQ(empty.contentWidth(), 0);
    EXPECT_FALSE(empty.columnIndexNearest(0));
    EXPECT_EQ(empty.viewOffsetRevealingFocusedColumn(), 0);
    EXPECT_EQ(empty.settledViewOffset(300), 0);
}

// The two edges have different tolerances. On the left the origin may lie up to 0.5 before the
// offset: 505 passes at 505.4 but not at 505.6. On the right the end may reach into the outer gap
// of 10: at −205 the limit is −205 + 1000 + 10 = 805, exactly the column's end, and at −205.1 it
// falls short.
TEST(StripGeometryTests, VisibilityAllowsRoundingOnTheLeftAndTheOuterGapOnTheRight) {
    const Strip strip = unevenStrip();
    const StripGeometry geometry(strip, configuration(), displayOf1000);  // column 1: 505–805
    struct Case {
        double offset;
        bool visible;
    };
    for (const auto& testCase : std::vector<Case>{
             {505.4, true}, {505.6, false}, {-205, true}, {-205.1, false}, {0, true}}) {
        EXPECT_EQ(geometry.isColumnFullyVisible(1, testCase.offset), testCase.visible)
            << testCase.offset;
    }
    // An index outside the columns, on either side, is answered with false instead of being used
    // to read an extent.
    EXPECT_FALSE(geometry.isColumnFullyVisible(4, 0));
    EXPECT_FALSE(geometry.isColumnFullyVisible(-1, 0));
    EXPECT_FALSE(geometry.isColumnFullyVisible(1, nan));
}

// The uneven strip has extents 0–495, 505–805, 815–1310 and 1320–1815, so the content is 1815 wide
// and the largest offset is 815. Centring column 2 gives 1062.5 − 500 = 562.5. Centring column 0
// gives −252.5, which the always mode keeps and the on-overflow mode clamps to 0.
TEST(StripGeometryTests, RevealingTheFocusedColumnForEveryModeAndAlignment) {
    struct Case {
        std::string name;
        CenteringMode mode;
        ScrollAlignment alignment;
        int focused;
        double offset;
        double expected;
    };
    using enum CenteringMode;
    using enum ScrollAlignment;
    // Leading considers every column origin that still shows the focused column. For column 2
    // these are 505 and 815, and from 660 both are 155 away, so the earlier one wins. Trailing
    // considers column ends less the viewport: 310 and 815 for column 2, but −505 and −195 for
    // column 0, where −195 is nearer to 500 and stays negative.
    const std::vector<Case> cases = {
        {"always centres", always, nearest, 2, 0, 562.5},
        {"always does not clamp", always, nearest, 0, 0, -252.5},
        {"on overflow keeps a column that fits", onOverflow, nearest, 1, 100, 100},
        {"on overflow centres one that does not", onOverflow, nearest, 2, 0, 562.5},
        {"on overflow clamps the first column", onOverflow, nearest, 0, 500, 0},
        {"on overflow clamps the last column", onOverflow, nearest, 3, 0, 815},
        {"on overflow clamps a fitting offset", onOverflow, nearest, 0, -5, 0},
        {"nearest aligns the right edge", never, nearest, 2, 0, 310},
        {"nearest aligns the left edge", never, nearest, 0, 500, 0},
        {"nearest keeps a fitting column", never, nearest, 1, 200, 200},
        {"nearest keeps a column 0.4 points out", never, nearest, 1, 505.4, 505.4},
        {"nearest moves a column 0.6 points out", never, nearest, 1, 505.6, 505},
        {"leading picks the nearest origin", never, leading, 2, 0, 505},
        {"leading on the other side", never, leading, 2, 800, 815},
        {"leading on a tie takes the earlier", never, leading, 2, 660, 505},
        {"trailing picks the nearest end", never, trailing, 2, 0, 310},
        {"trailing on the other side", never, trailing, 2, 800, 815},
        {"trailing does not clamp", never, trailing, 0, 500, -195},
        {"focus outside the columns", always, nearest, 7, 300, 0},
    };
    for (const auto& testCase : cases) {
        // The offset is where the strip stands before the reveal. It decides whether the column
        // already fits and which candidate is nearest.
        const Strip strip = unevenStrip(testCase.focused, testCase.offset);
        const StripGeometry geometry(strip, configuration(testCase.mode, testCase.alignment),
                                     displayOf1000);
        EXPECT_DOUBLE_EQ(geometry.viewOffsetRevealingFocusedColumn(), testCase.expected)
            << testCase.name;
    }
}

// Settling looks for the snap point nearest to the offset reached, without regard to the focused
// column. Leading snaps to the origins 0, 505, 815 and 1320; trailing snaps to the ends less the
// viewport, −505, −195, 310 and 815; nearest uses both sets, clamped to 0–815.
TEST(StripGeometryTests, WhereAScrollComesToRest) {
    struct Case {
        std::string name;
        CenteringMode mode;
        ScrollAlignment alignment;
        double reached;
        double expected;
    };
    using enum CenteringMode;
    using enum ScrollAlignment;
    // At 407.5 the origin 505 and the end position 310 are both 97.5 away, and the origin wins
    // although it is the larger number. At −400 trailing may rest at −505, while the clamped
    // candidates of nearest stop at 0. In the always mode the viewport's centre 1100 is compared
    // with column centres, which selects 1062.5.
    const std::vector<Case> cases = {
        {"always centres the nearest column", always, nearest, 600, 562.5},
        {"leading", never, leading, 600, 505},
        {"leading tie goes to the earlier origin", never, leading, 660, 505},
        {"trailing", never, trailing, 600, 815},
        {"trailing is not clamped", never, trailing, -400, -505},
        {"nearest", never, nearest, 600, 505},
        {"nearest tie: an origin beats an end", never, nearest, 407.5, 505},
        {"nearest clamps candidates", never, nearest, -400, 0},
        {"on overflow snaps like never", onOverflow, trailing, 600, 815},
    };
    for (const auto& testCase : cases) {
        const Strip strip = unevenStrip();
        const StripGeometry geometry(strip, configuration(testCase.mode, testCase.alignment),
                                     displayOf1000);
        EXPECT_DOUBLE_EQ(geometry.settledViewOffset(testCase.reached), testCase.expected)
            << testCase.name;
    }
}

TEST(StripGeometryTests, NearestColumnsPreferTheLowerIndexOnTies) {
    const Strip halves =
        stripOfWidths({ColumnWidth::proportion(0.5), ColumnWidth::proportion(0.5)});
    const StripGeometry geometry(halves, configuration(), displayOf1000);
    // Centres 247.5 and 752.5; the viewport's centre at offset 0 is 500.
    EXPECT_EQ(geometry.columnIndexNearest(0), 0);
    // Any move off the exact midpoint breaks the tie: the viewport's centre is now 500.1, closer
    // to 752.5 than to 247.5.
    EXPECT_EQ(geometry.columnIndexNearest(0.1), 1);
    EXPECT_EQ(geometry.columnIndexNearest(-5000), 0);
    // The working area starts at x = 10.
    EXPECT_EQ(geometry.columnIndex(510, 0), 0);
    // A screen position is turned into a content position by subtracting the working area's left
    // edge and adding the offset: 511 − 10 + 0 = 501, just past the midpoint. The position 510
    // gives exactly 500 and stays with column 0.
    EXPECT_EQ(geometry.columnIndex(511, 0), 1);
    EXPECT_EQ(geometry.columnIndex(5000, 0), 1);  // outside every column
    // Here the offset counts: 300 − 10 + 300 = 590, which is nearer to 752.5 than to 247.5.
    EXPECT_EQ(geometry.columnIndex(300, 300), 1);
    EXPECT_FALSE(geometry.columnIndex(nan, 0));

    // A gap of minus a column's width lays columns on top of each other: equal centres, and
    // the first of them is the nearest from either side.
    const Strip stacked = stripOfWidths({ColumnWidth::fixed(150), ColumnWidth::fixed(150),
                                         ColumnWidth::fixed(150), ColumnWidth::fixed(400)});
    // Each column of 150 is followed by a gap of −150, so all four start at 0. The first three
    // share the centre 75, and the last, 400 wide, has its centre at 200.
    const StripGeometry overlapping(
        stacked, configuration(CenteringMode::never, ScrollAlignment::nearest, -150),
        displayOf1000);
    // The two checks below prove something about ties only if the centres really coincide, so the
    // test stops here if they do not.
    ASSERT_EQ(overlapping.extents[2].center(), 75);
    EXPECT_EQ(overlapping.columnIndex(10 + 100, 0), 0);
    EXPECT_EQ(overlapping.columnIndex(10 + 20, 0), 0);
}

// A 1440 × 900 display with gaps 8/8: working area (8, 8, 1424, 884); a half column is 708 wide.
TEST(StripGeometryTests, PlacementsOfStackedAndTabbedColumns) {
    // The last two arguments are the inner and the outer gap. The half width follows from them:
    // 0.5 × (1424 + 8) − 8 = 708.
    LayoutConfiguration layout = configuration(CenteringMode::never, ScrollAlignment::nearest, 8, 8);
    Strip strip;
    Column tabbed = column({1, 2});
    tabbed.presentation = ColumnPresentation::tabbed;
    tabbed.activeWindowIndex = 1;
    Column stacked(ids({3, 4, 5}), {0.5, 0.25, 0.25}, 2, ColumnWidth::proportion(0.5), false,
                   ColumnPresentation::stacked);
    strip.columns = {tabbed, stacked, column({6}, ColumnWidth::fixed(300))};
    const StripGeometry geometry(strip, layout, Rect(0, 0, 1440, 900));

    // Each x is 8 plus the column's origin less the offset of 100; the second column starts at 716
    // and so appears at 624. The stack shares 884 less two gaps of 8, that is 868, as 434, 217 and
    // 217. Both tabbed windows get one frame below the bar, starting at 8 + 26 + 8 = 42, and the
    // final flag marks the active window of each column.
    EXPECT_EQ(geometry.placements(100),
              (std::vector<WindowPlacement>{
                  {w(1), Rect(-92, 42, 708, 850), 0, false},
                  {w(2), Rect(-92, 42, 708, 850), 0, true},
                  {w(3), Rect(624, 8, 708, 434), 1, false},
                  {w(4), Rect(624, 450, 708, 217), 1, false},
                  {w(5), Rect(624, 675, 708, 217), 1, true},
                  {w(6), Rect(1340, 8, 300, 884), 2, true},
              }));
    // The bar scrolls with its column, so it has the same x of −92 and may lie partly outside the
    // display.
    EXPECT_EQ(geometry.tabBarPlacements(100),
              (std::vector<TabBarPlacement>{{0, Rect(-92, 8, 708, 26)}}));
    // A stack of several windows has no bar.
    strip.columns[0].presentation = ColumnPresentation::stacked;
    EXPECT_TRUE(StripGeometry(strip, layout, Rect(0, 0, 1440, 900)).tabBarPlacements(0).empty());
}

TEST(StripGeometryTests, PlacementsOfTheWorkedColumns) {
    // Three equal windows with gap 10 in a working area 800 high from y = 50.
    Strip strip;
    strip.columns = {column({1, 2, 3})};
    const Rect display(0, 40, 1020, 820);
    const auto frames = StripGeometry(strip, configuration(), display).placements(0);
    // The loop below reads three entries, so a wrong count has to end the test before they are
    // indexed.
    ASSERT_EQ(frames.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // Two gaps of 10 leave 780 of the 800 for three windows, 260 each. A window therefore
        // starts 260 + 10 = 270 below the previous one.
        EXPECT_DOUBLE_EQ(frames[i].frame.size.height, 260) << i;
        EXPECT_DOUBLE_EQ(frames[i].frame.origin.y, 50 + 270.0 * i) << i;
    }
    strip.columns = {column({1})};
    EXPECT_EQ(StripGeometry(strip, configuration(), display).placements(0)[0].frame,
              Rect(10, 50, 495, 800));

    // Tabbed with bar 26 and gap 8 in the same working area.
    LayoutConfiguration layout = configuration(CenteringMode::never, ScrollAlignment::nearest, 8, 10);
    strip.columns = {column({1, 2})};
    strip.columns[0].presentation = ColumnPresentation::tabbed;
    const StripGeometry geometry(strip, layout, display);
    // The width is read from the geometry because the inner gap of 8 changes it: 0.5 × 1008 − 8 =
    // 496, not the 495 of the previous layout.
    const double width = geometry.extents[0].width;
    EXPECT_EQ(geometry.tabBarPlacements(0)[0].frame, Rect(10, 50, width, 26));
    for (const auto& placement : geometry.placements(0)) {
        // The bar and one gap take 34 from the top, so each window starts at 50 + 34 = 84 and
        // keeps 800 − 34 = 766 of the height.
        EXPECT_EQ(placement.frame, Rect(10, 84, width, 766));
    }

    // A working area lower than the gaps still gives every window a height.
    strip.columns = {column({1, 2, 3})};
    // The display is 30 high and the outer gaps leave 10, yet two inner gaps alone need 20. Plain
    // subtraction would give the three windows a negative height.
    for (const auto& placement : StripGeometry(strip, configuration(), Rect(0, 0, 1020, 30))
                                     .placements(0)) {
        EXPECT_GT(placement.frame.size.height, 0);
    }
}

// Gaps larger than the display, non-finite inputs, or gaps that cancel the viewport: nothing
// is placed and no query answers a non-finite number.
TEST(StripGeometryTests, AGeometryThatCannotBeComputedAnswersOnlyFiniteValues) {
    struct Case {
        std::string name;
        Rect display;
        double innerGap;
        double outerGap;
        double tabBarHeight;
    };
    // Some rows fail only after arithmetic. A display 16 wide less two gaps of 8 leaves a viewport
    // of 0. An inner gap of −1424 makes viewport plus gap 0, which is the divisor of a proportion.
    // With gaps of 1e308 the third column would start near 2e308, beyond the largest double.
    const std::vector<Case> cases = {
        {"outer gaps as wide as the display", Rect(0, 0, 16, 900), 8, 8, 26},
        {"outer gaps wider than the display", Rect(0, 0, 10, 900), 8, 8, 26},
        {"no display", Rect(), 8, 8, 26},
        {"display not a number", Rect(nan, 0, 1440, 900), 8, 8, 26},
        {"infinite display", Rect(0, 0, infinity, 900), 8, 8, 26},
        {"inner gap not a number", Rect(0, 0, 1440, 900), nan, 8, 26},
        {"outer gap infinite", Rect(0, 0, 1440, 900), 8, -infinity, 26},
        {"tab bar not a number", Rect(0, 0, 1440, 900), 8, 8, nan},
        {"inner gap cancelling the viewport", Rect(0, 0, 1440, 900), -1424, 8, 26},
        {"inner gaps overflowing the strip", Rect(0, 0, 1440, 900), 1e308, 8, 26},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Strip strip;
        // Four columns of two windows, one of them tabbed, would normally yield both window and
        // bar placements, so the empty results below come from the inputs and not from a bare
        // strip.
        for (std::uint32_t i = 1; i <= 4; ++i) strip.columns.push_back(column({i, i + 10}));
        strip.columns[1].presentation = ColumnPresentation::tabbed;
        strip.focusedColumnIndex = 2;
        strip.viewOffset = 50;
        LayoutConfiguration layout = configuration(CenteringMode::always);
        layout.innerGap = testCase.innerGap;
        layout.outerGap = testCase.outerGap;
        layout.tabBarHeight = testCase.tabBarHeight;
        for (CenteringMode mode : allCenteringModes) {
            layout.centeringMode = mode;
            const StripGeometry geometry(strip, layout, testCase.display);
            EXPECT_FALSE(geometry.isComputable());
            EXPECT_TRUE(geometry.placements(50).empty());
            EXPECT_TRUE(geometry.tabBarPlacements(50).empty());
            EXPECT_FALSE(geometry.columnIndexNearest(50));
            // This holds even where the display itself has a NaN or infinite component, so callers
            // may read the working area without asking isComputable first.
            EXPECT_TRUE(geometry.workingArea.isFinite());
            // Applying its answers leaves the strip where it is.
            EXPECT_EQ(geometry.viewOffsetRevealingFocusedColumn(), 50);
            // The answer is the strip's present offset of 50, not the 700 that was asked for.
            EXPECT_EQ(geometry.settledViewOffset(700), 50);
            for (double value :
                 {geometry.viewportWidth(), geometry.contentWidth(), geometry.maximumViewOffset(),
                  geometry.proportion(300), geometry.centeredViewOffset(2),
                  geometry.viewOffsetRevealingFocusedColumn(), geometry.settledViewOffset(50)}) {
                EXPECT_TRUE(std::isfinite(value));
            }
        }
    }
    // An offset that is not a number places nothing, even on a sound display.
    Strip strip;
    strip.columns = {column({1})};
    EXPECT_TRUE(StripGeometry(strip, configuration(), displayOf1000).placements(nan).empty());
    // With no finite offset to stay at, the reveal falls back to 0; returning the strip's offset
    // would pass the NaN on.
    strip.viewOffset = nan;
    EXPECT_EQ(StripGeometry(strip, configuration(), displayOf1000).viewOffsetRevealingFocusedColumn(),
              0);
}

// One geometry serves every animation tick: it reads the strip's offset when asked, and the
// buffer forms give what the returning forms give, whatever the buffer held before.
TEST(StripGeometryTests, AKeptGeometryFollowsTheViewOffsetAndFillsKeptBuffers) {
    // Column 1 is exchanged for a tabbed pair before the geometry is built. After that only the
    // view offset changes, which is the one change this test shows a kept geometry following.
    Strip strip = unevenStrip(2, 0);
    strip.columns[1] = column({5, 6});
    strip.columns[1].presentation = ColumnPresentation::tabbed;
    const LayoutConfiguration layout = configuration(CenteringMode::onOverflow);
    // Column 2 now spans 1010–1505. At offset 815 it fits and the answer is 815, while at the
    // other three offsets it is centred at 757.5. A geometry that had remembered the initial
    // offset of 0 would therefore fail at 815.
    const StripGeometry kept(strip, layout, displayOf1000);
    // The buffers start with entries that belong to no result, and later rounds find the previous
    // round's entries, so a fill that appended would show up.
    std::vector<WindowPlacement> frames{{w(99), Rect(1, 2, 3, 4), 7, true}};
    std::vector<TabBarPlacement> bars(3);
    for (const double offset : {0.0, 120.5, 815.0, -40.0}) {
        strip.viewOffset = offset;
        // The fresh geometry reads a separate copy of the strip, so the two share no state and
        // their agreement means something.
        const Strip copy = strip;
        const StripGeometry fresh(copy, layout, displayOf1000);
        EXPECT_EQ(kept.viewOffsetRevealingFocusedColumn(), fresh.viewOffsetRevealingFocusedColumn())
            << offset;
        kept.placements(offset, frames);
        kept.tabBarPlacements(offset, bars);
        EXPECT_EQ(frames, fresh.placements(offset)) << offset;
        EXPECT_EQ(bars, fresh.tabBarPlacements(offset)) << offset;
    }
    // Three single windows and the tabbed pair make five frames and one bar, even after four
    // fills.
    EXPECT_EQ(frames.size(), 5u);
    EXPECT_EQ(bars.size(), 1u);
    // An offset that places nothing must still empty the buffer, or the caller would go on using
    // the frames of the previous tick.
    kept.placements(nan, frames);
    EXPECT_TRUE(frames.empty());
}

// The searches for the nearest column, the revealing offset and the resting offset, written
// out as the plain scans they stand for: every candidate in order, the earlier one on ties.
double nearestOf(const std::vector<double>& candidates, double target) {
    // The list must not be empty, since front has nothing to return then; both callers make sure
    // of that.
    double best = candidates.front();
    for (const double candidate : candidates) {
        // The strict comparison keeps the earlier candidate on a tie. With 505 before 310 and a
        // target of 407.5, the answer stays 505.
        if (std::abs(candidate - target) < std::abs(best - target)) best = candidate;
    }
    return best;
}

// The target is a position in the content, so callers convert from view offsets or screen
// positions first. An empty optional means that there are no columns.
std::optional<int> nearestColumnByScan(const std::vector<ColumnExtent>& extents, double target) {
    if (extents.empty()) return std::nullopt;
    int best = 0;
    for (int i = 1; i < static_cast<int>(extents.size()); ++i) {
        if (std::abs(extents[static_cast<std::size_t>(i)].center() - target) <
            std::abs(extents[static_cast<std::size_t>(best)].center() - target)) {
            best = i;
        }
    }
    return best;
}

// Answers only for the never mode with leading or trailing alignment. An empty optional means the
// case is not modelled here, and the property then skips the comparison; it does not mean that no
// offset exists.
std::optional<double> revealingByScan(const StripGeometry& geometry, const Strip& strip) {
    const auto& extents = geometry.extents;
    // A negative index becomes a very large unsigned number, so the single range check below
    // rejects it together with indices past the end.
    const auto focused = static_cast<std::size_t>(strip.focusedColumnIndex);
    if (geometry.configuration.centeringMode != CenteringMode::never || focused >= extents.size()) {
        return std::nullopt;
    }
    const ColumnExtent f = extents[focused];
    const double vp = geometry.viewportWidth();
    const double outer = geometry.configuration.outerGap;
    std::vector<double> candidates;
    switch (geometry.configuration.scrollAlignment) {
        case ScrollAlignment::nearest: return std::nullopt;
        case ScrollAlignment::leading:
            for (const ColumnExtent& extent : extents) {
                const double c = extent.origin;
                // A candidate counts only if the focused column would be fully visible there: half
                // a point of tolerance on the left, the outer gap on the right.
                if (c - 0.5 <= f.origin && f.end() <= c + vp + outer) candidates.push_back(c);
            }
            return candidates.empty() ? f.origin : nearestOf(candidates, strip.viewOffset);
        case ScrollAlignment::trailing:
            for (const ColumnExtent& extent : extents) {
                const double c = extent.end() - vp;
                // At a trailing position the tolerances change sides: the outer gap is allowed on
                // the left and half a point on the right, where the edges are meant to meet.
                if (c - outer <= f.origin && f.end() <= c + vp + 0.5) candidates.push_back(c);
            }
            return candidates.empty() ? f.end() - vp : nearestOf(candidates, strip.viewOffset);
    }
    return std::nullopt;
}

// Collects the resting offsets for the modes that snap to column edges. The always mode rests on
// centres instead and is left out through an empty optional, as is a strip without columns.
std::optional<double> settledByScan(const StripGeometry& geometry, double target) {
    const auto& extents = geometry.extents;
    if (extents.empty() || geometry.configuration.centeringMode == CenteringMode::always) {
        return std::nullopt;
    }
    const double vp = geometry.viewportWidth();
    // Only the nearest alignment passes its candidates through this; leading and trailing may rest
    // outside the range from 0 to the maximum offset.
    const auto clamped = [&](double offset) {
        return std::min(std::max(offset, 0.0), geometry.maximumViewOffset());
    };
    std::vector<double> candidates;
    const auto alignment = geometry.configuration.scrollAlignment;
    // Origins are collected in a loop of their own before any end position. Merging the two loops
    // would put the first column's end before the second column's origin and change who wins a
    // tie.
    for (const ColumnExtent& extent : extents) {
        if (alignment == ScrollAlignment::leading) candidates.push_back(extent.origin);
        if (alignment == ScrollAlignment::nearest) candidates.push_back(clamped(extent.origin));
    }
    for (const ColumnExtent& extent : extents) {
        if (alignment == ScrollAlignment::trailing) candidates.push_back(extent.end() - vp);
        if (alignment == ScrollAlignment::nearest) candidates.push_back(clamped(extent.end() - vp));
    }
    return nearestOf(candidates, target);
}

// Widths from a few values so that columns repeat and ties happen; gaps below minus a column's
// width make the extents run backwards, where the searches may not bisect.
RC_GTEST_PROP(StripGeometryTests, SearchesAnswerWhatAScanOfEveryCandidateAnswers, ()) {
    const auto widths = *rc::gen::container<std::vector<int>>(rc::gen::inRange(0, 6));
    // After a column of 150, a gap of −150 starts the next at the same origin, and −200 starts it
    // 50 further left, so the extents are no longer in ascending order.
    const double gaps[] = {10, 0, 8, -10, -150, -200};
    LayoutConfiguration layout =
        configuration(*rc::gen::element(CenteringMode::never, CenteringMode::onOverflow,
                                        CenteringMode::always),
                      *rc::gen::element(ScrollAlignment::nearest, ScrollAlignment::leading,
                                        ScrollAlignment::trailing),
                      gaps[*rc::gen::inRange(0, 6)], *rc::gen::element(0.0, 10.0));
    Strip strip;
    std::uint32_t next = 1;
    for (const int width : widths) {
        // Values 0 to 2 give fixed widths of 150, 300 and 450; values 3 to 5 give proportions of
        // 0.25, 0.5 and 0.75.
        const ColumnWidth rule = width < 3 ? ColumnWidth::fixed(150.0 + 150 * width)
                                           : ColumnWidth::proportion(0.25 * (width - 2));
        strip.columns.push_back(column({next++}, rule));
    }
    // The upper bound of inRange is exclusive, so an empty strip would leave an empty range to
    // draw from; it gets index 0 instead.
    strip.focusedColumnIndex = widths.empty() ? 0 : *rc::gen::inRange(0, int(widths.size()));
    // Halves of points, so that offsets land exactly between candidates.
    const auto offset = [] { return *rc::gen::inRange(-1200, 12000) * 0.5; };
    strip.viewOffset = offset();
    const StripGeometry geometry(strip, layout, displayOf1000);

    for (int probe = 0; probe < 8; ++probe) {
        const double target = offset();
        // The scan needs a content position, so half the viewport is added to the offset here, and
        // the working area's left edge is subtracted from the screen position in the next check.
        // The comparisons are exact, without tolerance.
        RC_ASSERT(geometry.columnIndexNearest(target) ==
                  nearestColumnByScan(geometry.extents, target + geometry.viewportWidth() * 0.5));
        RC_ASSERT(geometry.columnIndex(target, 0) ==
                  nearestColumnByScan(geometry.extents, target - geometry.workingArea.minX()));
        if (const auto settled = settledByScan(geometry, target)) {
            RC_ASSERT(geometry.settledViewOffset(target) == *settled);
        }
    }
    if (const auto revealing = revealingByScan(geometry, strip)) {
        RC_ASSERT(geometry.viewOffsetRevealingFocusedColumn() == *revealing);
    }
}

}  // namespace
}  // namespace ovra
