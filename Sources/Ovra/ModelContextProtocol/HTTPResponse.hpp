#pragma once

#include <map>
#include <string>

namespace ovra {

// One response of the loopback server. Every response closes its connection.
struct HTTPResponse {
    int status = 200;
    // Names as written (letter case kept).
    std::map<std::string, std::string> headers;
    std::string body;

    // A plain-text response: the one header "Content-Type: text/plain; charset=utf-8" and the
    // message as body, without a line break.
    static HTTPResponse text(int status, std::string message);

    // "OK", "Not Found", ...; "Unknown" for a status outside the table.
    static const std::string& reasonPhrase(int status);

    // The bytes to send: status line, the headers with Content-Length and "Connection: close"
    // set, sorted by name in byte order, a blank line and the body.
    std::string serialized() const;

    friend bool operator==(const HTTPResponse&, const HTTPResponse&) = default;
};

}  // namespace ovra
