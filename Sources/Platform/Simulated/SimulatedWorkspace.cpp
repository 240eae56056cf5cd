/*
 * Answers questions about running applications from the shared desktop state and registers
 * observers in it. The application queries hold the state's lock and return values of their own,
 * so a result does not follow later changes. An observer stays registered until the subscription
 * returned for it is let go.
 */
#include "Platform/Simulated/SimulatedWorkspace.hpp"

namespace ovra::sim {

SimulatedWorkspace::SimulatedWorkspace(std::shared_ptr<DesktopState> state) : state_(std::move(state)) {}

std::vector<platform::RunningApplication> SimulatedWorkspace::runningApplications() const {
    std::lock_guard lock(state_->mutex);
    std::vector<platform::RunningApplication> result;
    for (std::int32_t processIdentifier : state_->launchOrder) {
        // The result keeps launch order; an identifier with no running application behind it is
        // skipped.
        if (auto application = state_->runningApplication(processIdentifier)) result.push_back(application->info);
    }
    return result;
}

std::optional<platform::RunningApplication> SimulatedWorkspace::runningApplication(
    std::int32_t processIdentifier) const {
    std::lock_guard lock(state_->mutex);
    if (auto application = state_->runningApplication(processIdentifier)) return application->info;
    return std::nullopt;
}

std::optional<platform::RunningApplication> SimulatedWorkspace::frontmostApplication() const {
    std::lock_guard lock(state_->mutex);
    if (auto application = state_->runningApplication(state_->frontmost)) return application->info;
    return std::nullopt;
}

std::int32_t SimulatedWorkspace::currentProcessIdentifier() const { return state_->options.ownProcessIdentifier; }

platform::Subscription SimulatedWorkspace::observe(platform::WorkspaceNotification notification, Handler handler) {
    std::lock_guard lock(state_->mutex);
    const std::uint64_t identifier = state_->nextObserver++;
    state_->workspaceObservers[identifier] = WorkspaceObserverRecord{notification, std::move(handler)};
    std::weak_ptr<DesktopState> weakState = state_;
    // A shared pointer to null still runs its deleter when the last copy goes, which is what
    // removes the observer. The state is held weakly, so a subscription neither keeps the desktop
    // alive nor touches it afterwards.
    return platform::Subscription(std::shared_ptr<void>(nullptr, [weakState, identifier](void*) {
        if (auto state = weakState.lock()) {
            std::lock_guard lock(state->mutex);
            state->workspaceObservers.erase(identifier);
        }
    }));
}

}  // namespace ovra::sim
