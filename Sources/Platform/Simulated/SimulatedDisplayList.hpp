#pragma once

#include <memory>

#include "Platform/DisplayList.hpp"
#include "Platform/Simulated/DesktopState.hpp"

namespace ovra::sim {

// The screen list of the simulated desktop, in screen coordinates (origin at the bottom-left
// of the primary display), converted from the desktop's top-left model.
class SimulatedDisplayList final : public platform::DisplayList {
public:
    explicit SimulatedDisplayList(std::shared_ptr<DesktopState> state);
    std::vector<platform::ScreenDescription> screens() const override;
    std::optional<std::string> displayUUID(std::uint32_t displayNumber) const override;
    bool screensHaveSeparateSpaces() const override;
    platform::Subscription observeScreenParameters(std::function<void()> handler) override;

private:
    std::shared_ptr<DesktopState> state_;
};

}  // namespace ovra::sim
