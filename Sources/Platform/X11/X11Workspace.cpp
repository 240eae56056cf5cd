#include "Platform/X11/X11Workspace.hpp"

#include <unistd.h>

namespace ovra::x11 {

X11Workspace::X11Workspace(std::shared_ptr<X11ClientRegistry> registry) : registry_(std::move(registry)) {
    for (const auto& application : registry_->applications()) {
        seen_[application.processIdentifier] = runningApplication(application);
    }
    // Added before any observation, so it has remembered an application before they hear of it.
    listenerToken_ = registry_->addListener([this](const X11ClientEvent& event) { remember(event); });
}

platform::RunningApplication X11Workspace::runningApplication(const X11Application& application) {
    platform::RunningApplication result;
    result.processIdentifier = application.processIdentifier;
    if (!application.className.empty()) {
        result.bundleIdentifier = application.className;
        result.localizedName = application.className;
    }
    return result;
}

void X11Workspace::remember(const X11ClientEvent& event) {
    if (event.change != X11ClientChange::applicationLaunched) return;
    if (auto application = runningApplication(event.processIdentifier)) seen_[event.processIdentifier] = *application;
}

std::vector<platform::RunningApplication> X11Workspace::runningApplications() const {
    std::vector<platform::RunningApplication> result;
    for (const auto& application : registry_->applications()) result.push_back(runningApplication(application));
    return result;
}

std::optional<platform::RunningApplication> X11Workspace::runningApplication(std::int32_t processIdentifier) const {
    for (const auto& application : registry_->applications()) {
        if (application.processIdentifier == processIdentifier) return runningApplication(application);
    }
    return std::nullopt;
}

std::optional<platform::RunningApplication> X11Workspace::frontmostApplication() const {
    const auto active = registry_->client(registry_->rootState().activeWindow);
    if (!active) return std::nullopt;
    return runningApplication(active->processIdentifier);
}

std::int32_t X11Workspace::currentProcessIdentifier() const { return static_cast<std::int32_t>(::getpid()); }

platform::Subscription X11Workspace::observe(platform::WorkspaceNotification notification, Handler handler) {
    using platform::WorkspaceNotification;
    auto token = registry_->addListener([this, notification, handler = std::move(handler)](const X11ClientEvent& event) {
        auto named = [&]() -> std::optional<platform::RunningApplication> {
            if (auto running = runningApplication(event.processIdentifier)) return running;
            auto found = seen_.find(event.processIdentifier);
            if (found == seen_.end()) return std::nullopt;
            return found->second;
        };
        switch (event.change) {
            case X11ClientChange::applicationLaunched:
                if (notification == WorkspaceNotification::didLaunchApplication) handler(named());
                break;
            case X11ClientChange::applicationTerminated:
                if (notification == WorkspaceNotification::didTerminateApplication) handler(named());
                break;
            case X11ClientChange::frontmostApplicationChanged:
                if (notification == WorkspaceNotification::didActivateApplication && event.processIdentifier != 0) {
                    handler(named());
                }
                break;
            case X11ClientChange::currentDesktopChanged:
                if (notification == WorkspaceNotification::activeSpaceDidChange) handler(std::nullopt);
                break;
            default:
                break;
        }
    });
    return platform::Subscription(std::move(token));
}

}  // namespace ovra::x11
