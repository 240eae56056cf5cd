/*
 * Keeps an ordered row of columns and one focused index consistent while windows and columns are
 * added, removed, moved and resized. Methods that take a window turn it into a column and window
 * index through location(), a scan of the row, and change nothing when it is absent. Methods on
 * the focused column check focusedColumnIndex against count() before using it, which also covers
 * the empty strip. Indices go stale once the vector changes, so edits either compute the new focus
 * from the shift or look the window up again afterwards. Width edits store a rule and drop the
 * accepted width, which would otherwise win when the geometry resolves the column.
 */
#include "LayoutEngine/Strip.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Foundation/Clamp.hpp"

namespace ovra {

// Lists the windows column by column from left to right, in their order within each column.
std::vector<WindowIdentifier> Strip::windows() const {
    std::vector<WindowIdentifier> result;
    for (const Column& column : columns) {
        result.insert(result.end(), column.windows.begin(), column.windows.end());
    }
    return result;
}

// Returns a copy, so editing the result leaves the strip as it was; changes to the focused column
// go through the methods below.
std::optional<Column> Strip::focusedColumn() const {
    if (focusedColumnIndex < 0 || focusedColumnIndex >= count()) return std::nullopt;
    return columns[static_cast<std::size_t>(focusedColumnIndex)];
}

std::optional<WindowIdentifier> Strip::focusedWindow() const {
    if (focusedColumnIndex < 0 || focusedColumnIndex >= count()) return std::nullopt;
    return columns[static_cast<std::size_t>(focusedColumnIndex)].activeWindow();
}

// The scan stops at the first match, which is enough because a window occurs at most once. The
// cost grows with the number of windows in the strip, and most edits by window pay it once or
// more.
std::optional<WindowLocation> Strip::location(WindowIdentifier window) const {
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const auto& windows = columns[c].windows;
        auto found = std::find(windows.begin(), windows.end(), window);
        if (found != windows.end()) {
            return WindowLocation{static_cast<int>(c), static_cast<int>(found - windows.begin())};
        }
    }
    return std::nullopt;
}

bool Strip::contains(WindowIdentifier window) const { return location(window).has_value(); }

// Turns a position into an insertion index from 0 to count(), where count() means behind the last
// column. With three columns and focus 1, afterFocusedColumn gives 2; in an empty strip it gives
// 0. The return after the switch serves a kind outside the enumerators.
int Strip::resolvedIndex(InsertionPosition position) const {
    switch (position.kind) {
        case InsertionPosition::Kind::index: return raisedThenLowered(position.indexValue, 0, count());
        case InsertionPosition::Kind::afterFocusedColumn:
            return isEmpty() ? 0 : raisedThenLowered(focusedColumnIndex, 0, count() - 1) + 1;
        case InsertionPosition::Kind::end: return count();
    }
    return count();
}

// The windows of the column must not be in the strip yet, since the column is taken as it is. The
// first column of an empty strip gets the focus whatever the caller asked for.
void Strip::insert(Column column, InsertionPosition position, Focusing focusing) {
    const int index = raisedThenLowered(resolvedIndex(position), 0, count());
    const bool wasEmpty = isEmpty();
    columns.insert(columns.begin() + index, std::move(column));
    if (focusing == Focusing::takesFocus || wasEmpty) {
        focusedColumnIndex = index;
    } else if (focusedColumnIndex >= index && focusedColumnIndex < count() - 1) {
        ++focusedColumnIndex;
    }
}

void Strip::insert(WindowIdentifier window, InsertionPosition position, ColumnWidth width,
                   Focusing focusing) {
    if (contains(window)) return;
    insert(Column(window, width, false, ColumnPresentation::stacked), position, focusing);
}

// The index must be valid, as it is used unchecked. With three columns and focus 2, taking column
// 0 leaves focus 1 on the same column. Taking column 2 also gives 1, now the last column, while
// taking column 1 with focus 1 leaves the index alone and the right neighbour slides into it.
// Taking the sole column ends at 0 through the max.
Column Strip::takeColumn(int index) {
    Column column = std::move(columns[static_cast<std::size_t>(index)]);
    columns.erase(columns.begin() + index);
    if (index < focusedColumnIndex || focusedColumnIndex >= count()) {
        focusedColumnIndex = std::max(0, focusedColumnIndex - 1);
    }
    return column;
}

