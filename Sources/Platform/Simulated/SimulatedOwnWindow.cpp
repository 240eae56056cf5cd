#include "Platform/Simulated/SimulatedOwnWindow.hpp"

namespace ovra::sim {

SimulatedOwnWindow::SimulatedOwnWindow(std::weak_ptr<DesktopState> state, std::uint32_t number)
    : state_(std::move(state)), number_(number) {}

SimulatedOwnWindow::~SimulatedOwnWindow() { close(); }

bool SimulatedOwnWindow::isOnActiveSpace() const {
    auto state = state_.lock();
    if (!state) return false;
    std::lock_guard lock(state->mutex);
    const WindowRecord* window = state->findWindow(number_);
    if (!window || !window->isOrderedIn) return false;
    if (window->spec.joinsAllSpaces) return !state->displays.empty();
    return state->isSpaceActive(window->space);
}

bool SimulatedOwnWindow::isVisible() const {
    auto state = state_.lock();
    if (!state) return false;
    std::lock_guard lock(state->mutex);
    const WindowRecord* window = state->findWindow(number_);
    return window && window->isOrderedIn;
}

void SimulatedOwnWindow::orderFrontRegardless() {
    auto state = state_.lock();
    if (!state) return;
    std::lock_guard lock(state->mutex);
    WindowRecord* window = state->findWindow(number_);
    if (!window) return;
    window->isOrderedIn = true;
    state->raise(number_);
}

void SimulatedOwnWindow::close() {
    auto state = state_.lock();
    if (!state) return;
    Outbox outbox;
    {
        std::lock_guard lock(state->mutex);
        state->removeWindow(number_, outbox);
    }
    state->send(outbox);
}

}  // namespace ovra::sim
