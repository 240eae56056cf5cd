/*
 * Drives the setup monitor against a simulated Mac and counts what it does: how often it reads the
 * checks again, how often it publishes and what it logs. A test changes simulated preferences,
 * applications or permissions, runs the loop until it is idle so that a scheduled refresh takes
 * place, and then looks at the checks. The number of refreshes is derived from the preferences'
 * synchronize calls, not asked of the monitor. launch() builds the monitor inside the test, so
 * state set before it is what the monitor finds at start-up.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Ovra/System/SystemSetupMonitor.hpp"
#include "Support/RecordedEngineLog.hpp"
#include "Support/TemporaryDirectory.hpp"
#include "Support/TemporaryPreferencesStore.hpp"
#include "System/SimulatedMac.hpp"

namespace ovra {
namespace {

constexpr const char* allSatisfied = "Mac setup checks: all satisfied";

class SystemSetupMonitorTests : public ::testing::Test {
protected:
    void launch() {
        monitor = std::make_unique<SystemSetupMonitor>(*store, mac.environment(), notifications, mac.loop, log);
        publication = monitor->checksPublisher().sink([this](const auto&) { ++publications; });
        // Zeroed after subscribing, so that whatever the subscription itself delivers is not
        // counted.
        publications = 0;
    }

    // How many refreshes ran: each reads the trackpad domain afresh twice.
    std::size_t refreshes() const { return mac.preferences->synchronizeCount(test::SimulatedMac::trackpad) / 2; }

    // Looks the check up by kind, so the order of the checks does not matter here. A kind that is
    // missing fails the test even where false is the expected answer.
    bool satisfied(SystemSetupCheck::Kind kind) const {
        for (const auto& check : monitor->checks()) {
            if (check.kind == kind) return check.isSatisfied;
        }
        ADD_FAILURE() << "no such check";
        return false;
    }

    // Members are destroyed in reverse order: the subscription and the monitor go first, then the
    // notification center, its directory, the store and the simulated Mac the monitor was built
    // on.
    test::RecordedEngineLog log;
    test::SimulatedMac mac;
    test::TemporaryPreferencesStore store{log};
    test::TemporaryDirectory notificationDirectory;
    platform::DistributedNotificationCenter notifications{mac.loop, notificationDirectory.path()};
    std::unique_ptr<SystemSetupMonitor> monitor;
    platform::Subscription publication;
    int publications = 0;
};

TEST_F(SystemSetupMonitorTests, LaunchingLogsOneSummaryAndANewOneOnlyOnChange) {
    mac.screenCapture->setGranted(false);
    // Written before launch(), so the first summary already contains it and no change has to be
    // observed.
    mac.preferences->write("com.apple.WindowManager", "GloballyEnabled", true);
    launch();
    mac.loop.runUntilIdle();
    EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                  "Mac setup checks: not satisfied: Screen Recording permission, Stage Manager is off",
                              }));
    EXPECT_EQ(refreshes(), 0u) << "the finger count at launch triggers nothing";

    monitor->refresh();
    EXPECT_EQ(publications, 0) << "nothing changed, nothing published";
    EXPECT_EQ(log.messages().size(), 1u);

    // The preference change arrives through its observer and the loop, the permission through the
    // explicit refresh. Running the loop in between keeps the two apart, which gives 2
    // publications and the middle summary below.
    mac.preferences->write("com.apple.WindowManager", "GloballyEnabled", false);
    mac.loop.runUntilIdle();
    mac.screenCapture->setGranted(true);
    monitor->refresh();
    EXPECT_EQ(publications, 2);
    EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                  "Mac setup checks: not satisfied: Screen Recording permission, Stage Manager is off",
                                  "Mac setup checks: not satisfied: Screen Recording permission",
                                  allSatisfied,
                              }));
}

TEST_F(SystemSetupMonitorTests, AnotherApplicationsPreferenceIsReadAfreshWhenItChanges) {
    launch();
    EXPECT_EQ(mac.preferences->observerCount(), SystemSetupCheck::observedPreferences().size());
    mac.preferences->write("com.apple.WindowManager", "GloballyEnabled", true);
    EXPECT_TRUE(satisfied(SystemSetupCheck::Kind::stageManager)) << "the refresh waits for the run loop";
    mac.loop.runUntilIdle();
    EXPECT_FALSE(satisfied(SystemSetupCheck::Kind::stageManager));
    EXPECT_EQ(publications, 1);
    EXPECT_EQ(log.messages().back(), "Mac setup checks: not satisfied: Stage Manager is off");
}

TEST_F(SystemSetupMonitorTests, EveryTriggerRefreshes) {
    launch();
    // Lets the work queued at launch finish, so that the running total of refreshes below starts
    // from 0.
    mac.loop.runUntilIdle();

    const auto rectangle = mac.desktop.launchApplication({"com.knollsoft.Rectangle", "Rectangle"});
    mac.loop.runUntilIdle();
    EXPECT_EQ(refreshes(), 1u);
    EXPECT_FALSE(satisfied(SystemSetupCheck::Kind::otherWindowManagers));

    mac.desktop.terminateApplication(rectangle);
    mac.loop.runUntilIdle();
    EXPECT_EQ(refreshes(), 2u);
    EXPECT_TRUE(satisfied(SystemSetupCheck::Kind::otherWindowManagers));

    // The two steps together cost one refresh, taking the total from 2 to 3.
    mac.desktop.setTrusted(false);
    notifications.post(SystemSetupMonitor::accessibilityChangeNotification, std::nullopt);
    mac.loop.runUntilIdle();
    EXPECT_EQ(refreshes(), 3u);
    EXPECT_FALSE(satisfied(SystemSetupCheck::Kind::accessibility));

    // Granting Screen Recording is noticed when the application next becomes active, and
    // only its own activation counts.
    mac.screenCapture->setGranted(false);
    // Launching an application refreshes too, as shown above, so the baseline is taken only after
    // this launch has been handled.
    const auto editor = mac.desktop.launchApplication({"com.example.Editor", "Editor"});
    mac.loop.runUntilIdle();
    const auto before = refreshes();
    mac.desktop.activateApplication(editor);
    mac.loop.runUntilIdle();
    EXPECT_EQ(refreshes(), before);
    mac.desktop.activateApplication(mac.desktop.workspace()->currentProcessIdentifier());
    mac.loop.runUntilIdle();
    EXPECT_EQ(refreshes(), before + 1);
    EXPECT_FALSE(satisfied(SystemSetupCheck::Kind::screenRecording));

    // A new finger count recomputes the swipe check at once.
    store.change([](Preferences& preferences) { preferences.swipeFingerCount = 4; });
    mac.loop.runUntilIdle();
    EXPECT_EQ(refreshes(), before + 2);
    // Addressed by position, so this needs the swipe check to stay at index 5. Its title spells
    // out the 4 fingers just stored.
    EXPECT_EQ(monitor->checks()[5].title, "Four-finger swipe is free for Ovra");
    store.change([](Preferences& preferences) { preferences.innerGap = 12; });
    mac.loop.runUntilIdle();
    EXPECT_EQ(refreshes(), before + 2) << "other settings do not refresh";
}

TEST_F(SystemSetupMonitorTests, ADomainThatCannotBeObservedIsStillRead) {
    mac.preferences->setUnobservable("com.apple.WindowManager", true);
    launch();
    // Two of the observed preferences belong to this one domain, hence two observers fewer. The
    // other domains are still observed.
    EXPECT_EQ(mac.preferences->observerCount(), SystemSetupCheck::observedPreferences().size() - 2);
    mac.preferences->write("com.apple.WindowManager", "GloballyEnabled", true);
    mac.loop.runUntilIdle();
    EXPECT_TRUE(satisfied(SystemSetupCheck::Kind::stageManager)) << "nobody heard of it";
    monitor->refresh();
    EXPECT_FALSE(satisfied(SystemSetupCheck::Kind::stageManager));
}

TEST_F(SystemSetupMonitorTests, AGoneMonitorObservesNothing) {
    launch();
    // Schedules a refresh that is still waiting when the monitor goes, because the loop has not
    // run yet.
    mac.preferences->write("com.apple.WindowManager", "GloballyEnabled", true);
    monitor.reset();
    EXPECT_EQ(mac.preferences->observerCount(), 0u);
    // Either of these two changes would refresh a living monitor, so a count of 0 also shows that
    // no observer was left behind.
    mac.preferences->write("com.apple.WindowManager", "GloballyEnabled", false);
    mac.desktop.launchApplication({"com.knollsoft.Rectangle", "Rectangle"});
    mac.loop.runUntilIdle();  // the refresh scheduled before finds no monitor
    EXPECT_EQ(refreshes(), 0u);
}

}  // namespace
}  // namespace ovra
