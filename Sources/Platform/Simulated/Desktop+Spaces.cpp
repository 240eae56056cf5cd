/*
 * Moves windows between Spaces and makes them join or leave all Spaces. Both work on the window's
 * record under the state's lock, and both leave own and full-screen windows alone. Only a move
 * that changes the window's position posts a notice, sent after the lock is released.
 */
#include "Foundation/Clamp.hpp"
#include "Platform/Simulated/Desktop.hpp"
#include "Platform/Simulated/DesktopState.hpp"

namespace ovra::sim {

void Desktop::moveWindowToSpace(std::uint32_t windowNumber, SpaceID space) {
    Outbox outbox;
    {
        std::lock_guard lock(state_->mutex);
        DesktopState& state = *state_;
        WindowRecord* window = state.findWindow(windowNumber);
        const DisplayRecord* to = state.displayOfSpace(space);
        // These checks come before the first write, so a refused move leaves the window as it was.
        if (!window || window->isOwn || !to || window->isFullScreen) return;
        // A full-screen Space belongs to its one window.
        if (state.spaces[space].fullScreenWindow != 0) return;
        // Read before the window's Space is overwritten, or both displays would come out the same
        // below.
        const DisplayRecord* from = state.displayOfSpace(window->space);
        window->spec.joinsAllSpaces = false;
        window->space = space;
        if (from && from != to) {
            // Onto the other display at the same offset, as far as it fits.
            const Rect target = to->frame;
            const Point before = window->frame.origin;
            // From a display at x 0 to one at x 1440, a window at x 100 aims for 100 - 0 + 1440 =
            // 1540.
            const double x = before.x - from->frame.minX() + target.minX();
            const double y = before.y - from->frame.minY() + target.minY();
            window->frame.origin = {raisedThenLowered(x, target.minX(), target.maxX() - window->frame.width()),
                                    raisedThenLowered(y, target.minY(), target.maxY() - window->frame.height())};
            if (window->frame.origin != before) {
                state.postAccessibility(window->processIdentifier, window->element,
                                        platform::AXNotification::windowMoved, outbox);
            }
        }
    }
    state_->send(outbox);
}

void Desktop::setJoinsAllSpaces(std::uint32_t windowNumber, bool joins) {
    std::lock_guard lock(state_->mutex);
    WindowRecord* window = state_->findWindow(windowNumber);
    if (!window || window->isOwn || window->isFullScreen || window->spec.joinsAllSpaces == joins) return;
    window->spec.joinsAllSpaces = joins;
    // The Space is chosen anew from where the window is now, not from where it was before it
    // joined all Spaces.
    if (!joins) window->space = state_->defaultSpace(window->frame);
}

}  // namespace ovra::sim
