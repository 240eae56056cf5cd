#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "OvraControl/HTTPAddress.hpp"
#include "OvraControl/HTTPResponseParser.hpp"

namespace ovra {

// A small HTTP/1.1 client over POSIX sockets, enough for the relay: one POST per connection,
// the body sized by Content-Length, the response read until it is complete or the server
// closes. Writing never raises SIGPIPE. The server's answer is read while the body is still
// being sent, so a server that refuses early (and then resets the connection) is still heard.
class HTTPClient {
public:
    struct Outcome {
        std::optional<HTTPClientResponse> response;  // none after a transport error
        std::string transportError;                  // why, in a few words; empty with a response
    };

    using Headers = std::vector<std::pair<std::string, std::string>>;

    // Everything, from resolving the host to the last byte of the answer, ends within
    // `timeout`.
    static Outcome post(const HTTPAddress& address, std::string_view body, const Headers& headers,
                        std::chrono::milliseconds timeout);
};

}  // namespace ovra
