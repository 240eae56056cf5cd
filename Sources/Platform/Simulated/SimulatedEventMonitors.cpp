/*
 * Adds mouse monitors to the shared desktop state and ties each one's lifetime to the subscription
 * it returns.
 */
#include "Platform/Simulated/SimulatedEventMonitors.hpp"

namespace ovra::sim {

SimulatedEventMonitors::SimulatedEventMonitors(std::shared_ptr<DesktopState> state) : state_(std::move(state)) {}

std::optional<platform::Subscription> SimulatedEventMonitors::addGlobalMonitor(platform::MouseEventKind kind,
                                                                               Handler handler) {
    std::lock_guard lock(state_->mutex);
    // An empty result means monitoring is unavailable. The handler is then dropped and no
    // identifier is used.
    if (!state_->eventMonitorsAvailable) return std::nullopt;
    // The counter is shared with the accessibility and screen observers, so an identifier is not
    // reused among the three registries.
    const std::uint64_t identifier = state_->nextObserver++;
    state_->eventMonitors[identifier] = EventMonitorRecord{kind, std::move(handler)};
    std::weak_ptr<DesktopState> weakState = state_;
    // The deleter runs despite the null pointer and erases the monitor, unless the desktop is
    // already gone.
    return platform::Subscription(std::shared_ptr<void>(nullptr, [weakState, identifier](void*) {
        if (auto state = weakState.lock()) {
            std::lock_guard lock(state->mutex);
            state->eventMonitors.erase(identifier);
        }
    }));
}

}  // namespace ovra::sim
