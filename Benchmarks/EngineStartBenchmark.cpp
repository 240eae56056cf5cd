#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Ovra/Engine/WindowManagerEngine.hpp"
#include "Ovra/Engine/SimulatedEngineServices.hpp"
#include "Ovra/Preferences/ApplicationWidthMemory.hpp"
#include "Ovra/Preferences/PreferencesStore.hpp"
#include "Platform/EngineLog.hpp"
#include "Platform/ManualRunLoop.hpp"
#include "Platform/SerialQueue.hpp"
#include "Platform/Simulated/Desktop.hpp"
#include "Platform/UserDefaults.hpp"

namespace {

using namespace ovra;

constexpr int windowsPerApplication = 10;

// A private folder for the settings and the engine log, so that no run touches the user's own.
const std::filesystem::path& scratchFolder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "ovra-bench-XXXXXX").string();
        return std::filesystem::path(mkdtemp(pattern.data()) ? pattern : "/tmp");
    }();
    return folder;
}

// The engine's log, in the scratch folder; its lines are never written.
std::shared_ptr<platform::LogSink> scratchLog() {
    static const auto log = std::make_shared<platform::EngineLog>(
        scratchFolder() / "engine.log", platform::SystemClock::shared(), std::make_unique<platform::ManualSerialQueue>());
    return log;
}

// A desktop of `windows` ordinary windows, ten to an application, on one 1440 × 900 display,
// and an engine over it whose request queues never run (start only queues activations).
struct Scene {
    explicit Scene(int windows) {
        desktop.addDisplay({"Built-in Display", Rect(0, 0, 1440, 900), std::nullopt});
        std::int32_t application = 0;
        for (int index = 0; index < windows; ++index) {
            if (index % windowsPerApplication == 0) {
                application = desktop.launchApplication(
                    {"com.example.App" + std::to_string(index / windowsPerApplication), std::nullopt,
                     platform::ActivationPolicy::regular});
            }
            sim::WindowSpec spec;
            spec.title = "Window " + std::to_string(index);
            spec.frame = Rect(20 + (index % 40) * 10, 30 + (index / 40 % 20) * 10, 800, 600);
            desktop.createWindow(application, spec);
        }
        desktop.activateApplication(application);
        mainLoop.runUntilIdle();
        desktop.clearRequests();
        engine = std::make_unique<WindowManagerEngine>(
            store, simulatedEngineServices(desktop, mainLoop, clock, [](const std::string&) {
                return std::make_shared<platform::ManualSerialQueue>();
            }, scratchLog()));
        // The layout archive stays in the scratch folder too.
        engine->archiveRestoration().useArchiveFile(scratchFolder() / "layout.json");
    }

    static sim::DesktopOptions options() {
        sim::DesktopOptions options;
        options.wait = [](double) {};
        return options;
    }

    std::shared_ptr<platform::VirtualClock> clock = std::make_shared<platform::VirtualClock>();
    platform::ManualRunLoop mainLoop{clock};
    sim::Desktop desktop{mainLoop, options()};
    std::shared_ptr<platform::UserDefaults> defaults = platform::UserDefaults::open("com.tolvanix.Ovra", scratchFolder());
    PreferencesStore store{defaults, scratchLog()};
    std::unique_ptr<WindowManagerEngine> engine;
};

// Admitting every window of a desktop at start: one window-server list for all of them.
void start(benchmark::State& state) {
    const int windows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>(windows);
        state.ResumeTiming();
        scene->engine->start();
        state.PauseTiming();
        if (scene->engine->session->windows().size() != static_cast<std::size_t>(windows)) {
            state.SkipWithError("not every window was admitted");
        }
        scene.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * windows);
}
BENCHMARK(start)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The resident memory of the process with an engine managing 1,000 windows (the simulated
// desktop included), and how much of it the scene and the engine added.
void residentMemoryOfOneThousandWindows(benchmark::State& state) {
    for (auto _ : state) {
        malloc_trim(0);
        const double before = residentMegabytes();
        Scene scene(1000);
        scene.engine->start();
        scene.desktop.clearRequests();
        malloc_trim(0);
        const double after = residentMegabytes();
        state.counters["residentMB"] = after;
        state.counters["addedMB"] = after - before;
        state.counters["managed"] = static_cast<double>(scene.engine->session->windows().size());
    }
}
BENCHMARK(residentMemoryOfOneThousandWindows)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
