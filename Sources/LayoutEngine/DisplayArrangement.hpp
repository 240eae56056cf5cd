#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Geometry.hpp"

namespace ovra {

// The displays arranged corner to corner as a diagonal staircase (the real arrangement), so that
// a window parked beside its display cannot show on a neighbour, and the pointer translation that
// keeps the pointer moving between displays as the user arranged them (the virtual arrangement).
// Global coordinates, origin top left, y down.
struct DisplayArrangement {
    struct Placement {
        std::string identifier;
        Rect virtualFrame;
        Rect realFrame;

        friend bool operator==(const Placement&, const Placement&) = default;
    };

    // Ordered by virtual minimum x, then minimum y, then identifier.
    std::vector<Placement> placements;

    DisplayArrangement() = default;
    explicit DisplayArrangement(const std::map<std::string, Rect>& virtualFrames);

    std::optional<Point> realOrigin(const std::string& identifier) const;

    // Where the pointer should be put after the user moved it by `motion` from `start`, given
    // that the window system put it at `actual` (all in real coordinates); none when `actual`
    // already is right, or when `start` lies on no display.
    std::optional<Point> pointerCorrection(Point start, Point motion, Point actual) const;

    friend bool operator==(const DisplayArrangement&, const DisplayArrangement&) = default;
};

}  // namespace ovra
