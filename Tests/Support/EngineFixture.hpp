#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/Geometry.hpp"
#include "Ovra/Engine/SimulatedEngineServices.hpp"
#include "Ovra/Engine/WindowManagerEngine.hpp"
#include "Ovra/Preferences/ApplicationWidthMemory.hpp"
#include "Ovra/Preferences/PreferencesStore.hpp"
#include "Platform/EngineLog.hpp"
#include "Platform/Clock.hpp"
#include "Platform/ManualRunLoop.hpp"
#include "Platform/SerialQueue.hpp"
#include "Platform/Simulated/Desktop.hpp"
#include "Platform/UserDefaults.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace ovra::test {

// An application's request queue that runs its jobs on the main run loop, one per turn in
// order, so that advancing time pumps the main loop and the applications' queues together. A
// test may hold a queue: its jobs wait until it is released.
class RunLoopRequestQueue final : public platform::SerialQueue {
public:
    explicit RunLoopRequestQueue(platform::RunLoop& loop) : loop_(loop) {}

    void async(std::function<void()> job) override {
        if (isHeld_) {
            held_.push_back(std::move(job));
            return;
        }
        loop_.post(std::move(job));
    }

    void hold() { isHeld_ = true; }
    void release() {
        isHeld_ = false;
        for (auto& job : held_) loop_.post(std::move(job));
        held_.clear();
    }
    std::size_t heldCount() const { return held_.size(); }

private:
    platform::RunLoop& loop_;
    bool isHeld_ = false;
    std::deque<std::function<void()>> held_;
};

// One frame request as the application received it.
struct ReceivedFrame {
    Rect frame;
    // False for a move (position only); the size is then the window's size now.
    bool resizes = false;

    friend bool operator==(const ReceivedFrame&, const ReceivedFrame&) = default;
};

inline void PrintTo(const ReceivedFrame& received, std::ostream* out) {
    *out << (received.resizes ? "resize to (" : "move to (") << received.frame.minX() << ", " << received.frame.minY()
         << ", " << received.frame.width() << ", " << received.frame.height() << ")";
}

// A scene on the simulated desktop and the engine that manages it, all on virtual time, so that
// an engine test reads like the case it checks: build displays, applications and windows, start
// the engine, `advance` time, and look at what the applications received.
class EngineScene {
public:
    EngineScene() {
        defaults = platform::UserDefaults::open("com.tolvanix.Ovra", directory.path());
        auto logQueue = std::make_unique<platform::ManualSerialQueue>();
        logQueue_ = logQueue.get();
        log = std::make_shared<platform::EngineLog>(directory.path() / "engine.log", clock, std::move(logQueue));
        store = std::make_unique<PreferencesStore>(defaults, log);
        display = desktop.addDisplay({"Built-in Display", Rect(0, 0, 1440, 900), std::nullopt});
    }

    ~EngineScene() {
        // Whatever the test did, the engine must still keep its invariants once it has handled
        // what is due (a settings change, for one, reaches it on the next turn).
        if (engine_) {
            settle();
            EXPECT_EQ(engine_->violatedInvariants(), std::vector<std::string>{});
        }
        engine_.reset();
    }

    // The engine, made on first use, so a test may change the settings and the scene first.
    WindowManagerEngine& engine() {
        if (!engine_) {
            EngineServices services = simulatedEngineServices(
                desktop, mainLoop, clock, [this](const std::string& label) { return makeQueue(label); }, log);
            engine_ = std::make_unique<WindowManagerEngine>(*store, std::move(services));
            // Each scene keeps its layout archive to itself.
            engine_->archiveRestoration().useArchiveFile(directory.path() / "Ovra" / "layout.json");
        }
        return *engine_;
    }
    EngineSession& session() { return *engine().session; }
    // As at quit: whatever the engine handed out must find it gone.
    void destroyEngine() { engine_.reset(); }
    const EngineServices& services() { return engine().services; }

    void start() {
        engine().start();
        settle();
    }

