/*
 * Converts rectangles and points between bottom-left and top-left origins by mirroring y at the
 * main screen's height. The overloads taking a display list look the height up on each call, so
 * they follow screen changes.
 */
#include "Ovra/WindowSystem/CoordinateSpace.hpp"

#include <cmath>

namespace ovra::CoordinateSpace {

// The upper edge becomes the new minimum y: with height 900, y 100 and height 200 give 900 - 300 =
// 600, and 900 - 800 leads back to 100.
Rect accessibilityRect(const Rect& screenRect, double mainScreenHeight) {
    return Rect(screenRect.minX(), mainScreenHeight - screenRect.maxY(), screenRect.width(), screenRect.height());
}

Point accessibilityPoint(Point screenPoint, double mainScreenHeight) {
    return {screenPoint.x, mainScreenHeight - screenPoint.y};
}

double mainScreenHeight(const platform::DisplayList& displays) { return mainScreenHeight(displays.screens()); }

double mainScreenHeight(const std::vector<platform::ScreenDescription>& screens) {
    if (screens.empty() || !screens.front().frame.isFinite()) return 0;
    return screens.front().frame.height();
}

Rect accessibilityRect(const Rect& screenRect, const platform::DisplayList& displays) {
    return accessibilityRect(screenRect, mainScreenHeight(displays));
}

std::optional<Point> pointerLocation(const platform::Pointer& pointer, const platform::DisplayList& displays) {
    const Point location = pointer.location();
    if (!std::isfinite(location.x) || !std::isfinite(location.y)) return std::nullopt;
    return accessibilityPoint(location, mainScreenHeight(displays));
}

}  // namespace ovra::CoordinateSpace
