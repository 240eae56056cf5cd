/*
 * Checks the strip operations that depend on the display: revealing, centring, resizing by preset
 * or step, equalising and settling after a scroll. Each passes a configuration and a display area
 * to the strip, which derives column extents from them and then updates its offset, widths or
 * focus. The expected numbers follow from the 1000-point viewport and gap of 10 set up by the
 * shared helpers. The last test covers areas and settings from which no extents can be computed.
 */
#include <gtest/gtest.h>

#include <limits>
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

// NaN does not equal itself, so it is passed as input but must not end up in a strip that is
// compared for equality.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(ViewOffsetTests, RevealAndCentreSetTheViewOffset) {
    Strip strip = unevenStrip(2);
    strip.revealFocusedColumn(configuration(), displayOf1000);
    // Column 2 spans 815–1310. From offset 0 the smallest move that shows all of it puts its right
    // edge at the viewport's end: 1310 - 1000 = 310.
    EXPECT_EQ(strip.viewOffset, 310);

    Strip empty;
    // An offset left over in an empty strip is reset by revealing, but kept by centring, which has
    // no column to work from.
    empty.viewOffset = 300;
    empty.revealFocusedColumn(configuration(), displayOf1000);
    EXPECT_EQ(empty.viewOffset, 0);
    empty.viewOffset = 300;
    empty.centerFocusedColumn(configuration(), displayOf1000);
    EXPECT_EQ(empty.viewOffset, 300);

    // Centring ignores the mode and does not clamp.
    for (CenteringMode mode : allCenteringModes) {
        Strip first = unevenStrip(0, 100);
        first.centerFocusedColumn(configuration(mode), displayOf1000);
        // The column's centre is 495 / 2 = 247.5 and the viewport's is 500, so the offset is 247.5
        // - 500 = -252.5, left of the strip's start.
        EXPECT_EQ(first.viewOffset, -252.5);
    }
}

TEST(ViewOffsetTests, CyclingStepsThroughThePresets) {
    const std::vector<double> presets = {0.25, 1.0 / 3, 0.5, 2.0 / 3, 0.75};
    struct Case {
        std::string name;
        Column column;
        double expected;
    };
    Column full = column({1});
    full.isFullWidth = true;
    Column accepted = column({1}, ColumnWidth::proportion(0.25));
    accepted.acceptedWidth = 700;  // (700 + 10) / 1010 + 0.005 ≈ 0.708
    // The next preset is the first one above the current proportion plus a tolerance of 0.005, so
    // a column sitting on a preset moves on despite rounding. Above the last preset it wraps to
    // 0.25. A fixed 120 counts as (120 + 10) / 1010, about 0.129. An accepted width takes
    // precedence over the width rule: without it the 0.25 column would go to 1/3.
    const std::vector<Case> cases = {
        {"a half moves past the half", column({1}, ColumnWidth::proportion(0.5)), 2.0 / 3},
        {"three quarters wraps", column({1}, ColumnWidth::proportion(0.75)), 0.25},
        {"full width goes to the first", full, 0.25},
        {"120 points", column({1}, ColumnWidth::fixed(120)), 0.25},
        {"a third moves on", column({1}, ColumnWidth::proportion(1.0 / 3)), 0.5},
        {"the accepted width counts", accepted, 0.75},
    };
    for (const auto& testCase : cases) {
        Strip strip;
        strip.columns = {testCase.column};
        strip.columns[0].acceptedWidth = testCase.column.acceptedWidth;
        EXPECT_TRUE(strip.cycleFocusedColumnWidth(presets, configuration(), displayOf1000))
            << testCase.name;
        EXPECT_EQ(strip.columns[0].width, ColumnWidth::proportion(testCase.expected))
            << testCase.name;
        EXPECT_FALSE(strip.columns[0].isFullWidth);
        EXPECT_FALSE(strip.columns[0].acceptedWidth);
    }

    Strip strip = unevenStrip();
    const Strip before = strip;
    // Without presets there is nothing to choose, and the strip must stay equal in all fields.
    EXPECT_FALSE(strip.cycleFocusedColumnWidth({}, configuration(), displayOf1000));
    EXPECT_EQ(strip, before);
    Strip empty;
    EXPECT_FALSE(empty.cycleFocusedColumnWidth(presets, configuration(), displayOf1000));
}

