/*
 * Presents the registry's applications as running applications and its events as workspace
 * notifications. Queries read the registry afresh, while `seen_` keeps the last known description
 * of each application for events about one that has gone. The constructor fills that map and then
 * registers the listener that extends it on each launch; `observe` adds one further listener for
 * each subscription. These listeners share the map and hold the registry weakly.
 */
#include "Platform/X11/X11Workspace.hpp"

#include <unistd.h>

namespace ovra::x11 {

X11Workspace::X11Workspace(std::shared_ptr<X11ClientRegistry> registry) : registry_(std::move(registry)) {
    for (const auto& application : registry_->applications()) {
        (*seen_)[application.processIdentifier] = runningApplication(application);
    }
    // Added before any observation, so it has remembered an application before they hear of it.
    std::weak_ptr<X11ClientRegistry> weakRegistry = registry_;
    // The registry keeps the listener, so a strong reference in it would make a cycle and keep the
    // registry alive for good. The map is held strongly because it must last as long as the
    // listeners that read it.
    listenerToken_ = registry_->addListener([weakRegistry, seen = seen_](const X11ClientEvent& event) {
        auto registry = weakRegistry.lock();
        if (!registry || event.change != X11ClientChange::applicationLaunched) return;
        // Nothing is erased on termination, since the entry is needed just then. A process
        // identifier used again is overwritten here at its next launch.
        if (auto application = named(*registry, *seen, event.processIdentifier)) (*seen)[event.processIdentifier] = *application;
    });
}

platform::RunningApplication X11Workspace::runningApplication(const X11Application& application) {
    platform::RunningApplication result;
    result.processIdentifier = application.processIdentifier;
    // The class name serves as both identifier and name; without one, both keep their defaults and
    // only the process identifier tells the application apart.
    if (!application.className.empty()) {
        result.bundleIdentifier = application.className;
        result.localizedName = application.className;
    }
    return result;
}

std::optional<platform::RunningApplication> X11Workspace::named(const X11ClientRegistry& registry, const Seen& seen,
                                                                std::int32_t processIdentifier) {
    // The running applications come first, so a reused process identifier gives the present
    // application and not the remembered one.
    for (const auto& application : registry.applications()) {
        if (application.processIdentifier == processIdentifier) return runningApplication(application);
    }
    auto found = seen.find(processIdentifier);
    // None when the application is neither running nor was ever remembered; an observer's handler
    // then gets none as well.
    if (found == seen.end()) return std::nullopt;
    return found->second;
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
    // The active window may belong to no client the registry knows, for instance when nothing has
    // the focus; there is then no frontmost application.
    const auto active = registry_->client(registry_->rootState().activeWindow);
    if (!active) return std::nullopt;
    return runningApplication(active->processIdentifier);
}

std::int32_t X11Workspace::currentProcessIdentifier() const { return static_cast<std::int32_t>(::getpid()); }

platform::Subscription X11Workspace::observe(platform::WorkspaceNotification notification, Handler handler) {
    using platform::WorkspaceNotification;
    std::weak_ptr<X11ClientRegistry> weakRegistry = registry_;
    // The token is moved into the returned subscription and not kept here, so the registration
    // does not depend on the workspace's lifetime.
    auto token = registry_->addListener([weakRegistry, seen = seen_, notification,
                                         handler = std::move(handler)](const X11ClientEvent& event) {
        auto registry = weakRegistry.lock();
        if (!registry) return;
        auto heard = [&](WorkspaceNotification kind) {
            // The application is looked up only when the kind matches, so events of other kinds
            // cost a subscription no search.
            if (kind == notification) handler(named(*registry, *seen, event.processIdentifier));
        };
        switch (event.change) {
            case X11ClientChange::applicationLaunched:
                heard(WorkspaceNotification::didLaunchApplication);
                break;
            case X11ClientChange::applicationTerminated:
                heard(WorkspaceNotification::didTerminateApplication);
                break;
            case X11ClientChange::frontmostApplicationChanged:
                // Focus that went to no window activates no application.
                if (event.processIdentifier != 0) heard(WorkspaceNotification::didActivateApplication);
                break;
            case X11ClientChange::currentDesktopChanged:
                // A desktop change concerns no one application, so the handler gets none and
                // `heard`, which would look one up, is bypassed.
                if (notification == WorkspaceNotification::activeSpaceDidChange) handler(std::nullopt);
                break;
            default:
                break;
        }
    });
    return platform::Subscription(std::move(token));
}

}  // namespace ovra::x11
