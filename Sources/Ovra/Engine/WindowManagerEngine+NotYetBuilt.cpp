// Operations whose behaviour arrives with later work (pointer interaction and workspaces).
// Until then each gives the answer that changes nothing, so the callers behave as if there
// were nothing to do.
#include "Ovra/Engine/WindowManagerEngine.hpp"

namespace ovra {

// Pointer and trackpad interaction.
void WindowManagerEngine::windowDidMove(const AccessibilityElement&) {}
void WindowManagerEngine::windowDidResize(const AccessibilityElement&) {}
// Of a release, only what the minimise and restore transitions need runs yet.
void WindowManagerEngine::pointerButtonReleased() { pointerButtonReleasedForTransitions(); }
void WindowManagerEngine::pointerMoved() {}

// Workspaces: the key's workspace is taken as the shown one.
StripKey WindowManagerEngine::showWorkspace(const StripKey& key) { return key; }

}  // namespace ovra