    // ---- The scene ----
    std::int32_t launch(const std::string& bundleIdentifier,
                        platform::ActivationPolicy policy = platform::ActivationPolicy::regular) {
        const auto dot = bundleIdentifier.rfind('.');
        return desktop.launchApplication(
            {bundleIdentifier, dot == std::string::npos ? bundleIdentifier : bundleIdentifier.substr(dot + 1), policy});
    }

    static sim::WindowSpec window(const std::string& title, Rect frame,
                                  const std::string& subrole = "AXStandardWindow") {
        sim::WindowSpec spec;
        spec.title = title;
        spec.frame = frame;
        spec.subrole = subrole;
        return spec;
    }

    std::uint32_t open(std::int32_t application, const sim::WindowSpec& spec) {
        return desktop.createWindow(application, spec);
    }
    std::uint32_t open(std::int32_t application, const std::string& title, Rect frame) {
        return open(application, window(title, frame));
    }

    // An application launched for the scene, its windows opened in the order given:
    //   editor = application("com.example.Editor")
    //                .window("Notes", Rect(100, 100, 600, 500), notes)
    //                .window("Drafts", Rect(200, 100, 600, 500), drafts)
    //                .activate();
    class SceneApplication {
    public:
        SceneApplication(EngineScene& scene, std::int32_t process) : scene_(scene), process_(process) {}

        // Opens a window and hands its number to `number`.
        SceneApplication& window(const std::string& title, Rect frame, std::uint32_t& number) {
            return window(EngineScene::window(title, frame), number);
        }
        SceneApplication& window(const sim::WindowSpec& spec, std::uint32_t& number) {
            number = scene_.open(process_, spec);
            return *this;
        }
        // Makes it the active application.
        SceneApplication& activate() {
            scene_.desktop.activateApplication(process_);
            return *this;
        }
        // Makes the window its application's focused window.
        SceneApplication& focus(std::uint32_t window) {
            scene_.desktop.focusWindow(window);
            return *this;
        }

        std::int32_t process() const { return process_; }
        operator std::int32_t() const { return process_; }

    private:
        EngineScene& scene_;
        std::int32_t process_;
    };
    SceneApplication application(const std::string& bundleIdentifier,
                                 platform::ActivationPolicy policy = platform::ActivationPolicy::regular) {
        return SceneApplication(*this, launch(bundleIdentifier, policy));
    }

    void changePreferences(const std::function<void(Preferences&)>& change) {
        Preferences preferences = store->preferences();
        change(preferences);
        store->setPreferences(std::move(preferences));
    }

    // ---- Time ----
    // Runs what is due now, the applications' queues included, until nothing more is.
    void settle() { mainLoop.runUntilIdle(); }
    // Moves the virtual clock by `seconds`, running everything that falls due on the way at its
    // own time.
    void advance(double seconds) {
        settle();
        mainLoop.advance(seconds);
        settle();
    }

    // The application's request queue, made now when the engine has not needed it yet.
    RunLoopRequestQueue& queue(std::int32_t application) {
        engine().applicationRequests[application];
        return *queues_.at(application);
    }

    // ---- What the engine sees of the scene ----
    std::shared_ptr<ManagedWindow> managed(std::uint32_t windowNumber) {
        return engine().managedWindow(AccessibilityElement{desktop.windowElement(windowNumber)});
    }
    std::optional<WindowIdentifier> identifier(std::uint32_t windowNumber) {
        const auto window = managed(windowNumber);
        return window ? std::optional(window->identifier) : std::nullopt;
    }
    // The windows of the strip, as window numbers, column by column, each column top to bottom.
    std::vector<std::vector<std::uint32_t>> columns(const StripKey& key) {
        std::vector<std::vector<std::uint32_t>> result;
        const Strip* strip = session().strips.find(key);
        if (!strip) return result;
        for (const auto& column : strip->columns) {
            std::vector<std::uint32_t> numbers;
            for (const auto identifier : column.windows) numbers.push_back(windowNumberOf(identifier));
            result.push_back(std::move(numbers));
        }
        return result;
    }
    // The active strip of the fixture's first display.
    StripKey activeStrip() {
        const auto displays = Display::connected(*desktop.displayList());
        return engine().activeStripKey(displays.front());
    }
    std::vector<std::vector<std::uint32_t>> activeColumns() { return columns(activeStrip()); }
    std::uint32_t windowNumberOf(WindowIdentifier identifier) {
        const auto window = engine().managedWindow(identifier);
        return window && window->windowNumber ? *window->windowNumber : 0;
    }