bool Strip::remove(WindowIdentifier window) {
    const auto found = location(window);
    if (!found) return false;
    Column& column = columns[static_cast<std::size_t>(found->columnIndex)];
    // The last window takes its column with it, so no empty column stays behind and the focus is
    // adjusted by takeColumn.
    if (column.count() <= 1) {
        takeColumn(found->columnIndex);
    } else {
        column.remove(found->windowIndex);
    }
    return true;
}

// Takes out the whole column with every window in it, not just the one named, and hands ownership
// to the caller.
std::optional<Column> Strip::removeColumn(WindowIdentifier containing) {
    const auto found = location(containing);
    if (!found) return std::nullopt;
    return takeColumn(found->columnIndex);
}

// The focus falls back to the first column when no window is named or the named one is not among
// the new columns. Otherwise its column is focused and it becomes the active window there.
void Strip::replaceColumns(std::vector<Column> with, std::optional<WindowIdentifier> focusing) {
    columns = std::move(with);
    focusedColumnIndex = 0;
    if (!focusing) return;
    if (const auto found = location(*focusing)) {
        focusedColumnIndex = found->columnIndex;
        columns[static_cast<std::size_t>(found->columnIndex)].activeWindowIndex = found->windowIndex;
    }
}

// Refused when the replacement is already present, since the swap would put it in the strip twice.
// Replacing a window by itself is refused for the same reason.
bool Strip::replace(WindowIdentifier window, WindowIdentifier replacement) {
    if (contains(replacement)) return false;
    const auto found = location(window);
    if (!found) return false;
    columns[static_cast<std::size_t>(found->columnIndex)].replace(window, replacement);
    return true;
}

// True means the edit ran, not that it altered anything. The edit works on a reference into the
// columns vector, so it must not add or remove columns of this strip while it holds it.
bool Strip::updateColumn(WindowIdentifier containing, const std::function<void(Column&)>& edit) {
    const auto found = location(containing);
    if (!found) return false;
    edit(columns[static_cast<std::size_t>(found->columnIndex)]);
    return true;
}

// Copies the columns of the other strip behind the existing ones, so the current focus index stays
// valid. The focus and view offset of the other strip are not taken over, and the two strips must
// have no window in common.
void Strip::append(const Strip& columnsOf) {
    const bool wasEmpty = isEmpty();
    columns.insert(columns.end(), columnsOf.columns.begin(), columnsOf.columns.end());
    if (wasEmpty) focusedColumnIndex = 0;
}

bool Strip::focus(WindowIdentifier window) {
    const auto found = location(window);
    if (!found) return false;
    focusedColumnIndex = found->columnIndex;
    // The result of activate is ignored, so a window that was already active still counts as
    // focused.
    columns[static_cast<std::size_t>(found->columnIndex)].activate(found->windowIndex);
    return true;
}

// An index out of range and the column already focused both give false, so callers can treat true
// as a real change of focus.
bool Strip::focusColumn(int at) {
    if (at < 0 || at >= count() || at == focusedColumnIndex) return false;
    focusedColumnIndex = at;
    return true;
}

bool Strip::focusColumn(HorizontalDirection direction) {
    if (focusedColumnIndex < 0 || focusedColumnIndex >= count()) return false;
    // A step beyond either end yields -1 or count(), which the overload by index refuses.
    return focusColumn(focusedColumnIndex + (direction == HorizontalDirection::left ? -1 : 1));
}

bool Strip::focusFirstColumn() { return !isEmpty() && focusColumn(0); }

bool Strip::focusLastColumn() { return !isEmpty() && focusColumn(count() - 1); }

// Moves within the focused column. The stepped index may lie one past either end, so the answer is
// whatever Column::activate reports for it.
bool Strip::focusWindow(VerticalDirection direction) {
    if (focusedColumnIndex < 0 || focusedColumnIndex >= count()) return false;
    Column& column = columns[static_cast<std::size_t>(focusedColumnIndex)];
    if (column.activeWindowIndex < 0 || column.activeWindowIndex >= column.count()) return false;
    return column.activate(column.activeWindowIndex + (direction == VerticalDirection::up ? -1 : 1));
}

