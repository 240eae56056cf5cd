// Operations of the workspaces, the overview, floating-window focus and minimise transitions
// that the commands and the layout pass call, and whose behaviour arrives with later work. Until
// then each does nothing, which is what their callers expect when there is nothing to do: no
// hidden workspace to park or slide, no overview to show, no minimised window to prepare.
#include "Ovra/Engine/WindowManagerEngine.hpp"

namespace ovra {

// Floating windows.
void WindowManagerEngine::switchFocusBetweenFloatingAndTiled() {}

// Minimise transitions.
void WindowManagerEngine::prepareMinimizedWindows() {}

}  // namespace ovra
