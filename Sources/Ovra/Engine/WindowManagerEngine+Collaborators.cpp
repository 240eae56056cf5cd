// The engine's animator and overlays: wiring at creation, and the reset when management stops.
#include "Ovra/Engine/WindowManagerEngine.hpp"

namespace ovra {

// The callbacks are given the engine as an argument through weakly and do not capture it
// themselves.
void WindowManagerEngine::connectCollaborators() {
    // Every animation tick is a frame pass.
    animator_.onUpdate = weakly([](WindowManagerEngine& engine) { engine.applyFrames(); });
    connectOverlays();
    connectOverview();
}

// The old coordinator is hidden first, because the assignment drops the engine's hold on it. The
// callbacks live on the coordinator, so the new one has to be connected again or its selections
// would reach nobody.
void WindowManagerEngine::useOverlays(std::unique_ptr<OverlayCoordinating> coordinator) {
    overlays->hideAll();
    overlays = std::move(coordinator);
    connectOverlays();
}

void WindowManagerEngine::connectOverlays() {
    overlays->onTabSelection = weakly([](WindowManagerEngine& engine, WindowIdentifier window) { engine.focus(window); });
    // The minimap names a column by one of its windows, and the engine looks up the strip from
    // that window when the callback runs.
    overlays->onMinimapColumnSelection =
        weakly([](WindowManagerEngine& engine, WindowIdentifier window) { engine.focusColumn(window); });
    overlays->onMinimapColumnMove = weakly(
        [](WindowManagerEngine& engine, WindowIdentifier window, int index) { engine.moveColumn(window, index); });
}

void WindowManagerEngine::useOverview(std::unique_ptr<OverviewControlling> controller) {
    // Hidden while the engine still holds it; the new controller then needs its own callbacks, as
    // with the overlays.
    overview->hide();
    overview = std::move(controller);
    connectOverview();
}

void WindowManagerEngine::connectOverview() {
    overview->onSelection = weakly([](WindowManagerEngine& engine, WindowIdentifier window) { engine.focus(window); });
    overview->onColumnMove = weakly(
        [](WindowManagerEngine& engine, WindowIdentifier window, int index) { engine.moveColumn(window, index); });
}

void WindowManagerEngine::resetAnimator() { animator_.reset(); }

void WindowManagerEngine::hideOverlaysAndOverview() {
    overlays->hideAll();
    overview->hide();
}

}  // namespace ovra
