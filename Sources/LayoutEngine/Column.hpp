#pragma once

#include <optional>
#include <vector>

#include "LayoutEngine/ColumnPresentation.hpp"
#include "LayoutEngine/ColumnWidth.hpp"
#include "LayoutEngine/WindowIdentifier.hpp"

namespace ovra {

// One column of a strip: a vertical stack of one or more windows sharing the column's height by
// fractions (the height shares: positive, summing to 1, parallel to `windows`).
struct Column {
    static constexpr double minimumHeightShare = 0.1;

    std::vector<WindowIdentifier> windows;  // top to bottom
    std::vector<double> heightShares;
    int activeWindowIndex = 0;
    ColumnWidth width;
    bool isFullWidth = false;
    ColumnPresentation presentation = ColumnPresentation::stacked;
    // The width the window really took after being asked for the computed one; when present it
    // overrides `width` and `isFullWidth`.
    std::optional<double> acceptedWidth;

    Column(WindowIdentifier window, ColumnWidth width, bool isFullWidth,
           ColumnPresentation presentation);
    // `windows` should not be empty and `heightShares` should have the same count; shares that
    // do not fit are replaced by equal ones. The active index is clamped into range.
    Column(std::vector<WindowIdentifier> windows, std::vector<double> heightShares,
           int activeWindowIndex, ColumnWidth width, bool isFullWidth,
           ColumnPresentation presentation);

    int count() const { return static_cast<int>(windows.size()); }
    // None only when the active index is out of range, which a column of a strip never is.
    std::optional<WindowIdentifier> activeWindow() const;

    // False, with nothing changed, for an index outside the windows.
    bool activate(int index);
    // The new window gets 1/(n + 1) of the height; the others keep their proportions and the
    // same window stays active.
    void insert(WindowIdentifier window, int index);
    void append(WindowIdentifier window);
    void remove(int index);
    // Renames the first occurrence in place; the caller makes sure `replacement` is new.
    void replace(WindowIdentifier window, WindowIdentifier replacement);
    // Swaps the active window with the one `offset` places away; false when that is outside.
    bool moveActiveWindow(int offset);
    void setHeightShare(double share, int index);
    void equalizeHeightShares();

    // Divides the shares by their sum, or makes them equal when they cannot be scaled.
    void normalizeHeightShares();

    friend bool operator==(const Column&, const Column&) = default;
};

}  // namespace ovra
