/*
 * Checks the simulated workspace: which applications run, which one is frontmost, how launches,
 * activations and terminations are announced, and what ending or hiding an application does to its
 * windows and elements. State changes as soon as the desktop is told, while announcements wait for
 * the main run loop. Tests therefore read state directly, but run the loop before they look at
 * recorded events.
 */
#include "DesktopTestSupport.hpp"
#include "Platform/Workspace.hpp"

namespace ovra::sim::testing {
namespace {

using platform::ActivationPolicy;
using platform::AXError;
using platform::RunningApplication;
using platform::WorkspaceNotification;

class WorkspaceTests : public DesktopTests {
protected:
    // The notification is captured by value because the callback runs after this method has
    // returned. Recordings share one vector, so it also shows the order across different
    // notifications.
    platform::Subscription record(WorkspaceNotification notification) {
        return desktop.workspace()->observe(notification, [this, notification](const auto& application) {
            events.emplace_back(notification, application);
        });
    }
    std::vector<std::pair<WorkspaceNotification, std::optional<RunningApplication>>> events;
};

TEST_F(WorkspaceTests, RunningApplicationsAreListedInLaunchOrderWithThisProcessAndTheDock) {
    const auto menuBarApp = desktop.launchApplication({"com.example.Menu", "Menu", ActivationPolicy::accessory});
    const auto list = desktop.workspace()->runningApplications();
    // The Dock, this process, the fixture's Editor and the application launched above.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].bundleIdentifier, "com.apple.dock");
    EXPECT_EQ(list[1].processIdentifier, desktop.workspace()->currentProcessIdentifier());
    EXPECT_EQ(list[1].activationPolicy, ActivationPolicy::accessory);
    EXPECT_EQ(list[2], (RunningApplication{application, "com.example.Editor", "Editor", ActivationPolicy::regular,
                                           false}));
    EXPECT_EQ(list[3].processIdentifier, menuBarApp);
    EXPECT_EQ(list[3].activationPolicy, ActivationPolicy::accessory);
    EXPECT_EQ(desktop.workspace()->runningApplication(menuBarApp)->localizedName, "Menu");
    // An identifier that no running application has gives an empty result.
    EXPECT_EQ(desktop.workspace()->runningApplication(12345), std::nullopt);
}

TEST_F(WorkspaceTests, LaunchActivateAndTerminateAreAnnouncedWithTheApplication) {
    auto launched = record(WorkspaceNotification::didLaunchApplication);
    auto activated = record(WorkspaceNotification::didActivateApplication);
    auto terminated = record(WorkspaceNotification::didTerminateApplication);
    // The fixture's Editor is already running, so launching alone does not make an application
    // frontmost.
    EXPECT_EQ(desktop.workspace()->frontmostApplication(), std::nullopt);

    // The subscriptions are taken before this launch, so that it is recorded as well.
    const auto browser = desktop.launchApplication({"com.example.Browser", "Browser"});
    desktop.activateApplication(browser);
    desktop.activateApplication(browser);  // already frontmost: nothing new
    EXPECT_EQ(desktop.workspace()->frontmostApplication()->processIdentifier, browser);
    desktop.terminateApplication(browser);
    // No other application moves to the front by itself, although the Editor still runs.
    EXPECT_EQ(desktop.workspace()->frontmostApplication(), std::nullopt);
    EXPECT_EQ(desktop.workspace()->runningApplication(browser), std::nullopt);
    EXPECT_TRUE(events.empty()) << "delivered on the main run loop";

    loop.runUntilIdle();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].first, WorkspaceNotification::didLaunchApplication);
    EXPECT_EQ(events[1].first, WorkspaceNotification::didActivateApplication);
    EXPECT_EQ(events[2].first, WorkspaceNotification::didTerminateApplication);
    // The browser has ended by the time these are delivered, so its details must have travelled
    // with the notification and could not be looked up now.
    for (const auto& [name, application] : events) {
        ASSERT_TRUE(application);
        EXPECT_EQ(application->processIdentifier, browser);
        EXPECT_EQ(application->bundleIdentifier, "com.example.Browser");
    }
}

TEST_F(WorkspaceTests, ATerminatedApplicationTakesItsWindowsAndElementsWithIt) {
    const auto window = addWindow("Window", Rect(0, 30, 300, 300));
    // Taken before the termination, so the handle outlives its window and has to answer with
    // invalidElement.
    const auto handle = element(window);
    desktop.terminateApplication(application);
    EXPECT_FALSE(desktop.window(window));
    EXPECT_EQ(handle.copyAttributeValue("AXTitle").error, AXError::invalidElement);
    NotificationLog log;
    // A process that no longer runs is a bad argument; apiDisabled is kept for a lack of trust.
    EXPECT_EQ(accessibility->createObserver(application, log.callback()).error, AXError::illegalArgument);
}

TEST_F(WorkspaceTests, AHiddenApplicationsWindowsLeaveTheScreenAndItSaysSo) {
    const auto window = addWindow("Window", Rect(0, 30, 300, 300));
    // Makes the application frontmost first, so that hiding it has something to take away.
    desktop.activateApplication(application);
    NotificationLog log;
    auto observer = accessibility->createObserver(application, log.callback()).observer;
    observer->addNotification(desktop.applicationElement(application), "AXApplicationHidden");
    observer->addNotification(desktop.applicationElement(application), "AXApplicationShown");
    observer->scheduleOnMainRunLoop();

    desktop.setApplicationHidden(application, true);
    EXPECT_TRUE(desktop.workspace()->runningApplication(application)->isHidden);
    EXPECT_FALSE(desktop.window(window)->isOnScreen);
    EXPECT_EQ(desktop.workspace()->frontmostApplication(), std::nullopt);
    // Activating a hidden application shows it again.
    desktop.activateApplication(application);
    EXPECT_TRUE(desktop.window(window)->isOnScreen);
    // Both changes were made before the loop ran, so this also shows that a hide followed by a
    // show is not merged into nothing.
    loop.runUntilIdle();
    EXPECT_EQ(log.names(), (std::vector<std::string>{"AXApplicationHidden", "AXApplicationShown"}));
    // The notification names the application's element, the one it was registered for, and not the
    // window's.
    EXPECT_EQ(log.received[0].second, desktop.applicationElement(application));
}

}  // namespace
}  // namespace ovra::sim::testing
