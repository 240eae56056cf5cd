/*
 * Creates a window record for this process in the desktop state and returns the handle that
 * controls it. The record is added and adjusted under one lock, and the resulting notifications
 * are sent after it is released.
 */
#include "Platform/Simulated/SimulatedOwnWindows.hpp"

#include "Platform/Simulated/SimulatedOwnWindow.hpp"

namespace ovra::sim {

SimulatedOwnWindows::SimulatedOwnWindows(std::shared_ptr<DesktopState> state) : state_(std::move(state)) {}

std::unique_ptr<platform::OwnWindow> SimulatedOwnWindows::makeWindow(
    const platform::OwnWindowConfiguration& configuration) {
    Outbox outbox;
    std::uint32_t number = 0;
    {
        std::lock_guard lock(state_->mutex);
        const double height = state_->primaryHeight();
        const Rect& frame = configuration.frame;
        WindowSpec spec;
        // Callers measure y upwards from the bottom of the primary display, the desktop downwards
        // from its top.
        spec.frame = Rect(frame.minX(), height - frame.maxY(), frame.width(), frame.height());
        spec.layer = configuration.level;
        spec.joinsAllSpaces = configuration.joinsAllSpaces;
        spec.hasMinimizeButton = false;
        spec.hasZoomButton = false;
        number = state_->addWindow(state_->options.ownProcessIdentifier, spec, true, outbox);
        if (WindowRecord* window = state_->findWindow(number)) {
            // A new window starts hidden until its owner orders it in. Doing this under the lock
            // that added it keeps others from seeing it shown in between.
            window->isOrderedIn = false;
            window->ignoresMouseEvents = configuration.ignoresMouseEvents;
        }
    }
    state_->send(outbox);
    return std::make_unique<SimulatedOwnWindow>(state_, number);
}

}  // namespace ovra::sim
