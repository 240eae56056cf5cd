#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Ovra/Preferences/PreferencesStore.hpp"
#include "Ovra/System/SystemSetupCheck.hpp"
#include "Platform/DistributedNotificationCenter.hpp"
#include "Platform/LifetimeToken.hpp"
#include "Platform/LogSink.hpp"
#include "Platform/Published.hpp"
#include "Platform/RunLoop.hpp"
#include "Platform/Workspace.hpp"

namespace ovra {

// Keeps the Mac setup checks current while the application runs: it recomputes them when a
// preference they read changes, an application launches or quits, the accessibility
// permission changes, this application becomes active or the swipe finger count changes;
// publishes them only when they changed; and logs one line whenever the set of unsatisfied
// checks changes. Main thread only.
class SystemSetupMonitor {
public:
    // The system's notification that an accessibility permission changed.
    static constexpr const char* accessibilityChangeNotification = "com.apple.accessibility.api";

    // Everything given must outlive the monitor.
    SystemSetupMonitor(const PreferencesStore& store, SystemSetupCheck::Environment environment,
                       platform::DistributedNotificationCenter& notifications, platform::RunLoop& runLoop,
                       std::shared_ptr<platform::LogSink> log);
    ~SystemSetupMonitor();
    SystemSetupMonitor(const SystemSetupMonitor&) = delete;
    SystemSetupMonitor& operator=(const SystemSetupMonitor&) = delete;

    const std::vector<SystemSetupCheck>& checks() const { return checks_.value(); }
    platform::Publisher<std::vector<SystemSetupCheck>> checksPublisher() const { return checks_.publisher(); }

    // Reads every preference afresh, recomputes the checks and publishes them if they changed.
    void refresh();

private:
    void record();
    void observeNotifications(platform::Workspace& workspace, platform::DistributedNotificationCenter& notifications);
    // A refresh on a later turn of the run loop that does nothing once the monitor is gone.
    std::function<void()> scheduledRefresh();

    const PreferencesStore& store_;
    SystemSetupCheck::Environment environment_;
    platform::RunLoop& runLoop_;
    std::shared_ptr<platform::LogSink> log_;
    platform::Published<std::vector<SystemSetupCheck>> checks_;
    std::vector<platform::Subscription> observedDefaults_;
    std::vector<platform::Subscription> observations_;
    platform::Subscription subscription_;
    std::string recordedSummary_;
    platform::LifetimeToken<SystemSetupMonitor> lifetime_{*this};
};

}  // namespace ovra
