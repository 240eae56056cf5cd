// Memory on the command path: the real engine managing twelve windows of a simulated desktop,
// driven as the application is by the command-line tool and an MCP client: commands arrive as
// notifications on the command channel (posted from outside, as `ovra` posts them) and as
// run_command calls of the MCP tools, with get_layout reads in between. The desktop is set up
// as the application sets up its own. Virtual time passes 50 ms
// a command, so every animation, measurement and archive timer runs as it would at 20
// commands a second. After a warm-up, prints how much the resident set and the live heap grew
// over 10,000 commands (goal: the resident set within 1 MB).
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "CommandInterface/CommandChannel.hpp"
#include "Ovra/Engine/SimulatedEngineServices.hpp"
#include "Ovra/Engine/WindowManagerEngine.hpp"
#include "Ovra/ModelContextProtocol/EngineModelContext.hpp"
#include "Ovra/ModelContextProtocol/ModelContextTools.hpp"
#include "Ovra/Preferences/PreferencesStore.hpp"
#include "Platform/EngineLog.hpp"
#include "Platform/DistributedNotificationCenter.hpp"
#include "Platform/ManualRunLoop.hpp"
#include "Platform/Paths.hpp"
#include "Platform/SerialQueue.hpp"
#include "Platform/Simulated/Desktop.hpp"
#include "Platform/UserDefaults.hpp"
#include "Support/LoopQueue.hpp"

namespace ovra {
namespace {

constexpr int windowCount = 12;
constexpr int warmUpCommands = 3000;
constexpr int measuredCommands = 10000;
constexpr double secondsPerCommand = 0.05;

// A serial queue that runs each job at once, on the caller's thread.
class InlineQueue final : public platform::SerialQueue {
public:
    void async(std::function<void()> job) override { job(); }
};

std::size_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0;
    std::size_t resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

std::size_t liveHeapBytes() { return mallinfo2().uordblks; }

// A mix of what a person and a client do: focus, moves that cancel out, width and stack
// changes that come back to where they began.
const std::vector<std::string>& commandCycle() {
    static const std::vector<std::string> cycle = {
        "focus-right", "focus-left", "move-right", "move-left", "cycle-width", "focus-right",
        "widen", "narrow", "toggle-tabbed-column", "toggle-tabbed-column", "focus-last", "focus-first",
        "stack-into-left-column", "pop-out-right", "toggle-full-width", "toggle-full-width", "center-column",
        "focus-column-3", "equalize-widths", "focus-down",
    };
    return cycle;
}

class CommandScene {
public:
    CommandScene() {
        char pattern[] = "/tmp/ovra-command-memory-XXXXXX";
        directory_ = mkdtemp(pattern) ? pattern : "/tmp";
        log_ = std::make_shared<platform::EngineLog>(directory_ / "engine.log", clock_, std::make_unique<InlineQueue>());
        notifications_ = directory_ / "notifications";
        platform::Paths::ensurePrivateDirectory(notifications_);
        center_ = std::make_unique<platform::DistributedNotificationCenter>(loop_, notifications_);
        store_ = std::make_unique<PreferencesStore>(platform::UserDefaults::open("com.tolvanix.Ovra", directory_), log_);

        desktop_.addDisplay({"Built-in Display", Rect(0, 0, 1512, 982), std::nullopt});
        std::vector<std::int32_t> applications;
        for (int index = 0; index < 4; ++index) {
            applications.push_back(desktop_.launchApplication({"com.example.application" + std::to_string(index),
                                                               "Application " + std::to_string(index),
                                                               platform::ActivationPolicy::regular}));
        }
        for (int index = 0; index < windowCount; ++index) {
            sim::WindowSpec spec;
            spec.title = "Document " + std::to_string(index);
            spec.frame = Rect(100 + 10 * index, 100, 600, 500);
            spec.subrole = "AXStandardWindow";
            desktop_.createWindow(applications[static_cast<std::size_t>(index) % applications.size()], spec);
        }
        EngineServices services = simulatedEngineServices(desktop_, loop_, clock_, [this](const std::string&) {
            return std::make_shared<LoopQueue>(loop_);
        }, log_);
        engine_ = std::make_unique<WindowManagerEngine>(*store_, std::move(services));
        engine_->archiveRestoration().useArchiveFile(directory_ / "layout.json");
        modelContext_ = std::make_unique<EngineModelContext>(*engine_);
        tools_ = std::make_unique<ModelContextTools>(*modelContext_, *store_);
        subscription_ = CommandChannel::observe(*center_, [this](const Command& command) { engine_->perform(command); });
        engine_->start();
        pass(5);
    }

