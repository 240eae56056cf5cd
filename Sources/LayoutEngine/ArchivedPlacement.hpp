#pragma once

#include <cstdint>
#include <vector>

#include "LayoutEngine/ColumnPresentation.hpp"
#include "LayoutEngine/ColumnWidth.hpp"
#include "LayoutEngine/WindowIdentifier.hpp"

namespace ovra {

// One remembered window with its place; the column's attributes repeat on every window of it.
struct ArchivedPlacement {
    WindowIdentifier window;
    std::vector<std::int64_t> columnKey;
    std::int64_t windowIndex = 0;
    double heightShare = 1;
    bool isActiveInColumn = false;
    ColumnWidth width;
    bool isFullWidth = false;
    ColumnPresentation presentation = ColumnPresentation::stacked;

    friend bool operator==(const ArchivedPlacement&, const ArchivedPlacement&) = default;
};

}  // namespace ovra
