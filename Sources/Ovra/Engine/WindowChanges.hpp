#pragma once

#include <cstdint>
#include <optional>

#include "LayoutEngine/ColumnWidth.hpp"

namespace ovra {

// The requested changes of one window and its column; an absent value leaves that property as
// it is.
struct WindowChanges {
    // True floats the window, false tiles it.
    std::optional<bool> floating;
    std::optional<ColumnWidth> width;
    // The window's share of its column's height.
    std::optional<double> heightShare;
    std::optional<bool> isFullWidth;
    // True for the tabbed presentation, false for stacked.
    std::optional<bool> isTabbed;
    // The column's new position in its strip, 1-based; wide, so that it is checked uncut.
    std::optional<std::int64_t> column;
    bool focus = false;

    // Width, height share, full width, tabbed and column position change the column.
    bool changesColumn() const { return width || heightShare || isFullWidth || isTabbed || column; }

    friend bool operator==(const WindowChanges&, const WindowChanges&) = default;
};

}  // namespace ovra
