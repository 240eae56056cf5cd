// The relay in front of the real MCP server (over the scripted engine of the MCP tests), as a
// line-oriented client and as the official TypeScript SDK's stdio client see it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Foundation/JsonParser.hpp"
#include "Support/ToolProcess.hpp"

namespace ovra {
namespace {

using test::ToolProcess;

// Starts a host program for each test and keeps its address for the relay. The host's first output
// line is the port, so SetUp waits for that line before it builds the address.
class ModelContextRelayServerTests : public ::testing::Test {
protected:
    void SetUp() override {
        host = ToolProcess::program(OVRA_RELAY_TEST_HOST, {});
        // A failed assertion in SetUp skips the test body, but TearDown still runs.
        ASSERT_TRUE(host->started());
        const auto port = host->readLine();
        ASSERT_TRUE(port) << host->errors;
        address = "http://127.0.0.1:" + *port + "/mcp";
    }

    void TearDown() override {
        if (host) {
            // The relay is a local of the test body and is gone by now. finish closes the host's
            // standard input, on which the host is expected to end by itself with status 0.
            EXPECT_EQ(host->finish(), 0);
        }
    }

    // Uses EXPECT because the ASSERT macros need a function that returns void. A missing or
    // unreadable line is recorded as a failure, and the caller goes on with a default Json.
    static Json parsed(const std::optional<std::string>& line) {
        EXPECT_TRUE(line);
        const auto result = parseJson(line.value_or(""));
        EXPECT_TRUE(result.value) << line.value_or("");
        return result.value.value_or(Json());
    }

