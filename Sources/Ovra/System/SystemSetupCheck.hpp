#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Accessibility.hpp"
#include "Platform/PreferenceDomains.hpp"
#include "Platform/ScreenCaptureAccess.hpp"
#include "Platform/Workspace.hpp"

namespace ovra {

// One condition of a Mac set up for a scrolling window manager: its title (a statement true
// when satisfied, also its identity), what to do about it, whether it holds now and the
// System Settings address of the fix.
struct SystemSetupCheck {
    enum class Kind {
        accessibility,
        screenRecording,
        separateSpaces,
        stageManager,
        edgeTiling,
        trackpadSwipe,
        otherWindowManagers,
    };

    // What the checks read.
    struct Environment {
        std::shared_ptr<platform::Accessibility> accessibility;
        std::shared_ptr<const platform::ScreenCaptureAccess> screenCapture;
        std::shared_ptr<platform::PreferenceDomains> preferences;
        std::shared_ptr<platform::Workspace> workspace;
    };

    using PreferenceKey = std::pair<std::string, std::string>;

    Kind kind = Kind::accessibility;
    // For otherWindowManagers: the bundle identifiers of the conflicting applications found
    // running, in the workspace's order.
    std::vector<std::string> conflictingApplications;
    std::string title;
    std::string explanation;
    bool isSatisfied = false;
    std::optional<std::string> settingsURL;

    friend bool operator==(const SystemSetupCheck&, const SystemSetupCheck&) = default;

    // The seven checks, read afresh, in a fixed order. Main thread.
    static std::vector<SystemSetupCheck> all(const Environment& environment, std::int64_t swipeFingerCount);

    // The (domain, key) pairs the checks read, for whoever watches them.
    static const std::vector<PreferenceKey>& observedPreferences();
    // Other vendors' window managers: bundle identifier and the name shown for it.
    static const std::vector<std::pair<std::string, std::string>>& conflictingApplicationTable();
};

}  // namespace ovra
