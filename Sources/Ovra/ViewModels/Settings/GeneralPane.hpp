#pragma once

#include <optional>
#include <string>

#include "Ovra/ViewModels/Settings/CommandLineToolSection.hpp"
#include "Ovra/ViewModels/Settings/FormControls.hpp"
#include "Ovra/System/LoginItem.hpp"
#include "Platform/SoftwareUpdater.hpp"

namespace ovra {

// The first pane: start at login, updates, navigation, the command-line tool and the pointer.
class GeneralPane {
public:
    static constexpr const char* startAtLoginTitle = "Start at login, and restart after a failure";

    // `version` is the bundle's short version text, empty when it has none.
    GeneralPane(PreferencesStore& store, platform::SoftwareUpdater& updater, LoginItem& loginItem,
                const CommandLineTool& commandLineTool, std::string version);
    GeneralPane(const GeneralPane&) = delete;
    GeneralPane& operator=(const GeneralPane&) = delete;

    ObservedPreferences& preferences() { return preferences_; }

    // Start at login follows what the login item reports after each change, so a change the
    // system refused springs back and its error shows in red below the toggle.
    bool startsAtLogin() const { return startsAtLogin_; }
    const std::optional<std::string>& loginItemFailure() const { return loginItemFailure_; }
    void setStartsAtLogin(bool enabled);

    PickerControl updateChannel();
    std::string versionLabel() const { return "Version " + version_; }
    void checkForUpdates();
    static constexpr const char* updatesFooter =
        "Beta versions arrive earlier and can have problems. When you return to Stable, Ovra keeps the "
        "version it has until the next stable release.";

    ToggleControl animateScrolling();
    PickerControl centreFocusedColumn();
    ToggleControl keepClearOfDock();
    ToggleControl showMinimap();
    ToggleControl keepFloatingAbove();

    CommandLineToolSection& commandLineTool() { return commandLineTool_; }

    ToggleControl focusFollowsMouse();
    ToggleControl mouseFollowsFocus();
    PickerControl swipeFingers();

private:
    ObservedPreferences preferences_;
    platform::SoftwareUpdater& updater_;
    LoginItem& loginItem_;
    std::string version_;
    bool startsAtLogin_;
    std::optional<std::string> loginItemFailure_;
    CommandLineToolSection commandLineTool_;
};

}  // namespace ovra
