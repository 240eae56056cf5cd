#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Published.hpp"

namespace ovra::platform {

// Regular applications have a Dock icon and windows worth managing; accessory ones (menu-bar
// applications) may have windows but no Dock icon; prohibited ones have no user interface.
enum class ActivationPolicy { regular, accessory, prohibited };

// A snapshot of one running application.
struct RunningApplication {
    std::int32_t processIdentifier = 0;
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> localizedName;
    ActivationPolicy activationPolicy = ActivationPolicy::regular;
    bool isHidden = false;

    friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

enum class WorkspaceNotification {
    didLaunchApplication,
    didTerminateApplication,
    didActivateApplication,
    activeSpaceDidChange,
};

// The running applications and the workspace's notifications. Main thread only.
class Workspace {
public:
    // Receives the application the notification names; none when it names none (the active
    // Space change).
    using Handler = std::function<void(const std::optional<RunningApplication>& application)>;

    virtual ~Workspace() = default;
    // In launch order.
    virtual std::vector<RunningApplication> runningApplications() const = 0;
    virtual std::optional<RunningApplication> runningApplication(std::int32_t processIdentifier) const = 0;
    // The application that receives key events; none when there is none.
    virtual std::optional<RunningApplication> frontmostApplication() const = 0;
    // The process identifier of this very process.
    virtual std::int32_t currentProcessIdentifier() const = 0;
    // Delivers on the main run loop until the subscription is cancelled or destroyed.
    virtual Subscription observe(WorkspaceNotification notification, Handler handler) = 0;
};

}  // namespace ovra::platform