// The destination is the index the column has afterwards. Moving 0 to 2 in A B C D first leaves B
// C D, then inserts at 2 for B C A D.
bool Strip::moveColumn(int at, int to) {
    if (at < 0 || at >= count() || to < 0 || to >= count() || at == to) return false;
    // The focus is remembered as a window rather than an index because the move can shift the
    // focused column. Looking it up afterwards keeps the focus on the same window wherever it
    // ended up.
    const auto remembered = focusedWindow();
    Column column = std::move(columns[static_cast<std::size_t>(at)]);
    columns.erase(columns.begin() + at);
    columns.insert(columns.begin() + to, std::move(column));
    if (remembered) focus(*remembered);
    return true;
}

// Moves a column without giving it the focus, unlike the moveColumn overload by window. The
// destination is clamped, so an index past the end means the last place.
bool Strip::placeColumn(WindowIdentifier containing, int at) {
    const auto found = location(containing);
    if (!found) return false;
    return moveColumn(found->columnIndex, raisedThenLowered(at, 0, count() - 1));
}

bool Strip::moveColumn(WindowIdentifier containing, int to) {
    if (!focus(containing)) return false;
    return moveFocusedColumn(to);
}

bool Strip::moveFocusedColumn(HorizontalDirection direction) {
    if (focusedColumnIndex < 0 || focusedColumnIndex >= count()) return false;
    return moveFocusedColumn(focusedColumnIndex + (direction == HorizontalDirection::left ? -1 : 1));
}

// Clamps the destination, so a step off either end resolves to the current index and reports
// false. The focus index is set directly since the moved column is the focused one.
bool Strip::moveFocusedColumn(int to) {
    if (focusedColumnIndex < 0 || focusedColumnIndex >= count()) return false;
    const int target = raisedThenLowered(to, 0, count() - 1);
    if (target == focusedColumnIndex) return false;
    Column column = std::move(columns[static_cast<std::size_t>(focusedColumnIndex)]);
    columns.erase(columns.begin() + focusedColumnIndex);
    columns.insert(columns.begin() + target, std::move(column));
    focusedColumnIndex = target;
    return true;
}

bool Strip::moveFocusedWindow(VerticalDirection direction) {
    if (focusedColumnIndex < 0 || focusedColumnIndex >= count()) return false;
    return columns[static_cast<std::size_t>(focusedColumnIndex)].moveActiveWindow(
        direction == VerticalDirection::up ? -1 : 1);
}

// Moves the active window of the focused column into the column beside it and keeps it focused.
bool Strip::stackFocusedWindow(HorizontalDirection into) {
    if (focusedColumnIndex < 0 || focusedColumnIndex >= count()) return false;
    const int neighbour = focusedColumnIndex + (into == HorizontalDirection::left ? -1 : 1);
    if (neighbour < 0 || neighbour >= count()) return false;
    Column& source = columns[static_cast<std::size_t>(focusedColumnIndex)];
    const auto active = source.activeWindow();
    if (!active) return false;
    const WindowIdentifier window = *active;
    columns[static_cast<std::size_t>(neighbour)].append(window);
    // A source with a single window disappears as a whole. Its reference is not used after that,
    // because takeColumn erases it from the vector.
    if (source.count() <= 1) {
        takeColumn(focusedColumnIndex);
    } else {
        source.remove(source.activeWindowIndex);
    }
    // Found again by window, since taking the source shifts a right neighbour: from column 1 into
    // column 2, the target ends up at index 1.
    focus(window);
    return true;
}

// Splits the active window off into its own column beside the source and focuses it. A column with
// one window is refused, as the split would leave it empty.
bool Strip::popFocusedWindowOut(HorizontalDirection to) {
    if (focusedColumnIndex < 0 || focusedColumnIndex >= count()) return false;
    Column& source = columns[static_cast<std::size_t>(focusedColumnIndex)];
    const auto active = source.activeWindow();
    if (source.count() < 2 || !active) return false;
    const WindowIdentifier window = *active;
    source.remove(source.activeWindowIndex);
    // The width rule travels with the window; full width and the accepted width do not.
    Column column(window, source.width, false, ColumnPresentation::stacked);
    // Inserting at the source's index puts the new column to its left and pushes the source right;
    // one more puts it to the right. The new column is built before the insertion, which may
    // reallocate the vector and invalidate the source reference.
    const int index = focusedColumnIndex + (to == HorizontalDirection::left ? 0 : 1);
    columns.insert(columns.begin() + index, std::move(column));
    focusedColumnIndex = index;
    return true;
}

