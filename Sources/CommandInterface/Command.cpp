/*
 * Turns commands into their texts and identifiers back into commands, all from one constant table
 * with a row per kind. The text getters index that table by kind and append the column number if
 * there is one. The list of all commands is expanded from the same table, and the lookup map is
 * built from that list, so `fromIdentifier` accepts exactly what `identifier` produces. List and
 * map are each built on first use and stay unchanged afterwards.
 */
#include "CommandInterface/Command.hpp"

#include <unordered_map>

namespace ovra {
namespace {

// The texts of every case, in declaration order. For the numbered cases they are prefixes to
// which the column number is appended.
struct CaseTexts {
    Command::Kind kind;
    std::string_view identifier;
    std::string_view title;
    std::string_view menuTitle;
};

using K = Command::Kind;

// A row's position must equal the numeric value of its kind, because `textsOf` indexes by it. The
// two numbered rows end in "-" or a blank since only the digit is appended to them.
constexpr std::array<CaseTexts, Command::kindCount> caseTexts{{
    {K::focusLeft, "focus-left", "Focus the column on the left", "Focus Left Column"},
    {K::focusRight, "focus-right", "Focus the column on the right", "Focus Right Column"},
    {K::focusUp, "focus-up", "Focus the window above", "Focus Window Above"},
    {K::focusDown, "focus-down", "Focus the window below", "Focus Window Below"},
    {K::focusFirst, "focus-first", "Focus the first column", "Focus First Column"},
    {K::focusLast, "focus-last", "Focus the last column", "Focus Last Column"},
    {K::focusColumn, "focus-column-", "Focus column ", "Focus Column "},
    {K::moveLeft, "move-left", "Move the column left", "Move Column Left"},
    {K::moveRight, "move-right", "Move the column right", "Move Column Right"},
    {K::moveUp, "move-up", "Move the window up in its stack", "Move Window Up in Stack"},
    {K::moveDown, "move-down", "Move the window down in its stack", "Move Window Down in Stack"},
    {K::moveFirst, "move-first", "Move the column to the start", "Move Column to Start"},
    {K::moveLast, "move-last", "Move the column to the end", "Move Column to End"},
    {K::moveToColumn, "move-to-column-", "Move the column to position ", "Move Column to Position "},
    {K::moveToNextDisplay, "move-to-next-display", "Send the window to the next display", "Send Window to Next Display"},
    {K::focusWorkspaceUp, "focus-workspace-up", "Show the workspace above", "Show Workspace Above"},
    {K::focusWorkspaceDown, "focus-workspace-down", "Show the workspace below", "Show Workspace Below"},
    {K::moveToWorkspaceUp, "move-to-workspace-up", "Move the column to the workspace above", "Move Column to Workspace Above"},
    {K::moveToWorkspaceDown, "move-to-workspace-down", "Move the column to the workspace below", "Move Column to Workspace Below"},
    {K::toggleManagement, "toggle-management", "Stop or start window management", "Stop or Start Window Management"},
    {K::toggleOverview, "toggle-overview", "Show or hide the overview of the strip", "Show or Hide Overview"},
    {K::cycleWidth, "cycle-width", "Cycle through the preset widths", "Cycle Through Preset Widths"},
    {K::toggleFullWidth, "toggle-full-width", "Make the column full width", "Make Column Full Width"},
    {K::centerColumn, "center-column", "Centre the column", "Centre Column"},
    {K::widen, "widen", "Make the column wider", "Make Column Wider"},
    {K::narrow, "narrow", "Make the column narrower", "Make Column Narrower"},
    {K::taller, "taller", "Make the window taller", "Make Window Taller"},
    {K::shorter, "shorter", "Make the window shorter", "Make Window Shorter"},
    {K::equalizeHeights, "equalize-heights", "Equalize the heights in the stack", "Equalize Heights in Stack"},
    {K::equalizeWidths, "equalize-widths", "Equalize the widths of the columns in view", "Equalize Widths of Columns in View"},
    {K::stackIntoLeftColumn, "stack-into-left-column", "Stack the window into the left column", "Stack Window Into Left Column"},
    {K::stackIntoRightColumn, "stack-into-right-column", "Stack the window into the right column", "Stack Window Into Right Column"},
    {K::popOutLeft, "pop-out-left", "Pop the window out to the left", "Pop Window Out to Left"},
    {K::popOutRight, "pop-out-right", "Pop the window out to the right", "Pop Window Out to Right"},
    {K::toggleTabbedColumn, "toggle-tabbed-column", "Switch the column between stacked and tabbed", "Switch Column Between Stacked and Tabbed"},
    {K::toggleFloating, "toggle-floating", "Float or tile the window", "Float or Tile Window"},
    {K::switchFocusBetweenFloatingAndTiled, "switch-focus-between-floating-and-tiled", "Switch focus between floating and tiled windows", "Switch Focus Between Floating and Tiled"},
}};

// Evaluated at compile time. A swapped row fails, and so does a forgotten one: the array's last
// element would then be zero-initialized, giving it kind 0 at index 36.
constexpr bool tableFollowsDeclarationOrder() {
    for (std::size_t index = 0; index < caseTexts.size(); ++index) {
        if (static_cast<std::size_t>(caseTexts[index].kind) != index) return false;
    }
    return true;
}
static_assert(tableFollowsDeclarationOrder());

// No bounds check: this relies on `kindCount` covering every enumerator, so a new kind needs both
// a higher count and a row.
const CaseTexts& textsOf(Command::Kind kind) { return caseTexts[static_cast<std::size_t>(kind)]; }

// The fixed text, or the prefix followed by the column number for the numbered cases.
std::string composed(std::string_view text, const std::optional<ColumnNumber>& column) {
    std::string result(text);
    // For example "move-to-column-" with column 4 becomes "move-to-column-4"; without a column the
    // text stays as it is.
    if (column) result += column->description();
    return result;
}

// Built on the first call, which C++ makes thread-safe for a local static, then shared by
// reference.
const std::unordered_map<std::string, Command>& commandsByIdentifier() {
    static const auto table = [] {
        std::unordered_map<std::string, Command> result;
        // The keys are full identifiers including the column number. `emplace` keeps the first
        // entry for a repeated key, so two commands sharing an identifier would leave the later
        // one unreachable.
        for (const Command& command : Command::allCases()) result.emplace(command.identifier(), command);
        return result;
    }();
    return table;
}

}  // namespace

// The 35 plain kinds give one entry each and the two numbered kinds nine each, 35 + 18 = 53.
// Positions therefore differ from kind values: focus-column-1 to focus-column-9 take 6 to 14, and
// `moveLeft`, kind 7, stands at 15.
const std::vector<Command>& Command::allCases() {
    static const auto cases = [] {
        std::vector<Command> result;
        for (const CaseTexts& texts : caseTexts) {
            // These must be exactly the kinds whose texts are prefixes. A further numbered kind
            // not named here would be listed once, without a number, and its numbered identifiers
            // would not be found by `fromIdentifier`.
            if (texts.kind == Kind::focusColumn || texts.kind == Kind::moveToColumn) {
                for (ColumnNumber column : columnNumbers()) result.push_back(Command(texts.kind, column));
            } else {
                result.push_back(Command(texts.kind));
            }
        }
        return result;
    }();
    return cases;
}

std::optional<Command> Command::fromIdentifier(std::string_view identifier) {
    const auto& table = commandsByIdentifier();
    // The map is keyed by std::string and has no lookup by view, so the view is copied into a
    // string for the search.
    const auto found = table.find(std::string(identifier));
    if (found == table.end()) return std::nullopt;
    return found->second;
}

std::string Command::identifier() const { return composed(textsOf(kind_).identifier, column_); }

std::string Command::title() const { return composed(textsOf(kind_).title, column_); }

std::string Command::menuTitle() const { return composed(textsOf(kind_).menuTitle, column_); }

Json Command::toJson() const { return Json(identifier()); }

Command Command::fromJson(const JsonReader& reader) {
    const std::string identifier = reader.string();
    if (auto command = fromIdentifier(identifier)) return *command;
    // No return follows, so this call must leave the function by failing. The message repeats the
    // received text unchanged.
    reader.failDataCorrupted("Unknown command " + identifier);
}

}  // namespace ovra
