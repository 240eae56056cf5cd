#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Ovra/Shell/DesktopKind.hpp"

namespace ovra {

// What the application's command line asks for. Only Ovra's own options are taken: Qt's
// (-platform, -display, -style and the like) are refused with the rest, because the application
// chooses Qt's platform itself from the desktop it runs on; Qt's environment variables still
// apply. Every argument that is not an option is an address to run, as the desktop hands over
// ovra:// addresses.
struct ApplicationOptions {
    // The exit status of a refused command line, as the `ovra` tool's.
    static constexpr int usageExitStatus = 64;
    static const std::string usage;

    bool headless = false;
    bool showsHelp = false;
    bool showsVersion = false;
    std::optional<DesktopKind> desktop;
    std::vector<std::string> addresses;
    // Why the command line was refused, one line; none when it was taken.
    std::optional<std::string> refusal;

    // The arguments after the program's name. The last --desktop= counts.
    static ApplicationOptions parse(const std::vector<std::string_view>& arguments);
    static ApplicationOptions parse(int argc, const char* const* argv);

    friend bool operator==(const ApplicationOptions&, const ApplicationOptions&) = default;
};

}  // namespace ovra
