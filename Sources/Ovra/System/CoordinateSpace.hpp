#pragma once

#include "Foundation/Geometry.hpp"

namespace ovra {

// The system works in global coordinates with the origin at the top-left of the main display
// (the first screen of the screen list) and y growing downwards, the space of accessibility
// frames and of the window server's bounds. Screens and the pointer are reported with the
// origin at the bottom-left and y growing upwards. H is the height of the first screen's frame
// (0 when there is no screen).
namespace CoordinateSpace {

// (x, H - maxY, width, height). Its own inverse, so it converts both ways.
Rect accessibilityRect(const Rect& screenRect, double mainScreenHeight);

// (x, H - y).
Point accessibilityPoint(Point screenPoint, double mainScreenHeight);

}  // namespace CoordinateSpace

}  // namespace ovra
