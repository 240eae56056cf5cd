/*
 * Starts and stops the engine and turns the stored preferences into the configuration that layout
 * uses. Starting reads displays and Spaces, admits windows, restores the archived layout and only
 * then places the windows in strips. Stopping archives the layout and replaces the session with a
 * fresh one. A change of preferences while running repeats the membership and layout steps on the
 * existing session.
 */
#include <cmath>

#include "LayoutEngine/DisplayArea.hpp"
#include "Ovra/Engine/WindowManagerEngine.hpp"

namespace ovra {

namespace {

// The settings tools can store any number; the geometry must never see a gap, preset or
// proportion it cannot lay out, so such a value falls back to its default.
double usableGap(double gap, double fallback) { return std::isfinite(gap) && gap >= 0 ? gap : fallback; }

// Both ends of the range are allowed; NaN and infinity are refused.
bool isUsableProportion(double proportion) {
    return std::isfinite(proportion) && proportion >= Strip::minimumColumnProportion && proportion <= 1;
}

std::vector<double> usablePresets(const std::vector<double>& presets, const std::vector<double>& fallback) {
    if (presets.empty()) return fallback;
    for (const double preset : presets) {
        if (!isUsableProportion(preset)) return fallback;
    }
    return presets;
}

}  // namespace

void WindowManagerEngine::start() {
    if (isRunning || !services.accessibility->isProcessTrusted(false)) return;
    isRunning = true;
    services.log->append("Engine started");
    spacesAndDisplays_.readConnectedDisplays();
    spacesAndDisplays_.refreshActiveSpaces();
    applicationObservation_.observeWorkspace();
    applicationObservation_.observePointer();
    // Insertion stays deferred while applications are observed and the archive is restored, so the
    // restored layout is in place before the loop below updates each window's membership.
    stripMembership_.setDefersInsertion(true);
    // One window-server list serves every window admitted now, instead of one list each.
    windowAdmission_.beginBatch();
    for (const auto& application : services.workspace->runningApplications()) applicationObservation_.observe(application);
    windowAdmission_.finishBatch();
    archiveRestoration_.restoreArchivedLayout();
    stripMembership_.setDefersInsertion(false);
    session->strips.startBatchingInsertions();
    // Walks a copy of the table, so a membership update that changes the session's windows cannot
    // invalidate the iteration.
    for (const auto& [identifier, window] : std::map(session->windows())) {
        stripMembership_.updateMembership(*window, std::nullopt);
    }
    session->strips.finishBatchingInsertions();
    focusDidChange(std::nullopt);
    layout(LayoutAnimation::immediate);
    applicationObservation_.scheduleReconciliation(ApplicationObservation::firstReconciliationInterval);
    // Called last, so the listener finds the engine running and the first layout already
    // requested.
    if (onRunningStateChange) onRunningStateChange();
}

void WindowManagerEngine::stop() {
    if (!isRunning) return;
    // Written while still running: the archive is only written then.
    archiveRestoration_.archiveLayout();
    isRunning = false;
    services.log->append("Engine stopped");
    returnWindowsToView();
    endSession();
    // The old session is ended before this replaces it, so a later start begins with a new session
    // and relies on the archive for the earlier layout.
    session = std::make_shared<EngineSession>(services.mainRunLoop);
    resetAnimator();
    hideOverlaysAndOverview();
    spaceBeacons.removeAll();
    if (onRunningStateChange) onRunningStateChange();
}

// The general configuration with the scroll alignment adapted to this display. With the Dock on
// neither side, or with the preference off, the alignment stays at nearest.
LayoutConfiguration WindowManagerEngine::configuration(const Display& display) const {
    LayoutConfiguration result = configuration();
    if (!preferences().keepsWindowsClearOfDock) return result;
    const DisplayArea area{display.frame, display.visibleFrame};
    if (area.hasDockOnLeft()) {
        result.scrollAlignment = ScrollAlignment::leading;
    } else if (area.hasDockOnRight()) {
        result.scrollAlignment = ScrollAlignment::trailing;
    }
    return result;
}

// Each gap and the default proportion are checked separately: an inner gap of -4 falls back to its
// default while a valid outer gap of 8 is kept.
LayoutConfiguration WindowManagerEngine::configuration() const {
    static const Preferences defaults;
    const Preferences& settings = preferences();
    LayoutConfiguration result;
    result.innerGap = usableGap(settings.innerGap, defaults.innerGap);
    result.outerGap = usableGap(settings.outerGap, defaults.outerGap);
    result.widthPresets = usablePresets(settings.widthPresets, defaults.widthPresets);
    result.defaultColumnProportion = isUsableProportion(settings.defaultColumnProportion)
                                         ? settings.defaultColumnProportion
                                         : defaults.defaultColumnProportion;
    result.centeringMode = settings.centeringMode;
    result.scrollAlignment = ScrollAlignment::nearest;
    result.widthStep = widthStep;
    result.heightStep = heightStep;
    result.tabBarHeight = tabBarHeight;
    return result;
}

// Nothing is needed while stopped, because start reads the preferences afresh through the
// configuration.
void WindowManagerEngine::preferencesDidChange() {
    if (!isRunning) return;
    applicationObservation_.observePointerMovement();
    for (const auto& [identifier, window] : std::map(session->windows())) {
        stripMembership_.updateMembership(*window, std::nullopt);
    }
    // Widths accepted under the old settings are dropped before the new layout, as are the applied
    // frames.
    spacesAndDisplays_.forgetAcceptedWidths();
    for (const auto& [identifier, window] : session->windows()) window->appliedFrame.reset();
    revealFocusedColumns();
    layout(LayoutAnimation::immediate);
}

}  // namespace ovra
