// One large JSON-RPC batch over loopback: 100,000 pings in one 4.1 MB body, posted to Ovra's
// MCP server running on a run loop of its own thread, as the application's main thread runs it.
// Prints how long the whole answer takes (goal: at most 0.5 s), the longest the run loop was
// held at a time while it was answered (goal: a few milliseconds), and how long a single ping
// sent on another connection meanwhile waited.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "Ovra/Engine/SimulatedEngineServices.hpp"
#include "Ovra/Engine/WindowManagerEngine.hpp"
#include "Ovra/ModelContextProtocol/EngineModelContext.hpp"
#include "Ovra/Preferences/PreferencesStore.hpp"
#include "Platform/EngineLog.hpp"
#include "Platform/Clock.hpp"
#include "Platform/PollRunLoop.hpp"
#include "Platform/SerialQueue.hpp"
#include "Platform/Simulated/Desktop.hpp"
#include "Platform/UserDefaults.hpp"
#include "Support/LoopbackModelContextServer.hpp"

namespace ovra {
namespace {

constexpr int pingCount = 100000;
// The loop's heartbeat while the batch is answered; a late beat shows how long it was held.
constexpr double beatInterval = 0.001;

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// Single-digit ids, so the batch is the 4.1 MB of the report, within the server's body limit.
std::string pingBatch() {
    std::string body = "[";
    for (int index = 0; index < pingCount; ++index) {
        if (index) body += ',';
        body += R"({"jsonrpc":"2.0","id":)" + std::to_string(index % 10) + R"(,"method":"ping"})";
    }
    return body + "]";
}

// The answer the batch must get, byte for byte.
std::string pingAnswers() {
    std::string body = "[";
    for (int index = 0; index < pingCount; ++index) {
        if (index) body += ',';
        body += R"({"id":)" + std::to_string(index % 10) + R"(,"jsonrpc":"2.0","result":{}})";
    }
    return body + "]";
}

using benchmarks::LoopbackModelContextServer;

// Sends the request on a connection of its own and returns the body of the answer.
std::string exchange(std::uint16_t port, const std::string& bytes) {
    return LoopbackModelContextServer::body(LoopbackModelContextServer::exchange(port, bytes, 30));
}

// The server with the real engine (not started: pings never reach it), its loop beating while it
// serves.
class BatchServer {
public:
    BatchServer()
        : server_([this](platform::PollRunLoop& loop, const std::filesystem::path& folder,
                         const LoopbackModelContextServer::Serve& serve) {
              const auto log = std::make_shared<platform::EngineLog>(folder / "engine.log", platform::SystemClock::shared(),
                                                                     std::make_unique<platform::ThreadSerialQueue>());
              sim::DesktopOptions options;
              options.wait = [](double) {};
              sim::Desktop desktop(loop, options);
              PreferencesStore store(platform::UserDefaults::open("ovra-batch-bench", folder), log);
              WindowManagerEngine engine(store, simulatedEngineServices(desktop, loop, platform::SystemClock::shared(),
                                                                        ApplicationRequestQueues::threadQueues(), log));
              EngineModelContext adapter(engine);
              ModelContextTools tools(adapter, store);
              auto last = Clock::now();
              const auto beat = loop.scheduleTimer(beatInterval, true, platform::TimerModes::common, [this, &last] {
                  const auto now = Clock::now();
                  if (measuring_) longestGap_ = std::max(longestGap_.load(), seconds(now - last));
                  last = now;
              });
              serve(tools, log);
              beat->cancel();
          }) {}
    std::uint16_t port() const { return server_.port(); }

    void beginMeasuring() {
        longestGap_ = 0;
        measuring_ = true;
    }
    // The longest the loop went without a beat since `beginMeasuring`, less the beat's own interval.
    double endMeasuring() {
        measuring_ = false;
        return std::max(0.0, longestGap_.load() - beatInterval);
    }

private:
    // Before the server: its loop beats from the start.
    std::atomic<bool> measuring_{false};
    std::atomic<double> longestGap_{0};
    LoopbackModelContextServer server_;
};

void pingBatchOfOneHundredThousand(benchmark::State& state) {
    static const std::string body = pingBatch();
    static const std::string expected = pingAnswers();
    BatchServer server;
    const auto bytes = LoopbackModelContextServer::request(server.port(), body);
    const auto single = LoopbackModelContextServer::request(server.port(), R"({"jsonrpc":"2.0","id":1,"method":"ping"})");
    // The same measure while the server has nothing to do: what the machine itself costs the loop.
    server.beginMeasuring();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double idleGap = server.endMeasuring();
    double total = 0;
    double held = 0;
    double pingWait = 0;
    int wrong = 0;
    int rounds = 0;
    for (auto _ : state) {
        server.beginMeasuring();
        const auto start = Clock::now();
        auto answer = std::async(std::launch::async, [&] { return exchange(server.port(), bytes); });
        // A ping of another client while the batch is being answered.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const auto pingSent = Clock::now();
        const bool pong = exchange(server.port(), single) == R"({"id":1,"jsonrpc":"2.0","result":{}})";
        const double waited = seconds(Clock::now() - pingSent);
        const auto answered = answer.get();
        const double elapsed = seconds(Clock::now() - start);
        const double longest = server.endMeasuring();
        if (answered != expected || !pong) ++wrong;
        total += elapsed;
        held = std::max(held, longest);
        pingWait = std::max(pingWait, waited);
        ++rounds;
        state.SetIterationTime(elapsed);
    }
    state.counters["batch_s"] = total / rounds;
    state.counters["loop_held_ms"] = held * 1e3;
    state.counters["ping_wait_ms"] = pingWait * 1e3;
    state.counters["idle_loop_gap_ms"] = idleGap * 1e3;
    state.counters["wrong_answers"] = wrong;
    std::printf("\n%d pings in one batch of %.1f MB: answered in %.3f s on average (goal <= 0.5 s); run loop held at "
                "most %.1f ms at a time (idle, the loop waited up to %.1f ms beyond its beat); a ping meanwhile waited at "
                "most %.1f ms; %d wrong answers\n",
                pingCount, static_cast<double>(body.size()) / 1e6, total / rounds, held * 1e3, idleGap * 1e3,
                pingWait * 1e3, wrong);
}

BENCHMARK(pingBatchOfOneHundredThousand)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
}  // namespace ovra
