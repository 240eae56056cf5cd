#pragma once

#include <string>

#include "Ovra/ViewModels/GuidedStart/SetupActions.hpp"
#include "Ovra/ViewModels/Settings/ShortcutRecordingHost.hpp"
#include "Ovra/ModelContextProtocol/ModelContextServer.hpp"
#include "Ovra/Preferences/PreferencesStore.hpp"
#include "Ovra/System/CommandLineTool.hpp"
#include "Ovra/System/LoginItem.hpp"
#include "Ovra/System/SystemSetupMonitor.hpp"
#include "Platform/DisplayList.hpp"
#include "Platform/SoftwareUpdater.hpp"
#include "Platform/Workspace.hpp"

namespace ovra {

// What the settings window's panes are built from; the application controller owns all of it
// for the life of the process.
struct SettingsEnvironment {
    PreferencesStore& store;
    platform::SoftwareUpdater& updater;
    LoginItem& loginItem;
    const CommandLineTool& commandLineTool;
    // The bundle's short version text, empty when it has none.
    std::string version;
    platform::DisplayList& displayList;
    const platform::Workspace& workspace;
    ShortcutRecordingHost& recordingHost;
    // The MCP server and Mac setup panes stay empty without these.
    const ModelContextServer* modelContextServer = nullptr;
    SystemSetupMonitor* setupMonitor = nullptr;
    SetupActions* setupActions = nullptr;
};

}  // namespace ovra
