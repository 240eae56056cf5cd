#pragma once

#include <memory>

#include "Platform/EventMonitors.hpp"
#include "Platform/Simulated/DesktopState.hpp"

namespace ovra::sim {

// Global mouse monitors fed by the simulated pointer and its buttons.
class SimulatedEventMonitors final : public platform::EventMonitors {
public:
    explicit SimulatedEventMonitors(std::shared_ptr<DesktopState> state);
    std::optional<platform::Subscription> addGlobalMonitor(platform::MouseEventKind kind, Handler handler) override;

private:
    std::shared_ptr<DesktopState> state_;
};

}  // namespace ovra::sim
