#include "OvraControl/ModelContextRelay.hpp"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "Foundation/JsonWriter.hpp"
#include "Foundation/UnicodeText.hpp"
#include "Foundation/Utf8Validation.hpp"
#include "OvraControl/CommandLineTool.hpp"
#include "OvraControl/HTTPClient.hpp"
#include "OvraControl/InputLineReader.hpp"
#include "OvraControl/RawJsonScanner.hpp"
#include "OvraControl/StandardStreams.hpp"

namespace ovra::ModelContextRelay {

namespace {

const HTTPClient::Headers requestHeaders{
    {"Content-Type", "application/json"},
    {"Accept", "application/json, text/event-stream"},
};

std::string oversizedReason() {
    return "The message is longer than " + std::to_string(maximumLineLength) +
           " bytes, the most the Ovra MCP server takes.";
}

std::string statusReason(int status) {
    return "The Ovra MCP server answered with status " + std::to_string(status) + ".";
}

std::string errorAnswer(std::string_view idText, std::string_view reason) {
    return "{\"jsonrpc\":\"2.0\",\"id\":" + onOneLine(idText) + ",\"error\":{\"code\":" + std::to_string(errorCode) +
           ",\"message\":" + writeJson(Json(std::string(reason))) + "}}";
}

bool isBlank(std::string_view line) {
    if (!isValidUtf8(line)) return false;
    for (std::size_t index = 0; index < line.size();) {
        const auto character = decodeAt(line, index);
        if (!character || !isSpaceOrTab(character->codePoint)) return false;
        index += character->length;
    }
    return true;
}

void writeReply(const std::string& reply) {
    // A client that has gone away cannot be answered; it will not send more either.
    if (!StandardStreams::writeOutput(reply + "\n")) std::_Exit(CommandLineTool::success);
}

}  // namespace

std::string onOneLine(std::string_view json) {
    std::string line;
    line.reserve(json.size());
    for (const char character : json) {
        if (character != '\n' && character != '\r') line.push_back(character);
    }
    return line;
}

std::optional<std::string> failure(std::string_view body, std::string_view reason) {
    const auto scanned = RawJsonScanner::scan(body);
    if (!scanned) return std::nullopt;
    if (scanned->shape == RawJsonScanner::Shape::object) {
        if (!scanned->id) return std::nullopt;
        return errorAnswer(*scanned->id, reason);
    }
    // A batch gets one error for each of its requests, so that none of them waits forever.
    if (scanned->shape == RawJsonScanner::Shape::array && !scanned->elementIds.empty()) {
        std::string answers = "[";
        for (const auto& id : scanned->elementIds) {
            if (answers.size() > 1) answers += ",";
            answers += errorAnswer(id, reason);
        }
        return answers + "]";
    }
    return std::nullopt;
}

std::string failureForOversizedLine(std::string_view start) {
    // Never sent, so never answered by the server: answered here whatever it holds, for a
    // null id when none can be read from its start (or it is not JSON at all).
    const auto scanned = RawJsonScanner::scan(start, RawJsonScanner::Ending::mayBeCut);
    const bool hasId = scanned && scanned->shape == RawJsonScanner::Shape::object && scanned->id;
    return errorAnswer(hasId ? *scanned->id : "null", oversizedReason());
}

std::optional<std::string> forward(std::string_view body, const HTTPAddress& address) {
    const auto outcome = HTTPClient::post(address, body, requestHeaders, requestTimeout);
    if (!outcome.response) return failure(body, notRunningReason);
    const auto& response = *outcome.response;
    if (response.status == 202) return std::nullopt;
    // Only JSON is passed on, and on one line, or the client's framing would break.
    if (response.status == 200 && !response.body.empty() && RawJsonScanner::scan(response.body)) {
        return onOneLine(response.body);
    }
    return failure(body, statusReason(response.status));
}

void run(std::string_view addressText) {
    const auto address = HTTPAddress::parse(addressText);
    if (!address) {
        // Standard output belongs to the client's protocol, so the message goes to standard error.
        StandardStreams::writeError("The address is not valid: " + std::string(addressText) + "\n");
        std::exit(CommandLineTool::usageError);
    }
    ::signal(SIGPIPE, SIG_IGN);
    InputLineReader input(STDIN_FILENO, maximumLineLength);
    for (;;) {
        const auto next = input.next();
        switch (next.kind) {
            case InputLineReader::Kind::end:
                std::exit(CommandLineTool::success);
            case InputLineReader::Kind::tooLong:
                writeReply(failureForOversizedLine(next.text));
                break;
            case InputLineReader::Kind::line:
                if (isBlank(next.text)) break;
                if (const auto reply = forward(next.text, *address)) writeReply(*reply);
                break;
        }
    }
}

}  // namespace ovra::ModelContextRelay
