#pragma once

#include "Foundation/Geometry.hpp"

namespace ovra {

// The frame of the tab bar of one tabbed column.
struct TabBarPlacement {
    int columnIndex = 0;
    Rect frame;

    friend bool operator==(const TabBarPlacement&, const TabBarPlacement&) = default;
};

}  // namespace ovra