// A bad index or a non-finite value is ignored. Full width and accepted width are both cleared
// because they take precedence over the width rule, so the new width would otherwise have no
// effect.
void Strip::setWidth(ColumnWidth width, int ofColumnAt) {
    if (ofColumnAt < 0 || ofColumnAt >= count() || !std::isfinite(width.value)) return;
    Column& column = columns[static_cast<std::size_t>(ofColumnAt)];
    column.width = width;
    column.isFullWidth = false;
    column.acceptedWidth.reset();
}

// An empty value clears the accepted width and lets the column's own rule apply again.
void Strip::setAcceptedWidth(std::optional<double> width, int ofColumnAt) {
    if (ofColumnAt < 0 || ofColumnAt >= count()) return;
    if (width && !std::isfinite(*width)) return;
    columns[static_cast<std::size_t>(ofColumnAt)].acceptedWidth = width;
}

bool Strip::setFocusedColumnProportion(double proportion) {
    if (focusedColumnIndex < 0 || focusedColumnIndex >= count()) return false;
    if (!std::isfinite(proportion)) return false;
    Column& column = columns[static_cast<std::size_t>(focusedColumnIndex)];
    // A proportion of 0.05 becomes 0.1 and 1.4 becomes 1.0. Non-finite values are turned away
    // before this, since NaN cannot be ordered against the bounds.
    column.width = ColumnWidth::proportion(raisedThenLowered(proportion, minimumColumnProportion, 1.0));
    column.isFullWidth = false;
    column.acceptedWidth.reset();
    return true;
}

bool Strip::toggleFocusedColumnPresentation() {
    if (focusedColumnIndex < 0 || focusedColumnIndex >= count()) return false;
    Column& column = columns[static_cast<std::size_t>(focusedColumnIndex)];
    column.presentation = column.presentation == ColumnPresentation::stacked
                              ? ColumnPresentation::tabbed
                              : ColumnPresentation::stacked;
    return true;
}

bool Strip::toggleFocusedColumnFullWidth() {
    if (focusedColumnIndex < 0 || focusedColumnIndex >= count()) return false;
    Column& column = columns[static_cast<std::size_t>(focusedColumnIndex)];
    column.isFullWidth = !column.isFullWidth;
    // An accepted width outranks the full-width flag, so keeping it would hide the toggle.
    column.acceptedWidth.reset();
    return true;
}

// Columns return to full width or their width rule the next time a geometry is built.
void Strip::forgetAcceptedWidths() {
    for (Column& column : columns) column.acceptedWidth.reset();
}

// Adds to the current share and leaves the rest to the setter, which refuses a sum that is not
// finite. A share of 0.5 adjusted by 0.1 asks for 0.6.
bool Strip::adjustFocusedWindowHeightShare(double by) {
    if (focusedColumnIndex < 0 || focusedColumnIndex >= count()) return false;
    const Column& column = columns[static_cast<std::size_t>(focusedColumnIndex)];
    if (column.count() < 2) return false;
    return setFocusedWindowHeightShare(
        column.heightShares[static_cast<std::size_t>(column.activeWindowIndex)] + by);
}

// A lone window has no other window to trade height with, so columns with fewer than two are
// refused.
bool Strip::setFocusedWindowHeightShare(double share) {
    if (focusedColumnIndex < 0 || focusedColumnIndex >= count()) return false;
    Column& column = columns[static_cast<std::size_t>(focusedColumnIndex)];
    if (column.count() < 2 || !std::isfinite(share)) return false;
    column.setHeightShare(share, column.activeWindowIndex);
    return true;
}

bool Strip::equalizeFocusedColumnHeights() {
    if (focusedColumnIndex < 0 || focusedColumnIndex >= count()) return false;
    columns[static_cast<std::size_t>(focusedColumnIndex)].equalizeHeightShares();
    return true;
}

}  // namespace ovra
