#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Ovra/ViewModels/Settings/FormControls.hpp"
#include "Ovra/WindowSystem/Display.hpp"
#include "Platform/DisplayList.hpp"

namespace ovra {

// Window management per connected display, and the corner-to-corner display arrangement.
class DisplaysPane {
public:
    static constexpr const char* displaysFooter = "Windows on a display that is turned off stay where you put them.";
    static constexpr const char* arrangementFooter =
        "While Ovra runs, it places the displays corner to corner, so that a window that scrolls out of view "
        "does not appear on another display. The pointer still moves between the displays as you arranged "
        "them in System Settings. Your arrangement returns when Ovra quits.";

    DisplaysPane(PreferencesStore& store, platform::DisplayList& displayList);
    DisplaysPane(const DisplaysPane&) = delete;
    DisplaysPane& operator=(const DisplaysPane&) = delete;

    ObservedPreferences& preferences() { return preferences_; }

    // The connected displays, in the screen list's order; read again when the pane comes into
    // view and whenever the screens change.
    const std::vector<Display>& displays() const { return displays_; }
    void appear();

    bool isEnabled(const Display& display) const;
    // One assignment: every copy of the display's UUID leaves the list, and switching it off
    // puts exactly one copy back at the end.
    void setEnabled(const Display& display, bool enabled);
    // The display's toggle, titled with its name as it stands.
    ToggleControl toggle(const Display& display);

    ToggleControl separatesDisplays();

    // Runs when the list of displays changes.
    std::function<void()> onChange;

private:
    ObservedPreferences preferences_;
    platform::DisplayList& displayList_;
    std::vector<Display> displays_;
    platform::Subscription screenSubscription_;
};

}  // namespace ovra
