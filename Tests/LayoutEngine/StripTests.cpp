/*
 * Checks the strip operations that need no display geometry: lookup, insertion, removal, focus,
 * moving, stacking, column attributes, height shares and the invariant check. Most tests are
 * tables whose rows hold a starting strip, one operation and the expected outcome, and a shared
 * runner applies the operation to a copy so rows cannot affect each other. Two properties run
 * through the tables: a refused operation leaves the strip exactly as it was, and the view offset
 * does not move. Sequences that depend on earlier steps are written out after the tables.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "LayoutEngine/Strip.hpp"
#include "StripTestSupport.hpp"

namespace ovra {
namespace {

using testing::column;
using testing::ids;
using testing::layoutOf;
using testing::stripOf;
using testing::w;

using Layout = std::vector<std::vector<WindowIdentifier>>;

// [1] [2 3 4] [5], focused on the middle column with 3 active.
Strip mixedStrip() {
    // Serves as the common start for stack operations: it has a neighbour on each side, and the
    // active window has one window above and one below it.
    Strip strip;
    strip.columns = {column({1}), column({2, 3, 4}), column({5})};
    strip.columns[1].activeWindowIndex = 1;
    strip.focusedColumnIndex = 1;
    return strip;
}

// One table row. The starting strip is held by value and copied before use, and the last four
// fields describe the state expected after the operation, whether it succeeded or not.
struct OperationCase {
    std::string name;
    Strip strip;
    // Returns what the operation reports, so operations that return something else are adapted in
    // the lambda, as removeColumn is with has_value().
    std::function<bool(Strip&)> operation;
    bool result;
    Layout layout;
    int focused;
    // Empty when no window should have focus, which the tables use for strips that are or become
    // empty. The focused index is then expected to be 0.
    std::optional<std::uint32_t> focusedWindow;
};

// Runs each row on its own copy and compares layout, focused column and focused window. The index
// and the window are both needed: after a move the same window may sit at another index, and after
// a removal the same index may name another window.
void run(const std::vector<OperationCase>& cases) {
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Strip strip = testCase.strip;
        // Must be taken before the operation runs, since it is the reference for both the refusal
        // check and the view offset check below.
        const Strip before = strip;
        EXPECT_EQ(testCase.operation(strip), testCase.result);
        EXPECT_EQ(layoutOf(strip), testCase.layout);
        EXPECT_EQ(strip.focusedColumnIndex, testCase.focused);
        EXPECT_EQ(strip.focusedWindow(),
                  testCase.focusedWindow ? std::optional(w(*testCase.focusedWindow)) : std::nullopt);
        // A false result promises more than an unchanged layout: full equality also covers widths,
        // shares, active windows and the other column attributes.
        if (!testCase.result) {
            EXPECT_EQ(strip, before);
        }
        // Holds for successful operations too. Bringing the focused column into view is a separate
        // step that needs a configuration and a display.
        EXPECT_EQ(strip.viewOffset, before.viewOffset);
    }
}

TEST(StripTests, QueriesFindWindowsColumnByColumn) {
    const Strip strip = mixedStrip();
    EXPECT_EQ(strip.windows(), ids({1, 2, 3, 4, 5}));
    EXPECT_EQ(strip.focusedWindow(), w(3));
    EXPECT_EQ(strip.focusedColumn()->windows, ids({2, 3, 4}));
    // A location is the column index followed by the index within that column, both from 0: window
    // 4 is third in the middle column, hence 1 and 2.
    EXPECT_EQ(strip.location(w(4)), (WindowLocation{1, 2}));
    EXPECT_FALSE(strip.location(w(9)));
    EXPECT_TRUE(strip.contains(w(5)));

    // The optional-returning queries must give an empty result here rather than index into a list
    // without columns.
    const Strip empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.focusedColumn());
    EXPECT_FALSE(empty.focusedWindow());
    EXPECT_EQ(empty, Strip());
}

// Indices are clamped into the strip: 99 in a strip of two inserts at 2, and -5 inserts at 0.
// Without taking focus, the focused index still has to follow its window, so inserting at 0 turns
// focus 0 into 1. In an empty strip the new column is focused even when told to keep the focus,
// since there is none to keep.
TEST(StripTests, InsertingColumnsResolvesThePositionAndKeepsOrTakesFocus) {
    struct Case {
        std::string name;
        Strip strip;
        InsertionPosition position;
        Focusing focus;
        Layout layout;
        int focused;
    };
    const std::vector<Case> cases = {
        {"index past the end", stripOf({1, 2}), InsertionPosition::index(99), Focusing::keepsFocus,
         {ids({1}), ids({2}), ids({9})}, 0},
        {"index 0 without focus", stripOf({1, 2}), InsertionPosition::index(0), Focusing::keepsFocus,
         {ids({9}), ids({1}), ids({2})}, 1},
        {"negative index", stripOf({1, 2}, 1), InsertionPosition::index(-5), Focusing::takesFocus,
         {ids({9}), ids({1}), ids({2})}, 0},
        {"after the focused column", stripOf({1, 2, 3}, 1), InsertionPosition::afterFocusedColumn(),
         Focusing::keepsFocus, {ids({1}), ids({2}), ids({9}), ids({3})}, 1},
        {"after the focused column, focused", stripOf({1, 2, 3}, 1),
         InsertionPosition::afterFocusedColumn(), Focusing::takesFocus, {ids({1}), ids({2}), ids({9}), ids({3})}, 2},
        {"at the end", stripOf({1, 2}, 1), InsertionPosition::end(), Focusing::keepsFocus,
         {ids({1}), ids({2}), ids({9})}, 1},
        {"into an empty strip", Strip(), InsertionPosition::afterFocusedColumn(), Focusing::keepsFocus,
         {ids({9})}, 0},
        {"into an empty strip at an index", Strip(), InsertionPosition::index(3), Focusing::keepsFocus,
         {ids({9})}, 0},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Strip strip = testCase.strip;
        // Window 9 is in none of the starting strips. That matters for the second half, because
        // inserting a window that is already present does nothing.
        strip.insert(column({9}), testCase.position, testCase.focus);
        EXPECT_EQ(layoutOf(strip), testCase.layout);
        EXPECT_EQ(strip.focusedColumnIndex, testCase.focused);

        // The overload that takes a window must resolve position and focus exactly like the one
        // that takes a column, so it starts from a fresh copy and is held to the same
        // expectations.
        Strip byWindow = testCase.strip;
        byWindow.insert(w(9), testCase.position, ColumnWidth::fixed(300), testCase.focus);
        EXPECT_EQ(layoutOf(byWindow), testCase.layout);
        EXPECT_EQ(byWindow.focusedColumnIndex, testCase.focused);
    }
}

TEST(StripTests, InsertingAWindowBuildsAPlainColumnUnlessItIsPresent) {
    Strip strip = stripOf({1});
    strip.insert(w(2), InsertionPosition::end(), ColumnWidth::fixed(300), Focusing::keepsFocus);
    // The new column holds just this window, with the given width, not full width and stacked.
    // Comparing whole columns also catches a stray accepted width or share.
    EXPECT_EQ(strip.columns[1], Column(w(2), ColumnWidth::fixed(300), false,
                                       ColumnPresentation::stacked));
    const Strip before = strip;
    // Asks for focus and another position with a window already in the strip. Nothing may change,
    // or the same window would appear in two columns.
    strip.insert(w(1), InsertionPosition::index(0), ColumnWidth::fixed(300), Focusing::takesFocus);
    EXPECT_EQ(strip, before);
}

TEST(StripTests, RemovingWindowsAndColumns) {
    // When the focused column goes, the index stays put and so names the column that was to the
    // right. Only if there is none does it step back, from 2 to 1 in the first row. Removing a
    // column left of the focus lowers the index by one so the same window stays focused. Inside a
    // stack the same rule applies to the active index: dropping 3 from 2, 3, 4 makes 4 active.
    run({
        {"the last focused column", stripOf({1, 2, 3}, 2), [](Strip& s) { return s.remove(w(3)); },
         true, {ids({1}), ids({2})}, 1, 2},
        {"a column left of the focus", stripOf({1, 2, 3}, 2),
         [](Strip& s) { return s.remove(w(1)); }, true, {ids({2}), ids({3})}, 1, 3},
        {"the focused column in the middle", stripOf({1, 2, 3}, 1),
         [](Strip& s) { return s.remove(w(2)); }, true, {ids({1}), ids({3})}, 1, 3},
        {"the only column", stripOf({1}), [](Strip& s) { return s.remove(w(1)); }, true, {}, 0,
         std::nullopt},
        {"a window of a stack", mixedStrip(), [](Strip& s) { return s.remove(w(3)); }, true,
         {ids({1}), ids({2, 4}), ids({5})}, 1, 4},
        {"an absent window", mixedStrip(), [](Strip& s) { return s.remove(w(9)); }, false,
         layoutOf(mixedStrip()), 1, 3},
        {"a whole column", mixedStrip(), [](Strip& s) { return s.removeColumn(w(4)).has_value(); },
         true, {ids({1}), ids({5})}, 1, 5},
    });
    Strip strip = mixedStrip();
    // Any window of the column identifies it. Window 2 is used although 3 is active, and the
    // returned column must still have 3 active.
    const auto removed = strip.removeColumn(w(2));
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->windows, ids({2, 3, 4}));
    EXPECT_EQ(removed->activeWindow(), w(3));
    // The window left together with its column, so a second attempt finds nothing and returns an
    // empty optional.
    EXPECT_FALSE(strip.removeColumn(w(2)));
}

TEST(StripTests, ReplacingColumnsAndWindows) {
    Strip strip = mixedStrip();
    // A value other than the starting one, so that a reset of the offset during the replacement
    // would show.
    strip.viewOffset = 42;
    // The window to focus is second in its column, so both the column index and that column's
    // active index have to be set to reach it.
    strip.replaceColumns({column({7}), column({8, 9})}, w(9));
    EXPECT_EQ(strip.focusedColumnIndex, 1);
    EXPECT_EQ(strip.focusedWindow(), w(9));
    EXPECT_EQ(strip.viewOffset, 42);
    // Window 1 is not among the new columns, so focus falls back to the first column, although
    // column 1 was focused before.
    strip.replaceColumns({column({7}), column({8, 9})}, w(1));
    EXPECT_EQ(strip.focusedColumnIndex, 0);

    // Renaming keeps the window's place and its active state. It is refused when the new
    // identifier is already in the strip, which includes renaming a window to itself, because
    // identifiers must stay unique. An update reports whether the column was found; the layout
    // cannot show the changed flag.
    run({
        {"rename", mixedStrip(), [](Strip& s) { return s.replace(w(3), w(8)); }, true,
         {ids({1}), ids({2, 8, 4}), ids({5})}, 1, 8},
        {"to a present window", mixedStrip(), [](Strip& s) { return s.replace(w(1), w(2)); },
         false, layoutOf(mixedStrip()), 1, 3},
        {"to itself", mixedStrip(), [](Strip& s) { return s.replace(w(1), w(1)); }, false,
         layoutOf(mixedStrip()), 1, 3},
        {"an absent window", mixedStrip(), [](Strip& s) { return s.replace(w(9), w(8)); }, false,
         layoutOf(mixedStrip()), 1, 3},
        {"update a column", mixedStrip(),
         [](Strip& s) { return s.updateColumn(w(5), [](Column& c) { c.isFullWidth = true; }); },
         true, layoutOf(mixedStrip()), 1, 3},
        {"update an absent column", mixedStrip(),
         [](Strip& s) { return s.updateColumn(w(9), [](Column& c) { c.isFullWidth = true; }); },
         false, layoutOf(mixedStrip()), 1, 3},
    });

    Strip empty;
    // The appended strip has its second column focused, but that focus is not taken over: the
    // result focuses column 0.
    empty.append(stripOf({4, 5}, 1));
    EXPECT_EQ(layoutOf(empty), (Layout{ids({4}), ids({5})}));
    EXPECT_EQ(empty.focusedColumnIndex, 0);
    Strip full = stripOf({1, 2}, 1);
    // Appended columns go to the right of the existing ones, so the receiver's focused index stays
    // valid without adjustment.
    full.append(stripOf({4}));
    EXPECT_EQ(layoutOf(full), (Layout{ids({1}), ids({2}), ids({4})}));
    EXPECT_EQ(full.focusedColumnIndex, 1);
}

TEST(StripTests, FocusOperationsNeverWrap) {
    const Layout three = {ids({1}), ids({2}), ids({3})};
    const Layout mixed = layoutOf(mixedStrip());
    // The return values differ by kind of call. Focusing a present window reports true even if it
    // already has the focus, while focusing a column by index reports true only if the focus
    // moves. Steps beyond either end, vertical ones included, are refused instead of continuing at
    // the other side.
    run({
        {"focus a window", mixedStrip(), [](Strip& s) { return s.focus(w(4)); }, true, mixed, 1, 4},
        {"focus the focused window", mixedStrip(), [](Strip& s) { return s.focus(w(3)); }, true,
         mixed, 1, 3},
        {"focus an absent window", mixedStrip(), [](Strip& s) { return s.focus(w(9)); }, false,
         mixed, 1, 3},
        {"column at an index", stripOf({1, 2, 3}), [](Strip& s) { return s.focusColumn(2); }, true,
         three, 2, 3},
        {"column already focused", stripOf({1, 2, 3}), [](Strip& s) { return s.focusColumn(0); },
         false, three, 0, 1},
        {"column past the end", stripOf({1, 2, 3}), [](Strip& s) { return s.focusColumn(3); },
         false, three, 0, 1},
        {"left on the first", stripOf({1, 2, 3}),
         [](Strip& s) { return s.focusColumn(HorizontalDirection::left); }, false, three, 0, 1},
        {"right on the last", stripOf({1, 2, 3}, 2),
         [](Strip& s) { return s.focusColumn(HorizontalDirection::right); }, false, three, 2, 3},
        {"right", stripOf({1, 2, 3}),
         [](Strip& s) { return s.focusColumn(HorizontalDirection::right); }, true, three, 1, 2},
        {"first when already first", stripOf({1, 2, 3}),
         [](Strip& s) { return s.focusFirstColumn(); }, false, three, 0, 1},
        {"last", stripOf({1, 2, 3}), [](Strip& s) { return s.focusLastColumn(); }, true, three, 2, 3},
        {"first in an empty strip", Strip(), [](Strip& s) { return s.focusFirstColumn(); }, false,
         {}, 0, std::nullopt},
        {"last in an empty strip", Strip(), [](Strip& s) { return s.focusLastColumn(); }, false, {},
         0, std::nullopt},
        {"window down", mixedStrip(),
         [](Strip& s) { return s.focusWindow(VerticalDirection::down); }, true, mixed, 1, 4},
        {"window up at the top", stripOf({1}),
         [](Strip& s) { return s.focusWindow(VerticalDirection::up); }, false, {ids({1})}, 0, 1},
        {"window in an empty strip", Strip(),
         [](Strip& s) { return s.focusWindow(VerticalDirection::down); }, false, {}, 0,
         std::nullopt},
    });
}

TEST(StripTests, MovingColumnsKeepsTheFocusedWindowFocused) {
    // The focused index is recomputed to follow its window: moving column 0 to 2 while column 1 is
    // focused shifts window 2 to index 0. The target is the final index after the move. A plain
    // move between two indices refuses a target outside the strip, while placing a window's column
    // and moving the focused one clamp it, so 99 means last. The lowest integer must clamp to 0
    // without overflowing. Moving by window also gives that window the focus.
    run({
        {"column at to", stripOf({1, 2, 3}, 1), [](Strip& s) { return s.moveColumn(0, 2); }, true,
         {ids({2}), ids({3}), ids({1})}, 0, 2},
        {"column onto itself", stripOf({1, 2, 3}), [](Strip& s) { return s.moveColumn(1, 1); },
         false, {ids({1}), ids({2}), ids({3})}, 0, 1},
        {"column to outside", stripOf({1, 2, 3}), [](Strip& s) { return s.moveColumn(0, 3); },
         false, {ids({1}), ids({2}), ids({3})}, 0, 1},
        {"place a column past the end", stripOf({1, 2, 3}),
         [](Strip& s) { return s.placeColumn(w(1), 99); }, true, {ids({2}), ids({3}), ids({1})}, 2,
         1},
        {"place an absent window", stripOf({1, 2}), [](Strip& s) { return s.placeColumn(w(9), 0); },
         false, {ids({1}), ids({2})}, 0, 1},
        {"move a window's column", stripOf({1, 2, 3}),
         [](Strip& s) { return s.moveColumn(w(3), 0); }, true, {ids({3}), ids({1}), ids({2})}, 0, 3},
        {"move focused right", stripOf({1, 2, 3}),
         [](Strip& s) { return s.moveFocusedColumn(HorizontalDirection::right); }, true,
         {ids({2}), ids({1}), ids({3})}, 1, 1},
        {"move focused right on the last", stripOf({1, 2, 3}, 2),
         [](Strip& s) { return s.moveFocusedColumn(HorizontalDirection::right); }, false,
         {ids({1}), ids({2}), ids({3})}, 2, 3},
        {"move focused to 99", stripOf({1, 2, 3}),
         [](Strip& s) { return s.moveFocusedColumn(99); }, true, {ids({2}), ids({3}), ids({1})}, 2,
         1},
        {"move focused to the lowest integer", stripOf({1, 2, 3}, 2),
         [](Strip& s) { return s.moveFocusedColumn(std::numeric_limits<int>::min()); }, true,
         {ids({3}), ids({1}), ids({2})}, 0, 3},
        {"move focused in an empty strip", Strip(),
         [](Strip& s) { return s.moveFocusedColumn(HorizontalDirection::left); }, false, {}, 0,
         std::nullopt},
        {"window down", mixedStrip(),
         [](Strip& s) { return s.moveFocusedWindow(VerticalDirection::down); }, true,
         {ids({1}), ids({2, 4, 3}), ids({5})}, 1, 3},
        {"window up at the top", stripOf({1}),
         [](Strip& s) { return s.moveFocusedWindow(VerticalDirection::up); }, false, {ids({1})}, 0,
         1},
    });

    // Focusing happens even when the column is already where it should go.
    Strip strip = stripOf({1, 2, 3});
    // False refers to the order of columns only. Focus has moved from column 0 to column 1, so
    // callers cannot read false as an unchanged strip here, and this case cannot go through run,
    // which demands equality on false.
    EXPECT_FALSE(strip.moveColumn(w(2), 1));
    EXPECT_EQ(strip.focusedColumnIndex, 1);
    EXPECT_EQ(layoutOf(strip), (Layout{ids({1}), ids({2}), ids({3})}));
}

TEST(StripTests, StackingAndPoppingWindows) {
    // A stacked window joins the end of the neighbouring column and stays focused. If its old
    // column becomes empty it disappears, which shifts indices: stacking 1 to the right gives 2, 1
    // at index 0, not 1. Popping puts the window in a new column on the chosen side, so focus is 1
    // after popping left and 2 after popping right. A column with one window has nothing to
    // separate, so popping it is refused.
    run({
        {"stack the last column left", stripOf({1, 2, 3}, 2),
         [](Strip& s) { return s.stackFocusedWindow(HorizontalDirection::left); }, true,
         {ids({1}), ids({2, 3})}, 1, 3},
        {"stack the first column right", stripOf({1, 2, 3}),
         [](Strip& s) { return s.stackFocusedWindow(HorizontalDirection::right); }, true,
         {ids({2, 1}), ids({3})}, 0, 1},
        {"stack from a stack", mixedStrip(),
         [](Strip& s) { return s.stackFocusedWindow(HorizontalDirection::right); }, true,
         {ids({1}), ids({2, 4}), ids({5, 3})}, 2, 3},
        {"stack left on the first", stripOf({1, 2}),
         [](Strip& s) { return s.stackFocusedWindow(HorizontalDirection::left); }, false,
         {ids({1}), ids({2})}, 0, 1},
        {"pop a one-window column", stripOf({1, 2}),
         [](Strip& s) { return s.popFocusedWindowOut(HorizontalDirection::left); }, false,
         {ids({1}), ids({2})}, 0, 1},
        {"pop left", mixedStrip(),
         [](Strip& s) { return s.popFocusedWindowOut(HorizontalDirection::left); }, true,
         {ids({1}), ids({3}), ids({2, 4}), ids({5})}, 1, 3},
        {"pop right", mixedStrip(),
         [](Strip& s) { return s.popFocusedWindowOut(HorizontalDirection::right); }, true,
         {ids({1}), ids({2, 4}), ids({3}), ids({5})}, 2, 3},
        {"pop in an empty strip", Strip(),
         [](Strip& s) { return s.popFocusedWindowOut(HorizontalDirection::right); }, false, {}, 0,
         std::nullopt},
    });
}

TEST(StripTests, StackingKeepsTheNeighboursAttributesAndPoppingTakesTheWidthRule) {
    Strip strip = stripOf({1, 2});
    // These two attributes are set on the receiving column, to tell keeping its own state apart
    // from taking that of the column that joins it.
    strip.columns[0].acceptedWidth = 640;
    strip.columns[0].presentation = ColumnPresentation::tabbed;
    strip.focusedColumnIndex = 1;
    ASSERT_TRUE(strip.stackFocusedWindow(HorizontalDirection::left));
    EXPECT_EQ(strip.columns[0].acceptedWidth, 640);
    EXPECT_EQ(strip.columns[0].presentation, ColumnPresentation::tabbed);
    // One window at 1.0 became two at 0.5, so the shares still sum to 1 after the newcomer
    // arrives.
    EXPECT_EQ(strip.columns[0].heightShares, (std::vector<double>{0.5, 0.5}));
    EXPECT_EQ(strip.columns[0].activeWindow(), w(2));

    Strip source;
    source.columns = {column({1, 2}, ColumnWidth::fixed(700))};
    // The width rule is the only attribute the popped window may inherit, so the full-width flag,
    // accepted width and presentation are all given values that would show up if copied.
    source.columns[0].isFullWidth = true;
    source.columns[0].acceptedWidth = 650;
    source.columns[0].presentation = ColumnPresentation::tabbed;
    ASSERT_TRUE(source.popFocusedWindowOut(HorizontalDirection::right));
    EXPECT_EQ(source.columns[1],
              Column(w(1), ColumnWidth::fixed(700), false, ColumnPresentation::stacked));
    // The window left behind takes the whole height again; a leftover 0.5 would break the rule
    // that shares sum to 1.
    EXPECT_EQ(source.columns[0].heightShares, std::vector<double>{1.0});
}

TEST(StripTests, ColumnAttributes) {
    Strip strip = stripOf({1, 2});
    // Both fields would override or outdate a newly chosen width, so setting a width has to clear
    // them.
    strip.columns[0].isFullWidth = true;
    strip.columns[0].acceptedWidth = 500;
    strip.setWidth(ColumnWidth::fixed(300), 0);
    EXPECT_EQ(strip.columns[0].width, ColumnWidth::fixed(300));
    EXPECT_FALSE(strip.columns[0].isFullWidth);
    EXPECT_FALSE(strip.columns[0].acceptedWidth);
    // A width that is not finite and a column index past the end are both ignored silently. Since
    // setWidth is called without a result to check, the unchanged width of column 0 is the
    // evidence.
    strip.setWidth(ColumnWidth::fixed(std::numeric_limits<double>::infinity()), 0);
    strip.setWidth(ColumnWidth::fixed(400), 2);
    EXPECT_EQ(strip.columns[0].width, ColumnWidth::fixed(300));

    strip.setAcceptedWidth(640, 1);
    EXPECT_EQ(strip.columns[1].acceptedWidth, 640);
    // NaN is ignored rather than treated as a request to forget; forgetting has its own call
    // below.
    strip.setAcceptedWidth(std::numeric_limits<double>::quiet_NaN(), 1);
    EXPECT_EQ(strip.columns[1].acceptedWidth, 640);
    strip.setAcceptedWidth(700, -1);
    strip.forgetAcceptedWidths();
    EXPECT_FALSE(strip.columns[1].acceptedWidth);

    struct ProportionCase {
        double value;
        bool result;
        ColumnWidth width;
    };
    // Proportions are clamped to the range 0.1 to 1.0, so 0.05 becomes 0.1 and 1.5 becomes 1.0.
    // NaN cannot be clamped and is refused, leaving the fixed width of 300 set earlier in this
    // test.
    for (const auto& testCase : std::vector<ProportionCase>{
             {0.05, true, ColumnWidth::proportion(0.1)},
             {1.5, true, ColumnWidth::proportion(1.0)},
             {0.4, true, ColumnWidth::proportion(0.4)},
             {std::numeric_limits<double>::quiet_NaN(), false, ColumnWidth::fixed(300)},
         }) {
        Strip s = strip;
        s.columns[0].isFullWidth = true;
        s.columns[0].acceptedWidth = 10;
        EXPECT_EQ(s.setFocusedColumnProportion(testCase.value), testCase.result);
        EXPECT_EQ(s.columns[0].width, testCase.width);
        // Full width ends exactly when the proportion was applied. After the refused NaN the flag
        // must still be set.
        EXPECT_EQ(s.columns[0].isFullWidth, !testCase.result);
    }
    Strip empty;
    // With no focused column each of these commands has to report false instead of touching a
    // column.
    EXPECT_FALSE(empty.setFocusedColumnProportion(0.5));
    EXPECT_FALSE(empty.toggleFocusedColumnPresentation());
    EXPECT_FALSE(empty.toggleFocusedColumnFullWidth());
    EXPECT_FALSE(empty.equalizeFocusedColumnHeights());

    EXPECT_TRUE(strip.toggleFocusedColumnPresentation());
    EXPECT_EQ(strip.columns[0].presentation, ColumnPresentation::tabbed);
    EXPECT_TRUE(strip.toggleFocusedColumnPresentation());
    EXPECT_EQ(strip.columns[0].presentation, ColumnPresentation::stacked);
    // An accepted width measured under the old rule no longer applies once full width is toggled,
    // so the toggle must drop it.
    strip.columns[0].acceptedWidth = 10;
    EXPECT_TRUE(strip.toggleFocusedColumnFullWidth());
    EXPECT_TRUE(strip.columns[0].isFullWidth);
    EXPECT_FALSE(strip.columns[0].acceptedWidth);
}

TEST(StripTests, HeightShareCommands) {
    Strip single = stripOf({1});
    // A lone window holds the whole height, so its share cannot be changed. Equalising still
    // reports true, since it only needs a focused column.
    EXPECT_FALSE(single.adjustFocusedWindowHeightShare(0.1));
    EXPECT_FALSE(single.setFocusedWindowHeightShare(0.3));
    EXPECT_TRUE(single.equalizeFocusedColumnHeights());

    Strip strip = mixedStrip();  // window 3 active, shares 1/3 each
    // The change is additive: 1/3 + 1/6 = 1/2. The other two windows divide the remaining half,
    // giving 0.25 each.
    EXPECT_TRUE(strip.adjustFocusedWindowHeightShare(1.0 / 6));
    EXPECT_NEAR(strip.columns[1].heightShares[1], 0.5, 1e-12);
    EXPECT_NEAR(strip.columns[1].heightShares[0], 0.25, 1e-12);
    // 0.95 is limited to 0.8, which leaves 0.2 for the other two windows together.
    EXPECT_TRUE(strip.setFocusedWindowHeightShare(0.95));
    EXPECT_NEAR(strip.columns[1].heightShares[1], 0.8, 1e-12);
    // Clamping leaves it where it was, and the command still applies.
    EXPECT_TRUE(strip.adjustFocusedWindowHeightShare(0.5));
    EXPECT_NEAR(strip.columns[1].heightShares[1], 0.8, 1e-12);
    const Strip before = strip;
    // Values that are not finite are refused before any share changes; otherwise NaN would spread
    // to all shares through the redistribution.
    EXPECT_FALSE(strip.adjustFocusedWindowHeightShare(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(strip.setFocusedWindowHeightShare(-std::numeric_limits<double>::infinity()));
    EXPECT_EQ(strip, before);
    EXPECT_TRUE(strip.equalizeFocusedColumnHeights());
    // Exact comparison is intended: equalising writes fresh values, so no rounding error from the
    // earlier adjustments may remain.
    EXPECT_EQ(strip.columns[1].heightShares, std::vector<double>(3, 1.0 / 3));
}

// The check names each broken invariant; a sound strip, empty or not, has none.
TEST(StripTests, ViolatedInvariantsNameWhatIsBroken) {
    struct Case {
        std::string name;
        // Damages a sound mixed strip by writing fields directly, since the strip's own operations
        // are meant to keep the invariants.
        std::function<void(Strip&)> breakIt;
        std::vector<std::string> violations;
    };
    // Each row damages one thing and lists all messages in order. Dropping one of three shares
    // yields two messages, for the count and for the sum of 2/3. An empty column yields just one,
    // with no follow-up about shares or active index. The shares 0.5, 0.5 and 0 sum to 1, so only
    // the zero is reported. Numbers are printed with 17 significant digits, hence
    // 0.90000000000000002 for 0.9.
    const std::vector<Case> cases = {
        {"sound", [](Strip&) {}, {}},
        {"sound and empty", [](Strip& s) { s = Strip(); }, {}},
        {"window twice", [](Strip& s) { s.columns[2].windows[0] = w(1); },
         {"The window 1 appears more than once."}},
        {"empty column", [](Strip& s) { s.columns[0] = column({}); }, {"Column 0 has no windows."}},
        {"shares miscounted", [](Strip& s) { s.columns[1].heightShares.pop_back(); },
         {"Column 1 has 2 height shares for 3 windows.", "The height shares of column 1 sum to 0.66666666666666663."}},
        {"share not positive", [](Strip& s) { s.columns[1].heightShares = {0.5, 0.5, 0}; },
         {"Column 1 has the height share 0."}},
        {"shares off", [](Strip& s) { s.columns[0].heightShares = {0.9}; },
         {"The height shares of column 0 sum to 0.90000000000000002."}},
        {"active index", [](Strip& s) { s.columns[1].activeWindowIndex = 3; },
         {"Column 1 has the active index 3 for 3 windows."}},
        {"width", [](Strip& s) { s.columns[2].width = ColumnWidth::fixed(std::numeric_limits<double>::infinity()); },
         {"Column 2 has the width inf."}},
        {"focus past the end", [](Strip& s) { s.focusedColumnIndex = 3; },
         {"The focused index 3 lies outside the 3 columns."}},
        {"focus in an empty strip", [](Strip& s) { s = Strip(); s.focusedColumnIndex = 1; },
         {"The focused index 1 lies outside the 0 columns."}},
        {"view offset", [](Strip& s) { s.viewOffset = std::numeric_limits<double>::quiet_NaN(); },
         {"The view offset is nan."}},
    };
    for (const auto& c : cases) {
        Strip strip = mixedStrip();
        c.breakIt(strip);
        // The whole list is compared, so an additional message fails the test just as a missing
        // one does.
        EXPECT_EQ(strip.violatedInvariants(), c.violations) << c.name;
    }
}

}  // namespace
}  // namespace ovra