TEST(ViewOffsetTests, WideningAndNarrowingStartFromTheComputedWidth) {
    struct Case {
        std::string name;
        Column column;
        double step;
        double expected;
    };
    Column full = column({1}, ColumnWidth::proportion(0.5));
    full.isFullWidth = true;
    full.acceptedWidth = 900;  // the accepted width beats full width
    Column fullOnly = column({1}, ColumnWidth::proportion(0.3));
    fullOnly.isFullWidth = true;
    // The step is added to the proportion the column really occupies, and the sum is clamped to
    // 0.1 to 1.0. Full width counts as 1.0, not as the stored 0.3, so -0.1 gives 0.9. A step of 0
    // still turns the accepted 900 points into (900 + 10) / 1010.
    const std::vector<Case> cases = {
        {"widen a half", column({1}, ColumnWidth::proportion(0.5)), 0.05, 0.55},
        {"widen the whole viewport", column({1}, ColumnWidth::proportion(1.0)), 0.05, 1.0},
        {"narrow a full-width column", fullOnly, -0.1, 0.9},
        {"by what the window accepted", full, 0, 910.0 / 1010},
        {"narrow below the minimum", column({1}, ColumnWidth::fixed(120)), -0.5, 0.1},
    };
    for (const auto& testCase : cases) {
        Strip strip;
        strip.columns = {testCase.column};
        EXPECT_TRUE(strip.adjustFocusedColumnWidth(testCase.step, configuration(), displayOf1000))
            << testCase.name;
        ASSERT_TRUE(strip.columns[0].width.isProportion());
        EXPECT_NEAR(strip.columns[0].width.value, testCase.expected, 1e-12) << testCase.name;
        EXPECT_FALSE(strip.columns[0].isFullWidth);
        EXPECT_FALSE(strip.columns[0].acceptedWidth);
    }
    Strip empty;
    EXPECT_FALSE(empty.adjustFocusedColumnWidth(0.05, configuration(), displayOf1000));
    Strip strip = unevenStrip();
    EXPECT_FALSE(strip.adjustFocusedColumnWidth(nan, configuration(), displayOf1000));
    EXPECT_EQ(strip, unevenStrip());
}

TEST(ViewOffsetTests, EqualisingGivesTheColumnsInViewEqualProportions) {
    // Extents 0–400, 410–810, 820–1220; at 266 the first is only a third inside.
    Strip strip = stripOfWidths(
        {ColumnWidth::fixed(400), ColumnWidth::fixed(400), ColumnWidth::fixed(400)}, 0, 266);
    strip.columns[2].acceptedWidth = 380;
    strip.columns[2].isFullWidth = true;
    strip.columns[1].presentation = ColumnPresentation::tabbed;
    // The view covers 266–1266. Column 0 shows 134 of its 400 points and is left out, while the
    // other two lie fully inside and get 1/2 each.
    EXPECT_TRUE(strip.equalizeWidthsOfColumnsInView(configuration(), displayOf1000));
    EXPECT_EQ(strip.columns[0].width, ColumnWidth::fixed(400));
    EXPECT_EQ(strip.columns[1].width, ColumnWidth::proportion(0.5));
    EXPECT_EQ(strip.columns[2].width, ColumnWidth::proportion(0.5));
    EXPECT_FALSE(strip.columns[2].acceptedWidth);
    EXPECT_FALSE(strip.columns[2].isFullWidth);
    EXPECT_EQ(strip.columns[1].presentation, ColumnPresentation::tabbed);
    EXPECT_EQ(strip.focusedColumnIndex, 0);
    // Column 1 still starts at 410, and both halves end at 410 + 1000 = 1410, so this offset shows
    // exactly the pair. The focus stays on column 0, outside the view.
    EXPECT_EQ(strip.viewOffset, 410);

    // Each column is 1000 points wide, so only the first is in view, and a single column has
    // nothing to be equal to.
    Strip single = stripOfWidths({ColumnWidth::proportion(1.0), ColumnWidth::proportion(1.0)});
    const Strip before = single;
    EXPECT_FALSE(single.equalizeWidthsOfColumnsInView(configuration(), displayOf1000));
    EXPECT_EQ(single, before);
}

