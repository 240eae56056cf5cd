/*
 * Checks the built-in key bindings under different keyboard layouts against one table written out
 * by hand. DefaultBindings::make() takes no argument and depends on the layout selected at the
 * time, so each test first selects one through an object that must stay alive during the call. The
 * French case changes a few entries of the U.S. table, and the cases without a usable layout
 * expect that table unchanged.
 */
#include <gtest/gtest.h>

#include <set>

#include "KeyboardLayoutFixture.hpp"
#include "Ovra/Input/DefaultBindings.hpp"

namespace ovra {
namespace {

// The four sets build on each other: control and option are part of each one, with shift, command
// or both added.
constexpr std::uint64_t CO = ModifierFlags::control | ModifierFlags::option;
constexpr std::uint64_t COS = CO | ModifierFlags::shift;
constexpr std::uint64_t COM = CO | ModifierFlags::command;
constexpr std::uint64_t COSM = COS | ModifierFlags::command;

using Bindings = std::map<std::string, std::vector<KeyCombination>>;

// Replaces commands by their names, so the result can be compared with the table of names below
// and a failure is readable.
Bindings byIdentifier(const std::map<Command, std::vector<KeyCombination>>& bindings) {
    Bindings result;
    for (const auto& [command, combinations] : bindings) result[command.identifier()] = combinations;
    return result;
}

// The built-in bindings as the U.S. layout gives them, written out by hand.
Bindings unitedStatesBindings() {
    // Each pair is a key code and its modifiers. A command with two pairs can be reached by either
    // combination, for example "focus-left" by key 4 or key 123.
    Bindings expected = {
        {"focus-left", {{4, CO}, {123, CO}}},
        {"move-left", {{4, COS}, {123, COS}}},
        {"focus-down", {{38, CO}, {125, CO}}},
        {"move-down", {{38, COS}, {125, COS}}},
        {"focus-up", {{40, CO}, {126, CO}}},
        {"move-up", {{40, COS}, {126, COS}}},
        {"focus-right", {{37, CO}, {124, CO}}},
        {"move-right", {{37, COS}, {124, COS}}},
        {"focus-first", {{123, COM}}},
        {"focus-last", {{124, COM}}},
        {"move-first", {{123, COSM}}},
        {"move-last", {{124, COSM}}},
        {"move-to-next-display", {{45, CO}}},
        {"focus-workspace-up", {{34, CO}, {116, CO}}},
        {"focus-workspace-down", {{32, CO}, {121, CO}}},
        {"move-to-workspace-up", {{34, COS}, {116, COS}}},
        {"move-to-workspace-down", {{32, COS}, {121, COS}}},
        {"toggle-management", {{12, CO}}},
        {"toggle-overview", {{31, CO}}},
        {"cycle-width", {{15, CO}}},
        {"toggle-full-width", {{3, CO}}},
        {"center-column", {{8, CO}}},
        {"widen", {{24, CO}}},
        {"narrow", {{27, CO}}},
        {"taller", {{24, COS}}},
        {"shorter", {{27, COS}}},
        {"equalize-heights", {{29, CO}}},
        {"equalize-widths", {{29, COS}}},
        {"stack-into-left-column", {{30, CO}}},
        {"stack-into-right-column", {{33, CO}}},
        {"pop-out-right", {{30, COS}}},
        {"pop-out-left", {{33, COS}}},
        {"toggle-tabbed-column", {{17, COS}}},
        {"toggle-floating", {{17, CO}}},
        {"switch-focus-between-floating-and-tiled", {{3, COS}}},
    };
    // The codes of the digit keys do not run in order: 5 is key 23 but 6 is key 22, so they are
    // looked up and cannot be calculated.
    const std::uint32_t digits[] = {18, 19, 20, 21, 23, 22, 26, 28, 25};
    for (int column = 1; column <= 9; ++column) {
        // Columns count from 1 and the array from 0, so column 9 reads digits[8], key 25.
        const auto code = digits[column - 1];
        expected["focus-column-" + std::to_string(column)] = {{code, CO}};
        expected["move-to-column-" + std::to_string(column)] = {{code, COS}};
    }
    return expected;
}

TEST(DefaultBindingsTests, TheUnitedStatesLayoutGivesTheCompleteTable) {
    SelectedKeyboardLayout layout(platform::KeyboardLayout::unitedStates());
    EXPECT_EQ(byIdentifier(DefaultBindings::make()), unitedStatesBindings());
}

TEST(DefaultBindingsTests, EveryCommandHasDistinctCombinationsWithControlAndOption) {
    SelectedKeyboardLayout layout(platform::KeyboardLayout::unitedStates());
    const auto bindings = DefaultBindings::make();
    ASSERT_EQ(bindings.size(), Command::allCases().size());
    std::set<KeyCombination> seen;
    std::size_t count = 0;
    for (const auto& command : Command::allCases()) {
        auto found = bindings.find(command);
        ASSERT_NE(found, bindings.end()) << command.identifier();
        EXPECT_FALSE(found->second.empty()) << command.identifier();
        for (const auto& combination : found->second) {
            // Both bits must be present. Comparing with CO matters, because a plain test for
            // non-zero would accept control or option alone.
            EXPECT_EQ(combination.modifiers & CO, CO) << command.identifier();
            // Clears the four known modifiers and expects nothing to remain, so no other flag can
            // slip into a binding.
            EXPECT_EQ(combination.modifiers & ~COSM, 0u) << command.identifier();
            EXPECT_LE(combination.keyCode, 127u);
            seen.insert(combination);
            ++count;
        }
    }
    // Of the 35 named commands 12 have two combinations and 23 have one, which makes 47; the 18
    // numbered ones bring it to 65.
    EXPECT_EQ(count, 65u);
    // The set keeps equal combinations once, so it would be smaller than the count if two commands
    // shared one.
    EXPECT_EQ(seen.size(), 65u);
}

TEST(DefaultBindingsTests, OnAFrenchLayoutLettersAndPunctuationFollowTheKeysThatTypeThem) {
    SelectedKeyboardLayout layout(platform::KeyboardLayout::french());
    // Starts from the U.S. table, so each entry not replaced below is also checked to have stayed
    // the same.
    auto expected = unitedStatesBindings();
    expected["toggle-management"] = {{0, CO}};  // "q" is where "a" is on U.S. keyboards
    expected["widen"] = {{44, CO}};
    // Key 24 belongs to "widen" in the U.S. table. It is free for "narrow" here only because
    // "widen" moves to key 44, and the same exchange happens with shift.
    expected["narrow"] = {{24, CO}};
    expected["taller"] = {{44, COS}};
    expected["shorter"] = {{24, COS}};
    // "[" and "]" are typed by no key without modifiers there: the ANSI keys 33 and 30 stay.
    // equalize-heights stays on key 29, which types "à" on this layout.
    EXPECT_EQ(byIdentifier(DefaultBindings::make()), expected);
}

TEST(DefaultBindingsTests, WithoutAReadableLayoutTheANSIKeysAreUsedAndNothingCollides) {
    // Covers both ways a layout can be unusable: there is none at all, or there is one that fails
    // to translate keys.
    for (auto layout : {std::shared_ptr<const platform::KeyboardLayout>(),
                        platform::KeyboardLayout::failingTranslation()}) {
        SelectedKeyboardLayout selected(layout);
        EXPECT_EQ(byIdentifier(DefaultBindings::make()), unitedStatesBindings());
    }
}

}  // namespace
}  // namespace ovra
