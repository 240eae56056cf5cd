/*
 * Sets up a window manager engine on a simulated desktop whose time and queues move only when told
 * to. The constructor lays out displays, applications and windows first, then builds the engine on
 * them, starts it and drains until the start-up work is done. A benchmark then acts through
 * engine() and calls drain() to let the applications carry out what was queued. The clock is
 * shared by the log, the main loop, the desktop and the engine's services, so they agree on the
 * time without any real waiting.
 */
#pragma once

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "Ovra/Engine/WindowManagerEngine.hpp"
#include "Ovra/Engine/SimulatedEngineServices.hpp"
#include "Ovra/Preferences/PreferencesStore.hpp"
#include "Platform/EngineLog.hpp"
#include "Platform/Clock.hpp"
#include "Platform/ManualRunLoop.hpp"
#include "Platform/SerialQueue.hpp"
#include "Platform/Simulated/Desktop.hpp"
#include "Platform/UserDefaults.hpp"

namespace ovra::benchmarks {

// Overlays that look at what they are given and keep nothing, so that a pass is measured
// without the copies a recording stand-in would make.
class DiscardingOverlays final : public OverlayCoordinating {
public:
    // Reading the size through DoNotOptimize keeps the compiler from treating the presentation as
    // unused.
    void present(const OverlayPresentation& presentation, const Preferences&) override {
        benchmark::DoNotOptimize(presentation.dimmed.size());
    }
    void hideAll() override {}
};

// A running engine managing `windowCount` windows of ten applications on two displays, every
// other window on each. The applications' queues run only when the scene drains them, so a
// measured pass pays for queueing its writes and not for the simulated applications carrying
// them out.
class EngineBenchmarkScene {
public:
    static constexpr int applicationCount = 10;

    explicit EngineBenchmarkScene(int windowCount) {
        // A writable array, because mkdtemp replaces the X's in place.
        char pattern[] = "/tmp/ovra-bench-XXXXXX";
        if (mkdtemp(pattern)) directory_ = pattern;
        // The log's queue is not added to queues_, so drain() does not run it and its work stays
        // out of the counts there.
        log_ = std::make_shared<platform::EngineLog>(directory_ / "engine.log", clock_,
                                                     std::make_unique<platform::ManualSerialQueue>());
        defaults_ = platform::UserDefaults::open("com.tolvanix.Ovra", directory_);
        store_ = std::make_unique<PreferencesStore>(defaults_, log_);
        desktop_.addDisplay({"Built-in Display", Rect(0, 0, 1440, 900), std::nullopt});
        desktop_.addDisplay({"External Display", Rect(1440, 0, 1920, 1080), std::nullopt});
        std::vector<std::int32_t> processes;
        for (int application = 0; application < applicationCount; ++application) {
            processes.push_back(desktop_.launchApplication({"com.example.App" + std::to_string(application),
                                                            "App " + std::to_string(application),
                                                            platform::ActivationPolicy::regular}));
        }
        for (int window = 0; window < windowCount; ++window) {
            sim::WindowSpec spec;
            spec.title = "Window " + std::to_string(window);
            // Left edges repeat after 100 windows: window 0 and window 100 both start at x 100,
            // window 1 and window 101 both at 1610.
            const double x = 10.0 * (window % 100);
            spec.frame = window % 2 ? Rect(1600 + x, 100, 800, 600) : Rect(100 + x, 100, 800, 600);
            // Ten being even, an application's windows all start on one display: application 3
            // gets windows 3, 13, 23 and so on, all odd and thus on the external one.
            desktop_.createWindow(processes[static_cast<std::size_t>(window % applicationCount)], spec);
        }
        // Each queue handed out is also kept here, as drain() has to run it. The lambda holds
        // `this`, so the scene must stay at its address.
        EngineServices services = simulatedEngineServices(desktop_, mainLoop_, clock_, [this](const std::string&) {
            auto queue = std::make_shared<platform::ManualSerialQueue>();
            queues_.push_back(queue);
            return queue;
        }, log_);
        engine_ = std::make_unique<WindowManagerEngine>(*store_, std::move(services));
        engine_->useOverlays(std::make_unique<DiscardingOverlays>());
        // Set before start(), so that the layout archive lies in the scene's own folder from the
        // beginning.
        engine_->archiveRestoration().useArchiveFile(directory_ / "layout.json");
        engine_->start();
        drain();
        // Virtual time moves on after the first drain, so that delayed work left by the start can
        // come due here rather than in a measured pass.
        clock_->advance(5);
        mainLoop_.advance(1);
        drain();
    }

    ~EngineBenchmarkScene() {
        // The engine goes first, while the folder with its archive and preferences still exists.
        engine_.reset();
        std::error_code error;
        // The error_code form reports a failed removal without throwing out of the destructor.
        if (!directory_.empty()) std::filesystem::remove_all(directory_, error);
    }

    EngineBenchmarkScene(const EngineBenchmarkScene&) = delete;
    EngineBenchmarkScene& operator=(const EngineBenchmarkScene&) = delete;

    WindowManagerEngine& engine() { return *engine_; }

    // Runs what the applications were sent and what the main loop has due.
    void drain() {
        // Work on one queue can post to another, so rounds repeat until one runs nothing; the
        // limit of ten ends the loop even if tasks keep posting new ones.
        for (int round = 0; round < 10; ++round) {
            std::size_t ran = mainLoop_.runUntilIdle();
            for (const auto& queue : queues_) ran += queue->runAll();
            if (ran == 0) break;
        }
        desktop_.clearRequests();
    }

private:
    std::filesystem::path directory_;
    // Member order matters: the main loop and desktop below are initialised from the clock, so it
    // must be declared before them.
    std::shared_ptr<platform::VirtualClock> clock_ = std::make_shared<platform::VirtualClock>();
    platform::ManualRunLoop mainLoop_{clock_};
    sim::Desktop desktop_{mainLoop_, [this] {
                              sim::DesktopOptions options;
                              // A simulated wait advances the virtual clock instead of sleeping;
                              // the lambda shares ownership of the clock and does not depend on
                              // the scene.
                              options.wait = [clock = clock_](double seconds) { clock->advance(seconds); };
                              return options;
                          }()};
    std::shared_ptr<platform::UserDefaults> defaults_;
    std::shared_ptr<platform::EngineLog> log_;
    std::unique_ptr<PreferencesStore> store_;
    std::vector<std::shared_ptr<platform::ManualSerialQueue>> queues_;
    // Declared last, so that if the constructor throws after building it, the engine is still
    // destroyed before the store, queues and desktop it works with.
    std::unique_ptr<WindowManagerEngine> engine_;
};

}  // namespace ovra::benchmarks
