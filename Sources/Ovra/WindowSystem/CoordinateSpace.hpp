#pragma once

#include <optional>
#include <vector>

#include "Foundation/Geometry.hpp"
#include "Platform/DisplayList.hpp"
#include "Platform/Pointer.hpp"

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

// H of the current screen list; 0 also when the first screen's frame is not finite, so that a
// broken screen cannot turn every converted value into NaN.
double mainScreenHeight(const platform::DisplayList& displays);
double mainScreenHeight(const std::vector<platform::ScreenDescription>& screens);

Rect accessibilityRect(const Rect& screenRect, const platform::DisplayList& displays);

// Where the pointer is, in the system's space; none when the platform reports a location that
// is not finite.
std::optional<Point> pointerLocation(const platform::Pointer& pointer, const platform::DisplayList& displays);

}  // namespace CoordinateSpace

}  // namespace ovra
