#include <cmath>

#include "LayoutEngine/DisplayArea.hpp"
#include "Ovra/Engine/WindowManagerEngine.hpp"
#include "Ovra/System/EngineLog.hpp"

namespace ovra {

namespace {

// The settings tools can store any number; the geometry must never see a gap, preset or
// proportion it cannot lay out, so such a value falls back to its default.
double usableGap(double gap, double fallback) { return std::isfinite(gap) && gap >= 0 ? gap : fallback; }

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
    EngineLog::record("Engine started");
    displays = Display::connected(*services.displayList);
    refreshActiveSpaces();
    observeWorkspace();
    observePointer();
    session->defersInsertion = true;
    // One window-server list serves every window admitted now, instead of one list each.
    admissionBatch_ = AdmissionBatch{};
    for (const auto& window : windowServer.windows()) {
        admissionBatch_->windowsByProcess[window.processIdentifier].push_back(window);
    }
    admissionBatch_->numbersInUse = windowNumbersInUse();
    for (const auto& application : services.workspace->runningApplications()) observe(application);
    admissionBatch_.reset();
    archiveRestoration_.restoreArchivedLayout();
    session->defersInsertion = false;
    session->strips.startBatchingInsertions();
    for (const auto& [identifier, window] : std::map(session->windows)) updateMembership(*window, std::nullopt);
    session->strips.finishBatchingInsertions();
    focusDidChange(std::nullopt);
    layout(LayoutAnimation::immediate);
    scheduleReconciliation(firstReconciliationInterval);
    if (onRunningStateChange) onRunningStateChange();
}

void WindowManagerEngine::stop() {
    if (!isRunning) return;
    // Written while still running: the archive is only written then.
    archiveRestoration_.archiveLayout();
    isRunning = false;
    EngineLog::record("Engine stopped");
    returnWindowsToView();
    session->end();
    minimizeTransitions_.end();
    floatingWindows_.end();
    archiveRestoration_.end();
    pointerGestures_.end();
    session = std::make_shared<EngineSession>(services.mainRunLoop);
    resetAnimator();
    hideOverlaysAndOverview();
    spaceBeacons.removeAll();
    if (onRunningStateChange) onRunningStateChange();
}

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

void WindowManagerEngine::scheduleMeasurement() {
    if (session->measurementTimer) session->measurementTimer->cancel();
    session->measurementTimer = services.mainRunLoop.scheduleTimer(
        measurementDelay, false, platform::TimerModes::defaultOnly,
        weakly([](WindowManagerEngine& engine) { engine.adoptMeasuredWidths(); }));
}

void WindowManagerEngine::preferencesDidChange() {
    if (!isRunning) return;
    observePointerMovement();
    for (const auto& [identifier, window] : std::map(session->windows)) updateMembership(*window, std::nullopt);
    forgetAcceptedWidths();
    for (const auto& [identifier, window] : session->windows) window->appliedFrame.reset();
    revealFocusedColumns();
    layout(LayoutAnimation::immediate);
}

}  // namespace ovra
