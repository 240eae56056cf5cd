/*
 * Takes an HTTP request from the loopback server and gives back the JSON-RPC answer. respond
 * checks the headers and parses the body, on the run loop when small and on the parse queue when
 * large. answerBody then hands a single message to answer and a list to runBatch, which calls
 * answer for one element at a time. handle does what the message asks, written turns the outcome
 * into text, and send wraps the text in an HTTP response, or makes an empty 202 when there is
 * nothing to say. Work that comes back later enters through lifetime_ guards rather than a bare
 * pointer to the server.
 */
#include "Ovra/ModelContextProtocol/ModelContextServer.hpp"

#include <cmath>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

#include "Foundation/DecodingError.hpp"
#include "Foundation/JsonTextWriter.hpp"
#include "Foundation/JsonWriter.hpp"
#include "Ovra/ModelContextProtocol/HTTPRequestParser.hpp"

namespace ovra {
namespace {

// Changes the 26 ASCII capitals and no other byte, so the result does not depend on the locale and
// UTF-8 sequences stay intact.
std::string asciiLowercased(std::string text) {
    for (auto& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n\v\f");
    // Text of nothing but whitespace ends here: passing npos on to substr as a start would throw.
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n\v\f");
    return text.substr(first, last - first + 1);
}

// Whether the writer can write the value: it refuses numbers that are not finite. (Invalid
// UTF-8 it replaces.) A walk, so that checking every answer costs no encoding.
bool isEncodable(const Json& value) {
    if (value.is_number_float()) return std::isfinite(value.get<double>());
    if (!value.is_structured()) return true;
    // Iterating an object yields its values, so keys are not looked at.
    for (const auto& element : value) {
        if (!isEncodable(element)) return false;
    }
    return true;
}

// Runs on the run loop for small bodies and on the parse queue for large ones, so it must not
// touch the server's state.
JsonParseResult parsedBody(std::string_view body) {
    return parseJson(body, JsonParseLimits{static_cast<std::size_t>(HTTPRequestParser::bodyLimit), 64});
}

// Returned by reference so that handle can choose between this and the message's own params
// without copying either.
const Json& emptyObject() {
    static const Json empty = Json::object();
    return empty;
}

// The id is null because a message that fails the first test has no id that can be relied on. Even
// a message without an id gets this answer when its jsonrpc member is wrong.
const Json& notAMessage() {
    static const Json answer = {{"jsonrpc", "2.0"}, {"id", nullptr},
                                {"error", {{"code", -32600}, {"message", "The message is not a JSON-RPC 2.0 message."}}}};
    return answer;
}

}  // namespace

// The elements of one batch, answered strictly one after another.
struct ModelContextServer::Batch {
    std::vector<Json> elements;
    // Moved past an element before that element is handled, so whoever resumes the batch continues
    // with the following one.
    std::size_t next = 0;
    // The answers so far, written as the list they are sent as.
    std::string answers;
    // Emptied when the batch finishes, so the batch is answered at most once.
    Reply reply;
    // Parsed on the parse queue: released there too, in one piece once answered. Freed on the
    // run loop, the values of a large batch would hold it up for tens of milliseconds.
    bool parsedOffTheLoop = false;
    // True while an element is being handled inside the loop: an answer that arrives then is
    // only recorded, so a long batch of immediate answers never nests calls.
    bool running = false;
    // Cleared before each element. Still false after the call, it tells the loop that the answer
    // is yet to come and that the loop must stop.
    bool answeredWhileRunning = false;
};

const std::set<std::string>& ModelContextServer::supportedProtocolVersions() {
    static const std::set<std::string> versions = {"2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05"};
    return versions;
}

const std::string& ModelContextServer::instructions() {
    static const std::string text =
        "Ovra arranges the windows of each display in a horizontal strip of columns that scrolls. A column holds "
        "one window or a stack of windows. Each Space of a display has workspaces stacked from top to bottom, and "
        "each workspace has its own strip. One workspace is shown at a time. Call get_layout to read the "
        "arrangement as a document. To change it, pass a document, whole or in part, to set_layout, or change one "
        "window with update_window. Neither changes the focus unless you ask. A saved get_layout document passed "
        "to set_layout restores that arrangement. Window IDs are valid until Ovra restarts.";
    return text;
}

const std::string& ModelContextServer::encodingFailure() {
    // Already JSON text, so returning it cannot fail the way writing an answer just did.
    static const std::string bytes =
        R"({"jsonrpc":"2.0","id":null,"error":{"code":-32603,"message":"The response could not be encoded as JSON."}})";
    return bytes;
}

ModelContextServer::ModelContextServer(platform::RunLoop& runLoop, ModelContextTools& tools,
                                       std::shared_ptr<platform::LogSink> log, std::optional<std::string> version,
                                       std::shared_ptr<platform::SerialQueue> parseQueue)
    : runLoop_(runLoop), tools_(tools), log_(std::move(log)), version_(std::move(version)), parseQueue_(std::move(parseQueue)) {
    // The result tells the caller below whether the server was still there to take the request.
    // The reply is passed by reference and moved from only inside, so it is still usable for the
    // 503 when the guard does not run.
    const auto respond = lifetime_.guard([](ModelContextServer& self, const HTTPRequest& request, Reply& reply) {
        self.respond(request, std::move(reply));
        return true;
    });
    server_ = std::make_unique<LocalHTTPServer>(runLoop, [respond](const HTTPRequest& request, Reply reply) {
        if (!respond(request, reply)) reply(HTTPResponse::text(503, "The server is stopping."));
    });
    server_->onStateChange = lifetime_.guard([](ModelContextServer& self, const LocalHTTPServer::State& state) {
        self.state_.set(state);
        self.announce(state);
    });
}

void ModelContextServer::announce(const LocalHTTPServer::State& state) const {
    std::string line;
    if (state.kind == LocalHTTPServer::State::Kind::listening) {
        line = "The MCP server listens on " + endpointURL(state.port);
    } else if (state.kind == LocalHTTPServer::State::Kind::failed) {
        // The port comes from the last applied configuration, and "?" stands in when none was
        // applied.
        const auto port = configuration_ ? std::to_string(configuration_->second) : std::string("?");
        line = "The MCP server cannot listen on port " + port + ": " + state.message;
    } else {
        return;
    }
    log_->append(line);
    // Whoever started Ovra from a terminal sees it too, before a client talks to whatever
    // holds the port.
    std::fprintf(stderr, "Ovra: %s\n", line.c_str());
}

void ModelContextServer::applyConfiguration(bool isEnabled, std::uint16_t port) {
    const std::pair<bool, std::uint16_t> pair{isEnabled, port};
    // An empty configuration_ equals no pair, so the first call always goes through. Applying
    // {true, 8000} twice starts the server once, even if that start failed.
    if (configuration_ == pair) return;
    // Stored before the start, so that announce finds the port if the failure is reported while
    // start is still running.
    configuration_ = pair;
    if (isEnabled) {
        server_->start(port);
    } else {
        server_->stop();
    }
}

std::string ModelContextServer::endpointURL(int port) { return "http://127.0.0.1:" + std::to_string(port) + "/mcp"; }

// Compares the host name alone, without port or brackets: "LOCALHOST:8000" and "[::1]:8000" pass,
// a missing header does not.
bool ModelContextServer::isLocal(const std::optional<std::string>& host) {
    if (!host) return false;
    std::string name;
    if (host->starts_with('[')) {
        // For "[::1]:8000" the bracket is at 4, so 3 characters from position 1 give "::1".
        // Without a closing bracket the rest of the text is taken and matches only if it is a
        // local name.
        name = host->substr(1, host->find(']') == std::string::npos ? std::string::npos : host->find(']') - 1);
    } else {
        // Several values joined by the parser ("localhost, evil") never name one host.
        const auto colon = host->find(':');
        // Without a colon the count is npos, which takes the whole value.
        name = host->substr(0, colon);
        if (name.empty() && colon != std::string::npos) {
            // Leading colons: the first non-empty piece.
            const auto start = host->find_first_not_of(':');
            // For ":localhost:80" the piece starts at 1 and the next colon is at 10, so 9
            // characters give "localhost". With no further colon the count is still large enough
            // to reach the end.
            name = start == std::string::npos ? "" : host->substr(start, host->find(':', start) - start);
        }
    }
    name = asciiLowercased(name);
    return name == "127.0.0.1" || name == "localhost" || name == "::1";
}

// Without a port the set is empty, so every request that carries an Origin is refused. The
// comparison in respond is exact, including scheme and port.
std::set<std::string> ModelContextServer::allowedOrigins(std::optional<std::uint16_t> port) {
    if (!port) return {};
    const auto p = std::to_string(*port);
    return {"http://127.0.0.1:" + p, "http://localhost:" + p, "http://[::1]:" + p};
}

bool ModelContextServer::isJSON(const std::optional<std::string>& contentType) {
    if (!contentType) return false;
    // "Application/JSON; charset=utf-8" is cut at the semicolon, trimmed and lowercased, and so
    // matches.
    return asciiLowercased(trimmed(contentType->substr(0, contentType->find(';')))) == "application/json";
}

// The checks run in a fixed order and the first that fails decides the status: a GET with a
// foreign Origin gets 403, not 405. The body is not parsed until all have passed.
void ModelContextServer::respond(const HTTPRequest& request, Reply reply) {
    if (request.path != endpointPath) return reply(HTTPResponse::text(404, "Not found."));
    if (!isLocal(request.header("Host"))) return reply(HTTPResponse::text(403, "The Host header must name this Mac."));
    // A request without an Origin header passes, as clients other than browsers usually send none.
    if (const auto origin = request.header("Origin")) {
        const auto port = configuration_ ? std::optional<std::uint16_t>(configuration_->second) : std::nullopt;
        // A server started on any free port answers for the port it really has.
        const auto bound = state().kind == LocalHTTPServer::State::Kind::listening ? std::optional(state().port) : port;
        if (!allowedOrigins(bound).contains(*origin)) {
            return reply(HTTPResponse::text(403, "Requests from web pages on other origins are refused."));
        }
    }
    if (request.method != "POST") return reply(HTTPResponse{405, {{"Allow", "POST"}}, ""});
    if (!isJSON(request.header("Content-Type"))) {
        return reply(HTTPResponse::text(415, "The Content-Type must be application/json."));
    }
    // The header may be missing; only a version that is named and unknown is refused.
    if (const auto version = request.header("MCP-Protocol-Version"); version && !supportedProtocolVersions().contains(*version)) {
        return reply(HTTPResponse::text(400, "The MCP-Protocol-Version header names a version this server does not support."));
    }

    if (request.body.size() <= largestBodyParsedAtOnce) return answerBody(parsedBody(request.body), std::move(reply), false);
    // Parsing megabytes takes long enough to hold up hot keys and animation: it touches no
    // state, so it runs on the parse queue, and the answer goes on on the run loop.
    if (!parseQueue_) parseQueue_ = std::make_shared<platform::ThreadSerialQueue>("ovra.mcp.parse");
    // Takes the result by reference so that the parsed tree is moved into answerBody, not copied.
    auto answerParsed = lifetime_.guard([](ModelContextServer& self, JsonParseResult& parsed, const Reply& reply) {
        self.answerBody(std::move(parsed), reply, true);
    });
    // The body is copied because the request is only a reference and the job runs after this call.
    // The job reads no member of the server: it uses its own copy and the run loop, which must
    // outlive it.
    parseQueue_->async([answerParsed, &loop = runLoop_, body = request.body, reply = std::move(reply)] {
        // Shared, so that copying the posted closure does not copy the parsed tree.
        auto result = std::make_shared<JsonParseResult>(parsedBody(body));
        loop.post([answerParsed, result, reply] { answerParsed(*result, reply); });
    });
}

void ModelContextServer::answerBody(JsonParseResult parsed, Reply reply, bool parsedOffTheLoop) {
    // A body that cannot be parsed still gets HTTP status 200; the failure is in the JSON-RPC
    // error.
    if (!parsed.value) return reply(send(written(error(nullptr, -32700, "The body is not valid JSON."))));
    if (!parsed.value->is_array()) {
        // The message lives in parsed, which is gone once this function returns. That works
        // because handle copies the id and arguments it needs later.
        answer(*parsed.value, [reply](std::optional<std::string> result) { reply(send(std::move(result))); });
        return;
    }
    // The answer is a single error object, not a list, since there is no element to answer.
    if (parsed.value->empty()) return reply(send(written(error(nullptr, -32600, "The batch is empty."))));
    auto batch = std::make_shared<Batch>();
    batch->elements = std::move(parsed.value->get_ref<Json::array_t&>());
    batch->reply = std::move(reply);
    batch->parsedOffTheLoop = parsedOffTheLoop;
    runBatch(batch);
}

// Handles elements until all are done, the slice is used up, or an answer does not come at once.
// In the last two cases it returns, and a later call picks up at batch->next with a fresh slice.
void ModelContextServer::runBatch(const std::shared_ptr<Batch>& batch) {
    const auto resume =
        lifetime_.guard([](ModelContextServer& self, const std::shared_ptr<Batch>& batch) { self.runBatch(batch); });
    const auto& clock = runLoop_.clock();
    const double sliceEnd = clock.monotonicTime() + sliceDuration;
    for (std::size_t inSlice = 0; batch->next < batch->elements.size(); ++inSlice) {
        // The count is tested before an element is taken, so a slice handles elements 0 to 999 and
        // posts the rest. The time is tested between elements; one slow element can overrun it.
        if (inSlice == elementsPerSlice || clock.monotonicTime() >= sliceEnd) {
            runLoop_.post([resume, batch] { resume(batch); });
            return;
        }
        const std::size_t index = batch->next++;
        batch->running = true;
        batch->answeredWhileRunning = false;
        answer(batch->elements[index], [resume, batch](std::optional<std::string> result) {
            if (result) {
                // Answers a and b around a notification become "[a", then "[a,b", and the bracket
                // added at the end gives "[a,b]". The notification leaves no gap.
                batch->answers += batch->answers.empty() ? '[' : ',';
                batch->answers += *result;
            }
            if (batch->running) {
                batch->answeredWhileRunning = true;
                return;
            }
            resume(batch);
        });
        // Cleared before the loop can return, so that an answer arriving later resumes the batch
        // instead of only being recorded.
        batch->running = false;
        if (!batch->parsedOffTheLoop) batch->elements[index] = nullptr;  // handled: let it go
        if (!batch->answeredWhileRunning) return;  // resumed by the answer
    }
    // Taken out and then set to null, because a moved-from function is not guaranteed to be empty
    // and the test below relies on it.
    auto reply = std::move(batch->reply);
    batch->reply = nullptr;
    if (!reply) return;
    // No answers means that no element called for one, so the client gets 202 and not an empty
    // list.
    if (batch->answers.empty()) {
        reply(send(std::nullopt));
    } else {
        batch->answers += ']';
        reply(send(std::move(batch->answers)));
    }
    if (batch->parsedOffTheLoop && parseQueue_) {
        // Mutable, because the closure has to change its own list to release the values while it
        // runs on the queue.
        parseQueue_->async([elements = std::move(batch->elements)]() mutable { elements = {}; });
    }
}

void ModelContextServer::answer(const Json& message, Answer done) {
    // Calls done with the written answer, or with nothing when the message gets none. It may do so
    // before returning or later, whenever handle does.
    handle(message, [done = std::move(done)](std::optional<Handled> result) {
        if (!result) return done(std::nullopt);
        // Structured content that stands written was written from a value the writer accepted.
        if (!isEncodable(result->message)) {
            const auto& unwritable = result->message;
            // The client's own id is kept where there is one, so that it can match the error to
            // its request.
            const auto id = unwritable.is_object() && unwritable.contains("id") ? unwritable["id"] : Json(nullptr);
            return done(written(error(id, -32603, "The response could not be encoded as JSON.")));
        }
        done(written(std::move(*result)));
    });
}

// Calls done once on each path: with a message, with a tool's result, or with nothing. Once it
// returns it needs nothing from the message, as the id and arguments are copied.
void ModelContextServer::handle(const Json& message, std::function<void(std::optional<Handled>)> done) {
    if (!message.is_object() || !message.contains("jsonrpc") || message["jsonrpc"] != Json("2.0")) {
        return done(notAMessage());
    }
    const auto idMember = message.find("id");
    // An id of null counts as no id, so such a message is not executed or answered.
    const bool isNotification = idMember == message.end() || idMember->is_null();
    const auto methodMember = message.find("method");
    // A message with no method, such as a client's response, is accepted without an answer, even
    // when it has an id.
    if (methodMember == message.end()) return done(std::nullopt);
    if (isNotification) return done(std::nullopt);  // never executed, whatever its method
    const Json id = *idMember;
    if (!methodMember->is_string()) return done(error(id, -32600, "The message is not a JSON-RPC 2.0 message."));
    const auto method = methodMember->get<std::string>();
    const auto paramsMember = message.find("params");
    // Params that are missing or not an object read as empty. A ping with a list still succeeds,
    // while tools/call then reports "Unknown tool: none".
    const Json& params = paramsMember != message.end() && paramsMember->is_object() ? *paramsMember : emptyObject();
    const auto success = [id](Json result) {
        Json answer = Json::object();
        answer["jsonrpc"] = "2.0";
        answer["id"] = id;
        answer["result"] = std::move(result);
        return answer;
    };

    if (method == "initialize") return done(success(initializeResult(params)));
    if (method == "ping") return done(success(Json::object()));
    if (method == "tools/list") return done(success(Json{{"tools", ModelContextTools::definitions()}}));
    if (method != "tools/call") return done(error(id, -32601, "Unknown method: " + method));

    const auto nameMember = params.find("name");
    // The order matters: the name may be read as a string only once it is known to exist and to be
    // one.
    if (nameMember == params.end() || !nameMember->is_string() || !ModelContextTools::tool(nameMember->get<std::string>())) {
        const std::string name = nameMember == params.end() ? "none"
                                 : nameMember->is_string() ? nameMember->get<std::string>()
                                                           : writeJson(*nameMember);
        return done(error(id, -32602, "Unknown tool: " + name));
    }
    const auto argumentsMember = params.find("arguments");
    // Leaving the arguments out is allowed, but an explicit null is not an object and is refused.
    if (argumentsMember != params.end() && !argumentsMember->is_object()) {
        return done(error(id, -32602, "The arguments must be an object."));
    }
    // Copied once, into the queued call, which outlives this message.
    Json arguments = argumentsMember == params.end() ? Json::object() : *argumentsMember;
    tools_.call(nameMember->get<std::string>(), std::move(arguments), [id, done](ModelContextTools::Outcome outcome) {
        ToolResult result;
        // Structured content must be an object: an array or scalar answer stays text only.
        if (!outcome.isError && outcome.isStructured) result.structuredContent = outcome.text;
        result.text = std::move(outcome.text);
        result.isError = outcome.isError;
        // Both members sort before "result" and the object is not empty, which is what lets
        // written append the result after a comma.
        done(Handled(Json{{"id", id}, {"jsonrpc", "2.0"}}, std::move(result)));
    });
}

// A supported version is echoed, so "2024-11-05" gives "2024-11-05". Any other value, or none,
// gives the default.
Json ModelContextServer::initializeResult(const Json& params) const {
    std::string version = defaultProtocolVersion;
    if (const auto requested = params.find("protocolVersion"); requested != params.end() && requested->is_string()) {
        if (supportedProtocolVersions().contains(requested->get<std::string>())) version = requested->get<std::string>();
    }
    return Json{
        {"protocolVersion", version},
        {"capabilities", {{"tools", {{"listChanged", false}}}}},
        {"serverInfo", {{"name", "ovra"}, {"title", "Ovra"}, {"version", version_.value_or("0")}}},
        {"instructions", instructions()},
    };
}

Json ModelContextServer::error(const Json& id, int code, const std::string& message) {
    return Json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}

// Splices a tool's result into the message: {"id":7,"jsonrpc":"2.0"} loses its last brace, gains
// ,"result":{"content":[...],"isError":false} and is closed again.
std::string ModelContextServer::written(Handled handled) {
    std::string bytes;
    try {
        bytes = writeJson(std::move(handled.message));
    } catch (const EncodingError&) {
        return encodingFailure();
    }
    if (!handled.toolResult) return bytes;
    // Keys are written in order: "result" is the last member of the message, and its members
    // come in the order below, so the result goes in before the message's closing brace. The
    // text is a string as the one writer writes it.
    const auto& result = *handled.toolResult;
    const auto& content = result.structuredContent;
    // An estimate that spares reallocations for long texts; too low a value costs only time.
    bytes.reserve(bytes.size() + result.text.size() + result.text.size() / 4 + (content ? content->size() : 0) + 96);
    bytes.pop_back();
    JsonTextWriter out(bytes);
    out.separate();
    out.key("result");
    out.beginObject();
    out.key("content");
    out.beginArray();
    out.beginObject();
    out.key("text");
    out.string(result.text);
    out.separate();
    out.key("type");
    out.string("text");
    out.endObject();
    out.endArray();
    out.separate();
    out.key("isError");
    out.boolean(result.isError);
    if (content) {
        out.separate();
        out.key("structuredContent");
        // Appended raw, as it is JSON already and the string writer would quote it. The writer
        // works on the same buffer, so the order holds.
        bytes += *content;
    }
    out.endObject();
    // Puts back the message's brace that pop_back removed.
    out.endObject();
    return bytes;
}

// Errors travel with status 200 too; the status only separates an answer from none.
HTTPResponse ModelContextServer::send(std::optional<std::string> body) {
    if (!body) return HTTPResponse{202, {}, ""};
    return HTTPResponse{200, {{"Content-Type", "application/json"}}, std::move(*body)};
}

}  // namespace ovra
