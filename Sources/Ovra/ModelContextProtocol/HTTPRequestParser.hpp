#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Ovra/ModelContextProtocol/HTTPRequest.hpp"
#include "Ovra/ModelContextProtocol/HTTPResponse.hpp"

namespace ovra {

// Reads one HTTP/1.1 request from the bytes of one connection: the request line, the header
// (at most `headerLimit` bytes before its blank line) and a body of exactly Content-Length bytes
// (at most `bodyLimit`). No chunked coding, no keep-alive: bytes after the first request are
// ignored.
//
// The parser keeps its place between receipts, so every byte is scanned once, and its outcome
// never depends on how the bytes were split: feeding them one at a time ends with the same
// outcome as feeding them in one piece. A refusal is decided as soon as no continuation could
// make the request acceptable (a bad request line when its line break arrives, an oversized
// header as soon as its blank line can no longer start within the limit).
class HTTPRequestParser {
public:
    static constexpr std::string_view lineTerminator = "\r\n";
    static constexpr std::string_view headerTerminator = "\r\n\r\n";
    static constexpr std::size_t headerLimit = 65536;
    static constexpr std::int64_t bodyLimit = 4194304;

    struct Outcome {
        enum class Kind { incomplete, complete, rejected };
        Kind kind = Kind::incomplete;
        HTTPRequest request;    // when complete
        HTTPResponse response;  // when rejected: the refusal to send

        static Outcome incomplete() { return {}; }
        static Outcome complete(HTTPRequest request) { return {Kind::complete, std::move(request), {}}; }
        static Outcome rejected(HTTPResponse response) { return {Kind::rejected, {}, std::move(response)}; }

        friend bool operator==(const Outcome&, const Outcome&) = default;
    };

    static const Outcome& malformed();
    static const Outcome& headerTooLarge();

    // Adds the bytes of one receipt. Once the outcome is complete or rejected it stays so and
    // further bytes are not looked at.
    const Outcome& append(std::string_view bytes);
    const Outcome& outcome() const { return outcome_; }

    // The outcome of all these bytes at once.
    static Outcome parse(std::string_view data);

    // The method and path of a request line; none when the line is not valid.
    static std::optional<std::pair<std::string, std::string>> methodAndPath(std::string_view line);
    // The header lines after the request line (each without its CR LF); none when a line is
    // not valid or Host is given more than once.
    static std::optional<std::map<std::string, std::string>> headers(std::string_view block);

private:
    void advance();
    // The header block ends at `headerEnd`, where its blank line begins.
    Outcome finishHeader(std::size_t headerEnd);

    std::string buffer_;
    Outcome outcome_;
    // Where the searches resume: bytes before these offsets hold no terminator.
    std::size_t requestLineScan_ = 0;
    std::size_t headerScan_ = 0;
    // Where the request line ends, once it has arrived and was found valid.
    std::optional<std::size_t> requestLineEnd_;
    // Known once the header is complete.
    std::optional<std::size_t> bodyStart_;
    std::size_t bodyLength_ = 0;
    HTTPRequest pending_;
};

}  // namespace ovra
