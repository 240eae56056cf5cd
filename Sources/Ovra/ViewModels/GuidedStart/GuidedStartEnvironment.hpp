#pragma once

#include "Ovra/ViewModels/GuidedStart/PracticeStripHost.hpp"
#include "Ovra/ViewModels/GuidedStart/SetupActions.hpp"
#include "Ovra/Preferences/PreferencesStore.hpp"
#include "Ovra/System/SystemSetupMonitor.hpp"
#include "Platform/RunLoop.hpp"

namespace ovra {

// What the guided start is built from; the application controller owns all of it for the
// life of the process.
struct GuidedStartEnvironment {
    PreferencesStore& store;
    SystemSetupMonitor& setupMonitor;
    PracticeStripHost& practiceHost;
    SetupActions& setupActions;
    platform::RunLoop& runLoop;
};

}  // namespace ovra
