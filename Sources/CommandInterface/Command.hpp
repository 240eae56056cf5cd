#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CommandInterface/ColumnNumber.hpp"
#include "Foundation/JsonParser.hpp"
#include "Foundation/JsonReader.hpp"

namespace ovra {

// One user command. Stored and exchanged as its identifier ("focus-left", "move-to-column-4"):
// the key of the key bindings, the argument of the command-line tool, the object of the command
// notification, the host of an ovra:// URL and the MCP command name.
//
//     Command command = Command::focusLeft;
//     Command numbered = Command::moveToColumn(*ColumnNumber::make(4));
//     switch (command.kind()) { case Command::Kind::focusColumn: ... command.columnNumber() ... }
class Command {
public:
    // The cases in declaration order; `focusColumn` and `moveToColumn` carry a column number.
    enum class Kind : std::uint8_t {
        focusLeft,
        focusRight,
        focusUp,
        focusDown,
        focusFirst,
        focusLast,
        focusColumn,
        moveLeft,
        moveRight,
        moveUp,
        moveDown,
        moveFirst,
        moveLast,
        moveToColumn,
        moveToNextDisplay,
        focusWorkspaceUp,
        focusWorkspaceDown,
        moveToWorkspaceUp,
        moveToWorkspaceDown,
        toggleManagement,
        toggleOverview,
        cycleWidth,
        toggleFullWidth,
        centerColumn,
        widen,
        narrow,
        taller,
        shorter,
        equalizeHeights,
        equalizeWidths,
        stackIntoLeftColumn,
        stackIntoRightColumn,
        popOutLeft,
        popOutRight,
        toggleTabbedColumn,
        toggleFloating,
        switchFocusBetweenFloatingAndTiled,
    };
    static constexpr std::size_t kindCount = 37;

    static const Command focusLeft;
    static const Command focusRight;
    static const Command focusUp;
    static const Command focusDown;
    static const Command focusFirst;
    static const Command focusLast;
    static constexpr Command focusColumn(ColumnNumber column) { return Command(Kind::focusColumn, column); }
    static const Command moveLeft;
    static const Command moveRight;
    static const Command moveUp;
    static const Command moveDown;
    static const Command moveFirst;
    static const Command moveLast;
    static constexpr Command moveToColumn(ColumnNumber column) { return Command(Kind::moveToColumn, column); }
    static const Command moveToNextDisplay;
    static const Command focusWorkspaceUp;
    static const Command focusWorkspaceDown;
    static const Command moveToWorkspaceUp;
    static const Command moveToWorkspaceDown;
    static const Command toggleManagement;
    static const Command toggleOverview;
    static const Command cycleWidth;
    static const Command toggleFullWidth;
    static const Command centerColumn;
    static const Command widen;
    static const Command narrow;
    static const Command taller;
    static const Command shorter;
    static const Command equalizeHeights;
    static const Command equalizeWidths;
    static const Command stackIntoLeftColumn;
    static const Command stackIntoRightColumn;
    static const Command popOutLeft;
    static const Command popOutRight;
    static const Command toggleTabbedColumn;
    static const Command toggleFloating;
    static const Command switchFocusBetweenFloatingAndTiled;

    // The column numbers 1...9, from which the per-column bindings and menus are built.
    static constexpr std::array<ColumnNumber, 9> columnNumbers() { return ColumnNumber::all(); }

    // All 53 commands: the numbered cases expanded to 1...9 at their place in the declaration.
    static const std::vector<Command>& allCases();

    // The command whose identifier is exactly `identifier` (letter case counts, no trimming).
    static std::optional<Command> fromIdentifier(std::string_view identifier);

    constexpr Kind kind() const { return kind_; }
    // The payload of `focusColumn` and `moveToColumn`; none for every other case.
    constexpr std::optional<ColumnNumber> columnNumber() const { return column_; }

