/*
 * Splits a URL into scheme, host and path in one pass from left to right, giving up with none at
 * the first malformed part. Characters are checked first, then the scheme is cut off, then query
 * and fragment, then the authority if "//" follows; what remains is the path. Percent escapes are
 * decoded only after the splitting, so an escaped delimiter such as "%2F" stays part of its
 * component.
 */
#include "CommandInterface/CommandURL.hpp"

namespace ovra {
namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Unreserved, reserved and "%": everything else must be percent-encoded in a URL.
bool isURLCharacter(char c) {
    if (isAlpha(c) || isDigit(c)) return true;
    constexpr std::string_view allowed = "-._~:/?#[]@!$&'()*+,;=%";
    return allowed.find(c) != std::string_view::npos;
}

// Returns -1 for anything but a hex digit, which `percentDecoded` takes as a malformed escape.
int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> percentDecoded(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] != '%') {
            result += text[index];
            continue;
        }
        // Two characters must follow the "%": "%4" is refused, "%41" passes.
        if (index + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[index + 1]);
        const int low = hexValue(text[index + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // "%41" gives 4 * 16 + 1 = 65, the letter A. The result may hold bytes that
        // `isURLCharacter` refuses, such as a blank from "%20".
        result += static_cast<char>(high * 16 + low);
        // Skips the two digits, and the loop steps past the "%". Output is not decoded again:
        // "%2541" becomes "%41".
        index += 2;
    }
    return result;
}

// The scheme's length when `text` starts with "scheme:", else 0.
std::size_t schemeLength(std::string_view text) {
    // A scheme starts with a letter, so its length is at least 1 and 0 can stand for no scheme.
    if (text.empty() || !isAlpha(text.front())) return 0;
    for (std::size_t index = 1; index < text.size(); ++index) {
        const char c = text[index];
        if (c == ':') return index;
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return 0;
    }
    return 0;
}

// The host of an authority ("user@host:port"), or none when the authority is malformed.
std::optional<std::string_view> hostOfAuthority(std::string_view authority) {
    // Cuts at the last "@", so "user@host:80" leaves "host:80".
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host = authority;
    std::string_view rest;
    // Brackets come before the search for a port, because the address inside contains colons:
    // "[::1]:80" gives host "::1" and rest ":80".
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = authority.substr(1, close - 1);
        rest = authority.substr(close + 1);
    } else if (const auto colon = authority.find(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        rest = authority.substr(colon);
    }
    if (!rest.empty()) {
        if (rest.front() != ':') return std::nullopt;
        // The port is checked and then dropped. An empty one, as in "host:", is accepted, and its
        // size is not limited.
        for (char c : rest.substr(1)) {
            if (!isDigit(c)) return std::nullopt;
        }
    }
    // Catches brackets anywhere but around the whole host, as in "a[b]".
    if (host.find_first_of("[]") != std::string_view::npos) return std::nullopt;
    return host;
}

}  // namespace

std::optional<CommandURL> CommandURL::parse(std::string_view text) {
    if (text.size() > maximumLength) return std::nullopt;
    for (char c : text) {
        if (!isURLCharacter(c)) return std::nullopt;
    }

    CommandURL url;
    std::string_view rest = text;
    if (const std::size_t length = schemeLength(text); length > 0) {
        url.scheme = std::string(text.substr(0, length));
        rest.remove_prefix(length + 1);
    }
    // Query and fragment carry nothing the channel reads.
    rest = rest.substr(0, rest.find_first_of("?#"));

    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        // Without a "/" this is npos, and the authority runs to the end of the text.
        const std::size_t end = rest.find('/');
        const auto host = hostOfAuthority(rest.substr(0, end));
        if (!host) return std::nullopt;
        auto decoded = percentDecoded(*host);
        if (!decoded) return std::nullopt;
        if (!decoded->empty()) url.host = std::move(*decoded);
        // The path keeps its leading "/".
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    } else if (!url.scheme) {
        // "a:b" without a valid scheme is neither an absolute URL nor a relative reference.
        const std::string_view firstSegment = rest.substr(0, rest.find('/'));
        if (firstSegment.find(':') != std::string_view::npos) return std::nullopt;
    }

    auto path = percentDecoded(rest);
    if (!path) return std::nullopt;
    url.path = std::move(*path);
    return url;
}

}  // namespace ovra
