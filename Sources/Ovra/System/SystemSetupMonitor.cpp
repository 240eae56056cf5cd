/*
 * Publishes the current setup checks and refreshes them whenever something they depend on may have
 * changed: a watched preference, the applications running, the accessibility permission, the
 * chosen finger count or a return to this application. Every trigger leads to the same refresh,
 * which reads all checks anew, publishes them only if they differ and logs a changed summary. The
 * callbacks go through the lifetime token, so a late one finds no monitor and does nothing.
 */
#include "Ovra/System/SystemSetupMonitor.hpp"


namespace ovra {

// The store and the run loop are kept by reference and must outlive the monitor. The first checks
// are read right here, so a value exists before any observer is registered.
SystemSetupMonitor::SystemSetupMonitor(const PreferencesStore& store, SystemSetupCheck::Environment environment,
                                       platform::DistributedNotificationCenter& notifications,
                                       platform::RunLoop& runLoop, std::shared_ptr<platform::LogSink> log)
    : store_(store),
      environment_(std::move(environment)),
      runLoop_(runLoop),
      log_(std::move(log)),
      checks_(SystemSetupCheck::all(environment_, store.preferences().swipeFingerCount)) {
    record();

    for (const auto& [domain, key] : SystemSetupCheck::observedPreferences()) {
        // Change callbacks may come on any thread; they only schedule a refresh.
        auto observation = environment_.preferences->observe(domain, key, scheduledRefresh());
        // A key that cannot be observed is passed over; the other triggers still refresh its
        // check.
        if (observation) observedDefaults_.push_back(std::move(*observation));
    }
    observeNotifications(*environment_.workspace, notifications);

    // The constructor has already used the current finger count, so the first value is dropped.
    // Changes to other preferences leave the count equal and are filtered out as duplicates.
    subscription_ = store.preferencesPublisher()
                        .map([](const Preferences& preferences) { return preferences.swipeFingerCount; })
                        .removeDuplicates()
                        .dropFirst()
                        .receiveOn(runLoop)
                        .sink(lifetime_.guard([](SystemSetupMonitor& self, const std::int64_t&) { self.refresh(); }));
}

SystemSetupMonitor::~SystemSetupMonitor() = default;

std::function<void()> SystemSetupMonitor::scheduledRefresh() {
    // Called on another thread, this touches nothing of the monitor but its token: the refresh
    // runs on the monitor's run loop.
    auto refresh = lifetime_.guard([](SystemSetupMonitor& self) { self.refresh(); });
    // Guarded twice: once when the change comes in and again when the posted refresh runs, as the
    // monitor may be gone by then.
    return lifetime_.guard([runLoop = &runLoop_, refresh](SystemSetupMonitor&) { runLoop->post(refresh); });
}

void SystemSetupMonitor::observeNotifications(platform::Workspace& workspace,
                                              platform::DistributedNotificationCenter& notifications) {
    auto refreshNow = lifetime_.guard([](SystemSetupMonitor& self) { self.refresh(); });
    auto onWorkspace = [refreshNow](const std::optional<platform::RunningApplication>&) { refreshNow(); };
    observations_.push_back(workspace.observe(platform::WorkspaceNotification::didLaunchApplication, onWorkspace));
    observations_.push_back(workspace.observe(platform::WorkspaceNotification::didTerminateApplication, onWorkspace));
    observations_.push_back(notifications.observe(accessibilityChangeNotification,
                                                  [refreshNow](const std::optional<std::string>&) { refreshNow(); }));
    // Only this application's own activation: coming back from System Settings.
    const std::int32_t ownProcess = workspace.currentProcessIdentifier();
    observations_.push_back(workspace.observe(
        platform::WorkspaceNotification::didActivateApplication,
        [refreshNow, ownProcess](const std::optional<platform::RunningApplication>& application) {
            // Activations of other applications, or without an application given, are ignored;
            // otherwise each switch between applications would read everything again.
            if (application && application->processIdentifier == ownProcess) refreshNow();
        }));
}

void SystemSetupMonitor::refresh() {
    for (const auto& [domain, key] : SystemSetupCheck::observedPreferences()) {
        // Synchronized before the checks read the values, so that changes made by other processes,
        // such as System Settings, are seen.
        environment_.preferences->synchronize(domain);
    }
    auto checks = SystemSetupCheck::all(environment_, store_.preferences().swipeFingerCount);
    // Setting an equal list would notify the subscribers for nothing.
    if (checks != checks_.value()) checks_.set(std::move(checks));
    record();
}

void SystemSetupMonitor::record() {
    std::string unsatisfied;
    for (const auto& check : checks_.value()) {
        if (check.isSatisfied) continue;
        if (!unsatisfied.empty()) unsatisfied += ", ";
        unsatisfied += check.title;
    }
    const std::string summary = unsatisfied.empty() ? "all satisfied" : "not satisfied: " + unsatisfied;
    // Refreshes are frequent, for instance at each application launch, so only a summary that
    // differs from the last one is logged. With Stage Manager on and all else in order it is "not
    // satisfied: Stage Manager is off", as titles state the wanted condition.
    if (summary == recordedSummary_) return;
    recordedSummary_ = summary;
    log_->append("Mac setup checks: " + summary);
}

}  // namespace ovra
