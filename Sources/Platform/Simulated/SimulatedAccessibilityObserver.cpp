/*
 * Registers and removes an observer's notifications in the desktop's registry, where the record
 * itself lives. Each method locks the weak reference first and then finds its entry by identifier,
 * so a vanished desktop or entry gives an error or no effect. Adding a notification goes through
 * SimulatedAccessibility::admit and can therefore block for the application's delay. Destroying
 * the object erases the entry together with its callback and registrations.
 */
#include "Platform/Simulated/SimulatedAccessibilityObserver.hpp"

#include "Platform/Simulated/SimulatedAccessibility.hpp"

namespace ovra::sim {

using platform::AXError;

SimulatedAccessibilityObserver::SimulatedAccessibilityObserver(std::weak_ptr<DesktopState> state,
                                                               std::uint64_t identifier,
                                                               std::int32_t processIdentifier)
    : state_(std::move(state)), identifier_(identifier), processIdentifier_(processIdentifier) {}

SimulatedAccessibilityObserver::~SimulatedAccessibilityObserver() {
    // Declared before the lock guard, so the mutex is released before this reference, possibly the
    // last one, lets the desktop go.
    auto state = state_.lock();
    if (!state) return;
    std::lock_guard lock(state->mutex);
    state->observers.erase(identifier_);
}

AXError SimulatedAccessibilityObserver::addNotification(const platform::AXUIElement& element,
                                                        const std::string& notification) {
    auto state = state_.lock();
    if (!state) return AXError::invalidObserver;
    // Checked before admit, so an element of another process fails at once without waiting.
    if (element.processIdentifier() != processIdentifier_) return AXError::illegalArgument;
    // Registering asks the application, so a hung one lets it time out.
    if (auto refused = SimulatedAccessibility::admit(*state, element, RequestKind::read, {}, std::nullopt, false)) {
        return *refused;
    }
    std::lock_guard lock(state->mutex);
    auto observer = state->observers.find(identifier_);
    if (observer == state->observers.end()) return AXError::invalidObserver;
    auto record = state->resolve(element);
    if (!record) return AXError::invalidElement;
    // The process is left out of the key because the check above has fixed it for this observer.
    const std::pair<std::uint64_t, std::string> key{element.identifier(), notification};
    if (ApplicationRecord* application = state->runningApplication(processIdentifier_)) {
        auto forced = application->registrationResults.find(notification);
        if (forced != application->registrationResults.end()) {
            // A forced success or notificationAlreadyRegistered also stores the registration, so
            // the state agrees with what the caller was told. Other forced results store nothing.
            // A forced success is returned even for a duplicate.
            if (forced->second == AXError::success || forced->second == AXError::notificationAlreadyRegistered) {
                observer->second.registrations.insert(key);
            }
            return forced->second;
        }
    }
    // The insert fails for a pair already present, so adding the same notification twice gives
    // success, then notificationAlreadyRegistered.
    if (!observer->second.registrations.insert(key).second) return AXError::notificationAlreadyRegistered;
    return AXError::success;
}

void SimulatedAccessibilityObserver::scheduleOnMainRunLoop() { setScheduled(true); }

void SimulatedAccessibilityObserver::unscheduleFromMainRunLoop() { setScheduled(false); }

// Only flips a flag in the registry entry; registrations stay as they are in both directions.
void SimulatedAccessibilityObserver::setScheduled(bool scheduled) {
    auto state = state_.lock();
    if (!state) return;
    std::lock_guard lock(state->mutex);
    auto observer = state->observers.find(identifier_);
    if (observer != state->observers.end()) observer->second.isScheduled = scheduled;
}

}  // namespace ovra::sim
