// Ovra's MCP server against the peer a user would otherwise run, a minimal server written with
// the official TypeScript SDK (ModelContextPeerServer.mjs), both on loopback and driven by the
// same load generator: concurrent clients, one request per connection, for ping and for a
// tools/call whose result is the get_layout document of 50 windows (the real engine's, managing
// a simulated desktop). Prints requests per second
// and p50/p99 latency of each and their ratios.
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Ovra/Engine/WindowManagerEngine.hpp"
#include "Ovra/Engine/SimulatedEngineServices.hpp"
#include "Ovra/ModelContextProtocol/EngineModelContext.hpp"
#include "Ovra/ModelContextProtocol/ModelContextServer.hpp"
#include "Platform/Clock.hpp"
#include "Platform/EngineLog.hpp"
#include "Platform/PollRunLoop.hpp"
#include "Platform/SerialQueue.hpp"
#include "Platform/Simulated/Desktop.hpp"
#include "Platform/UserDefaults.hpp"
#include "Support/LoopQueue.hpp"
#include "Support/LoopbackModelContextServer.hpp"

namespace ovra {
namespace {

// Each benchmark brings up one server on a loopback port, sends it a warm-up and then a measured
// run, and leaves its figures in the shared results() map under a server and request name. For
// Ovra's side a scene is built on the server's own loop thread; for the peer, a child process is
// started with the layout text in a file. That text is taken from a scene of its own before either
// server starts, so both sides answer with a layout of the same make-up. After the run, main
// prints the pairs found in the map, so the comparison must come last.
constexpr int windowCount = 50;
// Requests are dealt out by stride, so 3000 requests over 8 workers are 375 each, and the 200 of
// warm-up are 25 each.
constexpr int workers = 8;
constexpr int requestsPerRun = 3000;
constexpr int warmUpRequests = 200;

// The real engine managing 50 windows of seven applications on one simulated display, each in
// a column of its own. Built on the thread that runs `loop`.
class SimulatedScene {
public:
    // The desktop is filled first, then the engine is built and started, and the constructor
    // returns only once the windows are managed or the wait has run out. It runs and stops the
    // loop itself, so it must not be called from inside a running loop.
    SimulatedScene(platform::PollRunLoop& loop, const std::filesystem::path& directory)
        : desktop_(loop, options()),
          // The engine's log, in the benchmark's own folder; its lines are never written.
          log_(std::make_shared<platform::EngineLog>(directory / "engine.log", platform::SystemClock::shared(),
                                                     std::make_unique<platform::ManualSerialQueue>())),
          store_(platform::UserDefaults::open("ovra-bench", directory), log_) {
        desktop_.addDisplay({"Built-in Retina Display", Rect(0, 0, 1512, 982), std::nullopt});
        std::vector<std::int32_t> applications;
        for (int index = 0; index < 7; ++index) {
            const auto name = "Application " + std::to_string(index);
            applications.push_back(desktop_.launchApplication(
                {"com.example.application" + std::to_string(index), name, platform::ActivationPolicy::regular}));
        }
        // The windows go round the seven applications: window 49 falls to application 0 again,
        // which so has eight windows while the others have seven. Numbering from 1000 keeps every
        // title the same length.
        for (int index = 0; index < windowCount; ++index) {
            sim::WindowSpec spec;
            spec.title = "Document " + std::to_string(1000 + index) + " — Edited";
            spec.frame = Rect(100 + 10 * index, 100, 600, 500);
            spec.subrole = "AXStandardWindow";
            desktop_.createWindow(applications[static_cast<std::size_t>(index) % applications.size()], spec);
        }
        EngineServices services =
            simulatedEngineServices(desktop_, loop, platform::SystemClock::shared(),
                                    [&loop](const std::string&) { return std::make_shared<LoopQueue>(loop); }, log_);
        engine_ = std::make_unique<WindowManagerEngine>(store_, std::move(services));
        // Set before start(), so that the layout archive is in the benchmark's folder by the time
        // the engine runs.
        engine_->archiveRestoration().useArchiveFile(directory / "layout.json");
        adapter_ = std::make_unique<EngineModelContext>(*engine_);
        engine_->start();
        // Runs the loop until every window is managed (at most 10 s).
        const double deadline = loop.clock().monotonicTime() + 10;
        // run() returns only when something stops the loop, so this timer looks every 10 ms. At
        // the deadline it stops the loop even with windows still unmanaged; managedCount() tells a
        // caller which of the two happened.
        const auto check = loop.scheduleTimer(0.01, true, platform::TimerModes::common, [this, &loop, deadline] {
            if (engine_->windows("").size() >= windowCount || loop.clock().monotonicTime() > deadline) loop.stop();
        });
        loop.run();
        // The timer repeats, and left alive it would stop the loop again while the server is
        // running on it.
        check->cancel();
    }

