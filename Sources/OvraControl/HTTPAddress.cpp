/*
 * Splits an absolute http URL into the parts a request needs and rebuilds the Host header from
 * them. parse checks the bytes first, then the scheme, cuts out the authority, reads host and port
 * from it, and takes the target from what is left. A failed step gives no address at all, so a
 * caller does not see a half-filled one.
 */
#include "OvraControl/HTTPAddress.hpp"

#include <arpa/inet.h>

namespace ovra {

namespace {

// Accepts 0x21 to 0x7E, so the space is refused as well. An empty text passes here and fails in
// parse for want of "://".
bool isPrintableAscii(std::string_view text) {
    for (const char character : text) {
        const auto byte = static_cast<unsigned char>(character);
        if (byte <= 0x20 || byte >= 0x7F) return false;
    }
    return true;
}

bool isHostCharacter(char character) {
    return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
           (character >= '0' && character <= '9') || character == '-' || character == '.' || character == '_' ||
           character == '~';
}

// The second argument must already be in lower case, as only the first is folded: "HTTP" matches
// "http".
bool equalsIgnoringAsciiCase(std::string_view text, std::string_view lowerCase) {
    if (text.size() != lowerCase.size()) return false;
    for (std::size_t index = 0; index < text.size(); ++index) {
        char character = text[index];
        if (character >= 'A' && character <= 'Z') character = static_cast<char>(character - 'A' + 'a');
        if (character != lowerCase[index]) return false;
    }
    return true;
}

// Five digits at most keep the value under 100,000, so it cannot overflow before the range check:
// "65535" passes, "65536" and "0" do not, and "00080" is 80.
std::optional<std::uint16_t> parsePort(std::string_view digits) {
    if (digits.empty() || digits.size() > 5) return std::nullopt;
    unsigned value = 0;
    for (const char digit : digits) {
        if (digit < '0' || digit > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(digit - '0');
    }
    if (value == 0 || value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

}  // namespace

std::optional<HTTPAddress> HTTPAddress::parse(std::string_view text) {
    if (!isPrintableAscii(text)) return std::nullopt;
    const auto schemeEnd = text.find("://");
    if (schemeEnd == std::string_view::npos || !equalsIgnoringAsciiCase(text.substr(0, schemeEnd), "http")) {
        return std::nullopt;
    }
    std::string_view rest = text.substr(schemeEnd + 3);
    const auto authorityEnd = rest.find_first_of("/?#");
    const std::string_view authority = rest.substr(0, authorityEnd);
    rest = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
    // Credentials in the address would have to be sent in the clear; the endpoint takes none.
    if (authority.find('@') != std::string_view::npos) return std::nullopt;

    HTTPAddress address;
    std::string_view portText;
    bool hasPortSeparator = false;
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        address.host = std::string(authority.substr(1, close - 1));
        address.isIPv6Literal = true;
        in6_addr ignored{};
        // Only the verdict is used; the host stays text. An empty "[]" is refused here too.
        if (inet_pton(AF_INET6, address.host.c_str(), &ignored) != 1) return std::nullopt;
        const auto after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return std::nullopt;
            hasPortSeparator = true;
            portText = after.substr(1);
        }
    } else {
        // The first colon ends the host, so an IPv6 address without brackets fails: "fe80::1"
        // leaves the port text ":1", which parsePort refuses.
        const auto colon = authority.find(':');
        address.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) {
            hasPortSeparator = true;
            portText = authority.substr(colon + 1);
        }
        for (const char character : address.host) {
            if (!isHostCharacter(character)) return std::nullopt;
        }
    }
    if (address.host.empty()) return std::nullopt;
    // "host:" with nothing after the colon means the default port.
    if (hasPortSeparator && !portText.empty()) {
        const auto port = parsePort(portText);
        if (!port) return std::nullopt;
        address.port = *port;
        address.hasExplicitPort = true;
    }

    // The fragment never leaves the client.
    const std::string_view pathAndQuery = rest.substr(0, rest.find('#'));
    address.target = std::string(pathAndQuery);
    if (!address.target.starts_with('/')) address.target.insert(address.target.begin(), '/');
    return address;
}

std::string HTTPAddress::hostHeader() const {
    std::string value;
    if (isIPv6Literal) value.append("[").append(host).append("]");
    else value = host;
    // Goes by the number and not by hasExplicitPort, so an address that spells out ":80" gets no
    // port here either.
    if (port != 80) value.append(":").append(std::to_string(port));
    return value;
}

}  // namespace ovra
