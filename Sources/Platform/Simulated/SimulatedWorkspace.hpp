#pragma once

#include <memory>

#include "Platform/Simulated/DesktopState.hpp"
#include "Platform/Workspace.hpp"

namespace ovra::sim {

// The running applications of the simulated desktop (the Dock and this process among them).
class SimulatedWorkspace final : public platform::Workspace {
public:
    explicit SimulatedWorkspace(std::shared_ptr<DesktopState> state);
    std::vector<platform::RunningApplication> runningApplications() const override;
    std::optional<platform::RunningApplication> runningApplication(std::int32_t processIdentifier) const override;
    std::optional<platform::RunningApplication> frontmostApplication() const override;
    std::int32_t currentProcessIdentifier() const override;
    platform::Subscription observe(platform::WorkspaceNotification notification, Handler handler) override;

private:
    std::shared_ptr<DesktopState> state_;
};

}  // namespace ovra::sim
