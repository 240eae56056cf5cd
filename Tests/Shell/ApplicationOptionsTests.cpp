/*
 * Checks how command line arguments become ApplicationOptions. Each case states the complete
 * expected value, built by taken or refused from a default object, and compares it whole, so an
 * option that sets an extra field also fails. A second test covers the overload that takes argc
 * and argv.
 */
#include "Ovra/Shell/ApplicationOptions.hpp"

#include <gtest/gtest.h>

namespace ovra {
namespace {

// Starts from the defaults and lets the case change what it expects. A lambda without captures
// converts to this plain function pointer.
ApplicationOptions taken(void (*set)(ApplicationOptions&)) {
    ApplicationOptions options;
    set(options);
    return options;
}

// The other fields keep their defaults, so a refused line must not carry over options read before
// the error.
ApplicationOptions refused(std::string why) {
    ApplicationOptions options;
    options.refusal = std::move(why);
    return options;
}

TEST(ApplicationOptionsTests, CommandLines) {
    struct Case {
        std::vector<std::string_view> arguments;
        ApplicationOptions expected;
    };
    const std::vector<Case> cases = {
        {{}, ApplicationOptions{}},
        {{"--headless"}, taken([](ApplicationOptions& o) { o.headless = true; })},
        {{"--help"}, taken([](ApplicationOptions& o) { o.showsHelp = true; })},
        {{"--version"}, taken([](ApplicationOptions& o) { o.showsVersion = true; })},
        {{"--desktop=x11"}, taken([](ApplicationOptions& o) { o.desktop = DesktopKind::x11; })},
        {{"--desktop=x11", "--headless", "--desktop=simulated"}, taken([](ApplicationOptions& o) {
             // The desktop is named twice here and the later one wins: x11 is replaced by
             // simulated, while --headless in between still counts.
             o.headless = true;
             o.desktop = DesktopKind::simulated;
         })},
        // The desktop hands its addresses over as they are; whether one names a command is
        // decided where it is run.
        {{"ovra://focus-left", "--headless", "ovra://no-such-command"}, taken([](ApplicationOptions& o) {
             o.headless = true;
             o.addresses = {"ovra://focus-left", "ovra://no-such-command"};
         })},
        {{"--desktop=wayland"}, refused("--desktop= takes x11 or simulated, not wayland")},
        {{"--desktop=X11"}, refused("--desktop= takes x11 or simulated, not X11")},
        {{"--desktop="}, refused("--desktop= takes x11 or simulated")},
        {{"--desktop", "x11"}, refused("--desktop= takes x11 or simulated")},
        // A refusal wins over everything else on the line, --help included.
        {{"--help", "--bogus"}, refused("unknown option --bogus")},
        {{"ovra://focus-left", "-h"}, refused("unknown option -h")},
        {{"--headless=yes"}, refused("unknown option --headless=yes")},
        // Qt's own options are not taken.
        {{"-platform", "offscreen"}, refused("unknown option -platform")},
        {{"-"}, refused("unknown option -")},
    };
    for (const auto& [arguments, expected] : cases) {
        std::string line;
        // Joins the arguments into one line so that a failure names the case it came from.
        for (const auto argument : arguments) line += std::string(argument) + " ";
        SCOPED_TRACE(line);
        EXPECT_EQ(ApplicationOptions::parse(arguments), expected);
    }
}

TEST(ApplicationOptionsTests, ArgcAndArgvSkipTheProgramName) {
    // The count of 3 includes the program's path, which must not be taken for an argument; two
    // remain to be parsed.
    const char* argv[] = {"/opt/Ovra.app/Contents/MacOS/Ovra", "--headless", "ovra://focus-left", nullptr};
    EXPECT_EQ(ApplicationOptions::parse(3, argv), taken([](ApplicationOptions& o) {
                  o.headless = true;
                  o.addresses = {"ovra://focus-left"};
              }));
}

}  // namespace
}  // namespace ovra
