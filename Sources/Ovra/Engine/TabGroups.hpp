#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Geometry.hpp"
#include "Ovra/Accessibility/AccessibilityElement.hpp"
#include "Ovra/Engine/ManagedWindow.hpp"

namespace ovra {

class WindowManagerEngine;

// Native tabs: each tab is a window of its own, but only the selected one is on screen, so all
// tabs of a group share the one slot of the tab shown. The groups are marked on the windows;
// of its own it keeps only the windows each application focused last. Main thread only.
class TabGroups {
public:
    explicit TabGroups(WindowManagerEngine& engine);
    TabGroups(const TabGroups&) = delete;
    TabGroups& operator=(const TabGroups&) = delete;

    // Puts the window into the slot of a just-closed window it replaces, or of the tab it was
    // switched to from. True when it took one.
    bool takePlaceOfTabSibling(ManagedWindow& window);
    // Whether the window is a new tab whose sibling is still on screen; if so it is looked at
    // again shortly, a few times at most.
    bool waitsForTabSiblingToLeaveScreen(ManagedWindow& window);
    // The untiled tab of the window's group that is on screen now.
    std::shared_ptr<ManagedWindow> visibleTab(const ManagedWindow& window) const;
    // `sibling` takes the slot of `window`, unless it floats. True when it took it.
    bool substitute(ManagedWindow& sibling, ManagedWindow& window);
    // A tab brought forward moves onto its group's frame; the focus may have gone with it.
    void noticeNewlyVisibleTab(const AccessibilityElement& element, std::int32_t processIdentifier);

    // The focused window is its group's shown tab: when it has no number, or one off screen, it
    // gets its own now. When a tab of the same title holds it (nothing told them apart when they
    // were admitted), the two exchange numbers, and the focused one takes the slot when the
    // other held one. True when it got a number.
    bool giveShownTabItsNumber(ManagedWindow& focused);
    // The same for an application behind the one in front (whose focus the engine follows): its
    // focused window is its group's shown tab too, and with its number it gets a place.
    void noticeFocusedTabBehind(const AccessibilityElement& element, std::int32_t processIdentifier);

    // The application reported this window as its focused or main window.
    void noteFocusedWindow(const AccessibilityElement& element, std::int32_t processIdentifier);
    // The tab shown at `frame` under `title` (when the window server tells it) as far as focus
    // tells it: the application's focused window when that is such a tab, or else the one it
    // focused last. Selecting a tab focuses it, so the last one focused is the one in front;
    // none when no such tab was focused. The title keeps out a tab of another group that
    // stands at the same frame. Several groups can show a tab of one title at one frame: asked
    // `withoutNumberOnly`, it passes over the tabs that hold a number already.
    enum class Numbering { any, withoutNumberOnly };
    std::optional<AccessibilityElement> shownTabAt(std::int32_t processIdentifier, const Rect& frame,
                                                   const std::optional<std::string>& title,
                                                   Numbering numbering = Numbering::any) const;
    void forget(std::int32_t processIdentifier);
    void end();

private:
    // The hidden-tab half of taking a sibling's place, after the vacancies.
    bool takePlaceOfHiddenTab(ManagedWindow& window, const Rect& frame);

    WindowManagerEngine& engine_;
    // Most recent first, each window once, a few of them for each application.
    std::map<std::int32_t, std::vector<AccessibilityElement>> recentlyFocused_;
};

}  // namespace ovra
