#pragma once

#include <QApplication>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Ovra/ApplicationController.hpp"
#include "Ovra/Engine/SimulatedEngineServices.hpp"
#include "Platform/ManualRunLoop.hpp"
#include "Platform/Simulated/Desktop.hpp"
#include "Platform/Simulated/SimulatedScreenCapture.hpp"
#include "Platform/Simulated/SimulatedHotKeyService.hpp"
#include "Platform/Simulated/SimulatedPreferenceDomains.hpp"
#include "Platform/Simulated/SimulatedScreenCaptureAccess.hpp"
#include "Platform/Simulated/SimulatedSoftwareUpdater.hpp"
#include "Platform/Simulated/SimulatedTrackpad.hpp"
#include "Support/EngineFixture.hpp"
#include "Support/GuiApplication.hpp"
#include "Support/RecordedEngineLog.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace ovra::test {

// A request queue that runs each job as it is given, so that waiting for the queues to drain
// (at quit) returns at once instead of waiting for a main loop that the wait itself blocks.
class ImmediateRequestQueue final : public platform::SerialQueue {
public:
    void async(std::function<void()> job) override { job(); }
};

// The application controller on the simulated desktop, all on virtual time: the real engine,
// hot keys, trackpad, notification center (in a folder of its own) and updater.
class ApplicationScene : public ::testing::Test {
public:
    ApplicationScene() {
        // The overlay panels draw text, and the settings window and the guided start are widgets.
        ensureWidgetApplication();
        defaults = platform::UserDefaults::open("com.tolvanix.Ovra", directory.path());
        desktop.addDisplay({"Built-in Display", Rect(0, 0, 1440, 900), std::nullopt});
    }

    ApplicationServices makeServices() {
        EngineServices engine = simulatedEngineServices(
            desktop, mainLoop, clock, [this](const std::string&) -> std::shared_ptr<platform::SerialQueue> {
                if (runsRequestsAtOnce) return std::make_shared<ImmediateRequestQueue>();
                return std::make_shared<RunLoopRequestQueue>(mainLoop);
            },
            log);
        return ApplicationServices{engine,
                                   defaults,
                                   hotKeys,
                                   trackpad,
                                   desktop.displayConfiguration(),
                                   desktop.pointerEventTaps(),
                                   notifications,
                                   screenCapture,
                                   desktop.screenCapture(),
                                   preferenceDomains,
                                   [this](std::weak_ptr<const platform::UpdaterDelegate> delegate) {
                                       updater = std::make_shared<sim::SimulatedSoftwareUpdater>(delegate);
                                       return updater;
                                   }};
    }

    ApplicationController& controller() {
        if (!controller_) controller_ = std::make_unique<ApplicationController>(makeServices());
        return *controller_;
    }
    void destroyController() { controller_.reset(); }

    // Launching as the delegate does it: built, then started once launching has finished.
    void launch() {
        controller().start();
        settle();
    }
    void settle() { mainLoop.runUntilIdle(); }
    void advance(double seconds) {
        settle();
        mainLoop.advance(seconds);
        settle();
    }

    void changeSettings(const std::function<void(Preferences&)>& change) {
        Preferences preferences = controller().store.preferences();
        change(preferences);
        controller().store.setPreferences(std::move(preferences));
        settle();
    }

    // As the system does it: the trust answer changes, and the change is announced.
    void setTrusted(bool trusted) {
        desktop.setTrusted(trusted);
        notifications.post(ApplicationController::accessibilityChangeNotification, std::nullopt);
    }
    // The lines about the permission in the engine log.
    std::vector<std::string> permissionLog() {
        std::vector<std::string> lines;
        for (auto& line : log.messages()) {
            if (line.starts_with("Accessibility permission")) lines.push_back(line);
        }
        return lines;
    }

    KeyCombination firstBinding(const Command& command) {
        return controller().store.preferences().commandBindings().at(command).front();
    }
    // True when a registered hot key took the press.
    bool press(const KeyCombination& combination) {
        const bool taken = hotKeys->press(combination.keyCode, HotkeyCenter::carbonModifiers(combination.modifiers));
        settle();
        return taken;
    }
    bool press(const Command& command) { return press(firstBinding(command)); }

    std::uint32_t openWindow(const std::string& title, const Rect& frame) {
        auto application = desktop.launchApplication({"com.example." + title, title, platform::ActivationPolicy::regular});
        sim::WindowSpec spec;
        spec.title = title;
        spec.frame = frame;
        return desktop.createWindow(application, spec);
    }
    std::optional<std::uint32_t> frontmostWindowNumber() {
        for (auto number : desktop.windowNumbersFrontToBack()) {
            auto window = desktop.window(number);
            if (window && window->title && window->title->starts_with("Window")) return number;
        }
        return std::nullopt;
    }

    bool runsRequestsAtOnce = false;
    TemporaryDirectory directory;
    TemporaryDirectory notificationDirectory;
    RecordedEngineLog log;
    std::shared_ptr<platform::VirtualClock> clock = std::make_shared<platform::VirtualClock>();
    platform::ManualRunLoop mainLoop{clock};
    sim::Desktop desktop{mainLoop, virtualWaiting(clock)};
    std::shared_ptr<platform::UserDefaults> defaults;
    std::shared_ptr<sim::SimulatedHotKeyService> hotKeys = std::make_shared<sim::SimulatedHotKeyService>(mainLoop);
    std::shared_ptr<sim::SimulatedTrackpad> trackpad = std::make_shared<sim::SimulatedTrackpad>();
    platform::DistributedNotificationCenter notifications{mainLoop, notificationDirectory.path()};
    std::shared_ptr<sim::SimulatedScreenCaptureAccess> screenCapture = std::make_shared<sim::SimulatedScreenCaptureAccess>();
    std::shared_ptr<sim::SimulatedPreferenceDomains> preferenceDomains = std::make_shared<sim::SimulatedPreferenceDomains>();
    std::shared_ptr<sim::SimulatedSoftwareUpdater> updater;

private:
    static void ensureWidgetApplication() {
        if (QCoreApplication::instance()) return;
        static int argc = 1;
        static char name[] = "ApplicationTests";
        static char* argv[] = {name, nullptr};
        static auto application = std::make_unique<QApplication>(argc, argv);
    }

    // Applications take their time on the virtual clock: nothing sleeps.
    static sim::DesktopOptions virtualWaiting(const std::shared_ptr<platform::VirtualClock>& clock) {
        sim::DesktopOptions options;
        options.wait = [clock](double seconds) { clock->advance(seconds); };
        return options;
    }

    std::unique_ptr<ApplicationController> controller_;
};

}  // namespace ovra::test
