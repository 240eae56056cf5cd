/*
 * Pins down how commands are grouped: the titles, the order inside each group and the commands
 * numbered by column. One test compares each group with a list written out by hand, and the other
 * joins the groups to show that together they cover the full set of commands. Both fail when a
 * command is added without a group.
 */
#include <gtest/gtest.h>

#include <set>

#include "Ovra/Input/CommandGroup.hpp"

namespace ovra {
namespace {

// Comparing identifiers instead of commands lets a failure print readable names.
std::vector<std::string> identifiers(const std::vector<Command>& commands) {
    std::vector<std::string> result;
    for (const auto& command : commands) result.push_back(command.identifier());
    return result;
}

// Builds the names for columns 1 to 9, from "focus-column-1" to "focus-column-9" for that prefix.
std::vector<std::string> numbered(const std::string& prefix) {
    std::vector<std::string> result;
    for (int column = 1; column <= 9; ++column) result.push_back(prefix + std::to_string(column));
    return result;
}

TEST(CommandGroupTests, GroupsHaveTheirTitlesAndOrder) {
    struct Case {
        const CommandGroup& group;
        std::string title;
        std::vector<std::string> commands;
        std::optional<std::string> numberedTitle;
        std::vector<std::string> numberedCommands;
    };
    const Case cases[] = {
        {CommandGroup::navigation(), "Navigate",
         {"focus-left", "focus-right", "focus-up", "focus-down", "focus-first", "focus-last", "toggle-overview"},
         "Focus Column by Number", numbered("focus-column-")},
        {CommandGroup::movement(), "Move",
         {"move-left", "move-right", "move-up", "move-down", "move-first", "move-last", "move-to-next-display"},
         "Move Column to Position", numbered("move-to-column-")},
        {CommandGroup::workspaces(), "Workspaces",
         {"focus-workspace-up", "focus-workspace-down", "move-to-workspace-up", "move-to-workspace-down"},
         std::nullopt, {}},
        {CommandGroup::size(), "Size",
         {"cycle-width", "toggle-full-width", "center-column", "widen", "narrow", "taller", "shorter",
          "equalize-heights", "equalize-widths"},
         std::nullopt, {}},
        {CommandGroup::stacks(), "Stacks",
         {"stack-into-left-column", "stack-into-right-column", "pop-out-left", "pop-out-right",
          "toggle-tabbed-column", "toggle-floating", "switch-focus-between-floating-and-tiled"},
         std::nullopt, {}},
        {CommandGroup::management(), "Window manager", {"toggle-management"}, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.group.title, c.title);
        EXPECT_EQ(identifiers(c.group.commands), c.commands) << c.title;
        // A group without numbered commands has no title for them either: nullopt goes together
        // with an empty list.
        EXPECT_EQ(c.group.numberedTitle, c.numberedTitle) << c.title;
        EXPECT_EQ(identifiers(c.group.numberedCommands), c.numberedCommands) << c.title;
    }
}

TEST(CommandGroupTests, WindowActionsAndManagementHoldEveryCommandExactlyOnce) {
    const auto& groups = CommandGroup::windowActions();
    // The management group is not among the five, so it is added to a copy below.
    ASSERT_EQ(groups.size(), 5u);
    EXPECT_EQ(groups[0], CommandGroup::navigation());
    EXPECT_EQ(groups[4], CommandGroup::stacks());
    std::vector<Command> all;
    auto withManagement = groups;
    withManagement.push_back(CommandGroup::management());
    for (const auto& group : withManagement) {
        all.insert(all.end(), group.commands.begin(), group.commands.end());
        all.insert(all.end(), group.numberedCommands.begin(), group.numberedCommands.end());
    }
    // The named commands make 7 + 7 + 4 + 9 + 7 + 1 = 35, and two numbered lists of nine add 18,
    // which gives 53.
    EXPECT_EQ(all.size(), 53u);
    // A set drops duplicates, so it shows only that no command is absent or foreign. The count
    // above shows the rest: a command listed twice would make 54.
    EXPECT_EQ(std::set<Command>(all.begin(), all.end()),
              std::set<Command>(Command::allCases().begin(), Command::allCases().end()));
}

}  // namespace
}  // namespace ovra
