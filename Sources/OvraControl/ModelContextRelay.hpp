#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "OvraControl/HTTPAddress.hpp"

namespace ovra {

// Bridges an MCP client that speaks JSON-RPC over standard input and output, one message a
// line, to the application's HTTP endpoint: every line is posted as one request and every
// answer is written as one line. When the application cannot be reached the relay answers
// requests itself, so the client shows why instead of waiting.
namespace ModelContextRelay {

inline constexpr std::string_view notRunningReason =
    "Ovra is not running, or its MCP server is off. Turn it on in Ovra Settings \u203A MCP Server.";
inline constexpr int errorCode = -32000;
inline constexpr std::chrono::seconds requestTimeout{30};
// The endpoint takes no larger body, so a longer line is answered here, unsent and unstored.
inline constexpr std::size_t maximumLineLength = 4 * 1024 * 1024;

// Reads standard input until it ends, then ends the process with status 0. An address that
// is not an absolute http URL with a host ends it with status 64 before anything is read.
[[noreturn]] void run(std::string_view address);

// Posts one message; the line to write back, or none when there is nothing to write.
std::optional<std::string> forward(std::string_view body, const HTTPAddress& address);

// The JSON-RPC error answering `body` with `reason`: one error for a request with an id (kept
// exactly as written), a list of errors for the requests with ids in a batch, none for
// notifications and for text that is not JSON.
std::optional<std::string> failure(std::string_view body, std::string_view reason);

// The answer to a line longer than `maximumLineLength`, of which `start` is the beginning: an
// error for the id found there, or for a null id when none is.
std::string failureForOversizedLine(std::string_view start);

// The text with its line breaks (white space outside strings in JSON) removed, so an answer
// always takes exactly one line.
std::string onOneLine(std::string_view json);

}  // namespace ModelContextRelay

}  // namespace ovra
