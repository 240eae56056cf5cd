#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "Foundation/JsonParser.hpp"
#include "Ovra/ModelContextProtocol/LocalHTTPServer.hpp"
#include "Ovra/ModelContextProtocol/ModelContextTools.hpp"
#include "Platform/LifetimeToken.hpp"
#include "Platform/LogSink.hpp"
#include "Platform/Published.hpp"
#include "Platform/RunLoop.hpp"
#include "Platform/SerialQueue.hpp"

namespace ovra {

// The MCP endpoint: JSON-RPC 2.0 messages posted to /mcp on the loopback server, each answered
// in the response to its own request (no event stream, no session). Refuses requests that name
// another host or come from a web page of another origin. Main thread only.
class ModelContextServer {
public:
    static constexpr const char* endpointPath = "/mcp";
    static const std::set<std::string>& supportedProtocolVersions();
    static constexpr const char* defaultProtocolVersion = "2025-11-25";
    static const std::string& instructions();
    // The fixed answer when an answer cannot be written.
    static const std::string& encodingFailure();

    // A body up to this size is parsed at once; a larger one on the parse queue, off the run loop.
    static constexpr std::size_t largestBodyParsedAtOnce = 64 * 1024;
    // A batch is answered in slices of at most this many elements and this many seconds, each
    // on a turn of the run loop of its own, so that hot keys, animation and other clients are
    // served while a large batch is answered.
    static constexpr std::size_t elementsPerSlice = 1000;
    static constexpr double sliceDuration = 0.002;

    // `version` is the application's short version string; none answers "0". Large bodies are
    // parsed on `parseQueue`, and what they were parsed into is released there, by default on a
    // worker thread of the server's own, started when first needed.
    // What the server says of its port goes to `log`.
    ModelContextServer(platform::RunLoop& runLoop, ModelContextTools& tools, std::shared_ptr<platform::LogSink> log,
                       std::optional<std::string> version = std::nullopt,
                       std::shared_ptr<platform::SerialQueue> parseQueue = nullptr);
    ModelContextServer(const ModelContextServer&) = delete;
    ModelContextServer& operator=(const ModelContextServer&) = delete;

    const LocalHTTPServer::State& state() const { return state_.value(); }
    platform::Publisher<LocalHTTPServer::State> statePublisher() const { return state_.publisher(); }

    // Starts, restarts or stops the server; nothing when the pair is the one last applied.
    void applyConfiguration(bool isEnabled, std::uint16_t port);

    static std::string endpointURL(int port);

    using Reply = LocalHTTPServer::Reply;
    void respond(const HTTPRequest& request, Reply reply);

    static bool isLocal(const std::optional<std::string>& host);
    static std::set<std::string> allowedOrigins(std::optional<std::uint16_t> port);
    static bool isJSON(const std::optional<std::string>& contentType);

private:
    struct Batch;
    // A tool's answer, the result of a tools/call message: its text, and the structured content
    // when the text is an object document, which goes in as it stands, never written twice.
    struct ToolResult {
        std::string text;
        bool isError = false;
        std::optional<std::string> structuredContent;
    };
    // What handling one message gives: the message, or for a tool's answer the message without
    // its result and the result, written straight after the message's other members.
    struct Handled {
        // Implicit, so that a plain message is handled as one.
        Handled(Json message, std::optional<ToolResult> toolResult = std::nullopt)
            : message(std::move(message)), toolResult(std::move(toolResult)) {}
        Json message;
        std::optional<ToolResult> toolResult;
    };
    // An answer written out as JSON, or none.
    using Answer = std::function<void(std::optional<std::string>)>;

    // Logs, and writes to standard error, where the server listens or why it cannot.
    void announce(const LocalHTTPServer::State& state) const;
    // Answers a body once it is parsed.
    void answerBody(JsonParseResult parsed, Reply reply, bool parsedOffTheLoop);
    void answer(const Json& message, Answer done);
    void handle(const Json& message, std::function<void(std::optional<Handled>)> done);
    void runBatch(const std::shared_ptr<Batch>& batch);
    Json initializeResult(const Json& params) const;
    static Json error(const Json& id, int code, const std::string& message);
    static std::string written(Handled handled);
    static HTTPResponse send(std::optional<std::string> body);

    platform::RunLoop& runLoop_;
    ModelContextTools& tools_;
    std::shared_ptr<platform::LogSink> log_;
    std::optional<std::string> version_;
    platform::Published<LocalHTTPServer::State> state_{LocalHTTPServer::State::stopped()};
    std::optional<std::pair<bool, std::uint16_t>> configuration_;
    std::shared_ptr<platform::SerialQueue> parseQueue_;
    platform::LifetimeToken<ModelContextServer> lifetime_{*this};
    std::unique_ptr<LocalHTTPServer> server_;
};

}  // namespace ovra
