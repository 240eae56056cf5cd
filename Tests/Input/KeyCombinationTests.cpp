/*
 * Tests the value type KeyCombination: its display names, its JSON form, its equality and its
 * hash. Names are built from the modifier bits and the current keyboard layout, so the tests that
 * read them first select the United States layout. Decoding is checked from both sides, with the
 * extreme numbers that must be accepted and the kind of error for each sort of bad input.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "Foundation/JsonWriter.hpp"
#include "KeyboardLayoutFixture.hpp"
#include "Ovra/Input/KeyCombination.hpp"

namespace ovra {
namespace {

constexpr std::uint64_t C = ModifierFlags::control;
constexpr std::uint64_t O = ModifierFlags::option;
constexpr std::uint64_t S = ModifierFlags::shift;
constexpr std::uint64_t M = ModifierFlags::command;

// The start value has to be a std::string, because std::accumulate keeps its running result in the
// type of that argument.
std::string joined(const std::vector<std::string>& parts) {
    return std::accumulate(parts.begin(), parts.end(), std::string());
}

TEST(KeyCombinationTests, ModifierSymbolsComeInTheOrderControlOptionShiftCommand) {
    // Not named again below, but needed: it keeps the layout selected until the end of the test,
    // and key code 4 is H only on a suitable layout.
    SelectedKeyboardLayout layout(platform::KeyboardLayout::unitedStates());
    // All 16 subsets of the four modifiers, from none to all.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "H"},
        {C, "⌃H"},
        {O, "⌥H"},
        {S, "⇧H"},
        {M, "⌘H"},
        {C | O, "⌃⌥H"},
        {C | S, "⌃⇧H"},
        {C | M, "⌃⌘H"},
        {O | S, "⌥⇧H"},
        {O | M, "⌥⌘H"},
        {S | M, "⇧⌘H"},
        {C | O | S, "⌃⌥⇧H"},
        {C | O | M, "⌃⌥⌘H"},
        {C | S | M, "⌃⇧⌘H"},
        {O | S | M, "⌥⇧⌘H"},
        {C | O | S | M, "⌃⌥⇧⌘H"},
    };
    for (const auto& [modifiers, expected] : cases) {
        EXPECT_EQ(joined(KeyCombination{4, modifiers}.keyNames()), expected) << modifiers;
        // Caps lock and function bits make no part.
        EXPECT_EQ(joined(KeyCombination{4, modifiers | 0x10000 | 0x800000}.keyNames()), expected);
    }
    // Joined text hides where one part ends, so this checks that each symbol and the key are
    // separate entries.
    EXPECT_EQ(KeyCombination({4, C | S | M}).keyNames(),
              (std::vector<std::string>{"⌃", "⇧", "⌘", "H"}));
    EXPECT_EQ(KeyCombination({4, 0}).keyNames(), std::vector<std::string>{"H"});
}

TEST(KeyCombinationTests, JsonHoldsBothKeysAsWholeNumbers) {
    SelectedKeyboardLayout layout(platform::KeyboardLayout::unitedStates());
    const KeyCombination controlOptionQ{12, C | O};
    // The modifiers are written as the raw flag value: control 0x40000 + option 0x80000 = 262144 +
    // 524288 = 786432.
    EXPECT_EQ(writeJson(controlOptionQ.toJson()), R"({"keyCode":12,"modifiers":786432})");
    // A key the type does not know, such as `extra`, is skipped and does not fail decoding.
    const auto decoded = decodeJson(R"({"keyCode": 12, "modifiers": 786432, "extra": true})",
                                    KeyCombination::fromJson);
    EXPECT_EQ(decoded, controlOptionQ);
    EXPECT_EQ(joined(decoded.keyNames()), "⌃⌥Q");
    // An integral floating-point number is a whole number.
    EXPECT_EQ(decodeJson(R"({"keyCode": 12.0, "modifiers": 0})", KeyCombination::fromJson),
              (KeyCombination{12, 0}));
    // The largest values of the 32-bit and 64-bit fields. The second must not pass through a
    // double, which would round it up to 2^64 and out of range.
    EXPECT_EQ(decodeJson(R"({"keyCode": 4294967295, "modifiers": 18446744073709551615})",
                         KeyCombination::fromJson),
              (KeyCombination{4294967295u, 18446744073709551615ull}));
}

TEST(KeyCombinationTests, DecodingFailsOnAMissingKeyAWrongTypeOrANumberOutOfRange) {
    // An absent key, a null and a wrong JSON type each have their own kind. A number that does not
    // fit its field is corrupted data: 4294967296 is one more than 32 bits hold, 12.5 is not
    // whole, and 1e30 is whole but beyond 64 bits.
    const std::pair<const char*, DecodingError::Kind> cases[] = {
        {R"({"keyCode": 12})", DecodingError::Kind::keyNotFound},
        {R"({"modifiers": 0})", DecodingError::Kind::keyNotFound},
        {R"({"keyCode": null, "modifiers": 0})", DecodingError::Kind::valueNotFound},
        {R"({"keyCode": "12", "modifiers": 0})", DecodingError::Kind::typeMismatch},
        {R"({"keyCode": 12, "modifiers": false})", DecodingError::Kind::typeMismatch},
        {R"([12, 0])", DecodingError::Kind::typeMismatch},
        {R"({"keyCode": -1, "modifiers": 0})", DecodingError::Kind::dataCorrupted},
        {R"({"keyCode": 4294967296, "modifiers": 0})", DecodingError::Kind::dataCorrupted},
        {R"({"keyCode": 12.5, "modifiers": 0})", DecodingError::Kind::dataCorrupted},
        {R"({"keyCode": 12, "modifiers": -786432})", DecodingError::Kind::dataCorrupted},
        {R"({"keyCode": 12, "modifiers": 1e30})", DecodingError::Kind::dataCorrupted},
    };
    for (const auto& [text, kind] : cases) {
        try {
            decodeJson(text, KeyCombination::fromJson);
            // Reached only if decoding succeeded. An exception of another type is not caught here
            // and fails the test through the framework.
            ADD_FAILURE() << text << " decoded";
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.kind(), kind) << text << ": " << error.what();
        }
    }
}

TEST(KeyCombinationTests, EqualityAndHashCoverBothFields) {
    const std::hash<KeyCombination> hash;
    EXPECT_EQ(KeyCombination({4, C}), KeyCombination({4, C}));
    EXPECT_EQ(hash({4, C}), hash({4, C}));
    EXPECT_NE(KeyCombination({4, C}), KeyCombination({4, O}));
    EXPECT_NE(KeyCombination({4, C}), KeyCombination({5, C}));
    // The same two numbers with the fields swapped. A hash that merely added or XORed them would
    // give equal results here.
    EXPECT_NE(hash({4, C}), hash({C, 4}));
}

}  // namespace
}  // namespace ovra