    ModelContextEngine& engine() { return *adapter_; }
    PreferencesStore& store() { return store_; }
    const std::shared_ptr<platform::EngineLog>& log() const { return log_; }
    std::size_t managedCount() const { return engine_->windows("").size(); }

private:
    // Static because the constructor's initialiser list calls it before any member exists. The
    // wait it sets returns at once, so simulated delays add nothing to the measured latency.
    static sim::DesktopOptions options() {
        sim::DesktopOptions options;
        options.wait = [](double) {};
        return options;
    }

    // The order of the members matters: the store is built with the log, and destruction runs
    // backwards, so the adapter goes before the engine it refers to, and the engine before its
    // store and desktop.
    sim::Desktop desktop_;
    std::shared_ptr<platform::EngineLog> log_;
    PreferencesStore store_;
    std::unique_ptr<WindowManagerEngine> engine_;
    std::unique_ptr<EngineModelContext> adapter_;
};

using benchmarks::LoopbackModelContextServer;

// Ovra's server with the real engine managing the scene.
LoopbackModelContextServer::Scene managedScene() {
    return [](platform::PollRunLoop& loop, const std::filesystem::path& folder, const LoopbackModelContextServer::Serve& serve) {
        // The scene and the tools are locals of this call, so they are built and destroyed on the
        // loop's thread and outlive serve(). Serving begins only after the scene's wait for its
        // windows.
        SimulatedScene scene(loop, folder);
        ModelContextTools tools(scene.engine(), scene.store());
        serve(tools, scene.log());
    };
}

// The text of get_layout, for the peer to answer with.
std::string layoutText() {
    const auto directory = benchmarks::temporaryFolder("ovra-mcp-bench");
    std::string text;
    {
        // The inner block ends the scene and its loop before the folder holding their settings and
        // archive is removed.
        platform::PollRunLoop loop;
        SimulatedScene scene(loop, directory);
        if (scene.managedCount() < windowCount) std::fprintf(stderr, "Only %zu windows are managed.\n", scene.managedCount());
        ModelContextTools tools(scene.engine(), scene.store());
        // The loop is not run again after this call, so the text relies on the outcome arriving
        // before the block ends.
        tools.call("get_layout", Json::object(), [&](ModelContextTools::Outcome outcome) { text = outcome.text; });
    }
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    return text;
}

// The SDK's server in a node process of its own.
class PeerServer {
public:
    // Starts node and waits for the first line it prints, which is read as the port. On any
    // failure the port stays 0, which measure() reports as a server that did not start.
    explicit PeerServer(const std::string& layoutText) : directory_(benchmarks::temporaryFolder("ovra-mcp-bench")) {
        const auto payload = directory_ / "layout.json";
        // The temporary stream is closed at the end of this statement, so the payload is complete
        // before the child can read it.
        std::ofstream(payload) << layoutText;
        const auto script = std::filesystem::path(OVRA_BENCHMARK_DIR) / "ModelContextPeerServer.mjs";
        int input[2];
        int output[2];
        if (pipe(input) != 0 || pipe(output) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(input[0], STDIN_FILENO);
            dup2(output[1], STDOUT_FILENO);
            // The child must not keep the write end of its own standard input, or it would never
            // see the end of file that the destructor causes.
            close(input[1]);
            close(output[0]);
            execlp("node", "node", script.c_str(), payload.c_str(), static_cast<char*>(nullptr));
            // Reached only when node could not be run. The child's exit closes its end of the
            // output pipe, so the parent reads an empty line and gets port 0.
            _exit(127);
        }
        close(input[0]);
        // Without this the parent would itself hold the pipe open, and the read below would block
        // for ever if the child died without printing a line.
        close(output[1]);
        stdin_ = input[1];
        std::string line;
        char byte = 0;
        while (read(output[0], &byte, 1) == 1 && byte != '\n') line += byte;
        close(output[0]);
        port_ = static_cast<std::uint16_t>(std::atoi(line.c_str()));
    }
    ~PeerServer() {
        // Closing the pipe is the signal to stop: the peer sees the end of its standard input.
        // waitpid() then blocks until the process has exited, so the folder is removed only after
        // that.
        if (stdin_ >= 0) close(stdin_);
        if (pid_ > 0) {
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
    std::uint16_t port() const { return port_; }

private:
    std::filesystem::path directory_;
    pid_t pid_ = -1;
    int stdin_ = -1;
    std::uint16_t port_ = 0;
};

// One request on a connection of its own; true when it was answered with 200 and a result.
bool exchange(std::uint16_t port, const std::string& bytes) {
    const auto response = LoopbackModelContextServer::exchange(port, bytes);
    // A JSON-RPC error can also come with status 200, so the body must hold a result too.
    return response.starts_with("HTTP/1.1 200") && response.find("\"result\"") != std::string::npos;
}

struct Figures {
    double requestsPerSecond = 0;
    double p50 = 0;  // seconds
    double p99 = 0;
    int failures = 0;
};

// Each worker sends its next request only when the last one has been answered, so at most eight
// are in flight. Failed requests count in the throughput and latencies as well, so the figures
// mean little unless failures is 0.
Figures load(std::uint16_t port, const std::string& body, int requests) {
    const auto bytes = LoopbackModelContextServer::request(port, body);
    std::vector<std::vector<double>> latencies(workers);
    std::atomic<int> failures{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int worker = 0; worker < workers; ++worker) {
        threads.emplace_back([&, worker] {
            for (int index = worker; index < requests; index += workers) {
                const auto sent = std::chrono::steady_clock::now();
                if (!exchange(port, bytes)) ++failures;
                // Each worker appends to a list of its own, so no lock is needed; the lists are
                // read only after every thread has been joined.
                latencies[worker].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count());
            }
        });
    }
    for (auto& thread : threads) thread.join();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::vector<double> all;
    for (const auto& list : latencies) all.insert(all.end(), list.begin(), list.end());
    std::sort(all.begin(), all.end());
    Figures figures;
    figures.requestsPerSecond = static_cast<double>(requests) / elapsed;
    // Indices into the sorted latencies: of 3000, p50 is element 1500 and p99 is element 2970,
    // counted from zero.
    figures.p50 = all[all.size() / 2];
    figures.p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    figures.failures = failures;
    return figures;
}

const std::string pingBody = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
const std::string callBody = R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"get_layout","arguments":{}}})";

