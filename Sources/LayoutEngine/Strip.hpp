#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Geometry.hpp"
#include "LayoutEngine/ArchivedPlacement.hpp"
#include "LayoutEngine/ArchivedPosition.hpp"
#include "LayoutEngine/Column.hpp"
#include "LayoutEngine/ColumnArrangement.hpp"
#include "LayoutEngine/Focusing.hpp"
#include "LayoutEngine/ColumnWidth.hpp"
#include "LayoutEngine/HorizontalDirection.hpp"
#include "LayoutEngine/InsertionPosition.hpp"
#include "LayoutEngine/LayoutConfiguration.hpp"
#include "LayoutEngine/VerticalDirection.hpp"
#include "LayoutEngine/WindowIdentifier.hpp"
#include "LayoutEngine/WindowLocation.hpp"

namespace ovra {

struct StripGeometry;

// The horizontal, scrollable row of columns of one display, Space and workspace. Every edit is
// small and total: it reports whether it changed the strip (unless it says otherwise), nothing
// wraps around at the ends, and no edit but those taking a display area touches the view offset.
// A window occurs at most once in a strip.
struct Strip {
    static constexpr double minimumColumnProportion = 0.1;

    std::vector<Column> columns;  // left to right
    int focusedColumnIndex = 0;   // 0 in an empty strip
    // The strip coordinate of the viewport's left edge; may be negative or past the content.
    double viewOffset = 0;

    Strip() = default;

    // Rebuilds a strip from remembered placements: columns ordered by key, windows by index.
    // A window named twice keeps its first placement.
    static Strip restoring(const std::vector<ArchivedPlacement>& placements,
                           std::optional<WindowIdentifier> focusing);

    // Queries.
    bool isEmpty() const { return columns.empty(); }
    int count() const { return static_cast<int>(columns.size()); }
    std::vector<WindowIdentifier> windows() const;
    std::optional<Column> focusedColumn() const;
    std::optional<WindowIdentifier> focusedWindow() const;
    std::optional<WindowLocation> location(WindowIdentifier window) const;
    bool contains(WindowIdentifier window) const;
    // One sentence for every invariant the strip breaks (windows unique, columns not empty,
    // shares positive and summing to 1, active and focused indices in range, finite numbers);
    // empty when it is sound.
    std::vector<std::string> violatedInvariants() const;

    // Adding, removing and replacing.
    void insert(Column column, InsertionPosition position, Focusing focusing);
    // A new one-window column (not full width, stacked); nothing when the window is present.
    void insert(WindowIdentifier window, InsertionPosition position, ColumnWidth width, Focusing focusing);
    bool remove(WindowIdentifier window);
    std::optional<Column> removeColumn(WindowIdentifier containing);
    void replaceColumns(std::vector<Column> with, std::optional<WindowIdentifier> focusing);
    bool replace(WindowIdentifier window, WindowIdentifier replacement);
    // The edit must keep the column's invariants.
    bool updateColumn(WindowIdentifier containing, const std::function<void(Column&)>& edit);
    void append(const Strip& columnsOf);

    // Focus.
    bool focus(WindowIdentifier window);  // true whenever the window is present
    bool focusColumn(int at);
    bool focusColumn(HorizontalDirection direction);
    bool focusFirstColumn();
    bool focusLastColumn();
    bool focusWindow(VerticalDirection direction);

    // Moving.
    bool moveColumn(int at, int to);
    bool placeColumn(WindowIdentifier containing, int at);
    // Focuses the window first; that focus stays even when the move reports false.
    bool moveColumn(WindowIdentifier containing, int to);
    bool moveFocusedColumn(HorizontalDirection direction);
    bool moveFocusedColumn(int to);
    bool moveFocusedWindow(VerticalDirection direction);
    bool stackFocusedWindow(HorizontalDirection into);
    bool popFocusedWindowOut(HorizontalDirection to);

    // Column attributes.
    void setWidth(ColumnWidth width, int ofColumnAt);
    void setAcceptedWidth(std::optional<double> width, int ofColumnAt);
    bool setFocusedColumnProportion(double proportion);
    bool toggleFocusedColumnPresentation();
    bool toggleFocusedColumnFullWidth();
    void forgetAcceptedWidths();
    // True whenever they apply (a focused column of at least two windows and a finite share),
    // even when clamping leaves the share as it was.
    bool adjustFocusedWindowHeightShare(double by);
    bool setFocusedWindowHeightShare(double share);
    bool equalizeFocusedColumnHeights();

    // Operations on a display area. Each builds the geometry of the strip as it is now; one that
    // cannot be computed leaves the strip unchanged (and reports false). The geometry borrows
    // this strip, so a temporary strip has none.
    StripGeometry geometry(const LayoutConfiguration& configuration,
                           const Rect& displayArea) const&;
    StripGeometry geometry(const LayoutConfiguration& configuration,
                           const Rect& displayArea) && = delete;
    void revealFocusedColumn(const LayoutConfiguration& configuration, const Rect& displayArea);
    void centerFocusedColumn(const LayoutConfiguration& configuration, const Rect& displayArea);
    bool cycleFocusedColumnWidth(const std::vector<double>& presets,
                                 const LayoutConfiguration& configuration,
                                 const Rect& displayArea);
    bool adjustFocusedColumnWidth(double by, const LayoutConfiguration& configuration,
                                  const Rect& displayArea);
    bool equalizeWidthsOfColumnsInView(const LayoutConfiguration& configuration,
                                       const Rect& displayArea);
    // Rests the view on a column edge near the offset a scroll reached and moves the focus into
    // view when it left it.
    void settle(double afterScrollingTo, const LayoutConfiguration& configuration,
                const Rect& displayArea);

    // Rebuilds the columns from a request; throws StripArrangementError, before changing
    // anything, for a repeated window or a share list of the wrong length.
    void arrange(const std::vector<ColumnArrangement>& arrangements, ColumnWidth defaultWidth);

    // Puts one late window back at its remembered place among the windows already restored.
    void insertRestored(const ArchivedPlacement& placement,
                        const std::map<WindowIdentifier, ArchivedPosition>& positions, Focusing focusing);
    // Records as accepted width every measured width further than `tolerance` from the
    // computed one; true when any column changed.
    bool adoptMeasuredWidths(const std::map<int, double>& measured,
                             const LayoutConfiguration& configuration, const Rect& displayArea,
                             double tolerance);

    friend bool operator==(const Strip&, const Strip&) = default;

private:
    int resolvedIndex(InsertionPosition position) const;
    // Removes the column at an index and keeps the focus on the same column; when that column
    // itself goes, the one that takes its place is focused (the one before it at the end).
    Column takeColumn(int index);
};

}  // namespace ovra
