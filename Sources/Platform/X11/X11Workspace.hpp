#pragma once

#include <map>
#include <memory>

#include "Platform/Workspace.hpp"
#include "Platform/X11/X11ClientRegistry.hpp"

namespace ovra::x11 {

// The running applications on X11: the applications of the client registry (groups of
// client windows), launched when their first client appears in _NET_CLIENT_LIST and
// terminated when their last one leaves it, frontmost when they own _NET_ACTIVE_WINDOW.
// A change of _NET_CURRENT_DESKTOP is the change of the active Space. Main run loop only.
class X11Workspace final : public platform::Workspace {
public:
    explicit X11Workspace(std::shared_ptr<X11ClientRegistry> registry);

    std::vector<platform::RunningApplication> runningApplications() const override;
    std::optional<platform::RunningApplication> runningApplication(std::int32_t processIdentifier) const override;
    std::optional<platform::RunningApplication> frontmostApplication() const override;
    std::int32_t currentProcessIdentifier() const override;
    platform::Subscription observe(platform::WorkspaceNotification notification, Handler handler) override;

    static platform::RunningApplication runningApplication(const X11Application& application);

private:
    using Seen = std::map<std::int32_t, platform::RunningApplication>;
    // The application an event names: running, or as last seen (a terminated one).
    static std::optional<platform::RunningApplication> named(const X11ClientRegistry& registry, const Seen& seen,
                                                            std::int32_t processIdentifier);

    std::shared_ptr<X11ClientRegistry> registry_;
    // The applications as last seen, so that a terminated one can still be named; shared with
    // the subscriptions, which may outlive the workspace.
    std::shared_ptr<Seen> seen_ = std::make_shared<Seen>();
    std::shared_ptr<void> listenerToken_;
};

}  // namespace ovra::x11