    std::string identifier() const;
    // Sentence case, for descriptions, settings and the MCP tool list.
    std::string title() const;
    // Title case, for the status menu.
    std::string menuTitle() const;

    // A single JSON string, the identifier. Decoding an unknown identifier fails as data
    // corrupted, "Unknown command " + identifier, at the value's coding path.
    Json toJson() const;
    static Command fromJson(const JsonReader& reader);

    friend constexpr bool operator==(const Command&, const Command&) = default;
    // Declaration order, then column number: usable as an ordered map key.
    friend constexpr auto operator<=>(const Command&, const Command&) = default;

private:
    constexpr explicit Command(Kind kind, std::optional<ColumnNumber> column = std::nullopt)
        : kind_(kind), column_(column) {}

    Kind kind_;
    std::optional<ColumnNumber> column_;
};

inline constexpr Command Command::focusLeft{Kind::focusLeft};
inline constexpr Command Command::focusRight{Kind::focusRight};
inline constexpr Command Command::focusUp{Kind::focusUp};
inline constexpr Command Command::focusDown{Kind::focusDown};
inline constexpr Command Command::focusFirst{Kind::focusFirst};
inline constexpr Command Command::focusLast{Kind::focusLast};
inline constexpr Command Command::moveLeft{Kind::moveLeft};
inline constexpr Command Command::moveRight{Kind::moveRight};
inline constexpr Command Command::moveUp{Kind::moveUp};
inline constexpr Command Command::moveDown{Kind::moveDown};
inline constexpr Command Command::moveFirst{Kind::moveFirst};
inline constexpr Command Command::moveLast{Kind::moveLast};
inline constexpr Command Command::moveToNextDisplay{Kind::moveToNextDisplay};
inline constexpr Command Command::focusWorkspaceUp{Kind::focusWorkspaceUp};
inline constexpr Command Command::focusWorkspaceDown{Kind::focusWorkspaceDown};
inline constexpr Command Command::moveToWorkspaceUp{Kind::moveToWorkspaceUp};
inline constexpr Command Command::moveToWorkspaceDown{Kind::moveToWorkspaceDown};
inline constexpr Command Command::toggleManagement{Kind::toggleManagement};
inline constexpr Command Command::toggleOverview{Kind::toggleOverview};
inline constexpr Command Command::cycleWidth{Kind::cycleWidth};
inline constexpr Command Command::toggleFullWidth{Kind::toggleFullWidth};
inline constexpr Command Command::centerColumn{Kind::centerColumn};
inline constexpr Command Command::widen{Kind::widen};
inline constexpr Command Command::narrow{Kind::narrow};
inline constexpr Command Command::taller{Kind::taller};
inline constexpr Command Command::shorter{Kind::shorter};
inline constexpr Command Command::equalizeHeights{Kind::equalizeHeights};
inline constexpr Command Command::equalizeWidths{Kind::equalizeWidths};
inline constexpr Command Command::stackIntoLeftColumn{Kind::stackIntoLeftColumn};
inline constexpr Command Command::stackIntoRightColumn{Kind::stackIntoRightColumn};
inline constexpr Command Command::popOutLeft{Kind::popOutLeft};
inline constexpr Command Command::popOutRight{Kind::popOutRight};
inline constexpr Command Command::toggleTabbedColumn{Kind::toggleTabbedColumn};
inline constexpr Command Command::toggleFloating{Kind::toggleFloating};
inline constexpr Command Command::switchFocusBetweenFloatingAndTiled{Kind::switchFocusBetweenFloatingAndTiled};

}  // namespace ovra

// The case's position in the declaration, then the column value for the numbered cases.
template <>
struct std::hash<ovra::Command> {
    std::size_t operator()(const ovra::Command& command) const noexcept {
        const auto column = command.columnNumber();
        return static_cast<std::size_t>(command.kind()) * 16 +
               static_cast<std::size_t>(column ? column->value() : 0);
    }
};
