/*
 * Runs the whole ApplicationController against a simulated desktop, with notifications and an
 * updater that the test can inspect. Tests set the permission, windows or preferences, call
 * launch, let time pass with advance or settle, and then read the controller's parts. The
 * accessibility permission steers most of it: with it the engine and the gesture tap run, without
 * it both are off and a poll waits for it. Changes are handled on later turns of the loop, so a
 * check made before time has passed sees the old state.
 */
#include <gtest/gtest.h>

#include "Application/ApplicationScene.hpp"
#include "CommandInterface/CommandChannel.hpp"
#include "Ovra/Interface/OverlayCoordinator.hpp"
#include "Ovra/Overview/OverviewController.hpp"

namespace ovra::test {
namespace {

using ApplicationControllerTests = ApplicationScene;

// The stored number has 64 bits and must be clamped before it is narrowed to 16. Narrowing first
// would turn 70000 into 4464, a port that looks valid but that nobody chose.
TEST(ApplicationControllerPortTests, PortIsClampedToTheUnprivilegedRange) {
    const std::pair<std::int64_t, std::uint16_t> cases[] = {
        {80, 1024}, {1023, 1024}, {1024, 1024}, {7475, 7475}, {65535, 65535}, {70000, 65535},
        {-5, 1024}, {std::numeric_limits<std::int64_t>::max(), 65535}};
    for (auto [stored, expected] : cases) EXPECT_EQ(ApplicationController::clampedPort(stored), expected) << stored;
}

TEST_F(ApplicationControllerTests, SettingsTakeEffectOnTheNextTurnAfterConstruction) {
    auto& app = controller();
    app.setupMonitor();
    // Built, but nothing registered and nothing started within the construction.
    EXPECT_EQ(app.hotkeys().registrationCount(), 0u);
    EXPECT_FALSE(app.engine().isRunning);
    settle();
    // Stopped: only the stop-or-start shortcut.
    const auto toggles = app.store.preferences().commandBindings().at(Command::toggleManagement).size();
    EXPECT_EQ(app.hotkeys().registrationCount(), toggles);
    EXPECT_EQ(app.modelContextServer().state().kind, LocalHTTPServer::State::Kind::stopped);
    // The messaging timeout is set on this turn too, although the engine is not running.
    EXPECT_DOUBLE_EQ(desktop.accessibility()->messagingTimeout(), 0.5);
    EXPECT_TRUE(updater->checks().empty());
}

TEST_F(ApplicationControllerTests, LaunchWithThePermissionStartsTheEngineAndTheGestureTap) {
    launch();
    EXPECT_TRUE(controller().engine().isRunning);
    // The controller publishes its own running value, which has to agree with the engine's.
    EXPECT_TRUE(*controller().isRunning());
    // Polling is for finding a missing permission, so it is off once the permission is there.
    EXPECT_FALSE(controller().isPollingAccessibilityPermission());
    ASSERT_NE(controller().swipeMonitor(), nullptr);
    EXPECT_TRUE(controller().swipeMonitor()->isRunning());
    // While the engine runs, shortcuts of other commands are registered besides the one that stops
    // or starts it.
    EXPECT_EQ(controller().hotkeys().registrationCount() > 2, true);
}

TEST_F(ApplicationControllerTests, TheEngineDrawsWithTheRealOverlayPanels) {
    const auto window = openWindow("Window A", Rect(0, 30, 700, 800));
    desktop.focusWindow(window);
    // Changed before launch, so the engine already starts with the border switched on.
    changeSettings([](Preferences& p) { p.focusBorderEnabled = true; });
    launch();
    advance(2.0);
    // The engine knows the overlays through an interface. The cast gives null if anything but the
    // real coordinator was plugged in, and the pointer is valid only as long as the engine keeps
    // it.
    auto* overlays = dynamic_cast<OverlayCoordinator*>(controller().engine().overlays.get());
    ASSERT_NE(overlays, nullptr);
    EXPECT_TRUE(overlays->border().has_value());
    EXPECT_TRUE(overlays->borderPanel().isVisible());
}

TEST_F(ApplicationControllerTests, TheOverviewCommandOpensTheRealOverview) {
    openWindow("Window A", Rect(0, 30, 700, 800));
    launch();
    advance(2.0);
    auto* overview = dynamic_cast<OverviewController*>(controller().engine().overview.get());
    ASSERT_NE(overview, nullptr);
    // The same command opens and closes the overview, so the second call below depends on this one
    // having taken effect. The half second in between gives it time to do so.
    controller().engine().perform(Command::toggleOverview);
    advance(0.5);
    EXPECT_TRUE(overview->isVisible());
    EXPECT_FALSE(overview->view().tileViews().empty());
    controller().engine().perform(Command::toggleOverview);
    advance(0.5);
    EXPECT_FALSE(overview->isVisible());
}

TEST_F(ApplicationControllerTests, PermissionGrantedAndRevokedWhileRunning) {
    desktop.setTrusted(false);
    launch();
    EXPECT_FALSE(controller().engine().isRunning);
    EXPECT_TRUE(controller().isPollingAccessibilityPermission());
    // No tap is made without the permission.
    EXPECT_EQ(controller().swipeMonitor(), nullptr);
    advance(3.0);
    // Starting without the permission is not a change and leaves no entry. That is why the log at
    // the end begins with "granted" and has three entries for three changes.
    EXPECT_TRUE(permissionLog().empty());

    // The poll finds the permission without any announcement.
    desktop.setTrusted(true);
    // One second is enough for the poll to come round and start the engine.
    advance(1.0);
    EXPECT_TRUE(controller().engine().isRunning);
    EXPECT_TRUE(*controller().hasAccessibilityPermission());
    EXPECT_FALSE(controller().isPollingAccessibilityPermission());
    EXPECT_TRUE(controller().swipeMonitor()->isRunning());

    // This is the scene's helper, not the desktop's silent switch. No poll runs at this point, so
    // noticing the loss within 0.1 s takes an announcement.
    setTrusted(false);
    advance(0.1);
    EXPECT_FALSE(controller().engine().isRunning);
    EXPECT_FALSE(*controller().isRunning());
    EXPECT_TRUE(controller().isPollingAccessibilityPermission());
    // The gesture tap is stopped but the object remains, unlike at the start, when none had been
    // made yet.
    EXPECT_FALSE(controller().swipeMonitor()->isRunning());

    desktop.setTrusted(true);
    advance(1.0);
    EXPECT_TRUE(controller().engine().isRunning);
    EXPECT_EQ(permissionLog(), (std::vector<std::string>{"Accessibility permission granted",
                                                         "Accessibility permission revoked",
                                                         "Accessibility permission granted"}));
}

TEST_F(ApplicationControllerTests, AccessibilityNotificationChecksNowAndOneSecondLater) {
    launch();
    // No change: nothing happens, nothing is logged.
    notifications.post(ApplicationController::accessibilityChangeNotification, std::nullopt);
    advance(2.0);
    EXPECT_TRUE(permissionLog().empty());

    // The system tells of the change before it answers the new state: the check a second
    // later finds it (no poll runs while the permission is there).
    notifications.post(ApplicationController::accessibilityChangeNotification, std::nullopt);
    // Lets the immediate check pass while the permission is still there. It is withdrawn at 0.1 s,
    // the engine still runs at 0.6 s, and by 1.1 s the second check has found the loss.
    advance(0.1);
    desktop.setTrusted(false);
    advance(0.5);
    EXPECT_TRUE(controller().engine().isRunning);
    advance(0.5);
    EXPECT_FALSE(controller().engine().isRunning);
    EXPECT_EQ(permissionLog(), std::vector<std::string>{"Accessibility permission revoked"});
}

TEST_F(ApplicationControllerTests, McpServerListensOnTheClampedPort) {
    // Builds the controller first, so the new settings reach one that already exists.
    controller();
    // A port below 1024 would need privileges; whatever is stored, the server gets 1024 or more.
    changeSettings([](Preferences& p) {
        p.modelContextServerEnabled = true;
        p.modelContextServerPort = 80;
    });
    const auto& state = controller().modelContextServer().state();
    // The server opens a real port, so the outcome depends on the machine and both results are
    // accepted.
    if (state.kind == LocalHTTPServer::State::Kind::listening) {
        EXPECT_EQ(state.port, 1024);
    } else {
        // Someone else holds 1024 on this machine: the failure names it, not port 80.
        EXPECT_EQ(state.kind, LocalHTTPServer::State::Kind::failed);
        // The leading space keeps an 80 in the middle or at the end of a longer number from
        // matching.
        EXPECT_EQ(state.message.find(" 80"), std::string::npos) << state.message;
    }
    changeSettings([](Preferences& p) { p.modelContextServerEnabled = false; });
    // Switching the server off leads to the stopped state from listening and from failed alike.
    EXPECT_EQ(controller().modelContextServer().state().kind, LocalHTTPServer::State::Kind::stopped);
}

TEST_F(ApplicationControllerTests, DisplayArrangementOnlyWhileManagementRuns) {
    desktop.addDisplay({"External Display", Rect(1440, 0, 1920, 1080), std::nullopt});
    desktop.setTrusted(false);
    launch();
    changeSettings([](Preferences& p) { p.managesDisplayArrangement = true; });
    // The preference alone is not enough: the arrangement also needs the engine to be running,
    // which it is not without the permission.
    EXPECT_FALSE(controller().isDisplayArrangementEnabled());
    desktop.setTrusted(true);
    advance(1.0);
    EXPECT_TRUE(controller().isDisplayArrangementEnabled());
    EXPECT_TRUE(controller().displayArrangement.isActive());
    // Stops management while the permission stays granted, which shows that the arrangement
    // follows the engine and not the permission.
    controller().engine().perform(Command::toggleManagement);
    settle();
    EXPECT_FALSE(controller().isDisplayArrangementEnabled());
    EXPECT_FALSE(controller().displayArrangement.isActive());
}

TEST_F(ApplicationControllerTests, ChoosingBetaChecksAtOnceButTheStoredChannelDoesNot) {
    changeSettings([](Preferences& p) { p.updateChannel = UpdateChannel::beta; });
    // The next controller finds beta already stored. It reads it as the present channel, not as a
    // choice just made, and so does not check for updates.
    destroyController();
    launch();
    EXPECT_TRUE(updater->checks().empty());
    // Going back to stable causes no check. It is needed so that choosing beta again is a real
    // change, which then causes exactly one.
    changeSettings([](Preferences& p) { p.updateChannel = UpdateChannel::stable; });
    EXPECT_TRUE(updater->checks().empty());
    changeSettings([](Preferences& p) { p.updateChannel = UpdateChannel::beta; });
    EXPECT_EQ(updater->checks().size(), 1u);
}

TEST_F(ApplicationControllerTests, CommandsFromTheToolReachTheEngineEvenDuringALesson) {
    const auto left = openWindow("Window A", Rect(0, 30, 700, 800));
    const auto right = openWindow("Window B", Rect(700, 30, 700, 800));
    desktop.focusWindow(left);
    launch();
    advance(1.0);
    auto strip = std::make_shared<PracticeStrip>(3, 0.5, 0);
    // Stands for a lesson in progress. Its history stays empty below, which shows that a command
    // from the channel goes to the engine and is not taken as practice.
    controller().setPracticeStrip(strip);

    EXPECT_EQ(CommandChannel::send(Command::focusRight, notifications), 1u);
    advance(1.0);
    // The left window was focused before, so the right one in front proves that the command was
    // carried out.
    EXPECT_EQ(frontmostWindowNumber(), right);
    EXPECT_TRUE(strip->history()->empty());

    // A notification that names no command is ignored.
    notifications.post(std::string(CommandChannel::notificationName), std::string("no-such-command"));
    advance(1.0);
    EXPECT_EQ(frontmostWindowNumber(), right);

    // toggle-management toggles; other commands are ignored while stopped.
    CommandChannel::send(Command::toggleManagement, notifications);
    advance(0.1);
    EXPECT_FALSE(controller().engine().isRunning);
    // If this were obeyed, Window A would come to the front, since Window B has the focus.
    CommandChannel::send(Command::focusLeft, notifications);
    advance(1.0);
    EXPECT_EQ(frontmostWindowNumber(), right);
}

TEST_F(ApplicationControllerTests, CallbacksFindADestroyedControllerGone) {
    // Without the permission the controller is polling when it is destroyed, so the test also
    // covers a poll that is still pending.
    desktop.setTrusted(false);
    launch();
    // Both are kept beyond the controller's life, as a gesture under way might do.
    auto direction = controller().engine().recentSpaceSwipeDirection;
    auto tracker = controller().swipeTracker;
    destroyController();
    // A poll that outlived the controller would find the permission now and log it. The
    // notification below does the same for the check it would set off.
    desktop.setTrusted(true);
    advance(2.0);
    notifications.post(ApplicationController::accessibilityChangeNotification, std::nullopt);
    advance(2.0);
    // With the controller gone the callback answers with no direction instead of reaching for the
    // engine.
    EXPECT_EQ(direction(), std::nullopt);
    // The tracker can still be called. A scroll and its end must pass without touching the
    // destroyed controller.
    tracker->onScroll(0.1, 1.0);
    tracker->onEnd();
    EXPECT_TRUE(permissionLog().empty());
}

}  // namespace
}  // namespace ovra::test
