/*
 * Lays displays out as a staircase of real frames that touch only near their corners, while
 * remembering the virtual frames the user is meant to experience. The constructor sorts the
 * displays, picks an anchor and places the rest outward from it. Pointer correction then replays a
 * motion in virtual coordinates and translates the result back to real ones, since a real edge no
 * longer leads to the virtual neighbour.
 */
#include "LayoutEngine/DisplayArrangement.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "Foundation/Clamp.hpp"

namespace ovra {
namespace {

// Neighbouring steps of the staircase share this much of an edge horizontally, so the pointer
// can still pass between them at the corner.
constexpr double staircaseOverlap = 10;

const DisplayArrangement::Placement* placementWithRealFrame(
    const std::vector<DisplayArrangement::Placement>& placements, Point point) {
    for (const auto& placement : placements) {
        if (placement.realFrame.contains(point)) return &placement;
    }
    return nullptr;
}

const DisplayArrangement::Placement* placementWithVirtualFrame(
    const std::vector<DisplayArrangement::Placement>& placements, Point point) {
    // Where virtual frames overlap, the first in placement order wins.
    for (const auto& placement : placements) {
        if (placement.virtualFrame.contains(point)) return &placement;
    }
    return nullptr;
}

// A virtual point carried to the same place on the display's real frame, kept on the display.
Point realPoint(const DisplayArrangement::Placement& placement, Point virtualPoint) {
    const Rect& real = placement.realFrame;
    const Rect& virtualFrame = placement.virtualFrame;
    const double x = virtualPoint.x - virtualFrame.minX() + real.minX();
    const double y = virtualPoint.y - virtualFrame.minY() + real.minY();
    // The upper limits stop one point short of the far edges, so a display 1920 wide at x 0 yields
    // at most 1919.
    return {raisedThenLowered(x, real.minX(), real.maxX() - 1),
            raisedThenLowered(y, real.minY(), real.maxY() - 1)};
}

}  // namespace

DisplayArrangement::DisplayArrangement(const std::map<std::string, Rect>& virtualFrames) {
    for (const auto& [identifier, frame] : virtualFrames) {
        const Rect standard = frame.standardized();
        placements.push_back({identifier, standard, standard});
    }
    // The staircase follows this order, left to right and then top to bottom; the identifier
    // settles ties between displays with the same origin.
    std::sort(placements.begin(), placements.end(), [](const Placement& a, const Placement& b) {
        return std::tuple(a.virtualFrame.minX(), a.virtualFrame.minY(), a.identifier) <
               std::tuple(b.virtualFrame.minX(), b.virtualFrame.minY(), b.identifier);
    });
    // The anchor below falls back to index 0, which needs at least one placement.
    if (placements.empty()) return;

    const auto atOrigin = std::find_if(placements.begin(), placements.end(), [](const auto& p) {
        return p.virtualFrame.minX() == 0 && p.virtualFrame.minY() == 0;
    });
    const std::size_t anchor =
        atOrigin == placements.end() ? 0 : static_cast<std::size_t>(atOrigin - placements.begin());

    placements[anchor].realFrame.origin = {0, 0};
    // Displays right of the anchor climb, each resting its bottom on the top of the one before.
    // After a 1920 by 1080 display at (0, 0), one of 1280 by 720 goes to (1910, -720).
    for (std::size_t i = anchor + 1; i < placements.size(); ++i) {
        const Rect& previous = placements[i - 1].realFrame;
        Rect& real = placements[i].realFrame;
        real.origin = {previous.maxX() - staircaseOverlap, previous.minY() - real.height()};
    }
    // Displays to the left descend, so the walk runs backwards from the anchor, whose neighbour
    // must be placed first. The same 1280 by 720 display would go to (-1270, 1080). The condition
    // tests before decrementing, so the unsigned index ends cleanly at 0.
    for (std::size_t i = anchor; i-- > 0;) {
        const Rect& next = placements[i + 1].realFrame;
        Rect& real = placements[i].realFrame;
        real.origin = {next.minX() - real.width() + staircaseOverlap, next.maxY()};
    }
}

std::optional<Point> DisplayArrangement::realOrigin(const std::string& identifier) const {
    for (const auto& placement : placements) {
        if (placement.identifier == identifier) return placement.realFrame.origin;
    }
    return std::nullopt;
}

std::optional<Point> DisplayArrangement::pointerCorrection(Point start, Point motion,
                                                           Point actual) const {
    const Placement* origin = placementWithRealFrame(placements, start);
    if (origin == nullptr) return std::nullopt;

    const Point virtualStart{start.x - origin->realFrame.minX() + origin->virtualFrame.minX(),
                             start.y - origin->realFrame.minY() + origin->virtualFrame.minY()};
    const Point target{virtualStart.x + motion.x, virtualStart.y + motion.y};
    const Placement* actualDisplay = placementWithRealFrame(placements, actual);

    if (const Placement* destination = placementWithVirtualFrame(placements, target)) {
        // With two 1920 by 1080 displays side by side, a motion of (50, 0) from (1900, 500) has
        // the virtual target (1950, 500), which becomes (1940, -580) on the second display's real
        // frame.
        const Point corrected = realPoint(*destination, target);
        // Within one point in each axis separately, not by distance.
        const bool alreadyThere = actualDisplay != nullptr && *actualDisplay == *destination &&
                                  std::abs(corrected.x - actual.x) <= 1 &&
                                  std::abs(corrected.y - actual.y) <= 1;
        if (alreadyThere) return std::nullopt;
        return corrected;
    }

    // The motion leads off every display: keep the pointer on the display it started on.
    if (actualDisplay != nullptr && *actualDisplay == *origin) return std::nullopt;
    // The pointer strayed to another display or off them all; clamping the target brings it to the
    // edge it was pushed against.
    return realPoint(*origin, target);
}

}  // namespace ovra