TEST(ViewOffsetTests, SettlingMovesTheFocusOnlyWhenItLeftTheView) {
    // The scroll reached 600 and rests on the origin 505 (column 1).
    Strip partly = unevenStrip(0);
    partly.settle(600, configuration(), displayOf1000);
    EXPECT_EQ(partly.viewOffset, 505);
    // At 505 column 0 is out of view. The viewport's centre is 1005; column 2 has its centre at
    // 1062.5 and column 1 at 655, so column 2 wins.
    EXPECT_EQ(partly.focusedColumnIndex, 2);  // nearest to the viewport's centre

    Strip fully = unevenStrip(1);
    fully.settle(600, configuration(), displayOf1000);
    EXPECT_EQ(fully.viewOffset, 505);
    // Column 1 spans 505–805 and is still visible, so it keeps the focus although column 2 is
    // nearer to the centre.
    EXPECT_EQ(fully.focusedColumnIndex, 1);

    // The active window of the newly focused column is left alone.
    Strip stacked = unevenStrip(0);
    // The replacement has the same half width, so the extents and the choice of column 2 stay as
    // in the first case.
    stacked.columns[2] = column({7, 8});
    stacked.columns[2].activeWindowIndex = 1;
    stacked.settle(600, configuration(), displayOf1000);
    EXPECT_EQ(stacked.focusedWindow(), WindowIdentifier(8));

    Strip empty;
    empty.viewOffset = 40;
    empty.settle(600, configuration(), displayOf1000);
    EXPECT_EQ(empty.viewOffset, 0);

    Strip strip = unevenStrip(0, 40);
    // A scroll position that is not a number must change neither offset nor focus.
    strip.settle(nan, configuration(), displayOf1000);
    EXPECT_EQ(strip, unevenStrip(0, 40));
}

// On a display area that leaves no working area, or with non-finite settings, every operation
// leaves the strip as it was and those that report say false.
TEST(ViewOffsetTests, OperationsOnAnUnusableDisplayAreaChangeNothing) {
    struct Case {
        std::string name;
        Rect display;
        double innerGap;
    };
    // In the first row the outer gaps take 20 of 15 points, which leaves a negative width. The
    // other two make the computed extents NaN.
    const std::vector<Case> cases = {
        {"gaps wider than the display", Rect(0, 0, 15, 900), 10},
        {"display not a number", Rect(0, nan, 1440, 900), 10},
        {"inner gap not a number", Rect(0, 0, 1440, 900), nan},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        LayoutConfiguration layout = configuration(CenteringMode::always);
        layout.innerGap = testCase.innerGap;
        // Column 2 is not fully visible at offset 40, so on a usable display revealing or centring
        // it would move the view.
        const Strip before = unevenStrip(2, 40);
        Strip strip = before;
        strip.revealFocusedColumn(layout, testCase.display);
        strip.centerFocusedColumn(layout, testCase.display);
        strip.settle(700, layout, testCase.display);
        EXPECT_FALSE(strip.cycleFocusedColumnWidth({0.25, 0.5}, layout, testCase.display));
        EXPECT_FALSE(strip.adjustFocusedColumnWidth(0.05, layout, testCase.display));
        EXPECT_FALSE(strip.equalizeWidthsOfColumnsInView(layout, testCase.display));
        // The calls share one strip on purpose: a change made by any of them would show in the
        // final comparison.
        EXPECT_FALSE(strip.adoptMeasuredWidths({{0, 700}}, layout, testCase.display, 2));
        EXPECT_EQ(strip, before);

        // A full-width column would take the first preset without asking the geometry.
        Strip fullWidth = before;
        // The area therefore has to be checked before this shortcut, or the width would change on
        // a display that cannot be laid out.
        fullWidth.columns[2].isFullWidth = true;
        const Strip fullBefore = fullWidth;
        EXPECT_FALSE(fullWidth.cycleFocusedColumnWidth({0.25, 0.5}, layout, testCase.display));
        EXPECT_EQ(fullWidth, fullBefore);
    }
}

}  // namespace
}  // namespace ovra
