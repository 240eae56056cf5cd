#pragma once

#include <vector>

#include "Foundation/Geometry.hpp"

namespace ovra {

// Where the desktop window draws the simulated desktop: the displays' bounding box, from the
// window's top left corner, at the one scale that fits it whole into the window's area.
struct DesktopPictureMapping {
    Rect bounds;
    double scale = 1;

    static DesktopPictureMapping fitting(const std::vector<Rect>& displayFrames, Size area);
    // The share of a screen's available area the window opens with.
    static constexpr double openingShare = 0.9;
    // The window's opening size: the largest with the displays' proportions (so the picture
    // leaves no band) within that share of the available area.
    static Size openingSize(const std::vector<Rect>& displayFrames, Size availableArea);

    // A point of the window on the desktop, in global top-left coordinates, and back.
    Point desktopPoint(Point windowPoint) const;
    Point windowPoint(Point desktopPoint) const;

    friend bool operator==(const DesktopPictureMapping&, const DesktopPictureMapping&) = default;
};

}  // namespace ovra
