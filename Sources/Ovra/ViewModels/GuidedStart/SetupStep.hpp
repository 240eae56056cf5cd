#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Ovra/ViewModels/GuidedStart/GuidedStartButton.hpp"
#include "Ovra/ViewModels/GuidedStart/SetupActions.hpp"
#include "Ovra/System/SystemSetupMonitor.hpp"

namespace ovra {

// The guided start's page of Mac setup checks: how many are ready, one row per check with the
// fix the check's kind offers, and the continue button. Main thread only.
class SetupStep {
public:
    SetupStep(SystemSetupMonitor& monitor, SetupActions& actions);
    SetupStep(const SetupStep&) = delete;
    SetupStep& operator=(const SetupStep&) = delete;

    // The page is shown: the checks are read afresh.
    void appear();

    const std::vector<SystemSetupCheck>& checks() const { return checks_; }
    int readyCount() const;
    bool isAllSet() const;
    // Satisfied checks out of all, against a total of at least 1.
    double progress() const;
    // "All set", or "5 of 7 ready".
    std::string progressText() const;

    // "Continue" (the Return key's) when every check holds, also when there are none; else "Skip".
    static GuidedStartButton continueButton(const std::vector<SystemSetupCheck>& checks);
    // The fix button of an unsatisfied check; none for a satisfied one, and none for a
    // settings page without a usable address.
    static std::optional<std::string> fixTitle(const SystemSetupCheck& check);
    void fix(const SystemSetupCheck& check);

    // Runs after the monitor published new checks.
    std::function<void()> onChange;

private:
    SystemSetupMonitor& monitor_;
    SetupActions& actions_;
    std::vector<SystemSetupCheck> checks_;
    platform::Subscription subscription_;
};

}  // namespace ovra
