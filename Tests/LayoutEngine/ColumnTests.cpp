/*
 * Checks that a Column keeps its window list, its height shares and its active index in step as
 * windows are added, removed, moved, renamed or resized. Shares run parallel to the windows and
 * add up to 1 once normalised, so an operation on one list must be matched in the other. Tests
 * that need exact starting shares go through withShares, which bypasses the constructor's
 * normalising. Computed shares are compared with a tolerance, untouched or merely moved ones
 * exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "LayoutEngine/Column.hpp"
#include "StripTestSupport.hpp"

namespace ovra {
namespace {

using testing::column;
using testing::ids;
using testing::w;

void expectShares(const Column& c, const std::vector<double>& expected) {
    // The size check must be fatal: it leaves this helper before the loop could index past the
    // shorter list.
    ASSERT_EQ(c.heightShares.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(c.heightShares[i], expected[i], 1e-12) << "share " << i;
    }
}

Column withShares(std::vector<std::uint32_t> raws, std::vector<double> shares, int active = 0) {
    std::vector<WindowIdentifier> windows;
    for (auto raw : raws) windows.push_back(w(raw));
    // The empty share list makes the constructor choose equal shares. Passing the wanted shares
    // here would normalise them, so {1.5, 0.5} would become {0.75, 0.25} before the test began.
    Column c(windows, {}, active, ColumnWidth::proportion(0.5), false, ColumnPresentation::stacked);
    c.heightShares = std::move(shares);  // as given, not normalised
    return c;
}

struct NormalisationCase {
    std::vector<double> given;
    std::vector<double> expected;
};

// Valid shares are divided by their sum: {2, 2, 4} adds up to 8 and gives {0.25, 0.25, 0.5}. One
// unusable share discards the whole list, so {0.5, 0, 0.5} becomes three thirds and the two good
// values are not kept.
TEST(ColumnTests, InitialiserNormalisesSharesOrMakesThemEqual) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double third = 1.0 / 3;
    const std::vector<NormalisationCase> cases = {
        {{2, 2, 4}, {0.25, 0.25, 0.5}},
        {{0.5, 0, 0.5}, {third, third, third}},
        {{}, {third, third, third}},
        {{0.5, -1, 0.5}, {third, third, third}},
        {{0.5, nan, 0.5}, {third, third, third}},
        {{1, 1}, {third, third, third}},  // a share list of the wrong length
        {{1e308, 1e308, 1e308}, {third, third, third}},  // the sum overflows
        {{1e-200, 1e200, 1}, {third, third, third}},     // a share would underflow to zero
    };
    for (const auto& testCase : cases) {
        Column c(ids({1, 2, 3}), testCase.given, 0, ColumnWidth::proportion(0.5), false,
                 ColumnPresentation::stacked);
        expectShares(c, testCase.expected);
    }
}

TEST(ColumnTests, InitialiserClampsTheActiveIndex) {
    const auto windows = ids({1, 2, 3});
    // With three windows the valid indexes are 0 to 2, so 7 lands on the last window and -4 on the
    // first.
    EXPECT_EQ(Column(windows, {1, 1, 1}, 7, {}, false, {}).activeWindowIndex, 2);
    EXPECT_EQ(Column(windows, {1, 1, 1}, -4, {}, false, {}).activeWindowIndex, 0);
    const Column single(w(9), ColumnWidth::fixed(300), true, ColumnPresentation::tabbed);
    EXPECT_EQ(single.windows, ids({9}));
    EXPECT_EQ(single.heightShares, std::vector<double>{1.0});
    EXPECT_EQ(single.activeWindow(), w(9));
    EXPECT_FALSE(single.acceptedWidth);
}

// An index out of range answers no window at all, never a made-up identifier.
TEST(ColumnTests, AnActiveIndexOutOfRangeNamesNoWindow) {
    // Window 0 is a real identifier here, so 0 could not double as a marker for "no window".
    Column c = column({0, 1});
    EXPECT_EQ(c.activeWindow(), w(0));
    for (const int index : {2, -1}) {
        // Writing the field directly gets past the constructor's clamping, the only way here to
        // reach an index that is out of range.
        c.activeWindowIndex = index;
        EXPECT_EQ(c.activeWindow(), std::nullopt) << index;
    }
}

TEST(ColumnTests, InsertGivesTheNewWindowItsPartAndKeepsTheActiveWindow) {
    Column c = column({1});
    c.insert(w(2), 0);
    EXPECT_EQ(c.windows, ids({2, 1}));
    expectShares(c, {0.5, 0.5});
    // The new window went in front, so the index moves from 0 to 1 to stay on window 1.
    EXPECT_EQ(c.activeWindowIndex, 1);
    EXPECT_EQ(c.activeWindow(), w(1));

    // The newcomer gets 1/3, one part in three, and the others shrink by the remaining 2/3: 0.75
    // becomes 0.5 and 0.25 becomes 1/6.
    Column uneven = withShares({1, 2}, {0.75, 0.25});
    uneven.append(w(3));
    expectShares(uneven, {0.5, 1.0 / 6, 1.0 / 3});
    EXPECT_EQ(uneven.activeWindowIndex, 0);
}

TEST(ColumnTests, RemoveRenormalisesAndMovesTheActiveIndex) {
    Column lastActive = column({1, 2, 3});
    lastActive.activeWindowIndex = 2;
    // The active window was the last one, so index 2 no longer exists and the window before it
    // takes over.
    lastActive.remove(2);
    EXPECT_EQ(lastActive.activeWindow(), w(2));
    expectShares(lastActive, {0.5, 0.5});

    Column firstRemoved = column({1, 2, 3});
    firstRemoved.activeWindowIndex = 2;
    firstRemoved.remove(0);
    // A removal in front of the active window shifts it down by one; keeping index 2 would point
    // past the end.
    EXPECT_EQ(firstRemoved.activeWindowIndex, 1);
    EXPECT_EQ(firstRemoved.activeWindow(), w(3));

    Column activeRemoved = column({1, 2, 3});
    activeRemoved.activeWindowIndex = 1;
    activeRemoved.remove(1);
    // When a middle window goes, the index stays at 1 and so names the window that moved up into
    // the gap.
    EXPECT_EQ(activeRemoved.activeWindow(), w(3));

    Column outside = column({1, 2});
    outside.remove(5);
    EXPECT_EQ(outside, column({1, 2}));
}

TEST(ColumnTests, ActivateAndMoveActiveWindowReportWhetherTheIndexExists) {
    Column c = withShares({1, 2, 3}, {0.5, 0.3, 0.2});
    EXPECT_FALSE(c.activate(3));
    EXPECT_FALSE(c.activate(-1));
    EXPECT_TRUE(c.activate(0));  // already active

    // The argument is an offset from the active index, and the two windows trade places: 1 and 3
    // swap while 2 stays. Shifting the windows along instead would give {2, 3, 1}. The shares swap
    // too, so each window keeps its height.
    EXPECT_TRUE(c.moveActiveWindow(2));
    EXPECT_EQ(c.windows, ids({3, 2, 1}));
    EXPECT_EQ(c.heightShares, (std::vector<double>{0.2, 0.3, 0.5}));
    EXPECT_EQ(c.activeWindowIndex, 2);

    const Column before = c;
    EXPECT_FALSE(c.moveActiveWindow(1));
    // The active index is 2, so adding the largest int to it would overflow. The extremes must be
    // refused without relying on a wrapped sum.
    EXPECT_FALSE(c.moveActiveWindow(std::numeric_limits<int>::max()));
    EXPECT_FALSE(c.moveActiveWindow(std::numeric_limits<int>::min()));
    EXPECT_EQ(c, before);
    EXPECT_TRUE(c.moveActiveWindow(0));
}

TEST(ColumnTests, ReplaceRenamesTheFirstOccurrenceInPlace) {
    Column c = withShares({1, 2}, {0.7, 0.3});
    c.replace(w(2), w(5));
    EXPECT_EQ(c.windows, ids({1, 5}));
    EXPECT_EQ(c.heightShares, (std::vector<double>{0.7, 0.3}));
    // Window 8 is not in the column, so nothing is renamed and 9 is not added.
    c.replace(w(8), w(9));
    EXPECT_EQ(c.windows, ids({1, 5}));
}

struct HeightShareCase {
    std::vector<double> shares;
    double value;
    int index;
    std::vector<double> expected;
};

TEST(ColumnTests, SetHeightShareClampsAndRescalesTheOthers) {
    const std::vector<HeightShareCase> cases = {
        {{0.5, 0.5}, 0.05, 0, {0.1, 0.9}},
        {{0.5, 0.5}, 0.95, 0, {0.9, 0.1}},
        {{0.5, 0.25, 0.25}, 0.7, 0, {0.7, 0.15, 0.15}},
        {{0.2, 0.3, 0.5}, 0.4, 1, {0.2 * 0.6 / 0.7, 0.4, 0.5 * 0.6 / 0.7}},
        // A share that was never normalised: the others split the rest equally.
        {{1.0, 0.5, 0.5}, 0.5, 0, {0.5, 0.25, 0.25}},
        {{1.5, 0.5}, 0.4, 0, {0.4, 0.6}},
        // Nothing for an index outside the shares.
        {{0.5, 0.5}, 0.3, 2, {0.5, 0.5}},
        {{0.5, 0.5}, 0.3, -1, {0.5, 0.5}},
    };
    for (const auto& testCase : cases) {
        std::vector<std::uint32_t> raws;
        for (std::size_t i = 0; i < testCase.shares.size(); ++i) raws.push_back(i + 1);
        Column c = withShares(raws, testCase.shares);
        c.setHeightShare(testCase.value, testCase.index);
        expectShares(c, testCase.expected);
    }
}

TEST(ColumnTests, SetHeightShareDoesNothingWithOneWindowOrANonFiniteShare) {
    Column single = column({1});
    // No other window could take up the remaining 0.6, so a lone window keeps the full height.
    single.setHeightShare(0.4, 0);
    EXPECT_EQ(single.heightShares, std::vector<double>{1.0});

    Column pair = withShares({1, 2}, {0.5, 0.5});
    pair.setHeightShare(std::numeric_limits<double>::quiet_NaN(), 0);
    // Infinity is ignored, not clamped to the upper bound, which would have given 0.9.
    pair.setHeightShare(std::numeric_limits<double>::infinity(), 0);
    EXPECT_EQ(pair.heightShares, (std::vector<double>{0.5, 0.5}));
}

// Ten minimum shares of 0.1 fill a column of ten; from eleven on, the bounds give every
// window 1/n at the least, so no share reaches zero.
TEST(ColumnTests, SetHeightShareKeepsEverySharePositiveWithElevenOrMoreWindows) {
    for (int n : {10, 11, 12, 25}) {
        std::vector<std::uint32_t> raws;
        for (int i = 0; i < n; ++i) raws.push_back(static_cast<std::uint32_t>(i + 1));
        for (double value : {0.0, 0.05, 0.5, 1.0}) {
            Column c = withShares(raws, std::vector<double>(static_cast<std::size_t>(n), 1.0 / n));
            c.setHeightShare(value, 0);
            const double lower = n <= 10 ? 0.1 : 1.0 / n;
            // For each n tested both bounds come to 1/n, so the share stays there whatever value
            // is asked for. With a fixed minimum of 0.1, eleven windows would leave an upper bound
            // of 1 - 0.1 * 10 = 0.
            const double upper = 1.0 - lower * (n - 1);
            // Rounding can put upper a hair below lower (1 - 0.1 * 9 is slightly less than 0.1),
            // and std::clamp is undefined for such bounds. Nested min and max stay defined.
            EXPECT_NEAR(c.heightShares[0], std::min(std::max(value, lower), upper), 1e-12)
                << n << " windows, value " << value;
            for (double share : c.heightShares) EXPECT_GT(share, 0) << n << " windows";
            EXPECT_NEAR(std::accumulate(c.heightShares.begin(), c.heightShares.end(), 0.0), 1.0,
                        1e-9);
        }
    }
}

TEST(ColumnTests, EqualiseAndEqualityCoverEveryField) {
    Column c = withShares({1, 2, 3, 4}, {0.4, 0.3, 0.2, 0.1});
    c.equalizeHeightShares();
    expectShares(c, {0.25, 0.25, 0.25, 0.25});

    // Each copy differs from base in a single field, so an equality that skipped that field would
    // fail here.
    const Column base = column({1});
    Column accepted = base;
    accepted.acceptedWidth = 700;
    EXPECT_NE(base, accepted);
    Column full = base;
    full.isFullWidth = true;
    EXPECT_NE(base, full);
    Column tabbed = base;
    tabbed.presentation = ColumnPresentation::tabbed;
    EXPECT_NE(base, tabbed);
    // The number is the same in both widths; only the kind tells them apart.
    EXPECT_NE(column({1}, ColumnWidth::proportion(0.5)), column({1}, ColumnWidth::fixed(0.5)));
}

}  // namespace
}  // namespace ovra
