/*
 * Gathers the general settings. Most controls are built anew on each call and bound to the
 * preferences, while start at login and the command-line tool keep a local copy of outside state.
 * The updater, the login item and the tool are held by reference, so they must outlive the pane,
 * and the pane must outlive the controls it returns.
 */
#include "Ovra/ViewModels/Settings/GeneralPane.hpp"

namespace ovra {

GeneralPane::GeneralPane(PreferencesStore& store, platform::SoftwareUpdater& updater, LoginItem& loginItem,
                         const CommandLineTool& commandLineTool, std::string version)
    : preferences_(store),
      updater_(updater),
      loginItem_(loginItem),
      version_(std::move(version)),
      startsAtLogin_(loginItem.isEnabled()),
      commandLineTool_(commandLineTool) {}

// The result of the change is kept on each call, replacing the previous one. The state is then
// asked for again instead of taken from `enabled`, because the request may not have taken effect.
// Apart from construction, this is where `startsAtLogin_` is refreshed.
void GeneralPane::setStartsAtLogin(bool enabled) {
    loginItemFailure_ = loginItem_.setEnabled(enabled);
    startsAtLogin_ = loginItem_.isEnabled();
}

// The picker matches by value, so the order of the options sets only what is shown and which index
// selects what: index 1 stores beta.
PickerControl GeneralPane::updateChannel() {
    return preferencePicker<UpdateChannel>(preferences_, "Update channel", &Preferences::updateChannel,
                                           {{"Stable", UpdateChannel::stable}, {"Beta", UpdateChannel::beta}});
}

// Passes the request on and keeps no result in the pane.
void GeneralPane::checkForUpdates() { updater_.checkForUpdates(); }

ToggleControl GeneralPane::animateScrolling() {
    return preferenceToggle(preferences_, "Animate scrolling", &Preferences::animationsEnabled);
}

// The titles are paired with the modes here, so reordering the list does not change what is
// stored.
PickerControl GeneralPane::centreFocusedColumn() {
    return preferencePicker<CenteringMode>(preferences_, "Centre the focused column", &Preferences::centeringMode,
                                           {{"Never", CenteringMode::never},
                                            {"When the strip overflows", CenteringMode::onOverflow},
                                            {"Always", CenteringMode::always}});
}

ToggleControl GeneralPane::keepClearOfDock() {
    return preferenceToggle(preferences_, "Keep windows clear of a Dock at the side of the display",
                            &Preferences::keepsWindowsClearOfDock);
}

ToggleControl GeneralPane::showMinimap() {
    return preferenceToggle(preferences_, "Show the strip minimap while navigating", &Preferences::minimapEnabled);
}

ToggleControl GeneralPane::keepFloatingAbove() {
    return preferenceToggle(preferences_, "Keep floating windows above the windows they cover",
                            &Preferences::keepsFloatingWindowsAbove);
}

ToggleControl GeneralPane::focusFollowsMouse() {
    return preferenceToggle(preferences_, "Focus follows mouse", &Preferences::focusFollowsMouse);
}

ToggleControl GeneralPane::mouseFollowsFocus() {
    return preferenceToggle(preferences_, "Mouse follows focus", &Preferences::mouseFollowsFocus);
}

// The stored number is the finger count itself, not the option's index: choosing index 1 writes 3,
// and 0 means off. A stored count outside the list, such as 5, selects no option and stays stored
// until the user picks one.
PickerControl GeneralPane::swipeFingers() {
    return preferencePicker<std::int64_t>(preferences_, "Scroll the strip with a trackpad swipe",
                                          &Preferences::swipeFingerCount,
                                          {{"Off", 0}, {"Three fingers", 3}, {"Four fingers", 4}});
}

}  // namespace ovra
