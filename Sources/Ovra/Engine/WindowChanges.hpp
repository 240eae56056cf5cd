#pragma once

#include <cstdint>
#include <optional>

#include "LayoutEngine/ColumnWidth.hpp"

namespace ovra {

// The requested changes of one window and its column; an absent value leaves that property.
struct WindowChanges {
    std::optional<bool> floating;
    std::optional<ColumnWidth> width;
    std::optional<double> heightShare;
    std::optional<bool> fullWidth;
    std::optional<bool> tabbed;
    std::optional<std::int64_t> columnPosition;  // 1-based, passed on unchecked
    bool focus = false;

    friend bool operator==(const WindowChanges&, const WindowChanges&) = default;
};

}  // namespace ovra
