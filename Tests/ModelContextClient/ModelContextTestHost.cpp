// The MCP server with its tools on a free loopback port, over the scripted engine, for clients
// in other processes (the official SDK's client, the relay). Prints the port on the first line
// of its output and serves until its standard input ends.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "ModelContextProtocol/Support/ScriptedEngine.hpp"
#include "Ovra/ModelContextProtocol/ModelContextServer.hpp"
#include "Platform/PollRunLoop.hpp"
#include "Platform/UserDefaults.hpp"

int main() {
    char pattern[] = "/tmp/ovra-mcp-host-XXXXXX";
    const char* directory = mkdtemp(pattern);
    if (!directory) return 1;

    ovra::platform::PollRunLoop loop;
    ovra::test::ScriptedEngine engine;
    engine.settlesOn = &loop;
    int exitStatus = 0;
    {
        ovra::PreferencesStore store(ovra::platform::UserDefaults::open("ovra-test-host", directory));
        ovra::ModelContextTools tools(engine, store);
        ovra::ModelContextServer endpoint(loop, tools, "0.1-test");
        endpoint.applyConfiguration(true, 0);
        if (endpoint.state().kind != ovra::LocalHTTPServer::State::Kind::listening) {
            std::fprintf(stderr, "The server did not start: %s\n", endpoint.state().message.c_str());
            exitStatus = 1;
        } else {
            std::printf("%u\n", static_cast<unsigned>(endpoint.state().port));
            std::fflush(stdout);
            auto input = loop.watch(STDIN_FILENO, ovra::platform::FdEvent::readable, [&loop] {
                char bytes[256];
                if (::read(STDIN_FILENO, bytes, sizeof bytes) <= 0) loop.stop();
            });
            loop.run();
            input->cancel();
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    return exitStatus;
}
