#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Ovra/ViewModels/GuidedStart/GuidedStartEnvironment.hpp"
#include "Ovra/ViewModels/PracticeStrip.hpp"
#include "Platform/DistributedNotificationCenter.hpp"
#include "Support/RecordedEngineLog.hpp"
#include "Support/TemporaryDirectory.hpp"
#include "Support/TemporaryPreferencesStore.hpp"
#include "System/SimulatedMac.hpp"

namespace ovra::test {

// Records what the guided start hands the application controller, in order.
class RecordingPracticeHost final : public PracticeStripHost {
public:
    void setPracticeStrip(PracticeStrip* practice) override {
        current = practice;
        calls.push_back(practice ? "practice" : "none");
    }
    void registerHotkeys() override { calls.push_back("register"); }

    PracticeStrip* current = nullptr;
    std::vector<std::string> calls;
};

// Records the fixes asked for; screen capture is refused unless the test grants it.
class RecordingSetupActions final : public SetupActions {
public:
    void promptForAccessibility() override { calls.push_back("prompt accessibility"); }
    bool requestScreenCapture() override {
        calls.push_back("request screen capture");
        return grantsScreenCapture;
    }
    void open(const std::string& address) override { calls.push_back("open " + address); }
    void terminateApplications(const std::vector<std::string>& bundleIdentifiers) override {
        std::string call = "terminate";
        for (const auto& identifier : bundleIdentifiers) call += " " + identifier;
        calls.push_back(call);
    }

    bool grantsScreenCapture = false;
    std::vector<std::string> calls;
};

// A simulated Mac with every setup check satisfied, a settings store and a setup monitor.
struct GuidedStartFixture {
    GuidedStartFixture() { mac.loop.runUntilIdle(); }

    GuidedStartEnvironment environment() { return {*store, monitor, host, actions, mac.loop}; }

    // Makes a setup check fail and has the monitor publish it.
    void refuseAccessibility() {
        mac.desktop.setTrusted(false);
        monitor.refresh();
        mac.loop.runUntilIdle();
    }

    RecordedEngineLog log;
    SimulatedMac mac;
    TemporaryPreferencesStore store{log};
    TemporaryDirectory notificationDirectory;
    platform::DistributedNotificationCenter notifications{mac.loop, notificationDirectory.path()};
    SystemSetupMonitor monitor{*store, mac.environment(), notifications, mac.loop, log};
    RecordingPracticeHost host;
    RecordingSetupActions actions;
};

}  // namespace ovra::test
