// Operations of the workspaces and the overview that the commands and the layout pass call, and
// whose behaviour arrives with later work. Until then each does nothing, which is what their
// callers expect when there is nothing to do: no hidden workspace to park or slide, no overview
// to show.
#include "Ovra/Engine/WindowManagerEngine.hpp"

namespace ovra {

// Workspaces.
void WindowManagerEngine::focusWorkspace(VerticalDirection) {}
void WindowManagerEngine::moveColumnToWorkspace(VerticalDirection) {}
void WindowManagerEngine::startWorkspaceSlide() {}
void WindowManagerEngine::parkHiddenWorkspaces() {}

// Overview.
void WindowManagerEngine::toggleOverview() {}

}  // namespace ovra
