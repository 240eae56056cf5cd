#pragma once

#include <memory>

#include "Platform/DisplayConfiguration.hpp"
#include "Platform/Simulated/DesktopState.hpp"

namespace ovra::sim {

// The window server's display configuration on the simulated desktop. A configuration that
// takes effect moves the displays, the windows on them along (each move posted), and posts
// the screen-parameter change, as the real one does.
class SimulatedDisplayConfiguration final : public platform::DisplayConfiguration {
public:
    explicit SimulatedDisplayConfiguration(std::shared_ptr<DesktopState> state);
    std::optional<std::vector<std::uint32_t>> activeDisplays(std::uint32_t capacity) const override;
    bool mirrorsAnotherDisplay(std::uint32_t display) const override;
    std::optional<std::string> displayUUID(std::uint32_t display) const override;
    Rect bounds(std::uint32_t display) const override;
    std::unique_ptr<Change> beginConfiguration() override;
    void restorePermanentConfiguration() override;

private:
    std::shared_ptr<DesktopState> state_;
};

}  // namespace ovra::sim
