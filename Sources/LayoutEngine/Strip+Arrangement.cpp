/*
 * Rebuilds the columns of a strip from a requested arrangement. The request is checked as a whole
 * first; then each non-empty entry becomes a column that inherits what it leaves open from the
 * existing column holding its first window. Windows that were not requested stay in what remains
 * of their old columns, placed after the arranged ones. The old columns are read throughout and
 * replaced in one go at the end.
 */
#include <algorithm>
#include <climits>
#include <set>
#include <utility>

#include "LayoutEngine/Strip.hpp"
#include "LayoutEngine/StripArrangementError.hpp"

namespace ovra {
namespace {

// Clamps instead of wrapping, so a huge count cannot turn negative in the error.
int countText(std::size_t count) {
    return static_cast<int>(std::min<std::size_t>(count, static_cast<std::size_t>(INT_MAX)));
}

void validate(const std::vector<ColumnArrangement>& arrangements) {
    std::set<WindowIdentifier> requested;
    for (const ColumnArrangement& arrangement : arrangements) {
        if (arrangement.heightShares &&
            arrangement.heightShares->size() != arrangement.windows.size()) {
            throw StripArrangementError::heightShareCountMismatch(
                countText(arrangement.windows.size()), countText(arrangement.heightShares->size()));
        }
        for (WindowIdentifier window : arrangement.windows) {
            // The set spans the whole request, so a window repeated within one column or across
            // two columns is caught alike.
            if (!requested.insert(window).second) {
                throw StripArrangementError::duplicateWindow(window);
            }
        }
    }
}

int indexOf(const std::vector<WindowIdentifier>& windows, WindowIdentifier window) {
    auto found = std::find(windows.begin(), windows.end(), window);
    return found == windows.end() ? -1 : static_cast<int>(found - windows.begin());
}

// Where the column's active window stands among the windows; 0 when it is not among them.
int activeIndexAmong(const std::vector<WindowIdentifier>& windows, const Column& column) {
    const auto active = column.activeWindow();
    return active ? std::max(0, indexOf(windows, *active)) : 0;
}

// Order does not matter here. Equal sizes plus every window being found means equal sets, because
// validation has ruled out repeats in the requested list.
bool holdsSameWindows(const Column& column, const std::vector<WindowIdentifier>& windows) {
    if (column.windows.size() != windows.size()) return false;
    return std::all_of(windows.begin(), windows.end(),
                       [&](WindowIdentifier window) { return indexOf(column.windows, window) >= 0; });
}

// Each property is settled on its own: the requested value wins, then that of the source column,
// then a default. The source may be null when the first window stands in no column.
Column builtColumn(const ColumnArrangement& arrangement, const Column* source,
                   ColumnWidth defaultWidth) {
    const auto& windows = arrangement.windows;
    std::vector<double> shares;
    if (arrangement.heightShares) {
        shares = *arrangement.heightShares;
    } else if (source && holdsSameWindows(*source, windows)) {
        // Shares follow their windows, not their places: a source of a, b with 0.7, 0.3 rearranged
        // as b, a yields 0.3, 0.7.
        for (WindowIdentifier window : windows) {
            shares.push_back(source->heightShares[static_cast<std::size_t>(
                indexOf(source->windows, window))]);
        }
    } else {
        // With a changed set of windows the old shares no longer fit together, so the windows
        // start with equal weights.
        shares.assign(windows.size(), 1.0);
    }
    const int active = source ? activeIndexAmong(windows, *source) : 0;
    const ColumnWidth width =
        arrangement.width.value_or(source ? source->width : defaultWidth);
    const bool isFullWidth = arrangement.isFullWidth.value_or(source && source->isFullWidth);
    const ColumnPresentation presentation = arrangement.presentation.value_or(
        source ? source->presentation : ColumnPresentation::stacked);
    Column column(windows, std::move(shares), active, width, isFullWidth, presentation);
    // A width the window accepted belongs to exactly that column as it was.
    if (source && !arrangement.width && !arrangement.isFullWidth && source->windows == windows) {
        column.acceptedWidth = source->acceptedWidth;
    }
    return column;
}

// The column without the requested windows, or none when no window is left.
std::optional<Column> remainderOf(const Column& column,
                                  const std::set<WindowIdentifier>& requested) {
    std::vector<WindowIdentifier> windows;
    std::vector<double> shares;
    for (std::size_t i = 0; i < column.windows.size(); ++i) {
        if (requested.count(column.windows[i])) continue;
        windows.push_back(column.windows[i]);
        shares.push_back(i < column.heightShares.size() ? column.heightShares[i] : 1.0);
    }
    if (windows.empty()) return std::nullopt;
    // This index and the comparison below read the window list, so both must come before the
    // constructor call that moves it away.
    const int active = activeIndexAmong(windows, column);
    const bool tookNone = windows.size() == column.windows.size();
    Column result(std::move(windows), std::move(shares), active, column.width, column.isFullWidth,
                  column.presentation);
    if (tookNone) result.acceptedWidth = column.acceptedWidth;
    return result;
}

}  // namespace

void Strip::arrange(const std::vector<ColumnArrangement>& arrangements, ColumnWidth defaultWidth) {
    // Throws before anything is touched, so a rejected request leaves the strip as it was.
    validate(arrangements);
    // Taken while the old columns still stand; the focused index would mean nothing among the new
    // ones.
    const auto remembered = focusedWindow();

    std::set<WindowIdentifier> requested;
    std::vector<Column> arranged;
    for (const ColumnArrangement& arrangement : arrangements) {
        if (arrangement.windows.empty()) continue;
        requested.insert(arrangement.windows.begin(), arrangement.windows.end());
        // The first window alone picks the source, and one column can serve several entries:
        // splitting a, b into a and b gives both the old column's width unless they ask for
        // another.
        const Column* source = nullptr;
        for (const Column& column : columns) {
            if (indexOf(column.windows, arrangement.windows.front()) >= 0) {
                source = &column;
                break;
            }
        }
        arranged.push_back(builtColumn(arrangement, source, defaultWidth));
    }
    // Goes over the old columns in their order, so the leftovers keep their relative places. A
    // column whose windows were all requested yields nothing.
    for (const Column& column : columns) {
        if (auto remainder = remainderOf(column, requested)) arranged.push_back(std::move(*remainder));
    }
    replaceColumns(std::move(arranged), remembered);
}

}  // namespace ovra
