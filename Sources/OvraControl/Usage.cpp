/*
 * Builds the help text from the command list in two passes: the first measures the longest
 * identifier, the second pads to it.
 */
#include "OvraControl/Usage.hpp"

#include <algorithm>

#include "CommandInterface/Command.hpp"

namespace ovra::Usage {

std::string text() {
    const auto& commands = Command::allCases();
    std::size_t longest = 0;
    for (const auto& command : commands) longest = std::max(longest, command.identifier().size());
    // With a longest identifier of 10 the width is 12, so one of 4 gets 8 spaces.
    const std::size_t width = longest + 2;

    std::string usage = "Usage: ovra <command>\nUsage: ovra mcp-relay [address]\n\nCommands:\n";
    for (const auto& command : commands) {
        const std::string identifier = command.identifier();
        usage += "  " + identifier + std::string(width - identifier.size(), ' ') + command.title() + "\n";
    }
    return usage;
}

}  // namespace ovra::Usage
