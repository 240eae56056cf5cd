#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Ovra/ViewModels/GuidedStart/SetupActions.hpp"
#include "Ovra/System/SystemSetupMonitor.hpp"

namespace ovra {

// The Mac Setup pane: one row per setup check as the monitor keeps them, with what to change
// and a button to the System Settings page when a check fails. It changes nothing itself.
class MacSetupPane {
public:
    static constexpr const char* footer = "This list updates when one of these macOS settings changes.";
    static constexpr const char* openSettingsTitle = "Open Settings";

    struct Row {
        std::string title;
        // Only while the check fails.
        std::optional<std::string> explanation;
        bool isSatisfied = false;
        // Only for a failing check with an address that parses.
        std::optional<std::string> settingsAddress;
    };

    MacSetupPane(SystemSetupMonitor& monitor, SetupActions& actions);
    MacSetupPane(const MacSetupPane&) = delete;
    MacSetupPane& operator=(const MacSetupPane&) = delete;

    // The list comes into view: the system settings are read again at once.
    void appear();
    std::vector<Row> rows() const;
    void openSettings(const Row& row);

    // Runs after the monitor published new checks.
    std::function<void()> onChange;

private:
    SystemSetupMonitor& monitor_;
    SetupActions& actions_;
    std::vector<SystemSetupCheck> checks_;
    platform::Subscription subscription_;
};

}  // namespace ovra
