#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ovra {

// One request as the loopback server received it.
struct HTTPRequest {
    // One or more upper-case letters A to Z.
    std::string method;
    // The target up to the first "?"; always begins with "/".
    std::string path;
    // Names lower-cased; a name received more than once holds its values joined with ", "
    // (except Host, which the parser refuses twice).
    std::map<std::string, std::string> headers;
    // Exactly Content-Length bytes.
    std::string body;

    // Looks the name up without regard to ASCII letter case.
    std::optional<std::string> header(std::string_view name) const;

    friend bool operator==(const HTTPRequest&, const HTTPRequest&) = default;
};

}  // namespace ovra
