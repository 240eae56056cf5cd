// Operations whose behaviour arrives with later work (the layout archive, tab groups, minimise
// transitions, floating windows and stacking, pointer interaction, workspaces). Until then each
// gives the answer that changes nothing, so the callers behave as if there were nothing to do.
#include "Ovra/Engine/WindowManagerEngine.hpp"

namespace ovra {

// Layout archive.
void WindowManagerEngine::archiveLayout() {}
void WindowManagerEngine::restoreArchivedLayout() {}
bool WindowManagerEngine::insertRestored(ManagedWindow&, const StripKey&, bool) { return false; }

// Tab groups.
bool WindowManagerEngine::takePlaceOfHiddenTab(ManagedWindow&, const Rect&) { return false; }
bool WindowManagerEngine::waitsForTabSiblingToLeaveScreen(ManagedWindow&) { return false; }
std::shared_ptr<ManagedWindow> WindowManagerEngine::visibleTab(const ManagedWindow&) const { return nullptr; }
void WindowManagerEngine::noticeNewlyVisibleTab(const AccessibilityElement&, std::int32_t) {}

// Minimise and restore transitions.
void WindowManagerEngine::watchForRestores() {}
void WindowManagerEngine::transitionDidEnd(const AccessibilityElement&, bool) {}
void WindowManagerEngine::pointerButtonPressed() {}

// Floating windows and stacking.
void WindowManagerEngine::focusDidMove(std::optional<WindowIdentifier>, std::optional<WindowIdentifier>) {}
void WindowManagerEngine::scheduleStackingArrangement() {}

}  // namespace ovra
