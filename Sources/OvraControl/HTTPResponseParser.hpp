#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace ovra {

struct HTTPClientResponse {
    int status = 0;
    std::map<std::string, std::string> headers;  // names lower-cased; repeated ones joined with ", "
    std::string body;                            // with the transfer coding removed

    friend bool operator==(const HTTPClientResponse&, const HTTPClientResponse&) = default;
};

// Reads an HTTP/1.x response from all bytes received so far on a connection, as the relay's
// client gets them. Pure: call it again with every byte after each receipt.
namespace HTTPResponseParser {

inline constexpr std::size_t headerLimit = 65536;
inline constexpr std::size_t bodyLimit = 64 * 1024 * 1024;
// The most bytes worth keeping for one response: its header, its body and the chunk framing.
inline constexpr std::size_t receiveLimit = headerLimit + 2 * bodyLimit;

struct Incomplete {
    friend bool operator==(Incomplete, Incomplete) = default;
};
struct Malformed {
    friend bool operator==(Malformed, Malformed) = default;
};
using Outcome = std::variant<HTTPClientResponse, Incomplete, Malformed>;

// `peerHasClosed`: the server ended the stream after these bytes, which completes a body
// without a length and makes any other unfinished response malformed. Interim (1xx)
// responses before the final one are skipped. A chunked body is complete once the bytes end
// with its last empty line (or the stream ends), since the server closes after its answer.
Outcome parse(std::string_view bytes, bool peerHasClosed);

}  // namespace HTTPResponseParser

}  // namespace ovra
