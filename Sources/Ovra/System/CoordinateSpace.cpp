/*
 * Both conversions subtract from the main screen's height; a rect gives up its top edge, maxY,
 * which becomes its new origin.
 */
#include "Ovra/System/CoordinateSpace.hpp"

namespace ovra::CoordinateSpace {

Rect accessibilityRect(const Rect& screenRect, double mainScreenHeight) {
    return Rect(screenRect.minX(), mainScreenHeight - screenRect.maxY(), screenRect.width(), screenRect.height());
}

Point accessibilityPoint(Point screenPoint, double mainScreenHeight) {
    return {screenPoint.x, mainScreenHeight - screenPoint.y};
}

}  // namespace ovra::CoordinateSpace
