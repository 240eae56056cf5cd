/*
 * Builds the services in dependency order, connects them through guarded callbacks, and then keeps
 * them in step with the stored settings, the engine's running state and the accessibility
 * permission. The constructor does not start the engine: start() does so, or polls until the
 * permission arrives. Permission changes funnel into checkAccessibilityPermission, which acts when
 * the system's answer differs from the published flag. Changes to the running state, the recording
 * flag, the practice strip or the bindings end in registerHotkeys, which works out the whole
 * registration again from the current state.
 */
#include "Ovra/ApplicationController.hpp"

#include <algorithm>
#include <utility>

#include "CommandInterface/CommandChannel.hpp"
#include "Ovra/Interface/OverlayCoordinator.hpp"
#include "Ovra/Overview/OverviewController.hpp"

namespace ovra {

// Clamps in 64 bits before narrowing: 80 becomes 1024 and 70000 becomes 65535, where the cast
// alone would wrap 70000 round to 4464.
std::uint16_t ApplicationController::clampedPort(std::int64_t port) {
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(port, 1024, 65535));
}

ApplicationController::ApplicationController(ApplicationServices services_, std::optional<std::string> version)
    : services(std::move(services_)),
      // The store loads the remembered widths and the stored settings, then adds the built-in
      // bindings of commands that have none.
      store(services.defaults, services.engine.log),
      swipeTracker(std::make_shared<SwipeTracker>(services.engine.clock)),
      displayArrangement({services.engine.mainRunLoop, services.displayConfiguration, services.engine.displayList,
                          services.pointerEventTaps, services.engine.pointer, services.engine.log}) {
    auto& accessibility = *services.engine.accessibility;
    // Seeds the flag that start() branches on and that checkAccessibilityPermission compares with,
    // so a permission already granted at launch does not count as a change.
    hasAccessibilityPermission_.set(isTrusted());

    // Every later accessibility call to another application waits at most this long.
    accessibility.setMessagingTimeout(accessibilityMessagingTimeout);

    // The engine comes before the model context and the callbacks below, which dereference
    // engine_.
    engine_ = std::make_unique<WindowManagerEngine>(store, services.engine);
    engine_->useOverlays(std::make_unique<OverlayCoordinator>(
        OverlayCoordinator::Services{*services.engine.ownWindows, *services.engine.displayList,
                                     *services.engine.workspace, services.engine.mainRunLoop, services.engine.log}));
    // Window capture is optional; without it the engine is given no overview.
    if (services.windowCapture) {
        engine_->useOverview(std::make_unique<OverviewController>(OverviewController::Services{
            *services.engine.ownWindows, *services.engine.displayList, *services.engine.workspace,
            services.engine.mainRunLoop, *services.windowCapture, nullptr, services.engine.log}));
    }
    setupMonitor_ = std::make_unique<SystemSetupMonitor>(
        store,
        SystemSetupCheck::Environment{services.engine.accessibility, services.screenCapture, services.preferenceDomains,
                                      services.engine.workspace},
        services.notifications, services.engine.mainRunLoop, services.engine.log);
    // Each of these three is built on the one before. Their declaration order in the class makes
    // destruction run the other way, the server first, so keep the two orders aligned.
    modelContextEngine_ = std::make_unique<EngineModelContext>(*engine_);
    modelContextTools_ = std::make_unique<ModelContextTools>(*modelContextEngine_, store);
    modelContextServer_ = std::make_unique<ModelContextServer>(services.engine.mainRunLoop, *modelContextTools_,
                                                               services.engine.log, std::move(version));
    updateChannelDelegate_ = std::make_shared<UpdateChannelDelegate>(store);
    updater_ = services.makeUpdater(updateChannelDelegate_);
    hotkeys_ = std::make_unique<HotkeyCenter>(services.hotKeys,
                                              lifetime_.guard([](ApplicationController& self, Command command) {
                                                  self.handleHotkey(command);
                                              }),
                                              services.engine.log);

    // Connected once hotkeys_ exists, because runningStateDidChange registers the hot keys through
    // it.
    engine_->onRunningStateChange = lifetime_.guard([](ApplicationController& self) { self.runningStateDidChange(); });
    swipeTracker->onScroll = lifetime_.guard(
        [](ApplicationController& self, double fraction, double velocity) { self.handleScroll(fraction, velocity); });
    swipeTracker->onEnd = lifetime_.guard([](ApplicationController& self) { self.handleSwipeEnd(); });
    engine_->recentSpaceSwipeDirection =
        lifetime_.guard([](const ApplicationController& self) { return self.recentSpaceSwipeDirection(); });

    // Comes last because the sinks use the hot keys, the updater and the MCP server built above.
    subscribeToSettings();
    observeCommands();
}

