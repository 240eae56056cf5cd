/*
 * Feeds HTTP requests to the MCP endpoint and compares the answers, often down to the byte. A
 * request goes through the HTTP checks first, then its body is read as one JSON-RPC message or a
 * batch, and tool calls go on to a scripted engine whose settle() ends the wait for the layout.
 * The run loop and the parse queue are run by hand, so a test can stop between the steps and look
 * at what has or has not been answered. Two tests turn the server on and use real loopback ports.
 * The tests at the end need no fixture: they check static helpers and the setup texts shown for
 * MCP clients.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "Foundation/JsonWriter.hpp"
#include "LoopbackClient.hpp"
#include "ModelContextProtocol/Support/ToolsFixture.hpp"
#include "Ovra/ModelContextProtocol/HTTPRequestParser.hpp"
#include "Ovra/ModelContextProtocol/ModelContextClient.hpp"
#include "Ovra/ModelContextProtocol/ModelContextServer.hpp"
#include "Platform/ManualRunLoop.hpp"
#include "Platform/SerialQueue.hpp"
#include "Support/RecordedEngineLog.hpp"

namespace ovra {
namespace {

// Wraps one endpoint around the tools, engine and store of ToolsFixture. Tests call the endpoint
// directly, without a socket, unless they turn the server on themselves.
class ModelContextServerTests : public test::ToolsFixture {
protected:
    ModelContextServerTests() { endpoint.applyConfiguration(false, 7475); }

    // Builds a request that passes the HTTP checks. Extra headers replace a default of the same
    // name, and names must be in lower case to match the ones set here.
    HTTPRequest post(std::string body, std::map<std::string, std::string> headers = {}) {
        HTTPRequest request{"POST", "/mcp", {{"host", "127.0.0.1:7475"}, {"content-type", "application/json"}}, std::move(body)};
        for (auto& [name, value] : headers) request.headers[name] = value;
        return request;
    }

    // The response, when it was given before this returns. A large body is parsed on its own
    // queue and answered in slices of the run loop: both run first.
    std::optional<HTTPResponse> respond(const HTTPRequest& request) {
        // Shared, not a local taken by reference, because the handler may outlive this call: a
        // batch that waits for the layout still holds it after respond has returned nullopt.
        auto response = std::make_shared<std::optional<HTTPResponse>>();
        endpoint.respond(request, [response](HTTPResponse given) { *response = std::move(given); });
        // The order matters: parsing a large body ends by handing its result to the run loop, so
        // running the loop first would leave the request unanswered.
        parseQueue->runAll();
        loop.runUntilIdle();
        return *response;
    }

    // For requests that must be answered with JSON. The status is 200 even when the body holds a
    // JSON-RPC error, as HTTP codes are kept for failures of the HTTP checks. With no response the
    // test is marked failed and a null document comes back, so the optional is not read while
    // empty.
    Json answer(const std::string& body) {
        const auto response = respond(post(body));
        EXPECT_TRUE(response);
        if (!response) return Json();
        EXPECT_EQ(response->status, 200);
        EXPECT_EQ(response->headers, (std::map<std::string, std::string>{{"Content-Type", "application/json"}}));
        return json(response->body);
    }

    // The id is null where the message was too broken for its own id to be used.
    static Json error(const Json& id, int code, const std::string& message) {
        return Json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
    }

    // Members are built in this order and destroyed in reverse, so the loop, queue and log must
    // stay above the endpoint that is given them.
    platform::ManualRunLoop loop;
    std::shared_ptr<platform::ManualSerialQueue> parseQueue = std::make_shared<platform::ManualSerialQueue>();
    test::RecordedEngineLog log;
    ModelContextServer endpoint{loop, tools, log, "1.4", parseQueue};
};

// Each case spoils one part of a request whose path, method and headers would otherwise pass, so a
// refusal can be traced to the check of that part. The accepted spellings follow, to show that the
// checks are no stricter than intended.
TEST_F(ModelContextServerTests, HttpChecksInOrder) {
    struct Case {
        const char* name;
        HTTPRequest request;
        HTTPResponse expected;
    };
    const auto withHeader = [&](const char* name, const char* value) {
        auto request = post(R"({"jsonrpc":"2.0","id":1,"method":"ping"})");
        request.headers[name] = value;
        return request;
    };
    const auto withoutHeader = [&](const char* name) {
        auto request = post(R"({"jsonrpc":"2.0","id":1,"method":"ping"})");
        request.headers.erase(name);
        return request;
    };
    // The body is a bare {} here and in the next helper: these requests are to be refused before
    // the body matters. Were it read, the answer would be a JSON-RPC error with status 200.
    auto path = [&](const char* value) {
        auto request = post("{}");
        request.path = value;
        return request;
    };
    auto method = [&](const char* value) {
        auto request = post("{}");
        request.method = value;
        return request;
    };
    const auto notFound = HTTPResponse::text(404, "Not found.");
    const auto notLocal = HTTPResponse::text(403, "The Host header must name this Mac.");
    const auto otherOrigin = HTTPResponse::text(403, "Requests from web pages on other origins are refused.");
    // A refused method names the permitted one in Allow and has no body, unlike the other
    // refusals, which carry a sentence.
    const auto notAllowed = HTTPResponse{405, {{"Allow", "POST"}}, ""};
    const auto notJSON = HTTPResponse::text(415, "The Content-Type must be application/json.");
    const auto badVersion = HTTPResponse::text(400, "The MCP-Protocol-Version header names a version this server does not support.");
    const std::vector<Case> cases = {
        {"trailing slash", path("/mcp/"), notFound},
        {"upper case", path("/MCP"), notFound},
        {"remote host", withHeader("host", "192.168.1.2:7475"), notLocal},
        {"no host", withoutHeader("host"), notLocal},
        {"several hosts", withHeader("host", "localhost, evil"), notLocal},
        {"other port's origin", withHeader("origin", "http://localhost:8000"), otherOrigin},
        {"web site", withHeader("origin", "https://example.com"), otherOrigin},
        {"GET", method("GET"), notAllowed},
        {"OPTIONS", method("OPTIONS"), notAllowed},
        {"text", withHeader("content-type", "text/plain"), notJSON},
        {"no content type", withoutHeader("content-type"), notJSON},
        {"unknown protocol version", withHeader("mcp-protocol-version", "2099-01-01"), badVersion},
    };
    // An optional without a value is unequal to any response, so a request left unanswered fails
    // here too.
    for (const auto& c : cases) EXPECT_EQ(respond(c.request), c.expected) << c.name;

    // Keys are written in sorted order, so id comes before jsonrpc whatever order the request
    // used.
    const std::string pong = R"({"id":1,"jsonrpc":"2.0","result":{}})";
    // The port may be left out and letter case does not count.
    for (const char* host : {"127.0.0.1:7475", "LOCALHOST", "[::1]:7475", "[::1", "localhost"}) {
        EXPECT_EQ(respond(withHeader("host", host))->body, pong) << host;
    }
    EXPECT_EQ(respond(withHeader("origin", "http://localhost:7475"))->body, pong);
    // The media type is compared without regard to case, and parameters such as the charset are
    // allowed after it.
    EXPECT_EQ(respond(withHeader("content-type", "Application/JSON; charset=utf-8"))->body, pong);
    EXPECT_EQ(respond(withHeader("mcp-protocol-version", "2025-06-18"))->body, pong);
    auto query = post(R"({"jsonrpc":"2.0","id":1,"method":"ping"})");
    query.path = "/mcp";  // the parser already removed "?x=1"
    EXPECT_EQ(HTTPRequestParser::parse("POST /mcp?x=1 HTTP/1.1\r\n\r\n").request.path, "/mcp");
}

// The codes are those of JSON-RPC: -32700 for a body that cannot be parsed, -32600 for an invalid
// message, -32601 for an unknown method and -32602 for bad parameters.
TEST_F(ModelContextServerTests, MessagesAndTheirErrors) {
    EXPECT_EQ(answer("{nope"), error(nullptr, -32700, "The body is not valid JSON."));
    // A hundred nested arrays are well-formed JSON, yet they get the parse error: nesting this
    // deep is refused.
    EXPECT_EQ(answer(std::string(100, '[') + std::string(100, ']')), error(nullptr, -32700, "The body is not valid JSON."));
    EXPECT_EQ(answer("[]"), error(nullptr, -32600, "The batch is empty."));
    EXPECT_EQ(answer("5"), error(nullptr, -32600, "The message is not a JSON-RPC 2.0 message."));
    // The version must be the string "2.0", not the number. Until it is right the id is not
    // trusted either, so the error carries null instead of 1. In the next case the version is
    // right and only the method is wrong, so id 4 comes back.
    EXPECT_EQ(answer(R"({"jsonrpc": 2.0, "id": 1, "method": "ping"})"), error(nullptr, -32600, "The message is not a JSON-RPC 2.0 message."));
    EXPECT_EQ(answer(R"({"jsonrpc": "2.0", "id": 4, "method": 7})"), error(4, -32600, "The message is not a JSON-RPC 2.0 message."));
    EXPECT_EQ(answer(R"({"jsonrpc": "2.0", "id": 1, "method": "ping"})"), Json::parse(R"({"jsonrpc": "2.0", "id": 1, "result": {}})"));
    // Zero, the empty string and even an object are ids like any other and are returned as they
    // came. Testing the id for truth instead of presence would turn the first two into
    // notifications.
    EXPECT_EQ(answer(R"({"jsonrpc": "2.0", "id": 0, "method": "ping"})")["id"], 0);
    EXPECT_EQ(answer(R"({"jsonrpc": "2.0", "id": "", "method": "ping"})")["id"], "");
    EXPECT_EQ(answer(R"({"jsonrpc": "2.0", "id": {"a": 1}, "method": "ping"})")["id"], Json::parse(R"({"a": 1})"));
    EXPECT_EQ(answer(R"({"jsonrpc": "2.0", "id": 2, "method": "resources/list"})"), error(2, -32601, "Unknown method: resources/list"));
    EXPECT_EQ(answer(R"({"jsonrpc": "2.0", "id": 3, "method": "tools/call", "params": {"name": "nope"}})"),
              error(3, -32602, "Unknown tool: nope"));
    // A missing name is reported as "none", and a name that is not a string as its JSON text, here
    // 12.
    EXPECT_EQ(answer(R"({"jsonrpc": "2.0", "id": 3, "method": "tools/call"})"), error(3, -32602, "Unknown tool: none"));
    EXPECT_EQ(answer(R"({"jsonrpc": "2.0", "id": 3, "method": "tools/call", "params": {"name": 12}})"), error(3, -32602, "Unknown tool: 12"));
    // Leaving the arguments out is allowed, as the get_layout call in ToolResults shows, but an
    // explicit null is refused like any other value that is not an object.
    for (const char* bad : {"5", "null", "[]"}) {
        EXPECT_EQ(answer(std::string(R"({"jsonrpc": "2.0", "id": 3, "method": "tools/call", "params": {"name": "get_settings", "arguments": )") + bad + "}}"),
                  error(3, -32602, "The arguments must be an object."))
            << bad;
    }
}

// A message whose id is missing or null expects no answer. The set_management call is the telling
// one: had it run, the engine would have stopped.
TEST_F(ModelContextServerTests, NotificationsAreAnsweredWith202AndNeverRun) {
    const HTTPResponse accepted{202, {}, ""};
    EXPECT_EQ(respond(post(R"({"jsonrpc": "2.0", "method": "notifications/initialized"})")), accepted);
    EXPECT_EQ(respond(post(R"({"jsonrpc": "2.0", "id": null, "method": "tools/call", "params": {"name": "set_management",
        "arguments": {"enabled": false}}})")), accepted);
    // An id without a method has the shape of a reply, not a request, so it is accepted silently.
    // A method of the wrong type is an error instead, as MessagesAndTheirErrors shows.
    EXPECT_EQ(respond(post(R"({"jsonrpc": "2.0", "id": 9})")), accepted);
    // With nothing to answer, a batch gets the empty 202, not an empty array.
    EXPECT_EQ(respond(post(R"([{"jsonrpc": "2.0", "method": "a"}, {"jsonrpc": "2.0", "method": "b"}])")), accepted);
    EXPECT_TRUE(engine.running);
    EXPECT_TRUE(engine.calls.empty());
}

TEST_F(ModelContextServerTests, BatchesAnswerInOrderAndWaitForEachElement) {
    // Four elements give three answers: the notification leaves no gap, while the 7 is answered in
    // its place with a null id.
    EXPECT_EQ(answer(R"([{"jsonrpc": "2.0", "id": 1, "method": "ping"}, {"jsonrpc": "2.0", "method": "n"}, 7,
                        {"jsonrpc": "2.0", "id": 2, "method": "ping"}])"),
              Json::parse(R"([{"jsonrpc": "2.0", "id": 1, "result": {}},
                  {"jsonrpc": "2.0", "id": null, "error": {"code": -32600, "message": "The message is not a JSON-RPC 2.0 message."}},
                  {"jsonrpc": "2.0", "id": 2, "result": {}}])"));

    // A tool call that waits for the layout holds the rest of its batch.
    const auto pending = respond(post(R"([{"jsonrpc": "2.0", "id": 1, "method": "tools/call", "params": {"name": "update_window",
        "arguments": {"window_id": 101, "tabbed": true}}}, {"jsonrpc": "2.0", "id": 2, "method": "tools/call",
        "params": {"name": "update_window", "arguments": {"window_id": 102, "tabbed": true}}}])"));
    // A batch is answered as a whole, so nothing is sent while its first call waits. The engine
    // has seen one change, for window 101; the one for 102 has not begun.
    EXPECT_EQ(pending, std::nullopt);
    EXPECT_EQ(engine.windowChanges.size(), 1u);
    // Another request meanwhile is answered at once.
    EXPECT_EQ(answer(R"({"jsonrpc": "2.0", "id": 5, "method": "ping"})")["id"], 5);
    // Ends the first wait, which lets the second call reach the engine. That call then waits for a
    // settle of its own, so the batch is still open when the test ends.
    engine.settle();
    EXPECT_EQ(engine.windowChanges.size(), 2u);
}

// Guards the stack. If finishing one element called straight into the next, a long batch would go
// one level deeper with each element and overflow.
TEST_F(ModelContextServerTests, LongBatchesDoNotNest) {
    // A million elements, as many as fit the body limit.
    std::string body = "[0";
    for (int index = 1; index < 1000000; ++index) body += ",0";
    body += "]";
    // The body is 2 + 999,999 * 2 + 1 = 2,000,001 bytes. It is handed to the endpoint past the
    // HTTP parser, so the limit has to be checked here to show that such a batch could really
    // arrive.
    ASSERT_LE(body.size(), static_cast<std::size_t>(HTTPRequestParser::bodyLimit));
    const auto response = respond(post(body));
    ASSERT_TRUE(response);
    std::size_t errors = 0;
    // Each 0 is an invalid message and adds one -32600 to the text, so counting the code counts
    // the answers without parsing the large body again.
    for (auto at = response->body.find("-32600"); at != std::string::npos; at = response->body.find("-32600", at + 1)) ++errors;
    EXPECT_EQ(errors, 1000000u);

    // Tool calls that all answer at once.
    body = "[";
    // find_windows answers before its call returns, so here the risk of nesting lies in the tools'
    // completion handlers, not in the handling of invalid elements.
    for (int index = 0; index < 10000; ++index) {
        body += index ? "," : "";
        body += R"({"jsonrpc":"2.0","id":)" + std::to_string(index) + R"(,"method":"tools/call","params":{"name":"find_windows","arguments":{"query":"music"}}})";
    }
    body += "]";
    const auto answers = answer(body);
    ASSERT_EQ(answers.size(), 10000u);
    EXPECT_EQ(answers.back()["id"], 9999);
}

// A large batch holds the run loop for one slice at a time, never for the whole batch: hot
// keys, animation and other clients are served in between, and the answer stays the same.
TEST_F(ModelContextServerTests, LargeBatchesAreAnsweredInSlicesOfTheRunLoop) {
    // Large enough to be parsed on the queue and to take several slices of the loop.
    constexpr int count = 20000;
    std::string body = "[";
    std::string expected = "[";
    // The expected text is put together by hand, with sorted keys, so that slicing cannot change
    // order, separators or a single byte.
    for (int index = 0; index < count; ++index) {
        const auto id = std::to_string(index);
        body += (index ? "," : "") + std::string(R"({"jsonrpc":"2.0","id":)") + id + R"(,"method":"ping"})";
        expected += (index ? "," : "") + std::string(R"({"id":)") + id + R"(,"jsonrpc":"2.0","result":{}})";
    }
    body += "]";
    expected += "]";

    std::optional<HTTPResponse> response;
    // Calls the endpoint itself because the respond helper runs the queue and the loop to the end,
    // and this test has to look in between.
    endpoint.respond(post(body), [&](HTTPResponse given) { response = std::move(given); });
    EXPECT_FALSE(response);
    loop.runUntilIdle();
    EXPECT_FALSE(response) << "parsed on the run loop";
    // Exactly one job was waiting: the whole body is parsed in one piece, and only the answering
    // is sliced.
    EXPECT_EQ(parseQueue->runAll(), 1u);
    int turnsBetween = 0;
    // Stands for other work on the loop. It posts itself again until the response is there,
    // counting its turns. Without the early return the loop would never become idle.
    std::function<void()> beat = [&] {
        if (response) return;
        ++turnsBetween;
        loop.post(beat);
    };
    loop.post(beat);
    loop.runUntilIdle();
    ASSERT_TRUE(response);
    EXPECT_EQ(response->body, expected);
    // Between n slices there are n - 1 gaps, and the beat must get a turn in each. If a slice held
    // 100 elements, 20000 / 100 = 200 slices would ask for at least 199 turns.
    EXPECT_GE(turnsBetween, count / static_cast<int>(ModelContextServer::elementsPerSlice) - 1);

    // A small body is still answered at once, and one that is not JSON is refused whole,
    // however large, before any element runs.
    EXPECT_EQ(answer(R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])"), Json::parse(R"([{"jsonrpc":"2.0","id":1,"result":{}}])"));
    // The text ends in a comma, so repeating it gives valid elements up to the closing brace that
    // breaks the body at its last byte. Were elements run as they were read, the first one would
    // already have stopped the engine.
    const std::string call = R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"set_management","arguments":{"enabled":false}}},)";
    std::string broken = "[";
    while (broken.size() < 200000) broken += call;
    EXPECT_EQ(answer(broken + "}"), error(nullptr, -32700, "The body is not valid JSON."));
    EXPECT_TRUE(engine.running);
}

// A supported version is returned as asked.
TEST_F(ModelContextServerTests, Initialize) {
    const auto result = answer(R"({"jsonrpc": "2.0", "id": 1, "method": "initialize", "params": {"protocolVersion": "2025-03-26"}})")["result"];
    EXPECT_EQ(result["protocolVersion"], "2025-03-26");
    EXPECT_EQ(result["capabilities"], Json::parse(R"({"tools": {"listChanged": false}})"));
    // The version is the one given to the endpoint's constructor in the fixture.
    EXPECT_EQ(result["serverInfo"], Json::parse(R"({"name": "ovra", "title": "Ovra", "version": "1.4"})"));
    EXPECT_TRUE(result["instructions"].get<std::string>().starts_with("Ovra arranges the windows of each display"));
    EXPECT_TRUE(result["instructions"].get<std::string>().ends_with("Window IDs are valid until Ovra restarts."));
    // An unknown version, one of the wrong type, a missing one and params that are no object are
    // not errors: the server offers 2025-11-25 and leaves the decision to the client.
    for (const char* params : {R"({"protocolVersion": "1999-01-01"})", R"({"protocolVersion": 5})", "{}", "7"}) {
        EXPECT_EQ(answer(std::string(R"({"jsonrpc": "2.0", "id": 1, "method": "initialize", "params": )") + params + "}")["result"]["protocolVersion"],
                  "2025-11-25")
            << params;
    }
}

TEST_F(ModelContextServerTests, ToolResults) {
    // tools/list does not look at its params, so even a number there does no harm.
    EXPECT_EQ(answer(R"({"jsonrpc": "2.0", "id": 1, "method": "tools/list", "params": 5})")["result"]["tools"], ModelContextTools::definitions());
    const auto layout = answer(R"({"jsonrpc": "2.0", "id": 1, "method": "tools/call", "params": {"name": "get_layout"}})")["result"];
    EXPECT_EQ(layout["isError"], false);
    // The document is sent twice, as text and as structured content, and the two must not differ.
    EXPECT_EQ(layout["structuredContent"], json(layout["content"][0]["text"]));
    EXPECT_EQ(layout["content"][0]["type"], "text");
    // A known tool that refuses its arguments gives a result with isError set and no
    // structuredContent. An unknown tool is a JSON-RPC error instead.
    const auto failed = answer(R"({"jsonrpc": "2.0", "id": 1, "method": "tools/call", "params": {"name": "get_layout",
        "arguments": {"include_frames": 1}}})")["result"];
    EXPECT_EQ(failed, Json::parse(R"({"content": [{"type": "text", "text": "include_frames must be true or false."}], "isError": true})"));
}

// Exact bytes, with Space IDs beyond 2^53, thirds and whole numbers held as doubles.
TEST_F(ModelContextServerTests, ToolAnswersAreWrittenExactlySo) {
    const auto response = respond(post(R"({"jsonrpc": "2.0", "id": 9, "method": "tools/call",
        "params": {"name": "get_layout", "arguments": {"include_frames": true}}})"));
    ASSERT_TRUE(response);
    // The golden file ends with a line break, which the response body does not have.
    EXPECT_EQ(response->body + "\n", test::golden("scripted-get-layout-answer.json"));
    // The same answer as an element of a batch.
    const auto batch = respond(post(R"([{"jsonrpc": "2.0", "id": 9, "method": "tools/call",
        "params": {"name": "get_layout", "arguments": {"include_frames": true}}}, {"jsonrpc": "2.0", "id": 2, "method": "ping"}])"));
    ASSERT_TRUE(batch);
    // get_layout changes nothing, so asking twice gives the same bytes, and the batch must hold
    // them unaltered.
    EXPECT_EQ(batch->body, "[" + response->body + R"(,{"id":2,"jsonrpc":"2.0","result":{}}])");
}

TEST_F(ModelContextServerTests, TextsThatAreNotUtf8AreRepairedNotLost) {
    // C3 opens a two-byte sequence, but a space follows, and FF never occurs in UTF-8. Each bad
    // byte becomes one U+FFFD, and the space between them survives.
    engine.windows[0].title = "Caf\xC3 \xFF";  // as another application may report it
    const auto result = answer(R"({"jsonrpc": "2.0", "id": 1, "method": "tools/call", "params": {"name": "get_layout"}})")["result"];
    ASSERT_TRUE(result.contains("structuredContent"));
    EXPECT_EQ(result["structuredContent"]["displays"][0]["strips"][0]["columns"][0]["windows"][0]["title"], "Caf\uFFFD \uFFFD");
}

TEST_F(ModelContextServerTests, StructuredContentIsOnlyEverAnObject) {
    // Returns an array where the tools normally get an object. The text can carry it, but
    // structuredContent has to be an object, so the field is left out and the call still counts as
    // a success.
    struct ArrayEngine : test::ScriptedEngine {
        Json layoutDocument(const std::optional<StripKeys>&, bool) override { return Json::array({1, 2}); }
    } arrays;
    ModelContextTools arrayTools(arrays, store);
    ModelContextServer other(loop, arrayTools, log);
    std::optional<HTTPResponse> response;
    other.respond(post(R"({"jsonrpc": "2.0", "id": 1, "method": "tools/call", "params": {"name": "get_layout"}})"),
                  [&](HTTPResponse given) { response = std::move(given); });
    // A small request to a tool that need not wait is answered inside respond, so neither the
    // queue nor the loop has to run.
    ASSERT_TRUE(response);
    EXPECT_EQ(json(response->body)["result"], Json::parse(R"({"content": [{"type": "text", "text": "[1,2]"}], "isError": false})"));
}

TEST_F(ModelContextServerTests, ConfigurationStartsAndStopsTheServer) {
    std::vector<LocalHTTPServer::State> states;
    auto subscription = endpoint.statePublisher().sink([&](const LocalHTTPServer::State& state) { states.push_back(state); });
    // Drops whatever was delivered on subscribing, so that the counts below cover changes only.
    states.clear();
    // Port 0 lets the system choose a free port, which is why the real one is read from the state
    // afterwards.
    endpoint.applyConfiguration(true, 0);
    endpoint.applyConfiguration(true, 0);  // the same pair: nothing
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0], LocalHTTPServer::State::starting());
    ASSERT_EQ(endpoint.state().kind, LocalHTTPServer::State::Kind::listening);
    const auto port = endpoint.state().port;

    // Over a real connection, with the Origin of the port really bound.
    test::LoopbackClient client(port);
    const std::string body = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
    // The configured port is 0, so this Origin passes only if the allowed origins follow the port
    // that was bound.
    client.send("POST /mcp?x=1 HTTP/1.1\r\nHost: localhost:" + std::to_string(port) + "\r\nOrigin: http://localhost:" +
                std::to_string(port) + "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                "\r\n\r\n" + body);
    // The loop has to run before the client reads: that is where the server takes in the request
    // and writes its answer.
    loop.runUntilIdle();
    client.read();
    EXPECT_EQ(client.received, (HTTPResponse{200, {{"Content-Type", "application/json"}}, R"({"id":1,"jsonrpc":"2.0","result":{}})"}.serialized()));

    endpoint.applyConfiguration(false, 0);
    EXPECT_EQ(endpoint.state(), LocalHTTPServer::State::stopped());
    // Starting, listening and stopped: turning the server off adds exactly one state, at once.
    EXPECT_EQ(states.size(), 3u);
}

// Whoever started Ovra learns where it listens, or why it cannot, before a relay talks to
// whatever holds the port.
TEST_F(ModelContextServerTests, EveryStartSaysWhereItListensOrWhyItCannot) {
    // Capturing has to begin before the first start, as the line is written during
    // applyConfiguration.
    testing::internal::CaptureStderr();
    endpoint.applyConfiguration(true, 0);
    ASSERT_EQ(endpoint.state().kind, LocalHTTPServer::State::Kind::listening);
    const auto port = std::to_string(endpoint.state().port);
    ModelContextServer second(loop, tools, log);
    // Asks for the port the first server holds, which makes the failure certain without relying on
    // a fixed number.
    second.applyConfiguration(true, endpoint.state().port);
    ASSERT_EQ(second.state().kind, LocalHTTPServer::State::Kind::failed);
    const auto written = testing::internal::GetCapturedStderr();

    const std::string listening = "The MCP server listens on http://127.0.0.1:" + port + "/mcp";
    const std::string taken = "The MCP server cannot listen on port " + port + ": Another program uses port " + port + ".";
    // Both servers write to the same log, so the messages stand in the order of the starts.
    // Standard error carries the same sentences, each with a prefix and a line break.
    EXPECT_EQ(log.messages(), (std::vector<std::string>{listening, taken}));
    EXPECT_EQ(written, "Ovra: " + listening + "\nOvra: " + taken + "\n");
}

TEST(ModelContextServerStaticsTests, EndpointAndOrigins) {
    EXPECT_EQ(ModelContextServer::endpointURL(7475), "http://127.0.0.1:7475/mcp");
    // Without a port no origin is allowed, not even a local one.
    EXPECT_EQ(ModelContextServer::allowedOrigins(std::nullopt), std::set<std::string>{});
    EXPECT_EQ(ModelContextServer::allowedOrigins(7475),
              (std::set<std::string>{"http://127.0.0.1:7475", "http://localhost:7475", "http://[::1]:7475"}));
    EXPECT_EQ(ModelContextServer::encodingFailure().size(), 106u);
}

TEST(ModelContextClientTests, SetupTexts) {
    const auto address = ModelContextServer::endpointURL(7475);
    // The space in the path is deliberate: inside a JSON string it must stay as it is, without
    // quoting or escaping.
    const std::string relay = "/Applications/My Apps/Ovra.app/Contents/Helpers/ovra";
    const auto text = [&](ModelContextClient client) { return configuration(client, address, relay); };
    EXPECT_EQ(text(ModelContextClient::claudeCode), "claude mcp add --transport http ovra http://127.0.0.1:7475/mcp");
    EXPECT_EQ(text(ModelContextClient::codex), "codex mcp add ovra --url http://127.0.0.1:7475/mcp");
    EXPECT_EQ(text(ModelContextClient::geminiCLI), "gemini mcp add --transport http ovra http://127.0.0.1:7475/mcp");
    EXPECT_EQ(text(ModelContextClient::amp), "amp mcp add ovra http://127.0.0.1:7475/mcp");
    EXPECT_EQ(text(ModelContextClient::visualStudioCode),
              R"(code --add-mcp '{"name":"ovra","type":"http","url":"http://127.0.0.1:7475/mcp"}')");
    EXPECT_EQ(text(ModelContextClient::cursor), "{\n  \"mcpServers\": {\n    \"ovra\": {\n      \"url\": \"http://127.0.0.1:7475/mcp\"\n    }\n  }\n}");
    // This client starts a program instead of opening a URL, so the helper becomes the command and
    // the address its second argument. Keys are sorted, which puts args before command.
    EXPECT_EQ(text(ModelContextClient::claudeDesktop),
              "{\n  \"mcpServers\": {\n    \"ovra\": {\n      \"args\": [\n        \"mcp-relay\",\n        \"http://127.0.0.1:7475/mcp\"\n"
              "      ],\n      \"command\": \"/Applications/My Apps/Ovra.app/Contents/Helpers/ovra\"\n    }\n  }\n}");
    EXPECT_EQ(text(ModelContextClient::openCode),
              "{\n  \"$schema\": \"https://opencode.ai/config.json\",\n  \"mcp\": {\n    \"ovra\": {\n      \"type\": \"remote\",\n"
              "      \"url\": \"http://127.0.0.1:7475/mcp\"\n    }\n  }\n}");
    // A path whose text holds the key separator stays as it was.
    EXPECT_NE(configuration(ModelContextClient::claudeDesktop, address, R"(/tmp/a" : b/ovra)").find(R"("command": "/tmp/a\" : b/ovra")"),
              std::string::npos);
    // Raw values must match exactly; a familiar short form is not accepted.
    EXPECT_EQ(modelContextClientFromRawValue("visualStudioCode"), ModelContextClient::visualStudioCode);
    EXPECT_EQ(modelContextClientFromRawValue("vscode"), std::nullopt);
    EXPECT_EQ(title(ModelContextClient::codex), "Codex CLI");
}

}  // namespace
}  // namespace ovra
