#pragma once

#include <cstdint>
#include <memory>

#include "Platform/AccessibilityObserver.hpp"
#include "Platform/Simulated/DesktopState.hpp"

namespace ovra::sim {

// An observer of the simulated desktop. It is known to the desktop only by its identifier in
// the desktop's registry, so a notification already posted finds nothing once it is gone.
class SimulatedAccessibilityObserver final : public platform::AccessibilityObserver {
public:
    SimulatedAccessibilityObserver(std::weak_ptr<DesktopState> state, std::uint64_t identifier,
                                   std::int32_t processIdentifier);
    ~SimulatedAccessibilityObserver() override;

    platform::AXError addNotification(const platform::AXUIElement& element, const std::string& notification) override;
    void scheduleOnMainRunLoop() override;
    void unscheduleFromMainRunLoop() override;

private:
    void setScheduled(bool scheduled);

    std::weak_ptr<DesktopState> state_;
    std::uint64_t identifier_;
    std::int32_t processIdentifier_;
};

}  // namespace ovra::sim
