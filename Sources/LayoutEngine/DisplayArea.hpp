#pragma once

#include "Foundation/Geometry.hpp"

namespace ovra {

// One display as the layout sees it, in global coordinates (origin top left, y down).
struct DisplayArea {
    Rect frame;
    // The part the menu bar and the Dock leave free.
    Rect visibleFrame;

    bool hasDockOnLeft() const { return frame.minX() < visibleFrame.minX(); }
    bool hasDockOnRight() const { return visibleFrame.maxX() < frame.maxX(); }

    friend bool operator==(const DisplayArea&, const DisplayArea&) = default;
};

}  // namespace ovra
