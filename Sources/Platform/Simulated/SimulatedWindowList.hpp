#pragma once

#include <memory>

#include "Platform/Simulated/DesktopState.hpp"
#include "Platform/WindowList.hpp"

namespace ovra::sim {

// The window server's list of the simulated desktop: other applications' windows, ours, the
// menu bars, the Dock and the desktop pictures.
class SimulatedWindowList final : public platform::WindowList {
public:
    explicit SimulatedWindowList(std::shared_ptr<DesktopState> state);
    std::optional<std::vector<platform::WindowListEntry>> copyWindowInfo(std::uint32_t options) const override;

private:
    std::shared_ptr<DesktopState> state_;
};

}  // namespace ovra::sim
