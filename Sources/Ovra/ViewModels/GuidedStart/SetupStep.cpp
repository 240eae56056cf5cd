/*
 * Turns the monitor's setup checks into what the page shows and carries out the fix a user picks.
 * Published checks are copied into checks_, from which the counts and texts are computed on
 * request. A fix goes out through SetupActions and leaves checks_ untouched; the page changes when
 * the monitor publishes again.
 */
#include "Ovra/ViewModels/GuidedStart/SetupStep.hpp"

#include <algorithm>

namespace ovra {
namespace {

bool hasAddress(const SystemSetupCheck& check) {
    return check.settingsURL && SetupActions::isAddress(*check.settingsURL);
}

}  // namespace

SetupStep::SetupStep(SystemSetupMonitor& monitor, SetupActions& actions)
    : monitor_(monitor), actions_(actions), checks_(monitor.checks()) {
    // The monitor hands out new checks before it stores them: keep what it hands out.
    subscription_ = monitor_.checksPublisher().sink([this](const std::vector<SystemSetupCheck>& checks) {
        checks_ = checks;
        if (onChange) onChange();
    });
}

void SetupStep::appear() { monitor_.refresh(); }

int SetupStep::readyCount() const {
    return static_cast<int>(std::count_if(checks_.begin(), checks_.end(), [](const auto& check) { return check.isSatisfied; }));
}

bool SetupStep::isAllSet() const { return readyCount() == static_cast<int>(checks_.size()); }

double SetupStep::progress() const {
    // The floor of 1 prevents a division by zero: no checks give 0 / 1 = 0, while 5 of 7 give
    // about 0.71.
    return static_cast<double>(readyCount()) / static_cast<double>(std::max<std::size_t>(1, checks_.size()));
}

std::string SetupStep::progressText() const {
    // An empty list counts as all set too, since 0 equals 0.
    if (isAllSet()) return "All set";
    return std::to_string(readyCount()) + " of " + std::to_string(checks_.size()) + " ready";
}

// Works on the list passed in, not on checks_, so it needs no page object.
GuidedStartButton SetupStep::continueButton(const std::vector<SystemSetupCheck>& checks) {
    const bool ready = std::all_of(checks.begin(), checks.end(), [](const auto& check) { return check.isSatisfied; });
    if (ready) return {"Continue", GuidedStartButton::Style::borderedProminent, true};
    return {"Skip", GuidedStartButton::Style::bordered, false};
}

// Also decides whether fix() does anything, so a kind without a title here has no effect there.
std::optional<std::string> SetupStep::fixTitle(const SystemSetupCheck& check) {
    if (check.isSatisfied) return std::nullopt;
    using Kind = SystemSetupCheck::Kind;
    switch (check.kind) {
    case Kind::accessibility:
    case Kind::screenRecording: return "Grant Access";
    case Kind::separateSpaces:
    case Kind::stageManager:
    case Kind::edgeTiling:
    case Kind::trackpadSwipe:
        // These kinds have no other fix than opening their settings page, so without an address
        // there is no button.
        if (!hasAddress(check)) return std::nullopt;
        return "Open Settings";
    case Kind::otherWindowManagers: return "Quit";
    }
    return std::nullopt;
}

void SetupStep::fix(const SystemSetupCheck& check) {
    // Besides skipping satisfied checks, this ensures that settingsURL holds a value where the
    // settings kinds dereference it below.
    if (!fixTitle(check)) return;
    using Kind = SystemSetupCheck::Kind;
    switch (check.kind) {
    case Kind::accessibility: actions_.promptForAccessibility(); return;
    case Kind::screenRecording:
        // The settings page is the fallback, opened only when the request was not granted and the
        // address is usable.
        if (!actions_.requestScreenCapture() && hasAddress(check)) actions_.open(*check.settingsURL);
        return;
    case Kind::separateSpaces:
    case Kind::stageManager:
    case Kind::edgeTiling:
    case Kind::trackpadSwipe: actions_.open(*check.settingsURL); return;
    case Kind::otherWindowManagers: actions_.terminateApplications(check.conflictingApplications); return;
    }
}

}  // namespace ovra