ApplicationController::~ApplicationController() {
    // Nothing handed out may reach a half-destroyed controller.
    lifetime_.end();
    // The poll timer repeats until it is cancelled, so it is stopped here explicitly.
    if (permissionTimer_) permissionTimer_->cancel();
}

void ApplicationController::subscribeToSettings() {
    auto& loop = services.engine.mainRunLoop;
    auto settings = store.preferencesPublisher();

    // Each subscription narrows the settings to the part it needs and drops repeats, so saving an
    // unrelated setting does not redo this work. Delivery goes through the main run loop, as the
    // class is main thread only.
    subscriptions_.push_back(settings.map([](const Preferences& p) { return p.swipeFingerCount; })
                                 .removeDuplicates()
                                 .receiveOn(loop)
                                 .sink(lifetime_.guard([](ApplicationController& self, std::int64_t count) {
                                     self.setSwipeFingerCount(count);
                                 })));
    // The delivered value is ignored: updateDisplayArrangement reads the setting again and
    // combines it with the running state.
    subscriptions_.push_back(settings.map([](const Preferences& p) { return p.managesDisplayArrangement; })
                                 .removeDuplicates()
                                 .receiveOn(loop)
                                 .sink(lifetime_.guard([](ApplicationController& self, bool) {
                                     self.updateDisplayArrangement();
                                 })));
    // Only later changes to beta ask for a check; the channel at launch asks for none.
    subscriptions_.push_back(UpdateChannelDelegate::checkWhenBetaIsChosen(store, loop, updater_));
    subscriptions_.push_back(settings.map([](const Preferences& p) { return p.bindings; })
                                 .removeDuplicates()
                                 .receiveOn(loop)
                                 .sink(lifetime_.guard([](ApplicationController& self, const auto&) {
                                     self.registerHotkeys();
                                 })));
    subscriptions_.push_back(
        settings
            .map([](const Preferences& p) {
                // The port is clamped before duplicates are removed, so a change from 70000 to
                // 80000 gives the same pair (both 65535) and does not configure the server again.
                return std::pair<bool, std::uint16_t>(p.modelContextServerEnabled,
                                                      clampedPort(p.modelContextServerPort));
            })
            .removeDuplicates()
            .receiveOn(loop)
            .sink(lifetime_.guard([](ApplicationController& self, const std::pair<bool, std::uint16_t>& configuration) {
                self.modelContextServer_->applyConfiguration(configuration.first, configuration.second);
            })));
}

void ApplicationController::observeCommands() {
    // Commands from the command-line tool always reach the engine, never the practice strip.
    observations_.push_back(CommandChannel::observe(
        services.notifications,
        lifetime_.guard([](ApplicationController& self, const Command& command) { self.engine_->perform(command); })));
}

void ApplicationController::start() {
    // Set directly instead of waiting for the subscription, since applySwipeMonitorRule reads the
    // finger count a few lines below.
    swipeTracker->fingerCount = store.preferences().swipeFingerCount;
    // With the engine still stopped, and no recording or practice strip, this registers just the
    // toggle command. The full set follows when runningStateDidChange runs.
    registerHotkeys();
    if (*hasAccessibilityPermission_) {
        applySwipeMonitorRule();
        engine_->start();
    } else {
        pollAccessibilityPermission();
    }
    // Observed in both cases: a permission held at launch can still be revoked later.
    observations_.push_back(services.notifications.observe(
        accessibilityChangeNotification,
        lifetime_.guard([](ApplicationController& self, const std::optional<std::string>&) {
            self.accessibilityPermissionsDidChange();
        })));
}

