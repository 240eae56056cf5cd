/*
 * Lists the connected displays and lets window management be switched per display. The preferences
 * hold the UUIDs of the disabled displays only, so a display that was never listed counts as
 * enabled. A change of the screens runs `appear`, which reads the list again and then notifies.
 */
#include "Ovra/ViewModels/Settings/DisplaysPane.hpp"

#include <algorithm>

namespace ovra {

DisplaysPane::DisplaysPane(PreferencesStore& store, platform::DisplayList& displayList)
    : preferences_(store), displayList_(displayList), displays_(Display::connected(displayList)) {
    screenSubscription_ = displayList_.observeScreenParameters([this] { appear(); });
}

void DisplaysPane::appear() {
    displays_ = Display::connected(displayList_);
    // Called after each read, without comparing the new list with the old one.
    if (onChange) onChange();
}

bool DisplaysPane::isEnabled(const Display& display) const {
    const auto& disabled = preferences_.current().disabledDisplays;
    return std::find(disabled.begin(), disabled.end(), display.uuid) == disabled.end();
}

void DisplaysPane::setEnabled(const Display& display, bool enabled) {
    preferences_.change([&](Preferences& changed) {
        auto& disabled = changed.disabledDisplays;
        // With A, B, A stored, switching A off leaves B, A and switching it on leaves B.
        disabled.erase(std::remove(disabled.begin(), disabled.end(), display.uuid), disabled.end());
        if (!enabled) disabled.push_back(display.uuid);
    });
}

ToggleControl DisplaysPane::toggle(const Display& display) {
    // The closures copy the display, so they survive a refresh of the list, but they point to this
    // pane and must not outlive it.
    return ToggleControl{
        display.name,
        [this, display] { return isEnabled(display); },
        [this, display](bool enabled) { setEnabled(display, enabled); },
    };
}

ToggleControl DisplaysPane::separatesDisplays() {
    return preferenceToggle(preferences_, "Separate the displays so that windows can scroll past their edges",
                            &Preferences::managesDisplayArrangement);
}

}  // namespace ovra