    // ---- What the applications received ----
    std::vector<ReceivedFrame> receivedFrames(std::uint32_t windowNumber) const {
        std::vector<ReceivedFrame> result;
        std::optional<Size> pendingSize;
        std::optional<Point> position;
        auto finish = [&] {
            if (!position) return;
            const auto snapshot = desktop.window(windowNumber);
            const Size size = pendingSize.value_or(snapshot ? snapshot->frame.size : Size());
            result.push_back({Rect(*position, size), pendingSize.has_value()});
            position.reset();
            pendingSize.reset();
        };
        for (const auto& request : desktop.requests()) {
            if (request.kind != sim::RequestKind::write || request.windowNumber != windowNumber ||
                request.names.empty() || !request.value) {
                continue;
            }
            if (request.names.front() == platform::AXAttribute::position) {
                finish();
                position = request.value->asPoint();
            } else if (request.names.front() == platform::AXAttribute::size) {
                // A resize writes the size, the position, then the size again.
                if (position) {
                    pendingSize = request.value->asSize();
                    finish();
                } else {
                    pendingSize = request.value->asSize();
                }
            }
        }
        finish();
        return result;
    }

    // The windows that were asked to become their application's focused window, in order.
    std::vector<std::uint32_t> activatedWindows() const {
        std::vector<std::uint32_t> result;
        for (const auto& request : desktop.requests()) {
            if (request.kind != sim::RequestKind::write || request.names.empty() ||
                request.names.front() != platform::AXAttribute::focusedWindow || !request.value) {
                continue;
            }
            const auto element = request.value->asElement();
            for (const auto number : desktop.windowNumbersFrontToBack()) {
                if (element && desktop.windowElement(number) == *element) result.push_back(number);
            }
        }
        return result;
    }

    // Every warp of the pointer, in global top-left coordinates.
    std::vector<Point> pointerWarps() const { return desktop.pointerWarps(); }

    // The engine log's messages so far, without their time stamps.
    std::vector<std::string> loggedMessages() {
        logQueue_->runAll();
        std::ifstream file(directory.path() / "engine.log");
        std::vector<std::string> messages;
        for (std::string line; std::getline(file, line);) {
            const auto blank = line.find(' ');
            messages.push_back(blank == std::string::npos ? line : line.substr(blank + 1));
        }
        return messages;
    }

    static sim::DesktopOptions desktopOptions(const std::shared_ptr<platform::VirtualClock>& clock) {
        sim::DesktopOptions options;
        // Applications take their time on the virtual clock: nothing sleeps.
        options.wait = [clock](double seconds) { clock->advance(seconds); };
        return options;
    }

    TemporaryDirectory directory;
    std::shared_ptr<platform::VirtualClock> clock = std::make_shared<platform::VirtualClock>();
    platform::ManualRunLoop mainLoop{clock};
    sim::Desktop desktop{mainLoop, desktopOptions(clock)};
    std::shared_ptr<platform::UserDefaults> defaults;
    // The scene's engine log, on a queue that `logMessages` runs.
    std::shared_ptr<platform::EngineLog> log;
    std::unique_ptr<PreferencesStore> store;
    std::uint32_t display = 0;

private:
    std::shared_ptr<platform::SerialQueue> makeQueue(const std::string& label) {
        auto queue = std::make_shared<RunLoopRequestQueue>(mainLoop);
        const auto dot = label.rfind('.');
        queues_[std::stoi(label.substr(dot + 1))] = queue;
        return queue;
    }

    platform::ManualSerialQueue* logQueue_ = nullptr;
    std::map<std::int32_t, std::shared_ptr<RunLoopRequestQueue>> queues_;
    std::unique_ptr<WindowManagerEngine> engine_;
};

// The scene as a test fixture.
class EngineFixture : public ::testing::Test, public EngineScene {};

}  // namespace ovra::test
