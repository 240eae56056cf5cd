/*
 * Converts between window points and desktop points by one offset and one scale. `fitting` derives
 * both from the display frames, and the two point functions are each other's inverse. The scale it
 * returns is above zero, which the division in `desktopPoint` relies on.
 */
#include "Ovra/Shell/DesktopPictureMapping.hpp"

#include <algorithm>
#include <cmath>

namespace ovra {

DesktopPictureMapping DesktopPictureMapping::fitting(const std::vector<Rect>& displayFrames, Size area) {
    if (displayFrames.empty()) return {};
    Rect bounds = displayFrames.front();
    for (const auto& frame : displayFrames) bounds = bounds.unionWith(frame);
    // The tighter direction wins: bounds of 3360 by 1080 in an area of 1280 by 520 give min(0.381,
    // 0.481) = 0.381. The lower limit of 1 avoids dividing by an empty extent.
    const double scale =
        std::min(area.width / std::max(bounds.width(), 1.0), area.height / std::max(bounds.height(), 1.0));
    return {bounds, scale > 0 ? scale : 1};
}

Size DesktopPictureMapping::openingSize(const std::vector<Rect>& displayFrames, Size availableArea) {
    const Size area{availableArea.width * openingShare, availableArea.height * openingShare};
    if (displayFrames.empty()) return area;
    // For 1920 by 1080 available and the same bounds, the area is 1728 by 972, the scale 0.514 and
    // the result 1728 by 555.
    const auto mapping = fitting(displayFrames, area);
    return {std::round(mapping.bounds.width() * mapping.scale), std::round(mapping.bounds.height() * mapping.scale)};
}

Point DesktopPictureMapping::desktopPoint(Point windowPoint) const {
    return {bounds.minX() + windowPoint.x / scale, bounds.minY() + windowPoint.y / scale};
}

Point DesktopPictureMapping::windowPoint(Point desktopPoint) const {
    return {(desktopPoint.x - bounds.minX()) * scale, (desktopPoint.y - bounds.minY()) * scale};
}

}  // namespace ovra
