#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ovra {

// Where the relay posts: an absolute http URL with a host, as in "http://127.0.0.1:7475/mcp".
// Only plain http is spoken (the endpoint listens on the loopback interface without TLS).
// Every byte must be printable ASCII, so nothing taken from the address can break the request
// line or a header.
struct HTTPAddress {
    std::string host;    // without brackets for an IPv6 literal
    bool isIPv6Literal = false;
    std::uint16_t port = 80;
    bool hasExplicitPort = false;
    std::string target;  // path and query as sent in the request line; "/" at least

    // None for anything but such a URL: another scheme, no host, user information, a port
    // outside 1...65535, white space, control characters or non-ASCII bytes.
    static std::optional<HTTPAddress> parse(std::string_view text);

    // The value of the Host header: the host (bracketed for IPv6) and the port unless it is 80.
    std::string hostHeader() const;

    friend bool operator==(const HTTPAddress&, const HTTPAddress&) = default;
};

}  // namespace ovra
