#include "LayoutEngine/WindowParking.hpp"

#include <array>
#include <cmath>
#include <cstddef>

#include "Foundation/Clamp.hpp"

namespace ovra {
namespace {

bool intersectsAny(const Rect& frame, const std::vector<Rect>& others) {
    for (const auto& other : others) {
        if (frame.intersects(other)) return true;
    }
    return false;
}

// With a set of Spaces per display, a window that lies mostly on its own display only shows
// there, so what hangs into a neighbour does not matter.
bool isClearOfOtherDisplays(const Rect& wanted, const Rect& displayFrame,
                            const std::vector<Rect>& others, bool separateSpaces) {
    if (separateSpaces) {
        if (const auto overlap = wanted.intersection(displayFrame)) {
            const double overlapArea = overlap->width() * overlap->height();
            if (overlapArea > wanted.width() * wanted.height() / 2) {
                return true;
            }
        }
    }
    return !intersectsAny(wanted, others);
}

}  // namespace

Rect WindowParking::presentedFrame(const Rect& wanted, const DisplayArea& display,
                                   const std::vector<Rect>& otherDisplayFrames,
                                   bool displaysHaveSeparateSpaces) {
    const Rect& area = display.frame;
    const Rect& visible = display.visibleFrame;
    const double width = wanted.width();
    const double height = wanted.height();
    const double leftX = visible.minX() + 1 - width;
    const double rightX = visible.maxX() - 1;

    const bool meets = wanted.intersects(area);
    const bool clear =
        isClearOfOtherDisplays(wanted, area, otherDisplayFrames, displaysHaveSeparateSpaces);
    const double clampedX = raisedThenLowered(wanted.minX(), leftX, rightX);
    // A small pull keeps a window that hangs out by almost its whole width on its display;
    // anything farther is parking.
    if (meets && clear && std::abs(clampedX - wanted.minX()) <= 2.0) {
        return Rect(clampedX, wanted.minY(), width, height);
    }

    // Fixed storage: most windows of a long strip are parked, in every frame of an animation.
    std::array<double, 2> xs{};
    std::size_t sides = 1;
    if (display.hasDockOnRight()) {
        xs = {leftX, 0};
    } else if (display.hasDockOnLeft()) {
        xs = {rightX, 0};
    } else if (wanted.midX() < area.midX()) {
        xs = {leftX, rightX};
        sides = 2;
    } else {
        xs = {rightX, leftX};
        sides = 2;
    }

    std::array<Rect, 4> candidates;
    std::size_t count = 0;
    for (std::size_t side = 0; side < sides; ++side) {
        candidates[count++] = Rect(xs[side], wanted.minY(), width, height);
        // Hanging from the bottom edge with one point showing.
        candidates[count++] = Rect(xs[side], area.maxY() - 1, width, height);
    }
    for (std::size_t index = 0; index < count; ++index) {
        if (!intersectsAny(candidates[index], otherDisplayFrames)) return candidates[index];
    }
    return candidates.front();
}

}  // namespace ovra
