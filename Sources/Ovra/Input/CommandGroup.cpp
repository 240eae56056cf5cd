/*
 * Builds each fixed command group on the first call of its accessor and returns a reference to
 * that one object from then on. The function-local statics make the groups independent of
 * initialisation order across source files. Groups with a numbered sub-list fill it through
 * perColumn(), and windowActions() gathers its list from the other accessors.
 */
#include "Ovra/Input/CommandGroup.hpp"

namespace ovra {
namespace {

// Calls `make` once per column number and keeps their order, so the command at index i belongs to
// the column number at index i.
template <typename Make>
std::vector<Command> perColumn(Make make) {
    std::vector<Command> commands;
    for (auto column : Command::columnNumbers()) commands.push_back(make(column));
    return commands;
}

}  // namespace

const CommandGroup& CommandGroup::navigation() {
    // The values are matched to the fields by position: title, commands, numbered title, numbered
    // commands. Both titles accept a string literal, so swapping them would still compile.
    static const CommandGroup group{
        "Navigate",
        {Command::focusLeft, Command::focusRight, Command::focusUp, Command::focusDown,
         Command::focusFirst, Command::focusLast, Command::toggleOverview},
        "Focus Column by Number",
        perColumn(Command::focusColumn),
    };
    return group;
}

const CommandGroup& CommandGroup::movement() {
    static const CommandGroup group{
        "Move",
        {Command::moveLeft, Command::moveRight, Command::moveUp, Command::moveDown,
         Command::moveFirst, Command::moveLast, Command::moveToNextDisplay},
        "Move Column to Position",
        perColumn(Command::moveToColumn),
    };
    return group;
}

const CommandGroup& CommandGroup::workspaces() {
    // The missing heading and the empty numbered list go together; a group that gains one needs
    // the other.
    static const CommandGroup group{
        "Workspaces",
        {Command::focusWorkspaceUp, Command::focusWorkspaceDown, Command::moveToWorkspaceUp,
         Command::moveToWorkspaceDown},
        std::nullopt,
        {},
    };
    return group;
}

const CommandGroup& CommandGroup::size() {
    static const CommandGroup group{
        "Size",
        {Command::cycleWidth, Command::toggleFullWidth, Command::centerColumn, Command::widen,
         Command::narrow, Command::taller, Command::shorter, Command::equalizeHeights,
         Command::equalizeWidths},
        std::nullopt,
        {},
    };
    return group;
}

const CommandGroup& CommandGroup::stacks() {
    static const CommandGroup group{
        "Stacks",
        {Command::stackIntoLeftColumn, Command::stackIntoRightColumn, Command::popOutLeft,
         Command::popOutRight, Command::toggleTabbedColumn, Command::toggleFloating,
         Command::switchFocusBetweenFloatingAndTiled},
        std::nullopt,
        {},
    };
    return group;
}

const CommandGroup& CommandGroup::management() {
    static const CommandGroup group{"Window manager", {Command::toggleManagement}, std::nullopt, {}};
    return group;
}

const std::vector<CommandGroup>& CommandGroup::windowActions() {
    // The list holds copies, so its elements equal the accessors' groups but have different
    // addresses: compare them with ==, not by pointer.
    static const std::vector<CommandGroup> groups{navigation(), movement(), workspaces(), size(), stacks()};
    return groups;
}

}  // namespace ovra
