// Placeholders for the layout pass, the animator, the overlays and measurement, which are being
// built alongside. Each does nothing yet; each goes as its real version lands.
#include "Ovra/Engine/WindowManagerEngine.hpp"

namespace ovra {

void WindowManagerEngine::connectCollaborators() {}
void WindowManagerEngine::resetAnimator() {}
void WindowManagerEngine::hideOverlaysAndOverview() {}
void WindowManagerEngine::layout(bool) {}
void WindowManagerEngine::applyFrames() {}
void WindowManagerEngine::returnWindowsToView() {}
void WindowManagerEngine::refreshReportedFrame(ManagedWindow&) {}
void WindowManagerEngine::adoptMeasuredWidths() {}

}  // namespace ovra
