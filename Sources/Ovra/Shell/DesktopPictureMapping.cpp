#include "Ovra/Shell/DesktopPictureMapping.hpp"

#include <algorithm>

namespace ovra {

DesktopPictureMapping DesktopPictureMapping::fitting(const std::vector<Rect>& displayFrames, Size area) {
    if (displayFrames.empty()) return {};
    Rect bounds = displayFrames.front();
    for (const auto& frame : displayFrames) bounds = bounds.unionWith(frame);
    const double scale =
        std::min(area.width / std::max(bounds.width(), 1.0), area.height / std::max(bounds.height(), 1.0));
    return {bounds, scale > 0 ? scale : 1};
}

Point DesktopPictureMapping::desktopPoint(Point windowPoint) const {
    return {bounds.minX() + windowPoint.x / scale, bounds.minY() + windowPoint.y / scale};
}

Point DesktopPictureMapping::windowPoint(Point desktopPoint) const {
    return {(desktopPoint.x - bounds.minX()) * scale, (desktopPoint.y - bounds.minY()) * scale};
}

}  // namespace ovra