std::map<std::string, Figures>& results() {
    static std::map<std::string, Figures> figures;
    return figures;
}

void measure(benchmark::State& state, const std::string& name, std::uint16_t port, const std::string& body) {
    if (port == 0) {
        state.SkipWithError("The server did not start (is node with the SDK installed? run npm ci in Tests/ModelContextClient)");
        return;
    }
    // The warm-up's figures are dropped, and it runs before the benchmark's timed loop.
    load(port, body, warmUpRequests);
    Figures figures;
    for (auto _ : state) figures = load(port, body, requestsPerRun);
    state.counters["requests_per_second"] = figures.requestsPerSecond;
    state.counters["p50_us"] = figures.p50 * 1e6;
    state.counters["p99_us"] = figures.p99 * 1e6;
    state.counters["failures"] = figures.failures;
    // The name must be "ovra " or "sdk " followed by the request's kind, as printComparison()
    // looks it up that way.
    results()[name] = figures;
}

void ovraAndPeer(benchmark::State& state, const std::string& body, const std::string& kind, bool ovra) {
    // Built once, by whichever benchmark runs first, and before its server starts, so that the
    // work does not overlap a measurement.
    static const std::string text = layoutText();
    if (ovra) {
        LoopbackModelContextServer server(managedScene());
        measure(state, "ovra " + kind, server.port(), body);
    } else {
        // Each server lives only within its branch, so the two never compete for the machine.
        PeerServer server(text);
        measure(state, "sdk " + kind, server.port(), body);
    }
}

// Real time is used because the work is done in worker threads and in the server, which the main
// thread's CPU time would not show.
BENCHMARK_CAPTURE(ovraAndPeer, OvraPing, pingBody, "ping", true)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ovraAndPeer, SdkPing, pingBody, "ping", false)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ovraAndPeer, OvraGetLayout50, callBody, "get_layout", true)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ovraAndPeer, SdkGetLayout50, callBody, "get_layout", false)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void printComparison() {
    std::printf("\n%-12s %14s %14s %12s %12s %10s %10s\n", "request", "ovra req/s", "sdk req/s", "ovra p50 ms", "sdk p50 ms",
                "ovra p99", "sdk p99");
    // What each request's throughput must reach against the peer's.
    const std::vector<std::pair<std::string, double>> throughputGoals = {{"ping", 2}, {"get_layout", 6}};
    for (const auto& [kind, goal] : throughputGoals) {
        const auto ovra = results().find("ovra " + kind);
        const auto peer = results().find("sdk " + kind);
        // A benchmark that was filtered out or skipped has no entry, and a ratio needs both sides.
        if (ovra == results().end() || peer == results().end()) continue;
        const auto& a = ovra->second;
        const auto& b = peer->second;
        std::printf("%-12s %14.0f %14.0f %12.3f %12.3f %10.3f %10.3f\n", kind.c_str(), a.requestsPerSecond, b.requestsPerSecond,
                    a.p50 * 1e3, b.p50 * 1e3, a.p99 * 1e3, b.p99 * 1e3);
        // Throughput is Ovra's over the peer's, so higher is better: 6000 against 2000 requests a
        // second gives 3.00x. For p99 lower is better. The goals are only printed; a miss does not
        // change the exit status.
        std::printf("%-12s throughput ratio %.2fx (goal >= %.0f), p99 ratio %.2f (goal <= 0.5), failures %d / %d\n",
                    kind.c_str(), a.requestsPerSecond / b.requestsPerSecond, goal, a.p99 / b.p99, a.failures, b.failures);
    }
}

}  // namespace
}  // namespace ovra

int main(int argc, char** argv) {
    // Writing to a connection the other side has closed then fails with an error instead of ending
    // the whole process.
    signal(SIGPIPE, SIG_IGN);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ovra::printComparison();
    return 0;
}
