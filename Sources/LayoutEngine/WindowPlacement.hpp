#pragma once

#include "Foundation/Geometry.hpp"
#include "LayoutEngine/WindowIdentifier.hpp"

namespace ovra {

// The frame of one tiled window on the display for one view offset.
struct WindowPlacement {
    WindowIdentifier window;
    Rect frame;
    int columnIndex = 0;
    bool isActiveInColumn = false;

    friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

}  // namespace ovra
