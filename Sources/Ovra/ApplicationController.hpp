#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LayoutEngine/HorizontalDirection.hpp"
#include "Ovra/ApplicationServices.hpp"
#include "Ovra/ModelContextProtocol/EngineModelContext.hpp"
#include "Ovra/Engine/WindowManagerEngine.hpp"
#include "Ovra/Input/GestureEventTapMonitor.hpp"
#include "Ovra/Input/HotkeyCenter.hpp"
#include "Ovra/Input/SwipeTracker.hpp"
#include "Ovra/ViewModels/PracticeStrip.hpp"
#include "Ovra/ModelContextProtocol/ModelContextServer.hpp"
#include "Ovra/ModelContextProtocol/ModelContextTools.hpp"
#include "Ovra/Preferences/PreferencesStore.hpp"
#include "Ovra/System/DisplayArrangementController.hpp"
#include "Ovra/System/SystemSetupMonitor.hpp"
#include "Ovra/System/UpdateChannelDelegate.hpp"
#include "Platform/LifetimeToken.hpp"
#include "Platform/Published.hpp"

namespace ovra {

// The composition root: builds every long-lived service in a fixed order, wires them to each
// other, follows the settings that take effect at once, watches the accessibility permission
// (starting and stopping the engine with it) and runs the commands the command-line tool sends.
// Main thread only; every callback it hands out holds it weakly.
class ApplicationController {
public:
    static constexpr double permissionPollInterval = 1.0;
    static constexpr double accessibilityMessagingTimeout = 0.5;
    static constexpr const char* accessibilityChangeNotification = "com.apple.accessibility.api";

    // The MCP port as the server gets it.
    static std::uint16_t clampedPort(std::int64_t port);

    // `version` is the application's short version, which the MCP server reports; none reports "0".
    explicit ApplicationController(ApplicationServices services, std::optional<std::string> version = std::nullopt);
    ~ApplicationController();
    ApplicationController(const ApplicationController&) = delete;
    ApplicationController& operator=(const ApplicationController&) = delete;

    // Once, when launching has finished.
    void start();
    // Replaces the whole hot-key registration according to the current state.
    void registerHotkeys();

    // ---- Fields, in the order they are built ----
    ApplicationServices services;
    PreferencesStore store;
    std::shared_ptr<SwipeTracker> swipeTracker;
    DisplayArrangementController displayArrangement;

private:
    std::unique_ptr<WindowManagerEngine> engine_;
    std::unique_ptr<SystemSetupMonitor> setupMonitor_;
    std::unique_ptr<EngineModelContext> modelContextEngine_;
    std::unique_ptr<ModelContextTools> modelContextTools_;
    std::unique_ptr<ModelContextServer> modelContextServer_;
    std::shared_ptr<UpdateChannelDelegate> updateChannelDelegate_;
    std::shared_ptr<platform::SoftwareUpdater> updater_;
    std::unique_ptr<HotkeyCenter> hotkeys_;
    std::unique_ptr<GestureEventTapMonitor> swipeMonitor_;

public:
    WindowManagerEngine& engine() { return *engine_; }
    SystemSetupMonitor& setupMonitor() { return *setupMonitor_; }
    ModelContextServer& modelContextServer() { return *modelContextServer_; }
    platform::SoftwareUpdater& updater() { return *updater_; }
    HotkeyCenter& hotkeys() { return *hotkeys_; }
    // Absent until the gesture tap is first started.
    GestureEventTapMonitor* swipeMonitor() { return swipeMonitor_.get(); }

    // ---- Published state ----
    const platform::Published<bool>& isRunning() const { return isRunning_; }
    const platform::Published<bool>& hasAccessibilityPermission() const { return hasAccessibilityPermission_; }
    const platform::Published<bool>& isRecordingShortcut() const { return isRecordingShortcut_; }
    // Every assignment re-registers the hot keys.
    void setRecordingShortcut(bool recording);

    // Recording through a token: whoever records holds it, and its end (however the recorder
    // goes away) ends the recording, so the hot keys can never stay dead.
    class ShortcutRecording {
    public:
        ~ShortcutRecording();
        ShortcutRecording(const ShortcutRecording&) = delete;
        ShortcutRecording& operator=(const ShortcutRecording&) = delete;

    private:
        friend class ApplicationController;
        explicit ShortcutRecording(std::function<void()> end) : end_(std::move(end)) {}
        std::function<void()> end_;
    };
    std::unique_ptr<ShortcutRecording> beginShortcutRecording();

    // While set, hot keys and swipes drive the practice strip. Held weakly: a strip that goes
    // away gives the keys back to the engine. Setting and clearing re-register the hot keys.
    void setPracticeStrip(const std::shared_ptr<PracticeStrip>& strip);
    std::shared_ptr<PracticeStrip> practiceStrip() const { return practiceStrip_.lock(); }

    // Management running and the setting on.
    bool isDisplayArrangementEnabled() const { return displayArrangement.isEnabled(); }

    // Whether the permission poll runs.
    bool isPollingAccessibilityPermission() const { return permissionTimer_ != nullptr; }

    // ---- Routing (ApplicationController+HotkeyRouting.cpp, +SwipeRouting.cpp) ----
    void handleHotkey(const Command& command);
    void handleScroll(double fraction, double velocity);
    void handleSwipeEnd();
    std::optional<HorizontalDirection> recentSpaceSwipeDirection() const;
    // Starts the gesture tap when trusted and the finger count is at least 1, else stops it.
    void applySwipeMonitorRule();
    // Whether the system trusts this process with the accessibility interface, asked without a prompt.
    bool isTrusted() const;

private:
    void subscribeToSettings();
    void observeCommands();
    void runningStateDidChange();
    void updateDisplayArrangement();
    void pollAccessibilityPermission();
    void accessibilityPermissionsDidChange();
    void checkAccessibilityPermission();
    void setSwipeFingerCount(std::int64_t count);

    // The target a swipe was started on, kept until it ends.
    enum class SwipeTarget { engine, practiceStrip };
    struct LatchedSwipe {
        SwipeTarget target = SwipeTarget::engine;
        std::weak_ptr<PracticeStrip> strip;
    };

    platform::Published<bool> isRunning_{false};
    platform::Published<bool> hasAccessibilityPermission_{false};
    platform::Published<bool> isRecordingShortcut_{false};
    std::weak_ptr<PracticeStrip> practiceStrip_;
    bool hasPracticeStrip_ = false;
    std::optional<LatchedSwipe> latchedSwipe_;
    std::vector<platform::Subscription> subscriptions_;
    std::shared_ptr<platform::Cancellable> permissionTimer_;
    std::vector<platform::Subscription> observations_;
    platform::LifetimeToken<ApplicationController> lifetime_{*this};
};

}  // namespace ovra