    std::unique_ptr<ToolProcess> host;
    std::string address;
};

TEST_F(ModelContextRelayServerTests, RelaysLineByLine) {
    ToolProcess relay({"mcp-relay", address});
    relay.write(R"({"jsonrpc":"2.0","id":1,"method":"ping"})" "\n");
    // The server writes members in alphabetical order, while the relay's own errors begin with
    // "jsonrpc". The order here thus shows that the server's text came through unchanged.
    EXPECT_EQ(relay.readLine(), R"({"id":1,"jsonrpc":"2.0","result":{}})");

    // A notification gets 202 and writes nothing; the next line answers the next request.
    relay.write(R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n");
    relay.write(R"({"jsonrpc":"2.0","id":"init","method":"initialize","params":{"protocolVersion":"2025-03-26"}})" "\n");
    const Json initialized = parsed(relay.readLine());
    EXPECT_EQ(initialized["id"], "init");
    EXPECT_EQ(initialized["result"]["protocolVersion"], "2025-03-26");
    EXPECT_EQ(initialized["result"]["serverInfo"]["name"], "ovra");

    // The two literals join into one line, as the relay takes a line for a whole message. The
    // notification in the middle adds nothing to the answer, which has two elements for three
    // messages.
    relay.write(R"([{"jsonrpc":"2.0","id":1,"method":"ping"},{"jsonrpc":"2.0","method":"n"},)"
                R"({"jsonrpc":"2.0","id":2,"method":"ping"}])" "\n");
    EXPECT_EQ(relay.readLine(), R"([{"id":1,"jsonrpc":"2.0","result":{}},{"id":2,"jsonrpc":"2.0","result":{}}])");

    relay.write(R"({"jsonrpc":"2.0","id":3,"method":"tools/list"})" "\n");
    const Json listed = parsed(relay.readLine());
    // The same seven tools are listed by name in the SDK test below.
    EXPECT_EQ(listed["result"]["tools"].size(), 7u);

    // The server's own JSON-RPC errors are answers like any other.
    relay.write("not json\n");
    // With a server that answers, a line that is not JSON is sent on and gets this error with a
    // null id. With nothing listening, the relay writes nothing for such a line.
    EXPECT_EQ(relay.readLine(),
              R"({"error":{"code":-32700,"message":"The body is not valid JSON."},"id":null,"jsonrpc":"2.0"})");
    EXPECT_EQ(relay.finish(), 0);
    EXPECT_EQ(relay.output, "");
    EXPECT_EQ(relay.errors, "");
}

TEST_F(ModelContextRelayServerTests, TheSdkStdioClientInitialisesListsAndCalls) {
    const std::filesystem::path clientFolder = OVRA_MODEL_CONTEXT_CLIENT_FOLDER;
    // The SDK is an optional install, so its absence skips the test. The fixture's host is still
    // shut down by TearDown.
    if (!std::filesystem::exists(clientFolder / "node_modules" / "@modelcontextprotocol" / "sdk")) {
        GTEST_SKIP() << "the pinned SDK is not installed: npm ci in " << clientFolder;
    }
    // The client gets the path of the tool and the address, so that it can start the relay itself,
    // then the tool to call and its arguments as JSON. The bare name node is looked up on PATH.
    auto client = ToolProcess::program("node", {OVRA_RELAY_CLIENT_SCRIPT, clientFolder.string(), OVRA_TOOL,
                                                         address, "get_layout", "{}"});
    ASSERT_TRUE(client->started());
    // The client reports all it saw as one JSON line. It gets 60 seconds in place of the default
    // 10.
    const auto line = client->readLine(60);
    // Checked before the line is parsed, so that a failed client shows its standard error first.
    EXPECT_EQ(client->finish(60), 0) << client->errors;
    const Json seen = parsed(line);
    EXPECT_EQ(seen["server"]["name"], "ovra");
    EXPECT_EQ(seen["server"]["version"], "1.2.3");
    EXPECT_TRUE(seen["instructions"].is_string());
    // Arrays compare element by element, so the order of the tools counts too.
    EXPECT_EQ(seen["tools"], Json::parse(R"(["get_layout","set_layout","update_window","find_windows","run_command",)"
                                         R"("set_management","get_settings"])"));
    EXPECT_EQ(seen["call"]["isError"], false);
    EXPECT_TRUE(seen["call"]["structuredContent"].is_object()) << seen.dump();
}

// The same stdio client through the relay to the server of the real engine, which manages a
// simulated scene with two Terminal windows.
TEST(ModelContextRelayEngineTests, TheSdkStdioClientFindsTheWindowsOfTheRealEngine) {
    const std::filesystem::path clientFolder = OVRA_MODEL_CONTEXT_CLIENT_FOLDER;
    if (!std::filesystem::exists(clientFolder / "node_modules" / "@modelcontextprotocol" / "sdk")) {
        GTEST_SKIP() << "the pinned SDK is not installed: npm ci in " << clientFolder;
    }
    // Uses a different host program from the fixture's, so this test starts and ends it itself.
    auto host = ToolProcess::program(OVRA_MODEL_CONTEXT_TEST_HOST, {"--engine"});
    ASSERT_TRUE(host->started());
    const auto port = host->readLine();
    ASSERT_TRUE(port) << host->errors;
    auto client = ToolProcess::program("node", {OVRA_RELAY_CLIENT_SCRIPT, clientFolder.string(), OVRA_TOOL,
                                                "http://127.0.0.1:" + *port + "/mcp", "find_windows",
                                                R"({"query": "terminal"})"});
    ASSERT_TRUE(client->started());
    const auto line = client->readLine(60);
    EXPECT_EQ(client->finish(60), 0) << client->errors;
    const auto seen = parseJson(line.value_or("")).value.value_or(Json());
    EXPECT_EQ(seen["call"]["isError"], false) << line.value_or("");
    const auto& windows = seen["call"]["structuredContent"]["windows"];
    // Stops here on any other count, as the lines below index both windows.
    ASSERT_EQ(windows.size(), 2u) << line.value_or("");
    // The query was "terminal" in lower case and neither title contains it, so the windows are
    // found by the app's name, whatever its case.
    EXPECT_EQ(windows[0]["app"], "Terminal");
    EXPECT_EQ(windows[0]["title"], "zsh");
    // The quotes must be escaped in each JSON text on the way and come back as they were.
    EXPECT_EQ(windows[1]["title"], "make \"all\" / test");
    EXPECT_EQ(windows[1]["state"], "tiled");
    EXPECT_EQ(host->finish(), 0);
}

}  // namespace
}  // namespace ovra
