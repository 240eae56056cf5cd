#pragma once

#include <memory>

#include "Ovra/ApplicationServices.hpp"
#include "Platform/Simulated/Desktop.hpp"
#include "Platform/Simulated/SimulatedHotKeyService.hpp"
#include "Platform/Simulated/SimulatedPreferenceDomains.hpp"
#include "Platform/Simulated/SimulatedScreenCaptureAccess.hpp"
#include "Platform/Simulated/SimulatedSoftwareUpdater.hpp"
#include "Platform/Simulated/SimulatedTrackpad.hpp"

namespace ovra {

// The system the application runs on here: the simulated desktop with its hot keys, trackpad,
// preference domains and updater, on the application's main run loop and the real clocks.
class SimulatedSystem {
public:
    // The run loop and the notification center must outlive the system.
    SimulatedSystem(platform::RunLoop& mainRunLoop, platform::DistributedNotificationCenter& notifications,
                    std::shared_ptr<platform::LogSink> log);
    SimulatedSystem(const SimulatedSystem&) = delete;
    SimulatedSystem& operator=(const SimulatedSystem&) = delete;

    ApplicationServices services();

    sim::Desktop& desktop() { return desktop_; }
    sim::SimulatedHotKeyService& hotKeys() { return *hotKeys_; }
    sim::SimulatedTrackpad& trackpad() { return *trackpad_; }

private:
    platform::RunLoop& mainRunLoop_;
    platform::DistributedNotificationCenter& notifications_;
    std::shared_ptr<platform::LogSink> log_;
    std::shared_ptr<const platform::Clock> clock_;
    sim::Desktop desktop_;
    std::shared_ptr<sim::SimulatedHotKeyService> hotKeys_;
    std::shared_ptr<sim::SimulatedTrackpad> trackpad_;
    std::shared_ptr<sim::SimulatedScreenCaptureAccess> screenCapture_;
    std::shared_ptr<sim::SimulatedPreferenceDomains> preferenceDomains_;
};

}  // namespace ovra
