#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Geometry.hpp"
#include "Platform/DisplayList.hpp"

namespace ovra {

// A snapshot of one connected screen, in global coordinates with the origin at the top-left of
// the main display and y growing downwards.
struct Display {
    std::uint32_t identifier = 0;
    // The stable identity of a display (settings, strip keys, the layout archive); the numeric
    // identifier can change between connections.
    std::string uuid;
    std::string name;
    Rect frame;
    // Without the menu bar and the Dock.
    Rect visibleFrame;

    // The screens of the screen list in its order. A screen without a display number or a
    // UUID, or whose frames are not finite, is skipped.
    static std::vector<Display> connected(const platform::DisplayList& displays);

    friend bool operator==(const Display&, const Display&) = default;
};

// The first display whose frame contains the point (minimum edges inclusive, maximum edges
// exclusive, so a point on a shared edge belongs to the display to its right or below).
std::optional<Display> displayContaining(const std::vector<Display>& displays, Point point);

// The display of a window frame: the one containing the frame's centre, else the one nearest
// to that centre (the first of equal distances). None for an empty list or a frame that is not
// finite.
std::optional<Display> displayBestMatching(const std::vector<Display>& displays, const Rect& frame);

}  // namespace ovra
