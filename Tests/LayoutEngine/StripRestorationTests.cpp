/*
 * Tests how a strip is rebuilt from archived placements and then corrected by measured widths.
 * Strip::restoring groups placements into columns by key and orders windows by index;
 * insertRestored later adds a window that arrives late, using the remembered positions of those
 * already there. The caller keeps that position map beside the strip, which is why Restored holds
 * both and a test must record a late window itself before the next insertion can count it. The
 * last two tests cover adoptMeasuredWidths, which records a width only when it differs from the
 * computed one by more than a tolerance.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "LayoutEngine/ArchivedPlacement.hpp"
#include "LayoutEngine/ArchivedPosition.hpp"
#include "LayoutEngine/Strip.hpp"
#include "StripTestSupport.hpp"

namespace ovra {
namespace {

using testing::configuration;
using testing::displayOf1000;
using testing::ids;
using testing::layoutOf;
using testing::w;

using Layout = std::vector<std::vector<WindowIdentifier>>;
using Key = std::vector<std::int64_t>;
using Positions = std::map<WindowIdentifier, ArchivedPosition>;

// By default a placement has share 1, is not active and is half the viewport wide, so a test
// spells out only what it is about.
ArchivedPlacement placement(std::uint32_t window, Key key, std::int64_t index,
                            double share = 1, bool active = false) {
    ArchivedPlacement result;
    result.window = w(window);
    result.columnKey = std::move(key);
    result.windowIndex = index;
    result.heightShare = share;
    result.isActiveInColumn = active;
    result.width = ColumnWidth::proportion(0.5);
    return result;
}

// Restores the placements and records their positions, as the engine does.
struct Restored {
    Strip strip;
    Positions positions;
};

Restored restored(const std::vector<ArchivedPlacement>& placements,
                  std::optional<WindowIdentifier> focus = std::nullopt) {
    Restored result{Strip::restoring(placements, focus), {}};
    // Recorded for each placement, because insertRestored finds a late window's place by comparing
    // with these entries.
    for (const auto& p : placements) result.positions[p.window] = {p.columnKey, p.windowIndex};
    return result;
}

TEST(StripRestorationTests, ColumnsFollowTheirKeysAndWindowsTheirIndices) {
    ArchivedPlacement first = placement(3, {0}, 0);
    first.isFullWidth = true;
    first.width = ColumnWidth::fixed(700);
    first.presentation = ColumnPresentation::tabbed;
    // Window 4 belongs to the same column as 3 and comes earlier in the list, but with the higher
    // index, so its width of 100 must lose to 700.
    ArchivedPlacement second = placement(4, {0}, 1);
    second.width = ColumnWidth::fixed(100);
    const Strip strip = Strip::restoring(
        {placement(1, {1}, 0), placement(7, {0, 2}, 5, 3), placement(6, {0, 2}, 2, 1, true),
         second, placement(8, {0, 2}, 5, 1), first},
        std::nullopt);
    // Keys compare element by element and a prefix sorts first: {0}, then {0, 2}, then {1}. The
    // order of the list plays no part between columns.
    EXPECT_EQ(layoutOf(strip), (Layout{ids({3, 4}), ids({6, 7, 8}), ids({1})}));
    // The column's attributes come from its first window by index; none marked active: the
    // first is active.
    EXPECT_TRUE(strip.columns[0].isFullWidth);
    EXPECT_EQ(strip.columns[0].width, ColumnWidth::fixed(700));
    EXPECT_EQ(strip.columns[0].presentation, ColumnPresentation::tabbed);
    EXPECT_EQ(strip.columns[0].activeWindowIndex, 0);
    // Shares normalised; equal indices keep their given order.
    EXPECT_EQ(strip.columns[1].heightShares, (std::vector<double>{0.2, 0.6, 0.2}));
    EXPECT_FALSE(strip.columns[1].acceptedWidth);
    EXPECT_EQ(strip.focusedColumnIndex, 0);
    EXPECT_EQ(strip.viewOffset, 0);
}

TEST(StripRestorationTests, TheFocusedWindowIsFocusedWhenFound) {
    const std::vector<ArchivedPlacement> placements = {
        placement(1, {0}, 0, 1, true), placement(2, {0}, 1), placement(3, {1}, 0)};
    // Window 1 is marked active in the column, but the requested focus overrides that mark.
    const Strip focused = Strip::restoring(placements, w(2));
    EXPECT_EQ(focused.focusedColumnIndex, 0);
    EXPECT_EQ(focused.focusedWindow(), w(2));
    const Strip missing = Strip::restoring(placements, w(9));
    // An unknown focus window falls back to the first column and its active window.
    EXPECT_EQ(missing.focusedColumnIndex, 0);
    EXPECT_EQ(missing.focusedWindow(), w(1));
    EXPECT_TRUE(Strip::restoring({}, w(1)).isEmpty());
}

// A damaged archive that names one window twice: the first placement is kept.
TEST(StripRestorationTests, AWindowNamedTwiceKeepsItsFirstPlacement) {
    const Strip strip = Strip::restoring(
        {placement(1, {1}, 0), placement(2, {0}, 0), placement(1, {0}, 1), placement(2, {2}, 0)},
        std::nullopt);
    // Keeping the later placements instead would put 1 under {0} and 2 under {2}, giving {1}, {2}.
    EXPECT_EQ(layoutOf(strip), (Layout{ids({2}), ids({1})}));

    Restored partial = restored({placement(5, {0}, 0)});
    const Strip before = partial.strip;
    // Window 5 is already in the strip, so neither the different key nor the request for focus may
    // change anything.
    partial.strip.insertRestored(placement(5, {3}, 0), partial.positions, Focusing::takesFocus);
    EXPECT_EQ(partial.strip, before);
}

TEST(StripRestorationTests, ALateWindowGetsANewColumnInKeyOrder) {
    struct Case {
        std::string name;
        std::vector<ArchivedPlacement> present;
        Layout expected;
    };
    const std::vector<Case> cases = {
        {"between smaller and greater keys", {placement(1, {1}, 0), placement(5, {5}, 0)},
         {ids({1}), ids({9}), ids({5})}},
        {"after the last smaller key", {placement(1, {1}, 0), placement(2, {2}, 0)},
         {ids({1}), ids({2}), ids({9})}},
        {"before a greater key", {placement(4, {4}, 0)}, {ids({9}), ids({4})}},
        {"a prefix sorts first", {placement(4, {3, 0}, 0)}, {ids({9}), ids({4})}},
        {"into an empty strip", {}, {ids({9})}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Restored state = restored(testCase.present);
        // Window 9 arrives with key {3} in each case. No column present has exactly that key, so
        // it gets one of its own.
        state.strip.insertRestored(placement(9, {3}, 0), state.positions, Focusing::keepsFocus);
        EXPECT_EQ(layoutOf(state.strip), testCase.expected);
    }

    // Columns without remembered windows are passed over, wherever they are.
    Restored state = restored({placement(1, {1}, 0), placement(5, {5}, 0)});
    // Windows 20 and 21 have no entry in positions. The strip is now {1}, {20}, {5}, {21}, and key
    // {7} belongs after {5}, so 9 goes directly behind window 5 and not to the end.
    state.strip.insert(w(20), InsertionPosition::index(1), ColumnWidth::fixed(300), Focusing::keepsFocus);
    state.strip.insert(w(21), InsertionPosition::end(), ColumnWidth::fixed(300), Focusing::keepsFocus);
    state.strip.insertRestored(placement(9, {7}, 0), state.positions, Focusing::keepsFocus);
    EXPECT_EQ(layoutOf(state.strip), (Layout{ids({1}), ids({20}), ids({5}), ids({9}), ids({21})}));
}

TEST(StripRestorationTests, ANewColumnTakesTheFocusOnlyWhenAsked) {
    Restored state = restored({placement(1, {1}, 0), placement(5, {5}, 0)}, w(5));
    ArchivedPlacement late = placement(9, {3}, 0);
    late.width = ColumnWidth::fixed(640);
    late.isFullWidth = true;
    state.strip.insertRestored(late, state.positions, Focusing::keepsFocus);
    EXPECT_EQ(state.strip.focusedWindow(), w(5));
    // The new column goes in before the focused one, so the index must move from 1 to 2 to stay on
    // window 5.
    EXPECT_EQ(state.strip.focusedColumnIndex, 2);
    // The new column takes width, full-width flag and presentation from the late placement.
    EXPECT_EQ(state.strip.columns[1],
              Column(w(9), ColumnWidth::fixed(640), true, ColumnPresentation::stacked));

    Restored focused = restored({placement(1, {1}, 0)});
    focused.strip.insertRestored(placement(9, {3}, 0), focused.positions, Focusing::takesFocus);
    EXPECT_EQ(focused.strip.focusedWindow(), w(9));
}

TEST(StripRestorationTests, ALateWindowJoinsItsColumnBetweenItsNeighbours) {
    Restored state = restored({placement(1, {0}, 0, 0.5), placement(3, {0}, 2, 0.5),
                               placement(7, {1}, 0)},
                              w(7));
    state.strip.insertRestored(placement(2, {0}, 1, 0.4), state.positions, Focusing::keepsFocus);
    const Column& joined = state.strip.columns[0];
    // Index 1 lies between the remembered indices 0 and 2, so window 2 goes between 1 and 3.
    EXPECT_EQ(joined.windows, ids({1, 2, 3}));
    ASSERT_EQ(joined.heightShares.size(), 3u);
    // The newcomer keeps its share of 0.4 and the others are scaled to the remaining 0.6: 0.5 *
    // 0.6 = 0.3 each. The tolerance allows for floating-point rounding.
    EXPECT_NEAR(joined.heightShares[1], 0.4, 1e-12);
    EXPECT_NEAR(joined.heightShares[0], 0.3, 1e-12);
    EXPECT_NEAR(joined.heightShares[2], 0.3, 1e-12);
    EXPECT_EQ(joined.activeWindow(), w(1));
    EXPECT_EQ(state.strip.focusedWindow(), w(7));

    // Marked active: it becomes the column's active window; with focus it is also focused.
    Restored active = restored({placement(1, {0}, 0), placement(7, {1}, 0)}, w(7));
    active.strip.insertRestored(placement(2, {0}, 1, 0.5, true), active.positions, Focusing::keepsFocus);
    // Without this entry only window 1 would count as lying before window 3, which would then go
    // to index 1, ahead of 2.
    active.positions[w(2)] = {{0}, 1};
    EXPECT_EQ(active.strip.columns[0].activeWindow(), w(2));
    EXPECT_EQ(active.strip.focusedWindow(), w(7));
    active.strip.insertRestored(placement(3, {0}, 2, 0.2), active.positions, Focusing::takesFocus);
    // Window 3 is not marked active, but taking the focus makes it the active window of its
    // column.
    EXPECT_EQ(active.strip.focusedWindow(), w(3));
    EXPECT_EQ(active.strip.columns[0].windows, ids({1, 2, 3}));

    // Windows of the column without a remembered position do not count for the place: one
    // remembered window lies before it, so it goes to index 1.
    Restored mixed = restored({placement(1, {0}, 5)});
    // Puts window 30 at the top without a remembered position, so the column is {30, 1}.
    mixed.strip.updateColumn(w(1), [](Column& c) { c.insert(w(30), 0); });
    mixed.strip.insertRestored(placement(2, {0}, 9), mixed.positions, Focusing::keepsFocus);
    EXPECT_EQ(mixed.strip.columns[0].windows, ids({30, 2, 1}));
}

TEST(StripRestorationTests, MeasuredWidthsAreAdoptedBeyondTheTolerance) {
    Strip strip = Strip::restoring({placement(1, {0}, 0), placement(2, {1}, 0)}, std::nullopt);
    // Both columns compute 495 points in a 1000 viewport.
    EXPECT_FALSE(strip.adoptMeasuredWidths({{0, 495.4}}, configuration(), displayOf1000, 1));
    EXPECT_FALSE(strip.columns[0].acceptedWidth);
    // 496 differs by exactly 1, which still counts as no change. Indices 5 and -1 name no column
    // and are passed over.
    EXPECT_FALSE(strip.adoptMeasuredWidths({{0, 496}, {5, 300}, {-1, 300}}, configuration(),
                                           displayOf1000, 1));
    // 525 is 30 points off and is recorded for column 1 alone.
    EXPECT_TRUE(strip.adoptMeasuredWidths({{1, 525}}, configuration(), displayOf1000, 1));
    EXPECT_EQ(strip.columns[1].acceptedWidth, 525);
    EXPECT_FALSE(strip.columns[0].acceptedWidth);
    // The recorded width now counts as computed.
    EXPECT_FALSE(strip.adoptMeasuredWidths({{1, 525}}, configuration(), displayOf1000, 1));
    // An infinite measurement is beyond any tolerance, yet it must not be recorded as a width.
    EXPECT_FALSE(strip.adoptMeasuredWidths({{0, std::numeric_limits<double>::infinity()}},
                                           configuration(), displayOf1000, 1));
}

// A window that keeps a width the layout cannot give it (wider than the viewport, or below the
// 120-point minimum) differs from its computed width at every measurement; once its width is
// recorded, measuring it again (give or take the tolerance) is no change, or a layout pass would
// follow every measurement forever.
TEST(StripRestorationTests, AWidthOutsideTheLayoutIsAdoptedOnce) {
    struct Case {
        std::string name;
        double kept;
        double keptLater;
    };
    for (const Case& testCase : std::vector<Case>{{"wider than the viewport", 1500, 1540},
                                                  {"narrower than the minimum", 80, 60}}) {
        SCOPED_TRACE(testCase.name);
        Strip strip = Strip::restoring({placement(1, {0}, 0), placement(2, {1}, 0)}, std::nullopt);
        EXPECT_TRUE(
            strip.adoptMeasuredWidths({{0, testCase.kept}}, configuration(), displayOf1000, 2));
        // The width is stored as measured, not limited to the viewport or raised to the minimum.
        EXPECT_EQ(strip.columns[0].acceptedWidth, testCase.kept);
        const Strip adopted = strip;
        // With a tolerance of 2, both 1501.5 and 1498 count as 1500; the second lies exactly on
        // the limit.
        for (const double measured : {testCase.kept, testCase.kept + 1.5, testCase.kept - 2}) {
            EXPECT_FALSE(
                strip.adoptMeasuredWidths({{0, measured}}, configuration(), displayOf1000, 2))
                << measured;
            // Comparing the whole strip shows that the recorded width does not drift towards
            // measurements within the tolerance.
            EXPECT_EQ(strip, adopted) << measured;
        }
        // A real change of the kept width is still taken.
        EXPECT_TRUE(strip.adoptMeasuredWidths({{0, testCase.keptLater}}, configuration(),
                                              displayOf1000, 2));
        EXPECT_EQ(strip.columns[0].acceptedWidth, testCase.keptLater);
    }
}

}  // namespace
}  // namespace ovra
