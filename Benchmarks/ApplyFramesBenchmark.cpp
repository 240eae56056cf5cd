// The frame pass with 100 managed windows over two displays: at rest, where nothing is sent,
// and mid-animation, where every window moves and gets a frame.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Ovra/Engine/WindowManagerEngine.hpp"
#include "Ovra/Preferences/ApplicationWidthMemory.hpp"
#include "Ovra/Preferences/PreferencesStore.hpp"
#include "Ovra/System/EngineLog.hpp"
#include "Platform/Clock.hpp"
#include "Platform/ManualRunLoop.hpp"
#include "Platform/SerialQueue.hpp"
#include "Platform/Simulated/Desktop.hpp"
#include "Platform/UserDefaults.hpp"

namespace {

using namespace ovra;

// A simulated desktop of two displays with ten applications of ten windows each, half of each
// application's windows on either display, managed by a running engine. The applications'
// queues run only when the scene drains them, so a measured pass pays for queueing its writes
// and not for the simulated applications carrying them out.
// Overlays that look at what they are given and keep nothing, so that a pass is measured
// without the copies a recording stand-in would make.
class DiscardingOverlays final : public OverlayCoordinating {
public:
    void present(const OverlayPresentation& presentation, const Preferences&) override {
        benchmark::DoNotOptimize(presentation.dimmed.size());
    }
    void hideAll() override {}
};

class Scene {
public:
    static constexpr int applicationCount = 10;
    static constexpr int windowsPerApplication = 10;

    Scene() {
        char pattern[] = "/tmp/ovra-bench-XXXXXX";
        directory_ = mkdtemp(pattern);
        EngineLog::replaceShared(std::make_shared<EngineLog>(directory_ / "engine.log", clock_,
                                                             std::make_unique<platform::ManualSerialQueue>()));
        defaults_ = platform::UserDefaults::open("com.tolvanix.Ovra", directory_);
        store_ = std::make_unique<PreferencesStore>(defaults_);
        desktop_.addDisplay({"Built-in Display", Rect(0, 0, 1440, 900), std::nullopt});
        desktop_.addDisplay({"External Display", Rect(1440, 0, 1920, 1080), std::nullopt});
        for (int application = 0; application < applicationCount; ++application) {
            const auto process = desktop_.launchApplication(
                {"com.example.App" + std::to_string(application), "App " + std::to_string(application),
                 platform::ActivationPolicy::regular});
            for (int window = 0; window < windowsPerApplication; ++window) {
                sim::WindowSpec spec;
                spec.title = "Window " + std::to_string(window);
                spec.frame = window % 2 ? Rect(1600 + 10 * window, 100, 800, 600) : Rect(100 + 10 * window, 100, 800, 600);
                desktop_.createWindow(process, spec);
            }
        }
        EngineServices services{mainLoop_,
                                clock_,
                                desktop_.accessibility(),
                                desktop_.windowList(),
                                desktop_.displayList(),
                                desktop_.workspace(),
                                desktop_.ownWindows(),
                                desktop_.pointer(),
                                [this](const std::string&) {
                                    auto queue = std::make_shared<platform::ManualSerialQueue>();
                                    queues_.push_back(queue);
                                    return queue;
                                },
                                desktop_.eventMonitors()};
        engine_ = std::make_unique<WindowManagerEngine>(*store_, std::move(services));
        engine_->layoutArchiveFile = directory_ / "layout.json";
        engine_->overlays = std::make_unique<DiscardingOverlays>();
        engine_->start();
        drain();
        clock_->advance(5);
        mainLoop_.advance(1);
        drain();
    }

    ~Scene() {
        engine_.reset();
        std::error_code error;
        std::filesystem::remove_all(directory_, error);
    }

    WindowManagerEngine& engine() { return *engine_; }

    // Runs what the applications were sent and what the main loop has due.
    void drain() {
        for (int round = 0; round < 10; ++round) {
            std::size_t ran = mainLoop_.runUntilIdle();
            for (const auto& queue : queues_) ran += queue->runAll();
            if (ran == 0) break;
        }
        desktop_.clearRequests();
    }

private:
    std::filesystem::path directory_;
    std::shared_ptr<platform::VirtualClock> clock_ = std::make_shared<platform::VirtualClock>();
    platform::ManualRunLoop mainLoop_{clock_};
    sim::Desktop desktop_{mainLoop_, [this] {
                              sim::DesktopOptions options;
                              options.wait = [clock = clock_](double seconds) { clock->advance(seconds); };
                              return options;
                          }()};
    std::shared_ptr<platform::UserDefaults> defaults_;
    std::unique_ptr<PreferencesStore> store_;
    std::vector<std::shared_ptr<platform::ManualSerialQueue>> queues_;
    std::unique_ptr<WindowManagerEngine> engine_;
};

void applyFramesAtRest(benchmark::State& state) {
    Scene scene;
    auto& engine = scene.engine();
    if (engine.session->windows.size() != 100 || engine.activeStripKeys().size() != 2) {
        state.SkipWithError("the scene did not come up with 100 windows on two strips");
        return;
    }
    for (auto _ : state) engine.applyFrames();
    state.counters["windows"] = static_cast<double>(engine.session->windows.size());
}
BENCHMARK(applyFramesAtRest)->Unit(benchmark::kMicrosecond);

// Every pass moves each strip by a point and each window by a point downwards and back, as
// during a glide, so that every one of the 100 windows gets a new frame. The simulated
// applications carry the writes out between passes, outside the measurement. With `sends`
// false every application counts as being in a minimise transition, so the same pass computes
// every frame but writes none: the difference between the two is the cost of the writes.
void moveEveryWindow(benchmark::State& state, bool sends) {
    Scene scene;
    auto& engine = scene.engine();
    const auto keys = engine.activeStripKeys();
    std::vector<WindowIdentifier> windows;
    for (const auto& [identifier, window] : engine.session->windows) {
        windows.push_back(identifier);
        if (!sends) window->transition = ManagedWindow::Transition{WindowTransition::minimizing, 1e12};
    }
    int frame = 0;
    for (auto _ : state) {
        const double step = frame++ % 2 ? 1 : 2;
        for (const auto& key : keys) {
            const double offset = engine.session->strips.find(key)->viewOffset + step;
            engine.animator.springs[key] = {offset, 0, offset};
        }
        for (const auto window : windows) engine.animator.displacements[window] = {{0, 0, 0}, {step, 0, 0}};
        engine.applyFrames();
        state.PauseTiming();
        scene.drain();
        state.ResumeTiming();
    }
    state.counters["windows"] = static_cast<double>(windows.size());
}

void applyFramesMidAnimation(benchmark::State& state) { moveEveryWindow(state, true); }
BENCHMARK(applyFramesMidAnimation)->Unit(benchmark::kMicrosecond);

void applyFramesMidAnimationWithoutWrites(benchmark::State& state) { moveEveryWindow(state, false); }
BENCHMARK(applyFramesMidAnimationWithoutWrites)->Unit(benchmark::kMicrosecond);

}  // namespace
