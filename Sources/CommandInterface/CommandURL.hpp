#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ovra {

// The parts of a URL that the command channel reads, parsed by the generic URL syntax with
// letter case kept as written: general-purpose parsers lower-case the host, and the host of an
// ovra:// URL is a command identifier that is looked up exactly.
struct CommandURL {
    // No URL is that long; longer text is refused before it is looked at.
    static constexpr std::size_t maximumLength = 2048;

    // As written; none for a relative reference.
    std::optional<std::string> scheme;
    // Percent-decoded, without user information, port or IPv6 brackets; none when the URL has
    // no authority or an empty one.
    std::optional<std::string> host;
    // Percent-decoded; query and fragment are not part of it.
    std::string path;

    // None for text that is not a URL: a character a URL cannot contain (blanks, controls,
    // non-ASCII, "<", "\"" and the like), a malformed percent escape, a port that is not a
    // number, a first segment with ":" in a relative reference, or text over `maximumLength`.
    static std::optional<CommandURL> parse(std::string_view text);

    friend bool operator==(const CommandURL&, const CommandURL&) = default;
};

}  // namespace ovra
