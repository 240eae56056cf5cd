/*
 * Gives the setup check tests a simulated system that passes every check, so that a test has to
 * change only the one thing it is about. The constructor stores the preferences that must be
 * present for that, and `environment()` hands the simulated parts to the checks.
 */
#pragma once

#include <memory>
#include <string>

#include "Ovra/System/SystemSetupCheck.hpp"
#include "Platform/ManualRunLoop.hpp"
#include "Platform/Simulated/Desktop.hpp"
#include "Platform/Simulated/SimulatedPreferenceDomains.hpp"
#include "Platform/Simulated/SimulatedScreenCaptureAccess.hpp"

namespace ovra::test {

// A simulated Mac on which every setup check is satisfied, until the test changes it.
struct SimulatedMac {
    static constexpr const char* trackpad = "com.apple.AppleMultitouchTrackpad";
    static constexpr const char* bluetoothTrackpad = "com.apple.driver.AppleBluetoothMultitouch.trackpad";

    SimulatedMac() {
        // Must be written as a Boolean: a missing value counts as tiling switched on.
        preferences->write("com.apple.WindowManager", "EnableTilingByEdgeDrag", false);
        for (const char* domain : {trackpad, bluetoothTrackpad}) {
            // A 64-bit integer 0 means the swipe is free; a Boolean would not be read as a number.
            preferences->write(domain, "TrackpadThreeFingerHorizSwipeGesture", std::int64_t{0});
        }
    }

    SystemSetupCheck::Environment environment() const {
        return {desktop.accessibility(), screenCapture, preferences, desktop.workspace()};
    }

    platform::ManualRunLoop loop;
    // Declared after `loop`, which it is built on, so it is also destroyed first.
    sim::Desktop desktop{loop};
    std::shared_ptr<sim::SimulatedScreenCaptureAccess> screenCapture =
        std::make_shared<sim::SimulatedScreenCaptureAccess>(true);
    std::shared_ptr<sim::SimulatedPreferenceDomains> preferences = std::make_shared<sim::SimulatedPreferenceDomains>();
};

}  // namespace ovra::test
