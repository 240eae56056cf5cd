/*
 * Feeds simulated mouse and key input into the desktop and on to this process's own windows.
 * sendMouseEvent first updates the pointer and buttons in the shared state, which queues notices
 * for monitors and taps in an outbox, then works out which own windows get the event. The mutex
 * guards that step, and window handlers run after it is released. A press remembers its window in
 * mouseCaptureWindow, so later drags and the release go there wherever the pointer is.
 */
#include <functional>
#include <vector>

#include "Platform/Simulated/Desktop.hpp"
#include "Platform/Simulated/DesktopState.hpp"

namespace ovra::sim {

namespace {

using Kind = platform::OwnWindowMouseEvent::Kind;
using Handler = std::function<void(const platform::OwnWindowMouseEvent&)>;

struct Delivery {
    Handler handler;
    platform::OwnWindowMouseEvent event;
};

}  // namespace

bool Desktop::sendMouseEvent(Kind kind, Point location) {
    std::vector<Delivery> deliveries;
    Outbox outbox;
    {
        std::lock_guard lock(state_->mutex);
        DesktopState& state = *state_;
        // As the user moves and presses: the global monitors see what goes elsewhere.
        state.movePointer(location, outbox);
        // The pointer moves before the button changes, so a press is posted at its new place, and
        // the move that comes with a release still counts as a drag.
        if (kind == Kind::down) state.setPressedButtons(state.pressedButtons | 1u, outbox);
        if (kind == Kind::up) state.setPressedButtons(state.pressedButtons & ~1u, outbox);
        auto queue = [&](std::uint32_t number, Kind eventKind) {
            const WindowRecord* window = state.findWindow(number);
            auto handler = state.mouseHandlers.find(number);
            if (!window || handler == state.mouseHandlers.end()) return;
            // Handlers get window coordinates: a click at (130, 250) on a window whose corner is
            // (100, 200) arrives as (30, 50).
            const Point local{location.x - window->frame.minX(), location.y - window->frame.minY()};
            deliveries.push_back({handler->second, {eventKind, local}});
        };
        const WindowRecord* under = state.windowTakingMouse(location);
        const std::uint32_t ownUnder = under && under->isOwn ? under->number : 0;
        switch (kind) {
            case Kind::down:
                // A press on another application's window or on nothing stores 0, so the drags and
                // release that follow reach no own window.
                state.mouseCaptureWindow = ownUnder;
                if (ownUnder) queue(ownUnder, Kind::down);
                break;
            case Kind::dragged:
                if (state.mouseCaptureWindow) queue(state.mouseCaptureWindow, Kind::dragged);
                break;
            case Kind::up:
                if (state.mouseCaptureWindow) queue(state.mouseCaptureWindow, Kind::up);
                state.mouseCaptureWindow = 0;
                break;
            case Kind::moved:
            case Kind::entered:
            case Kind::exited:
                // Crossing from one own window to another queues exited, entered and moved, in
                // that order.
                if (state.hoveredOwnWindow != ownUnder) {
                    if (state.hoveredOwnWindow) queue(state.hoveredOwnWindow, Kind::exited);
                    if (ownUnder) queue(ownUnder, Kind::entered);
                    state.hoveredOwnWindow = ownUnder;
                }
                if (ownUnder) queue(ownUnder, Kind::moved);
                break;
        }
    }
    state_->send(outbox);
    for (const auto& delivery : deliveries) delivery.handler(delivery.event);
    return !deliveries.empty();
}

bool Desktop::sendKeyEvent(const platform::OwnWindowKeyEvent& event) {
    std::function<void(const platform::OwnWindowKeyEvent&)> handler;
    {
        std::lock_guard lock(state_->mutex);
        const WindowRecord* window = state_->findWindow(state_->keyOwnWindow);
        if (!window || !state_->isOnScreen(*window)) return false;
        auto found = state_->keyHandlers.find(window->number);
        if (found == state_->keyHandlers.end()) return false;
        // Copied so that it can run without the mutex, even if it is unregistered meanwhile.
        handler = found->second;
    }
    handler(event);
    return true;
}

}  // namespace ovra::sim
