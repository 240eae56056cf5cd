// The JSON-RPC dispatch of the MCP endpoint and the tools behind it, over the scripted engine:
// every body gets exactly one HTTP answer, 200 with a JSON body or 202 with none.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "Foundation/JsonParser.hpp"
#include "ModelContextProtocol/Support/ScriptedEngine.hpp"
#include "Ovra/ModelContextProtocol/ModelContextServer.hpp"
#include "Platform/ManualRunLoop.hpp"
#include "Platform/UserDefaults.hpp"
#include "Support/DiscardedLog.hpp"

namespace {

// The settings folder is made before the members that use it: they are built in order of
// declaration, before any constructor body runs.
std::string temporaryDirectory() {
    char pattern[] = "/tmp/ovra-fuzz-XXXXXX";
    return mkdtemp(pattern) ? pattern : "/tmp";
}

struct Harness {
    ~Harness() {
        std::error_code ignored;
        if (directory != "/tmp") std::filesystem::remove_all(directory, ignored);
    }
    std::string directory = temporaryDirectory();
    ovra::platform::ManualRunLoop loop;
    ovra::test::ScriptedEngine engine;
    std::shared_ptr<ovra::platform::LogSink> log = ovra::test::discardedLog();
    ovra::PreferencesStore store{ovra::platform::UserDefaults::open("ovra-fuzz", directory), log};
    ovra::ModelContextTools tools{engine, store};
    ovra::ModelContextServer endpoint{loop, tools, log};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Harness harness;
    ovra::HTTPRequest request{"POST", "/mcp", {{"host", "localhost"}, {"content-type", "application/json"}},
                              std::string(reinterpret_cast<const char*>(data), size)};
    int answers = 0;
    std::optional<ovra::HTTPResponse> response;
    harness.endpoint.respond(request, [&](ovra::HTTPResponse given) {
        ++answers;
        response = std::move(given);
    });
    for (int round = 0; round < 100 && !response; ++round) harness.engine.settle();
    if (answers != 1) std::abort();
    if (response->status == 202) {
        if (!response->body.empty()) std::abort();
    } else if (response->status != 200 || !ovra::parseJson(response->body, {64 * 1024 * 1024, 200}).value) {
        std::abort();
    }
    return 0;
}
