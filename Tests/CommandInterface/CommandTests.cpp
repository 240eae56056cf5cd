/*
 * Checks the command list against a table written out here, then the lookups and JSON forms built
 * on it. The table is expanded so that a row ending in N becomes nine entries, and the result must
 * match Command::allCases entry by entry, order included. The remaining tests walk allCases to
 * show that identifier, JSON text and command lead back to one another, and that near misses are
 * refused. ColumnNumber, the argument of the two numbered commands, is tested at its limits.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <unordered_set>

#include "CommandInterface/Command.hpp"
#include "Foundation/JsonWriter.hpp"

namespace ovra {

// GoogleTest calls this to show a command in failure messages. It has external linkage because
// other test files only declare it; a second definition would break the link.
void PrintTo(const Command& command, std::ostream* out) { *out << command.identifier(); }

namespace {

// For numbers known to be within 1 to 9; any other makes value() throw.
ColumnNumber column(std::int64_t value) { return ColumnNumber::make(value).value(); }

// The published table; "N" stands for the column number in the two numbered rows.
struct Row {
    const char* identifier;
    const char* title;
    const char* menuTitle;
};

// The order of the rows is part of the test, as each expanded entry is compared with the command
// at the same position. A new command needs its row in the right place and a change to the counts
// and positions checked below.
const Row publishedTable[] = {
    {"focus-left", "Focus the column on the left", "Focus Left Column"},
    {"focus-right", "Focus the column on the right", "Focus Right Column"},
    {"focus-up", "Focus the window above", "Focus Window Above"},
    {"focus-down", "Focus the window below", "Focus Window Below"},
    {"focus-first", "Focus the first column", "Focus First Column"},
    {"focus-last", "Focus the last column", "Focus Last Column"},
    {"focus-column-N", "Focus column N", "Focus Column N"},
    {"move-left", "Move the column left", "Move Column Left"},
    {"move-right", "Move the column right", "Move Column Right"},
    {"move-up", "Move the window up in its stack", "Move Window Up in Stack"},
    {"move-down", "Move the window down in its stack", "Move Window Down in Stack"},
    {"move-first", "Move the column to the start", "Move Column to Start"},
    {"move-last", "Move the column to the end", "Move Column to End"},
    {"move-to-column-N", "Move the column to position N", "Move Column to Position N"},
    {"move-to-next-display", "Send the window to the next display", "Send Window to Next Display"},
    {"focus-workspace-up", "Show the workspace above", "Show Workspace Above"},
    {"focus-workspace-down", "Show the workspace below", "Show Workspace Below"},
    {"move-to-workspace-up", "Move the column to the workspace above", "Move Column to Workspace Above"},
    {"move-to-workspace-down", "Move the column to the workspace below", "Move Column to Workspace Below"},
    {"toggle-management", "Stop or start window management", "Stop or Start Window Management"},
    {"toggle-overview", "Show or hide the overview of the strip", "Show or Hide Overview"},
    {"cycle-width", "Cycle through the preset widths", "Cycle Through Preset Widths"},
    {"toggle-full-width", "Make the column full width", "Make Column Full Width"},
    {"center-column", "Centre the column", "Centre Column"},
    {"widen", "Make the column wider", "Make Column Wider"},
    {"narrow", "Make the column narrower", "Make Column Narrower"},
    {"taller", "Make the window taller", "Make Window Taller"},
    {"shorter", "Make the window shorter", "Make Window Shorter"},
    {"equalize-heights", "Equalize the heights in the stack", "Equalize Heights in Stack"},
    {"equalize-widths", "Equalize the widths of the columns in view", "Equalize Widths of Columns in View"},
    {"stack-into-left-column", "Stack the window into the left column", "Stack Window Into Left Column"},
    {"stack-into-right-column", "Stack the window into the right column", "Stack Window Into Right Column"},
    {"pop-out-left", "Pop the window out to the left", "Pop Window Out to Left"},
    {"pop-out-right", "Pop the window out to the right", "Pop Window Out to Right"},
    {"toggle-tabbed-column", "Switch the column between stacked and tabbed", "Switch Column Between Stacked and Tabbed"},
    {"toggle-floating", "Float or tile the window", "Float or Tile Window"},
    {"switch-focus-between-floating-and-tiled", "Switch focus between floating and tiled windows", "Switch Focus Between Floating and Tiled"},
};

std::string withNumber(std::string text, int number) {
    const auto at = text.find('N');
    // Replaces the first capital N only if it is the last character: "focus-column-N" with 4 gives
    // "focus-column-4". Text with an earlier capital N, or none, comes back unchanged.
    if (at != std::string::npos && at + 1 == text.size()) text.replace(at, 1, std::to_string(number));
    return text;
}

struct Expected {
    std::string identifier, title, menuTitle;
};

std::vector<Expected> expandedTable() {
    std::vector<Expected> result;
    for (const Row& row : publishedTable) {
        const std::string identifier = row.identifier;
        // The identifier alone decides whether a row is numbered. back() needs a text that is not
        // empty, which holds for every row of the table.
        if (identifier.back() != 'N') {
            result.push_back({identifier, row.title, row.menuTitle});
            continue;
        }
        // The nine entries of a numbered row stay together in rising order. With 37 rows, two of
        // them numbered, that makes 35 + 2 * 9 = 53 entries.
        for (int number = 1; number <= 9; ++number) {
            result.push_back({withNumber(identifier, number), withNumber(row.title, number),
                              withNumber(row.menuTitle, number)});
        }
    }
    return result;
}

TEST(CommandTests, AllCasesFollowThePublishedTableExactly) {
    const auto expected = expandedTable();
    const auto& cases = Command::allCases();
    // Both sizes are asserted before the loop, which uses one index for both lists and would read
    // past the end of a shorter one.
    ASSERT_EQ(cases.size(), 53u);
    ASSERT_EQ(expected.size(), 53u);
    for (std::size_t index = 0; index < cases.size(); ++index) {
        SCOPED_TRACE("entry " + std::to_string(index + 1));
        EXPECT_EQ(cases[index].identifier(), expected[index].identifier);
        EXPECT_EQ(cases[index].title(), expected[index].title);
        EXPECT_EQ(cases[index].menuTitle(), expected[index].menuTitle);
    }
    // Six focus commands fill positions 0 to 5, so the numbered ones take 6 to 14. Six move
    // commands follow at 15 to 20, which puts the first move-to-column at 21.
    EXPECT_EQ(cases[6], Command::focusColumn(column(1)));
    EXPECT_EQ(cases[14], Command::focusColumn(column(9)));
    EXPECT_EQ(cases[21], Command::moveToColumn(column(1)));
    EXPECT_EQ(cases.back(), Command::switchFocusBetweenFloatingAndTiled);
    EXPECT_EQ(cases.front(), Command::focusLeft);
}

TEST(CommandTests, EveryCommandIsFoundUnderItsOwnIdentifierOnly) {
    // Two containers, because one relies on the ordering and the other on hash and equality. A
    // pair of commands that either of them took for the same would leave fewer than 53 elements.
    std::set<Command> ordered;
    std::unordered_set<Command> hashed;
    for (const Command& command : Command::allCases()) {
        EXPECT_EQ(Command::fromIdentifier(command.identifier()), command);
        ordered.insert(command);
        hashed.insert(command);
    }
    EXPECT_EQ(ordered.size(), 53u);
    EXPECT_EQ(hashed.size(), 53u);
    EXPECT_EQ(Command::fromIdentifier("move-to-column-4"), Command::moveToColumn(column(4)));
    EXPECT_EQ(Command::moveToColumn(column(4)).columnNumber(), column(4));
    // A command that takes no column reports none, not zero.
    EXPECT_EQ(Command::widen.columnNumber(), std::nullopt);
    // Both parts count for equality: the same column under different commands differs, and so does
    // the same command with different columns.
    EXPECT_NE(Command::focusColumn(column(4)), Command::moveToColumn(column(4)));
    EXPECT_NE(Command::focusColumn(column(4)), Command::focusColumn(column(5)));
}

TEST(CommandTests, LookupIsExact) {
    // Numbers just outside 1 to 9, a missing number and a leading zero are refused, as are changes
    // of letter case, surrounding white space and an underscore in place of the hyphen.
    for (const char* text : {"focus-column-0", "focus-column-10", "focus-column-", "move-to-column-",
                             "focus-column-01", "Focus-Left", "FOCUS-LEFT", " focus-left", "focus-left ",
                             "focus-left\n", "", "focus_left"}) {
        EXPECT_EQ(Command::fromIdentifier(text), std::nullopt) << '"' << text << '"';
    }
    // The length of 12 covers the ten letters, the NUL and the x. Without it the view would end at
    // the NUL and the valid "focus-left" would be found.
    EXPECT_EQ(Command::fromIdentifier(std::string_view("focus-left\0x", 12)), std::nullopt);
}

TEST(CommandTests, JsonFormIsTheIdentifierString) {
    EXPECT_EQ(writeJson(Command::moveToColumn(column(4)).toJson()), "\"move-to-column-4\"");
    EXPECT_EQ(decodeJson("\"toggle-floating\"", Command::fromJson), Command::toggleFloating);
    for (const Command& command : Command::allCases()) {
        // Goes through the written text and back, so a command whose identifier were changed by
        // writing or reading would show here.
        EXPECT_EQ(decodeJson(writeJson(command.toJson()), Command::fromJson), command);
    }
}

TEST(CommandTests, DecodingAnUnknownIdentifierFailsAsDataCorruptedAtTheValue) {
    const Json document = parseJson(R"({"bindings": ["focus-left", "fly-away"]})").value.value();
    try {
        // The first element decodes and the second throws, which is the error examined below.
        // Reading through JsonReader is what gives the error its path.
        for (const auto& element : JsonReader(document)["bindings"].elements()) Command::fromJson(element);
        // Reached only if nothing was thrown. Without it the test would pass when decoding wrongly
        // succeeds, since the checks stand in the handler.
        FAIL() << "decoding succeeded";
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.kind(), DecodingError::Kind::dataCorrupted);
        EXPECT_STREQ(error.what(), "Unknown command fly-away");
        // The path counts elements from zero, so the second binding is "Index 1".
        EXPECT_EQ(error.codingPathText(), "bindings.Index 1");
    }
    try {
        decodeJson("3", Command::fromJson);
        FAIL() << "decoding succeeded";
    } catch (const DecodingError& error) {
        // A number is the wrong type of value, which is told apart from a string that names no
        // command.
        EXPECT_EQ(error.kind(), DecodingError::Kind::typeMismatch);
    }
}

TEST(ColumnNumberTests, HoldsOnlyOneToNine) {
    EXPECT_EQ(ColumnNumber::make(0), std::nullopt);
    EXPECT_EQ(ColumnNumber::make(10), std::nullopt);
    EXPECT_EQ(ColumnNumber::make(-1), std::nullopt);
    // index counts from zero while the value counts from one, so column 9 has index 8.
    EXPECT_EQ(column(9).index(), 8);
    EXPECT_EQ(column(3).description(), "3");
    const auto all = ColumnNumber::all();
    ASSERT_EQ(all.size(), 9u);
    for (std::size_t index = 0; index < all.size(); ++index) {
        // The list must run from 1 to 9 in rising order, with element 0 holding 1.
        EXPECT_EQ(all[index].value(), static_cast<std::int64_t>(index + 1));
    }
    EXPECT_EQ(Command::columnNumbers(), all);
}

}  // namespace
}  // namespace ovra
