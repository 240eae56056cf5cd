/*
 * Builds the list of setup conditions from permissions, stored system preferences and running
 * applications. Nothing is cached between calls except the constant tables, so a caller compares
 * two lists to notice a change. Preferences are read through helpers that keep "nothing stored"
 * apart from a stored value, because the condition decides what a missing value means. The domains
 * and keys read here are the same ones handed out for observation, and a new preference check has
 * to extend both places.
 */
#include "Ovra/System/SystemSetupCheck.hpp"

#include <algorithm>
#include <map>

namespace ovra {
namespace {

constexpr const char* desktopSettings = "x-apple.systempreferences:com.apple.Desktop-Settings.extension";
constexpr const char* spacesDomain = "com.apple.spaces";
constexpr const char* windowManagerDomain = "com.apple.WindowManager";
// The built-in and the Bluetooth trackpad store their gestures separately, so each key is looked
// up in both domains.
const std::vector<std::string> trackpadDomains = {"com.apple.AppleMultitouchTrackpad",
                                                  "com.apple.driver.AppleBluetoothMultitouch.trackpad"};
// Keyed by the number of fingers. A count without an entry has no system gesture to conflict with.
const std::map<std::int64_t, std::string> swipeKeys = {{3, "TrackpadThreeFingerHorizSwipeGesture"},
                                                       {4, "TrackpadFourFingerHorizSwipeGesture"}};

// None for a missing value and also for one of another type, so a number stored under the key is
// not taken for true or false.
std::optional<bool> booleanValue(platform::PreferenceDomains& preferences, const std::string& domain,
                                 const std::string& key) {
    auto value = preferences.value(domain, key);
    if (!value) return std::nullopt;
    if (auto* boolean = std::get_if<bool>(&*value)) return *boolean;
    return std::nullopt;
}

// Whether the system itself takes the horizontal swipe with that many fingers. Nothing
// stored means the system's default, which takes it.
bool swipeConflicts(platform::PreferenceDomains& preferences, std::int64_t fingerCount) {
    auto key = swipeKeys.find(fingerCount);
    if (key == swipeKeys.end()) return false;
    bool found = false;
    for (const auto& domain : trackpadDomains) {
        auto value = preferences.value(domain, key->second);
        auto* integer = value ? std::get_if<std::int64_t>(&*value) : nullptr;
        // A value that is missing or no integer says nothing about this trackpad; the other domain
        // may still decide.
        if (!integer) continue;
        found = true;
        // One trackpad that takes the swipe is enough: 0 in the first domain and 2 in the second
        // is a conflict.
        if (*integer != 0) return true;
    }
    // Reached when no domain holds a value other than 0. With at least one stored 0 the swipe is
    // free; with nothing stored the default applies and it is taken.
    return !found;
}

std::string swipeTitle(std::int64_t fingerCount) {
    if (fingerCount == 4) return "Four-finger swipe is free for Ovra";
    if (fingerCount == 3) return "Three-finger swipe is free for Ovra";
    return "Trackpad swipe is free for Ovra";
}

// Finds the running applications that are in the conflict table. Identifiers must match exactly,
// and applications without one are passed over. The identifiers and names grow together, so both
// lists have the same order.
SystemSetupCheck otherWindowManagers(const platform::Workspace& workspace) {
    std::vector<std::string> found;
    std::vector<std::string> names;
    const auto& table = SystemSetupCheck::conflictingApplicationTable();
    for (const auto& application : workspace.runningApplications()) {
        if (!application.bundleIdentifier) continue;
        const std::string& identifier = *application.bundleIdentifier;
        // One entry however many copies run.
        if (std::find(found.begin(), found.end(), identifier) != found.end()) continue;
        for (const auto& [bundleIdentifier, name] : table) {
            if (bundleIdentifier != identifier) continue;
            found.push_back(identifier);
            names.push_back(name);
        }
    }
    std::string explanation = "Two window managers would move the same windows.";
    if (!names.empty()) {
        explanation = "Quit ";
        // With Rectangle and Magnet running, the text reads "Quit Rectangle, Magnet, which also
        // moves windows."
        for (std::size_t index = 0; index < names.size(); ++index) {
            if (index > 0) explanation += ", ";
            explanation += names[index];
        }
        explanation += ", which also moves windows.";
    }
    // Read before the list is moved into the result, since a moved-from vector no longer tells
    // whether something was found. No settings address goes with this check: the remedy is to quit
    // the application.
    const bool satisfied = found.empty();
    return {SystemSetupCheck::Kind::otherWindowManagers, std::move(found), "No other window manager is running",
            std::move(explanation), satisfied, std::nullopt};
}

}  // namespace

const std::vector<SystemSetupCheck::PreferenceKey>& SystemSetupCheck::observedPreferences() {
    // Built once, on the first call: two domains with two swipe keys each and three single keys
    // make seven pairs. Both finger counts are included, so a change of the chosen count needs no
    // new observation.
    static const std::vector<PreferenceKey> pairs = [] {
        std::vector<PreferenceKey> result;
        for (const auto& domain : trackpadDomains) {
            for (const auto& [count, key] : swipeKeys) result.emplace_back(domain, key);
        }
        result.emplace_back(spacesDomain, "spans-displays");
        result.emplace_back(windowManagerDomain, "GloballyEnabled");
        result.emplace_back(windowManagerDomain, "EnableTilingByEdgeDrag");
        return result;
    }();
    return pairs;
}

const std::vector<std::pair<std::string, std::string>>& SystemSetupCheck::conflictingApplicationTable() {
    // The first part is compared with the bundle identifier of a running application, the second
    // is only shown.
    static const std::vector<std::pair<std::string, std::string>> table = {
        {"com.knollsoft.Rectangle", "Rectangle"},
        {"com.knollsoft.Hookshot", "Rectangle Pro"},
        {"com.amethyst.Amethyst", "Amethyst"},
        {"bobko.aerospace", "AeroSpace"},
        {"com.crowdcafe.windowmagnet", "Magnet"},
        {"com.hegenberg.BetterSnapTool", "BetterSnapTool"},
        {"com.manytricks.Moom", "Moom"},
        {"com.mizage.Divvy", "Divvy"},
        {"com.divisiblebyzero.Spectacle", "Spectacle"},
    };
    return table;
}

// All four services of the environment must be set, as they are used without a test. The order of
// the calls below is the order of the list, and comparing two lists depends on it.
std::vector<SystemSetupCheck> SystemSetupCheck::all(const Environment& environment, std::int64_t swipeFingerCount) {
    auto& preferences = *environment.preferences;
    std::vector<SystemSetupCheck> checks;
    checks.push_back({Kind::accessibility, {}, "Accessibility permission",
                      "Ovra needs this permission to move and resize windows.",
                      environment.accessibility->isProcessTrusted(false),
                      "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"});
    checks.push_back({Kind::screenRecording, {}, "Screen Recording permission",
                      "The overview needs this permission to show each window.", environment.screenCapture->preflight(),
                      "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture"});
    // Compared as an optional: a missing value differs from true, so the check holds unless the
    // displays are stored as one shared space.
    checks.push_back({Kind::separateSpaces, {}, "Displays have separate Spaces",
                      "Turn on “Displays have separate Spaces” in Desktop & Dock.",
                      booleanValue(preferences, spacesDomain, "spans-displays") != true, desktopSettings});
    // As above, a missing value counts as off.
    checks.push_back({Kind::stageManager, {}, "Stage Manager is off", "Turn off Stage Manager in Desktop & Dock.",
                      booleanValue(preferences, windowManagerDomain, "GloballyEnabled") != true, desktopSettings});
    // The other way round: only a stored false satisfies this check, and a missing value counts as
    // tiling being on.
    checks.push_back({Kind::edgeTiling, {}, "macOS window tiling is off",
                      "Turn off “Drag windows to screen edges to tile” in Desktop & Dock.",
                      booleanValue(preferences, windowManagerDomain, "EnableTilingByEdgeDrag") == false,
                      desktopSettings});
    // The title depends on the finger count. Going from 3 to 4 therefore changes the list even
    // when both swipes are free.
    checks.push_back({Kind::trackpadSwipe, {}, swipeTitle(swipeFingerCount),
                      "Change the full-screen app swipe in Trackpad › More Gestures.",
                      !swipeConflicts(preferences, swipeFingerCount),
                      "x-apple.systempreferences:com.apple.Trackpad-Settings.extension"});
    checks.push_back(otherWindowManagers(*environment.workspace));
    return checks;
}

}  // namespace ovra
