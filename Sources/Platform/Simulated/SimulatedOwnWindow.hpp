#pragma once

#include <cstdint>
#include <memory>

#include "Platform/OwnWindows.hpp"
#include "Platform/Simulated/DesktopState.hpp"

namespace ovra::sim {

// One of this process's windows in the simulated window server.
class SimulatedOwnWindow final : public platform::OwnWindow {
public:
    SimulatedOwnWindow(std::weak_ptr<DesktopState> state, std::uint32_t number);
    ~SimulatedOwnWindow() override;

    std::uint32_t windowNumber() const override { return number_; }
    bool isOnActiveSpace() const override;
    bool isVisible() const override;
    void orderFrontRegardless() override;
    void close() override;

private:
    std::weak_ptr<DesktopState> state_;
    std::uint32_t number_;
};

}  // namespace ovra::sim
