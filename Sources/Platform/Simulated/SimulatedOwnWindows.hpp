#pragma once

#include <memory>

#include "Platform/OwnWindows.hpp"
#include "Platform/Simulated/DesktopState.hpp"

namespace ovra::sim {

// Makes this process's windows inside the simulated window server.
class SimulatedOwnWindows final : public platform::OwnWindows {
public:
    explicit SimulatedOwnWindows(std::shared_ptr<DesktopState> state);
    std::unique_ptr<platform::OwnWindow> makeWindow(const platform::OwnWindowConfiguration& configuration) override;

private:
    std::shared_ptr<DesktopState> state_;
};

}  // namespace ovra::sim
