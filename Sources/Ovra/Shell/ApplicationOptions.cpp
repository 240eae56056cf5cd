/*
 * Turns the command line into an `ApplicationOptions` in one pass from left to right. The
 * `argc`/`argv` overload only strips the program's name and hands over to the vector overload,
 * which sets flags and collects addresses. The first argument it cannot take ends the pass with a
 * fresh result that holds nothing but the refusal, so callers have to look at `refusal` before the
 * other fields.
 */
#include "Ovra/Shell/ApplicationOptions.hpp"

#include <algorithm>
#include <utility>

namespace ovra {
namespace {

constexpr std::string_view desktopOption = "--desktop=";

// Matches the exact lower-case names; anything else, the empty name included, gives none, which
// `parse` turns into a refusal.
std::optional<DesktopKind> desktopNamed(std::string_view name) {
    if (name == "x11") return DesktopKind::x11;
    if (name == "simulated") return DesktopKind::simulated;
    return std::nullopt;
}

// Nothing else of a refused command line counts.
ApplicationOptions refused(std::string why) {
    ApplicationOptions options;
    options.refusal = std::move(why);
    return options;
}

}  // namespace

const std::string ApplicationOptions::usage =
    "Usage: Ovra [--headless] [--desktop=x11|simulated] [ovra://<command>...]\n"
    "       Ovra --help\n"
    "       Ovra --version\n"
    "\n"
    "  --headless           no window of its own: Ovra is driven with ovra and over MCP\n"
    "  --desktop=x11        arrange the windows of the X11 session\n"
    "  --desktop=simulated  arrange the windows of the simulated desktop\n"
    "  --help               print this text\n"
    "  --version            print the version\n"
    "  ovra://<command>     run the command (ovra help lists them); a running Ovra is handed it\n";

// With `--help --bogus` the result has `showsHelp` false and only the refusal set, because
// `refused` starts from new options.
ApplicationOptions ApplicationOptions::parse(const std::vector<std::string_view>& arguments) {
    ApplicationOptions options;
    for (const auto argument : arguments) {
        if (argument == "--headless") {
            options.headless = true;
        } else if (argument == "--help") {
            options.showsHelp = true;
        } else if (argument == "--version") {
            options.showsVersion = true;
        } else if (argument.starts_with(desktopOption) || argument == "--desktop") {
            // The bare `--desktop` has 9 characters and the prefix 10; without the `min`, `substr`
            // would throw. Clamped, it yields an empty name and so the refusal without the ", not
            // ..." part.
            const auto name = argument.substr(std::min(argument.size(), desktopOption.size()));
            const auto kind = desktopNamed(name);
            if (!kind) {
                return refused("--desktop= takes x11 or simulated" +
                               (name.empty() ? std::string() : ", not " + std::string(name)));
            }
            options.desktop = kind;
        } else if (argument.starts_with("-")) {
            return refused("unknown option " + std::string(argument));
        } else {
            options.addresses.emplace_back(argument);
        }
    }
    return options;
}

ApplicationOptions ApplicationOptions::parse(int argc, const char* const* argv) {
    std::vector<std::string_view> arguments;
    // The views point into `argv`, which is enough for the call: `parse` copies what it keeps into
    // strings.
    for (int index = 1; index < argc; ++index) arguments.emplace_back(argv[index]);
    return parse(arguments);
}

}  // namespace ovra