    ~CommandScene() {
        subscription_.cancel();
        tools_.reset();
        modelContext_.reset();
        engine_.reset();
        center_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }

    std::size_t managedCount() { return engine_->windows("").size(); }

    // One step of the soak: a command, sent as `ovra` sends it or, every third step, by the MCP
    // client as run_command; and the client's get_layout every other step. The client has one
    // connection, so it sends its next call once the last one has answered (run_command waits
    // for the layout to settle).
    void step(int index) {
        const auto& cycle = commandCycle();
        const auto& identifier = cycle[static_cast<std::size_t>(index) % cycle.size()];
        if (index % 3 == 2 && !clientIsWaiting_) {
            callTool("run_command", Json{{"command", identifier}});
        } else {
            platform::DistributedNotificationCenter::postToDirectory(
                notifications_, std::string(CommandChannel::notificationName), identifier);
        }
        if (index % 2 == 1 && !clientIsWaiting_) callTool("get_layout", Json::object());
        pass(secondsPerCommand);
    }

private:
    void callTool(const std::string& name, Json arguments) {
        clientIsWaiting_ = true;
        tools_->call(name, std::move(arguments), [this](ModelContextTools::Outcome outcome) {
            benchmark::DoNotOptimize(outcome.text.size());
            clientIsWaiting_ = false;
        });
    }

    void pass(double seconds) {
        loop_.runUntilIdle();
        loop_.advance(seconds);
        loop_.runUntilIdle();
    }

    std::filesystem::path directory_;
    std::filesystem::path notifications_;
    std::shared_ptr<platform::VirtualClock> clock_ = std::make_shared<platform::VirtualClock>();
    platform::ManualRunLoop loop_{clock_};
    // Kept as the application keeps its desktop: no record of each request.
    sim::Desktop desktop_{loop_, [] {
                              sim::DesktopOptions options;
                              options.wait = [](double) {};
                              options.recordsRequests = false;
                              return options;
                          }()};
    std::unique_ptr<platform::DistributedNotificationCenter> center_;
    std::shared_ptr<platform::EngineLog> log_;
    std::unique_ptr<PreferencesStore> store_;
    std::unique_ptr<WindowManagerEngine> engine_;
    std::unique_ptr<EngineModelContext> modelContext_;
    std::unique_ptr<ModelContextTools> tools_;
    platform::Subscription subscription_;
    bool clientIsWaiting_ = false;
};

void commandMemory(benchmark::State& state) {
    CommandScene scene;
    if (scene.managedCount() < windowCount) {
        state.SkipWithError("Not every window of the scene is managed.");
        return;
    }
    int index = 0;
    for (; index < warmUpCommands; ++index) scene.step(index);
    malloc_trim(0);
    const auto residentBefore = residentBytes();
    const auto heapBefore = liveHeapBytes();
    for (auto _ : state) {
        for (int count = 0; count < measuredCommands; ++count, ++index) scene.step(index);
    }
    malloc_trim(0);
    const double residentGrowth = (static_cast<double>(residentBytes()) - static_cast<double>(residentBefore)) / 1e6;
    const double heapGrowth = (static_cast<double>(liveHeapBytes()) - static_cast<double>(heapBefore)) / 1e6;
    state.counters["rss_growth_MB"] = residentGrowth;
    state.counters["heap_growth_MB"] = heapGrowth;
    std::printf("\nOver %d commands after %d of warm-up: resident set %+.3f MB (goal within 1 MB), live heap %+.3f MB\n",
                measuredCommands, warmUpCommands, residentGrowth, heapGrowth);
}

BENCHMARK(commandMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ovra
