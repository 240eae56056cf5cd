/*
 * Keeps windows in step with the displays and Spaces they are on. moveDisplay carries windows
 * along when a display changes place, and removeSpaceMovingWindows takes a Space away if its
 * display can spare it. The other two functions work out from the current geometry which displays
 * a window appears on and how high its top may go. Nothing here locks, and changes are reported
 * through the caller's outbox.
 */
#include <algorithm>
#include <optional>

#include "Platform/Simulated/DesktopState.hpp"

namespace ovra::sim {

void DesktopState::moveDisplay(DisplayRecord& display, Point origin, Outbox& outbox) {
    const Point before = display.frame.origin;
    if (before == origin) return;
    const double dx = origin.x - before.x;
    const double dy = origin.y - before.y;
    const Rect oldFrame = display.frame;
    display.frame.origin = origin;
    for (auto& [number, window] : windows) {
        const bool onItsSpaces =
            !window.spec.joinsAllSpaces &&
            std::find(display.spaces.begin(), display.spaces.end(), window.space) != display.spaces.end();
        // A window on all Spaces is tied to no single display, so the one holding its middle
        // carries it. The test needs the old frame, since display.frame has already moved.
        const bool shownThere = window.spec.joinsAllSpaces && oldFrame.contains({window.frame.midX(), window.frame.midY()});
        if (!onItsSpaces && !shownThere) continue;
        // A display going from (1440, 0) to (0, 900) takes a window at (1500, 100) to (60, 1000).
        window.frame.origin = {window.frame.minX() + dx, window.frame.minY() + dy};
        if (!window.isOwn) {
            postAccessibility(window.processIdentifier, window.element, platform::AXNotification::windowMoved, outbox);
        }
    }
}

void DesktopState::removeSpaceMovingWindows(SpaceID space, Outbox& outbox) {
    auto found = spaces.find(space);
    if (found == spaces.end() || found->second.fullScreenWindow != 0) return;
    DisplayRecord* display = findDisplay(found->second.display);
    // A display must keep at least one Space, so its last one stays.
    if (!display || display->spaces.size() < 2) return;
    const bool wasShown = display->activeSpace == space;
    removeSpace(space);
    if (wasShown) postWorkspace(platform::WorkspaceNotification::activeSpaceDidChange, std::nullopt, outbox);
}

std::vector<const DisplayRecord*> DesktopState::displaysShowing(const WindowRecord& window) const {
    std::vector<const DisplayRecord*> touched;
    const Rect frame = window.frame;
    for (const auto& display : displays) {
        // A 1000 by 800 window with 600 of its width on a display overlaps it by 480000; doubled,
        // that exceeds the window's area of 800000, so with separate Spaces that display alone is
        // returned. Exactly half is not enough.
        const auto overlap = frame.intersection(display.frame);
        if (!overlap || overlap->isEmpty()) continue;
        // With separate Spaces a window mostly on one display shows there alone.
        if (displaysHaveSeparateSpaces && overlap->width() * overlap->height() * 2 > frame.width() * frame.height()) {
            return {&display};
        }
        touched.push_back(&display);
    }
    return touched;
}

std::optional<double> DesktopState::lowestAllowedTop(const Rect& frame) const {
    // The display the title bar is on, else the one holding the window's middle when the title
    // bar sticks out above it.
    const DisplayRecord* display = displayContaining({frame.midX(), frame.minY()});
    if (!display) display = displayContaining({frame.midX(), frame.midY()});
    if (!display) return std::nullopt;
    return menuBarFrame(*display).maxY();
}

}  // namespace ovra::sim
