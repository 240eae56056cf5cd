#pragma once

#include <vector>

#include "Foundation/Geometry.hpp"
#include "LayoutEngine/DisplayArea.hpp"

namespace ovra {

// Where a window is actually put. Windows outside the viewport cannot be sent off screen (the
// window system pulls them back onto some display), so they are parked at the edge of their own
// display with a one-point sliver showing, where they cover no other display.
struct WindowParking {
    // The answer always keeps the wanted frame's size.
    static Rect presentedFrame(const Rect& wanted, const DisplayArea& display,
                               const std::vector<Rect>& otherDisplayFrames,
                               bool displaysHaveSeparateSpaces);
};

}  // namespace ovra
