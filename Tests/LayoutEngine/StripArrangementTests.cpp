/*
 * Checks Strip::arrange, which rebuilds a strip from a list of requested columns. The request is
 * validated as a whole before anything changes; then the requested columns are placed first and
 * the windows left over follow in their old columns. Attributes a request leaves unset come from
 * the column that held its first window, or from defaults if there was none. Focus follows the
 * focused window to wherever it ends up.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "LayoutEngine/ColumnArrangement.hpp"
#include "LayoutEngine/Strip.hpp"
#include "LayoutEngine/StripArrangementError.hpp"
#include "StripTestSupport.hpp"

namespace ovra {
namespace {

using testing::column;
using testing::ids;
using testing::layoutOf;
using testing::stripOf;
using testing::w;

using Layout = std::vector<std::vector<WindowIdentifier>>;
// Differs from the fixed 640 of the source column used below, so a wrong fall back to the default
// would show.
constexpr ColumnWidth defaultWidth = ColumnWidth::proportion(0.5);

// Sets the windows alone. The other attributes stay unset, which arrange treats differently from
// an explicit value such as isFullWidth = false.
ColumnArrangement request(std::initializer_list<std::uint32_t> raws) {
    ColumnArrangement arrangement;
    arrangement.windows = ids(raws);
    return arrangement;
}

void expectShares(const Column& c, const std::vector<double>& expected) {
    ASSERT_EQ(c.heightShares.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(c.heightShares[i], expected[i], 1e-12) << "share " << i;
    }
}

// Gaps share equally what the given values leave of 1: after 0.5, two gaps get 0.25 each. If
// nothing is left, as with 0.7 and 0.6, a gap gets 1/n, here 1/3. The result is not normalised, so
// {0.3, 0.3} comes back as it is.
TEST(StripArrangementTests, CompletedHeightSharesFillTheGaps) {
    struct Case {
        std::vector<std::optional<double>> given;
        std::vector<double> expected;
    };
    const std::vector<Case> cases = {
        {{0.5, std::nullopt, std::nullopt}, {0.5, 0.25, 0.25}},
        {{0.7, 0.6, std::nullopt}, {0.7, 0.6, 1.0 / 3}},
        {{std::nullopt, std::nullopt}, {0.5, 0.5}},
        {{0.3, 0.3}, {0.3, 0.3}},
        {{1.0, std::nullopt}, {1.0, 0.5}},
        {{}, {}},
    };
    for (const auto& testCase : cases) {
        const auto result = ColumnArrangement::completedHeightShares(testCase.given);
        ASSERT_EQ(result.size(), testCase.expected.size());
        for (std::size_t i = 0; i < result.size(); ++i) {
            EXPECT_NEAR(result[i], testCase.expected[i], 1e-12);
        }
    }
}

// Columns are checked in order and the first problem found is reported. With the short share list
// in column one and the repeated 3 in column two, the share count wins; when the repeat comes in
// an earlier column, it wins.
TEST(StripArrangementTests, RefusalsNameTheFirstProblemAndChangeNothing) {
    ColumnArrangement shortShares = request({1, 2, 3});
    shortShares.heightShares = std::vector<double>{0.5, 0.5};
    struct Case {
        std::string name;
        std::vector<ColumnArrangement> arrangements;
        StripArrangementError error;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"a window twice in one column", {request({4, 4})},
         StripArrangementError::duplicateWindow(w(4)), "The window 4 appears more than once."},
        {"a window in two columns", {request({9}), request({1}), request({9})},
         StripArrangementError::duplicateWindow(w(9)), "The window 9 appears more than once."},
        {"the share count comes first", {shortShares, request({3})},
         StripArrangementError::heightShareCountMismatch(3, 2),
         "A column of 3 windows has 2 height shares."},
        {"a repeat before a share problem", {request({5}), request({5}), shortShares},
         StripArrangementError::duplicateWindow(w(5)), "The window 5 appears more than once."},
        {"window numbers in decimal", {request({4294967295u, 4294967295u})},
         StripArrangementError::duplicateWindow(w(4294967295u)),
         "The window 4294967295 appears more than once."},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Strip strip = stripOf({1, 2, 3}, 1);
        // A value other than zero, so that a view offset reset by a refused request would be
        // noticed.
        strip.viewOffset = 12;
        const Strip before = strip;
        try {
            strip.arrange(testCase.arrangements, defaultWidth);
            ADD_FAILURE() << "arranged";
        } catch (const StripArrangementError& error) {
            EXPECT_EQ(error, testCase.error);
            EXPECT_EQ(error.description(), testCase.text);
            EXPECT_STREQ(error.what(), testCase.text.c_str());
        }
        // In some cases valid columns come before the faulty one. Applying columns while still
        // checking them would leave the strip half rearranged.
        EXPECT_EQ(strip, before);
    }
}

TEST(StripArrangementTests, RequestedColumnsComeFirstAndTheRestFollow) {
    Strip strip;
    strip.columns = {column({1, 2}), column({3}), column({4, 5})};
    strip.focusedColumnIndex = 2;
    strip.columns[2].activeWindowIndex = 1;  // 5 focused
    strip.viewOffset = 77;
    // Window 5 leaves 4 behind, and 3 leaves an empty column that disappears. The request without
    // windows produces no column, so 9 lands at index 1.
    strip.arrange({request({5, 3}), ColumnArrangement{}, request({9})}, defaultWidth);
    EXPECT_EQ(layoutOf(strip), (Layout{ids({5, 3}), ids({9}), ids({1, 2}), ids({4})}));
    EXPECT_EQ(strip.focusedColumnIndex, 0);
    // The focus moved from column 2 to column 0 along with window 5.
    EXPECT_EQ(strip.focusedWindow(), w(5));
    EXPECT_EQ(strip.viewOffset, 77);
    // A window in no column gets its column from the request and the default width.
    EXPECT_EQ(strip.columns[1],
              Column(w(9), defaultWidth, false, ColumnPresentation::stacked));

    Strip empty;
    empty.arrange({request({1}), request({2})}, ColumnWidth::fixed(300));
    EXPECT_EQ(empty.focusedColumnIndex, 0);
    EXPECT_EQ(empty.columns[1].width, ColumnWidth::fixed(300));
}

TEST(StripArrangementTests, AttributesCarryOverFromTheFirstWindowsColumn) {
    Column source(ids({1, 2}), {0.7, 0.3}, 1, ColumnWidth::fixed(640), true,
                  ColumnPresentation::tabbed);
    // Set separately because the constructor leaves the accepted width empty.
    source.acceptedWidth = 600;
    Strip base;
    base.columns = {source, column({3})};
    base.focusedColumnIndex = 1;  // 3 focused, so the focus does not pick the active windows

    // Reordering the same windows keeps the shares with their windows, the active window and
    // the widths, but not the accepted width (the order changed).
    Strip reordered = base;
    reordered.arrange({request({2, 1})}, defaultWidth);
    // Window 1 had 0.7 and window 2 had 0.3; the shares change places together with the windows.
    expectShares(reordered.columns[0], {0.3, 0.7});
    EXPECT_EQ(reordered.columns[0].activeWindow(), w(2));
    EXPECT_EQ(reordered.columns[0].width, ColumnWidth::fixed(640));
    EXPECT_TRUE(reordered.columns[0].isFullWidth);
    EXPECT_EQ(reordered.columns[0].presentation, ColumnPresentation::tabbed);
    EXPECT_FALSE(reordered.columns[0].acceptedWidth);

    Strip same = base;
    // Naming a column's windows in their present order, with nothing else set, leaves it equal to
    // the source, including the accepted width of 600.
    same.arrange({request({1, 2})}, defaultWidth);
    EXPECT_EQ(same.columns[0], source);

    ColumnArrangement withWidth = request({1, 2});
    // This equals the width the column already has. Stating a width at all still drops the
    // accepted one.
    withWidth.width = ColumnWidth::fixed(640);
    Strip widened = base;
    widened.arrange({withWidth}, defaultWidth);
    EXPECT_FALSE(widened.columns[0].acceptedWidth);

    // Taking one window out: the new column takes the source's attributes; the old one keeps
    // the other window alone, loses its accepted width and activates its first window.
    Strip split = base;
    split.arrange({request({2})}, defaultWidth);
    EXPECT_EQ(layoutOf(split), (Layout{ids({2}), ids({1}), ids({3})}));
    EXPECT_EQ(split.columns[0].width, ColumnWidth::fixed(640));
    EXPECT_EQ(split.columns[0].presentation, ColumnPresentation::tabbed);
    EXPECT_EQ(split.columns[1].heightShares, std::vector<double>{1.0});
    EXPECT_FALSE(split.columns[1].acceptedWidth);
    EXPECT_EQ(split.columns[1].width, ColumnWidth::fixed(640));
    EXPECT_EQ(split.columns[2], base.columns[1]);  // untouched, accepted width and all

    // Another set of windows: shares 1 each before normalising, attributes from the column of
    // the first window (3), whose active window is not in the request.
    Strip joined = base;
    // Focuses window 2, the active window of the source column. The request takes 1 and 3 but not
    // 2.
    joined.focusedColumnIndex = 0;
    joined.arrange({request({1, 3})}, defaultWidth);
    EXPECT_EQ(layoutOf(joined), (Layout{ids({1, 3}), ids({2})}));
    expectShares(joined.columns[0], {0.5, 0.5});
    EXPECT_EQ(joined.columns[0].width, ColumnWidth::fixed(640));
    // Window 2, active in the source, is not among the new windows, so the first one becomes
    // active.
    EXPECT_EQ(joined.columns[0].activeWindowIndex, 0);
    EXPECT_EQ(joined.focusedWindow(), w(2));  // the focused window is focused where it went

    ColumnArrangement explicitAttributes = request({1, 2});
    // Explicit shares are normalised by their sum of 4, giving 0.75 and 0.25.
    explicitAttributes.heightShares = std::vector<double>{3, 1};
    explicitAttributes.isFullWidth = false;
    explicitAttributes.presentation = ColumnPresentation::stacked;
    Strip given = base;
    given.arrange({explicitAttributes}, defaultWidth);
    expectShares(given.columns[0], {0.75, 0.25});
    // The source is full width, so an explicit false must override it and not be mistaken for an
    // unset value.
    EXPECT_FALSE(given.columns[0].isFullWidth);
    EXPECT_EQ(given.columns[0].presentation, ColumnPresentation::stacked);
    EXPECT_FALSE(given.columns[0].acceptedWidth);
}

TEST(StripArrangementTests, TakingWindowsOutKeepsTheActiveWindowWhenItStays) {
    Strip strip;
    strip.columns = {Column(ids({1, 2, 3}), {0.5, 0.3, 0.2}, 2, defaultWidth, false,
                            ColumnPresentation::stacked)};
    strip.arrange({request({1})}, defaultWidth);
    EXPECT_EQ(strip.columns[1].windows, ids({2, 3}));
    // Without window 1 the remaining shares add up to 0.5, so 0.3 becomes 0.6 and 0.2 becomes 0.4.
    expectShares(strip.columns[1], {0.6, 0.4});
    // The active index drops from 2 to 1 to stay on window 3.
    EXPECT_EQ(strip.columns[1].activeWindow(), w(3));
    // 3 was focused and stays focused in its remaining column.
    EXPECT_EQ(strip.focusedWindow(), w(3));
    // The requested column was placed in front, which pushes the focused one from index 0 to 1.
    EXPECT_EQ(strip.focusedColumnIndex, 1);
}

}  // namespace
}  // namespace ovra