void ApplicationController::setRecordingShortcut(bool recording) {
    // The flag has to change first, because registerHotkeys reads it to choose between no
    // registration and the current bindings.
    isRecordingShortcut_.set(recording);
    registerHotkeys();
}

ApplicationController::ShortcutRecording::~ShortcutRecording() {
    // The callback is guarded by the controller's lifetime token, so a recorder that outlives the
    // controller does not reach it here.
    end_();
}

std::unique_ptr<ApplicationController::ShortcutRecording> ApplicationController::beginShortcutRecording() {
    setRecordingShortcut(true);
    // The token's constructor is private, open to the controller as a friend, which rules out
    // make_unique. Recording is a plain flag and not a count, so the end of any one token clears
    // it.
    return std::unique_ptr<ShortcutRecording>(new ShortcutRecording(
        lifetime_.guard([](ApplicationController& self) { self.setRecordingShortcut(false); })));
}

void ApplicationController::setPracticeStrip(const std::shared_ptr<PracticeStrip>& strip) {
    practiceStrip_ = strip;
    // Kept beside the weak pointer to tell "never set" from "set, but gone since". handleHotkey
    // relies on the difference to notice a strip that vanished without being cleared, and then
    // registers again.
    hasPracticeStrip_ = strip != nullptr;
    registerHotkeys();
}

void ApplicationController::runningStateDidChange() {
    // Publishes the engine's own state, then refreshes the two things that depend on it: the set
    // of registered hot keys and the display arrangement.
    isRunning_.set(engine_->isRunning);
    registerHotkeys();
    updateDisplayArrangement();
}

void ApplicationController::updateDisplayArrangement() {
    // Never in effect while management is stopped, whatever the setting says.
    displayArrangement.setEnabled(engine_->isRunning && store.preferences().managesDisplayArrangement);
}

bool ApplicationController::isTrusted() const { return services.engine.accessibility->isProcessTrusted(false); }

void ApplicationController::pollAccessibilityPermission() {
    // Cancelling the old timer first keeps at most one poll running, however often this is called.
    if (permissionTimer_) permissionTimer_->cancel();
    permissionTimer_ = services.engine.mainRunLoop.scheduleTimer(
        permissionPollInterval, true, platform::TimerModes::common,
        lifetime_.guard([](ApplicationController& self) { self.checkAccessibilityPermission(); }));
}

void ApplicationController::accessibilityPermissionsDidChange() {
    // Checks at once and again one second later. If the first check already saw the change, the
    // second finds the flag up to date and does nothing.
    checkAccessibilityPermission();
    // The system may answer the old state for a moment after it tells of the change.
    services.engine.mainRunLoop.postAfter(
        permissionPollInterval, lifetime_.guard([](ApplicationController& self) { self.checkAccessibilityPermission(); }));
}

void ApplicationController::checkAccessibilityPermission() {
    const bool trusted = isTrusted();
    // The poll, the notification and the delayed check all arrive here, so the same answer may
    // come several times. Returning early means one change starts or stops the engine once.
    if (trusted == *hasAccessibilityPermission_) return;
    hasAccessibilityPermission_.set(trusted);
    services.engine.log->append(trusted ? "Accessibility permission granted" : "Accessibility permission revoked");
    if (trusted) {
        if (permissionTimer_) permissionTimer_->cancel();
        // Reset as well as cancelled, because isPollingAccessibilityPermission tests the pointer
        // for null.
        permissionTimer_.reset();
        applySwipeMonitorRule();
        engine_->start();
    } else {
        // The engine stops before the gesture tap that feeds it. The rule asks for the trust state
        // afresh, and polling resumes so that a later grant is noticed even without a
        // notification.
        engine_->stop();
        applySwipeMonitorRule();
        pollAccessibilityPermission();
    }
}

}  // namespace ovra
