#pragma once

#include <optional>
#include <string>
#include <vector>

#include "CommandInterface/Command.hpp"

namespace ovra {

// A fixed grouping of the commands for people: the status menu and the shortcuts list show
// them group by group under the titles.
struct CommandGroup {
    std::string title;
    std::vector<Command> commands;
    // The heading and commands of the numbered sub-list, one per column number; none and
    // empty when the group has none.
    std::optional<std::string> numberedTitle;
    std::vector<Command> numberedCommands;

    static const CommandGroup& navigation();
    static const CommandGroup& movement();
    static const CommandGroup& workspaces();
    static const CommandGroup& size();
    static const CommandGroup& stacks();
    static const CommandGroup& management();

    // navigation, movement, workspaces, size and stacks; not management, which callers that
    // show the stop-or-start command add themselves.
    static const std::vector<CommandGroup>& windowActions();

    friend bool operator==(const CommandGroup&, const CommandGroup&) = default;
};

}  // namespace ovra
