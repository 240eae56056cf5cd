// The layout document, what an assistant reads most: building it for 50 and for 1,000 managed
// windows over two displays, and building and encoding it as the MCP server answers it. Both
// should grow linearly with the windows.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/JsonWriter.hpp"
#include "Ovra/Engine/WindowManagerEngine.hpp"
#include "Ovra/Preferences/PreferencesStore.hpp"
#include "Ovra/System/EngineLog.hpp"
#include "Platform/Clock.hpp"
#include "Platform/ManualRunLoop.hpp"
#include "Platform/SerialQueue.hpp"
#include "Platform/Simulated/Desktop.hpp"
#include "Platform/UserDefaults.hpp"

namespace {

using namespace ovra;

class DiscardingOverlays final : public OverlayCoordinating {
public:
    void present(const OverlayPresentation&, const Preferences&) override {}
    void hideAll() override {}
};

// A running engine managing `windowCount` windows of ten applications, half on either display.
class Scene {
public:
    static constexpr int applicationCount = 10;

    explicit Scene(int windowCount) {
        char pattern[] = "/tmp/ovra-bench-XXXXXX";
        directory_ = mkdtemp(pattern);
        EngineLog::replaceShared(std::make_shared<EngineLog>(directory_ / "engine.log", clock_,
                                                             std::make_unique<platform::ManualSerialQueue>()));
        defaults_ = platform::UserDefaults::open("com.tolvanix.Ovra", directory_);
        store_ = std::make_unique<PreferencesStore>(defaults_);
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
            spec.frame = window % 2 ? Rect(1600 + window % 100, 100, 800, 600) : Rect(100 + window % 100, 100, 800, 600);
            desktop_.createWindow(processes[static_cast<std::size_t>(window % applicationCount)], spec);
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

bool cameUp(benchmark::State& state, WindowManagerEngine& engine) {
    if (static_cast<std::int64_t>(engine.session->strips.windows().size()) == state.range(0)) return true;
    state.SkipWithError("the scene did not tile every window");
    return false;
}

void buildLayoutDocument(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    auto& engine = scene.engine();
    if (!cameUp(state, engine)) return;
    for (auto _ : state) {
        auto document = engine.layoutDocument(std::nullopt, true);
        benchmark::DoNotOptimize(document.displays.size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(buildLayoutDocument)->Arg(50)->Arg(1000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

void buildAndEncodeLayoutDocument(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    auto& engine = scene.engine();
    if (!cameUp(state, engine)) return;
    for (auto _ : state) {
        const std::string text = writeJson(engine.layoutDocument(std::nullopt, true).toJson());
        benchmark::DoNotOptimize(text.size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(buildAndEncodeLayoutDocument)->Arg(50)->Arg(1000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

}  // namespace
