#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Ovra/Accessibility/AccessibilityElement.hpp"
#include "Ovra/Accessibility/ApplicationObserver.hpp"
#include "Ovra/Engine/ApplicationState.hpp"
#include "Platform/Published.hpp"
#include "Platform/RunLoop.hpp"
#include "Platform/Workspace.hpp"

namespace ovra {

class WindowManagerEngine;

// What the engine hears of the desktop and how it catches up on what it missed: one observer
// per regular application, the workspace and screen notifications, the global mouse monitors,
// and the reconciliation that reads every application again on a backing-off timer. What it
// owns lasts one session: `end` releases it. Main thread only.
class ApplicationObservation {
public:
    // A new window is admitted this long after its notification.
    static constexpr double admissionDelay = 0.05;
    // Reconciliation starts at the first interval and doubles up to the longest; any
    // notification brings it back to the first.
    static constexpr double firstReconciliationInterval = 2.0;
    static constexpr double longestReconciliationInterval = 8.0;

    explicit ApplicationObservation(WindowManagerEngine& engine);
    ~ApplicationObservation();
    ApplicationObservation(const ApplicationObservation&) = delete;
    ApplicationObservation& operator=(const ApplicationObservation&) = delete;

    void observe(const platform::RunningApplication& application);
    void observeApplicationsAwaitingObservation();
    void observeWorkspace();
    void observePointer();
    // Starts or stops the pointer-movement monitor as focus follows the mouse or not.
    void observePointerMovement();
    void handle(const std::string& notification, const AccessibilityElement& element, std::int32_t processIdentifier);
    void scheduleReconciliation(double interval);
    void reconcile();
    void reconcile(std::int32_t processIdentifier, const ApplicationState& state);
    void forget(std::int32_t processIdentifier);

    // The observer of an observed application, else none.
    ApplicationObserver* observer(std::int32_t processIdentifier) const;
    // Cancels the timer, releases observers, observations and monitors: as freshly built.
    void end();

    // ---- What the tests look at ----
    std::set<std::int32_t> observedApplications() const;
    const std::set<std::int32_t>& applicationsAwaitingObservation() const { return applicationsAwaitingObservation_; }
    const std::set<std::int32_t>& applicationsBeingReconciled() const { return applicationsBeingReconciled_; }
    // 0 until the first reconciliation is scheduled.
    double reconciliationInterval() const { return reconciliationInterval_; }
    bool isReconciliationScheduled() const { return reconciliationTimer_ != nullptr; }
    std::size_t workspaceObservationCount() const { return workspaceObservations_.size(); }
    std::size_t pointerButtonMonitorCount() const { return eventMonitors_.size(); }
    bool monitorsPointerMovement() const { return pointerMovementMonitor_.has_value(); }
    // As when the monitors miss a release: they hear the buttons no more.
    void releasePointerButtonMonitors();

private:
    WindowManagerEngine& engine_;
    std::map<std::int32_t, std::unique_ptr<ApplicationObserver>> observers_;
    std::set<std::int32_t> applicationsAwaitingObservation_;
    std::set<std::int32_t> applicationsBeingReconciled_;
    std::shared_ptr<platform::Cancellable> reconciliationTimer_;
    double reconciliationInterval_ = 0;
    // Global mouse monitors.
    std::vector<platform::Subscription> eventMonitors_;
    std::optional<platform::Subscription> pointerMovementMonitor_;
    // Workspace and screen notifications.
    std::vector<platform::Subscription> workspaceObservations_;
};

}  // namespace ovra
