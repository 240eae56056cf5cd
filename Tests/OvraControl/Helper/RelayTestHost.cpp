// The real MCP server over the scripted engine of the MCP tests, on a free port of 127.0.0.1,
// for the relay's tests: prints the port on one line once listening and serves until its
// standard input ends.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "ModelContextProtocol/Support/ScriptedEngine.hpp"
#include "Ovra/ModelContextProtocol/ModelContextServer.hpp"
#include "Ovra/ModelContextProtocol/ModelContextTools.hpp"
#include "Ovra/Preferences/PreferencesStore.hpp"
#include "Platform/PollRunLoop.hpp"
#include "Platform/UserDefaults.hpp"
#include "Support/DiscardedLog.hpp"
#include "Support/TemporaryDirectory.hpp"

int main() {
    using namespace ovra;
    platform::PollRunLoop runLoop;
    test::ScriptedEngine engine;
    engine.settlesOn = &runLoop;
    test::TemporaryDirectory settings;
    const auto log = test::discardedLog();
    PreferencesStore store{platform::UserDefaults::open("ovra-relay-host", settings.path()), log};
    ModelContextTools tools{engine, store};
    ModelContextServer server{runLoop, tools, log, std::string("1.2.3")};

    int status = 1;
    const auto states = server.statePublisher().sink([&](const LocalHTTPServer::State& state) {
        if (state.kind == LocalHTTPServer::State::Kind::listening) {
            std::printf("%u\n", static_cast<unsigned>(state.port));
            std::fflush(stdout);
        } else if (state.kind == LocalHTTPServer::State::Kind::failed) {
            std::fprintf(stderr, "%s\n", state.message.c_str());
            runLoop.stop();
        }
    });
    const auto input = runLoop.watch(STDIN_FILENO, platform::FdEvent::readable, [&] {
        char byte;
        if (::read(STDIN_FILENO, &byte, 1) <= 0) {
            status = 0;
            runLoop.stop();
        }
    });
    server.applyConfiguration(true, 0);
    runLoop.run();
    return status;
}
