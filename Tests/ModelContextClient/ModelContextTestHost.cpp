// The MCP server with its tools on a free loopback port, for clients in other processes (the
// official SDK's client, the relay): over the scripted engine, or with --engine over the real
// engine managing a small scene on the simulated desktop. Prints the port on the first line of
// its output and serves until its standard input ends.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "ModelContextProtocol/Support/ScriptedEngine.hpp"
#include "Ovra/Engine/SimulatedEngineServices.hpp"
#include "Ovra/Engine/WindowManagerEngine.hpp"
#include "Ovra/ModelContextProtocol/EngineModelContext.hpp"
#include "Ovra/ModelContextProtocol/ModelContextServer.hpp"
#include "Platform/Clock.hpp"
#include "Platform/PollRunLoop.hpp"
#include "Platform/SerialQueue.hpp"
#include "Platform/Simulated/Desktop.hpp"
#include "Platform/UserDefaults.hpp"
#include "Support/DiscardedLog.hpp"

namespace {

using namespace ovra;

// An application's request queue that runs its jobs on the main loop, in order, so the scene
// needs no threads.
class MainLoopQueue final : public platform::SerialQueue {
public:
    explicit MainLoopQueue(platform::RunLoop& loop) : loop_(loop) {}
    void async(std::function<void()> job) override { loop_.post(std::move(job)); }

private:
    platform::RunLoop& loop_;
};

int serve(platform::PollRunLoop& loop, ModelContextEngine& engine, PreferencesStore& store,
          std::shared_ptr<platform::LogSink> log) {
    ModelContextTools tools(engine, store);
    ModelContextServer endpoint(loop, tools, std::move(log), "0.1-test");
    endpoint.applyConfiguration(true, 0);
    if (endpoint.state().kind != LocalHTTPServer::State::Kind::listening) {
        std::fprintf(stderr, "The server did not start: %s\n", endpoint.state().message.c_str());
        return 1;
    }
    std::printf("%u\n", static_cast<unsigned>(endpoint.state().port));
    std::fflush(stdout);
    auto input = loop.watch(STDIN_FILENO, platform::FdEvent::readable, [&loop] {
        char bytes[256];
        if (::read(STDIN_FILENO, bytes, sizeof bytes) <= 0) loop.stop();
    });
    loop.run();
    input->cancel();
    return 0;
}

int serveScriptedEngine(const std::filesystem::path& directory) {
    platform::PollRunLoop loop;
    test::ScriptedEngine engine;
    engine.settlesOn = &loop;
    const auto log = test::discardedLog();
    PreferencesStore store(platform::UserDefaults::open("ovra-test-host", directory), log);
    return serve(loop, engine, store, log);
}

// Safari with one window, Terminal with two and Music with one, each in a column of its own.
int serveRealEngine(const std::filesystem::path& directory) {
    platform::PollRunLoop loop;
    // The loop's own clock.
    const std::shared_ptr<const platform::Clock> clock = platform::SystemClock::shared();
    const auto log = test::discardedLog();
    int exitStatus = 0;
    {
        sim::DesktopOptions options;
        options.wait = [](double) {};  // the applications answer at once
        sim::Desktop desktop(loop, options);
        desktop.addDisplay({"Built-in Display", Rect(0, 0, 1440, 900), std::nullopt});
        const auto open = [&](std::int32_t application, const std::string& title, double x) {
            sim::WindowSpec spec;
            spec.title = title;
            spec.frame = Rect(x, 100, 600, 500);
            spec.subrole = "AXStandardWindow";
            desktop.createWindow(application, spec);
        };
        const auto safari = desktop.launchApplication({"com.apple.Safari", "Safari", platform::ActivationPolicy::regular});
        const auto terminal = desktop.launchApplication({"com.apple.Terminal", "Terminal", platform::ActivationPolicy::regular});
        const auto music = desktop.launchApplication({"com.apple.Music", "Music", platform::ActivationPolicy::regular});
        open(safari, "Start Page", 100);
        open(terminal, "zsh", 140);
        open(terminal, "make \"all\" / test", 180);
        open(music, "Music", 220);

        PreferencesStore store(platform::UserDefaults::open("com.tolvanix.Ovra", directory), log);
        EngineServices services = simulatedEngineServices(
            desktop, loop, clock, [&loop](const std::string&) { return std::make_shared<MainLoopQueue>(loop); }, log);
        WindowManagerEngine engine(store, std::move(services));
        engine.archiveRestoration().useArchiveFile(directory / "layout.json");
        engine.start();
        if (!engine.isRunning) {
            std::fprintf(stderr, "The engine did not start.\n");
            exitStatus = 1;
        } else {
            EngineModelContext adapter(engine);
            exitStatus = serve(loop, adapter, store, log);
        }
    }
    return exitStatus;
}

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/ovra-mcp-host-XXXXXX";
    const char* directory = mkdtemp(pattern);
    if (!directory) return 1;
    const bool realEngine = argc > 1 && std::strcmp(argv[1], "--engine") == 0;
    const int exitStatus = realEngine ? serveRealEngine(directory) : serveScriptedEngine(directory);
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    return exitStatus;
}
