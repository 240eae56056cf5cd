/*
 * Tests the three lookups of ovra::KeyboardLayout: the display name of a key code, the key code
 * for a character, and the key equivalent for a menu. Each reads whichever
 * platform::KeyboardLayout is current, so every case selects its own layout through
 * SelectedKeyboardLayout, which restores the previous one when the loop body ends. The tables
 * cover normal layouts as well as a missing one, one whose translation fails and one with a key
 * that types only blanks, since each lookup falls back differently.
 */
#include <gtest/gtest.h>

#include "Foundation/UnicodeText.hpp"
#include "KeyboardLayoutFixture.hpp"
#include "Ovra/Input/KeyboardLayout.hpp"

namespace ovra {
namespace {

using Layout = std::shared_ptr<const platform::KeyboardLayout>;

Layout unitedStates() { return platform::KeyboardLayout::unitedStates(); }
Layout french() { return platform::KeyboardLayout::french(); }

// A null pointer selects no layout at all, whereas `failing` below selects one that exists but
// cannot translate keys.
Layout noLayout() { return nullptr; }
Layout failing() { return platform::KeyboardLayout::failingTranslation(); }
// A layout on which the ISO key (code 10) types only a blank.
Layout blankKey() {
    // Key 12 still types a letter, so the layout as a whole is readable and only key 10 has
    // nothing to show.
    return std::make_shared<const platform::KeyboardLayout>(
        "Blank", std::map<std::uint16_t, std::string>{{10, " \n"}, {12, "q"}});
}

// The German layout's "ß" key, whose upper case is two letters.
Layout sharpS() {
    return std::make_shared<const platform::KeyboardLayout>(
        "German", std::map<std::uint16_t, std::string>{{27, "ß"}, {12, "q"}});
}

TEST(KeyboardLayoutTests, NamesComeFromTheTableThenTheLayoutThenTheCode) {
    struct Case {
        Layout layout;
        std::uint32_t keyCode;
        std::string name;
    };
    // Code 12 types "q" on one layout and "a" on the other, so its name changes, while Space, the
    // arrows and the function keys are named even with no usable layout. Codes above 65535 do not
    // fit the layout's 16-bit keys: cut down to 16 bits, 65536 would become 0 and take another
    // key's name.
    const Case cases[] = {
        {unitedStates(), 12, "Q"},
        {french(), 12, "A"},
        {french(), 19, "É"},        // Unicode upper-casing
        {french(), 25, "Ç"},
        {sharpS(), 27, "SS"},       // full upper-casing, not one to one
        {unitedStates(), 24, "="},
        {unitedStates(), 49, "Space"},
        {unitedStates(), 36, "↩"},
        {unitedStates(), 123, "←"},
        {unitedStates(), 116, "⇞"},
        {unitedStates(), 122, "F1"},  // the layout types a control character for it
        {unitedStates(), 111, "F12"},
        {failing(), 49, "Space"},
        {noLayout(), 36, "↩"},
        {unitedStates(), 10, "Key 10"},  // types nothing
        {blankKey(), 10, "Key 10"},      // types only white space
        {noLayout(), 12, "Key 12"},
        {failing(), 12, "Key 12"},
        {unitedStates(), 65535, "Key 65535"},
        {unitedStates(), 65536, "Key 65536"},
        {unitedStates(), 4294967295u, "Key 4294967295"},
    };
    for (const auto& c : cases) {
        SelectedKeyboardLayout layout(c.layout);
        EXPECT_EQ(ovra::KeyboardLayout::name(c.keyCode), c.name)
            << (c.layout ? c.layout->name() : "none") << " " << c.keyCode;
    }
}

TEST(KeyboardLayoutTests, TheLowestKeyCodeThatTypesTheCharacterWins) {
    struct Case {
        Layout layout;
        std::string character;
        int keyCode;
    };
    // A result of 0 can be a real key or mean that nothing was found. French "q" is really key 0,
    // as the ANSI fallback would have given 12; for "H", "x" and "z" it means not found. The
    // search is case-sensitive, so "h" is found and "H" is not.
    const Case cases[] = {
        {unitedStates(), "=", 24},  // not the keypad's 81
        {unitedStates(), "1", 18},  // not the keypad's 83
        {unitedStates(), "h", 4},
        {unitedStates(), "H", 0},   // nothing types it; no fallback either
        {french(), "q", 0},
        {french(), "a", 12},
        {french(), "=", 44},
        {french(), "]", 30},        // typed by no key there: the ANSI key
        {french(), "é", 19},
        {blankKey(), "q", 12},
        // Without a readable layout: the ANSI table, including "i" and "u".
        {noLayout(), "q", 12},
        {noLayout(), "i", 34},
        {noLayout(), "u", 32},
        {noLayout(), "[", 33},
        {noLayout(), "x", 0},
        {failing(), "h", 4},
        {failing(), "z", 0},
    };
    for (const auto& c : cases) {
        SelectedKeyboardLayout layout(c.layout);
        EXPECT_EQ(ovra::KeyboardLayout::keyCode(c.character), c.keyCode)
            << (c.layout ? c.layout->name() : "none") << " " << c.character;
    }
}

TEST(KeyboardLayoutTests, MenuKeyEquivalents) {
    struct Case {
        Layout layout;
        std::uint32_t keyCode;
        std::optional<std::string> equivalent;
    };
    // Arrows use the private characters AppKit reserves for function keys, 0xF700 to 0xF703.
    // Letters stay as typed, so key 27 gives "ß" here although its display name is "SS". Return,
    // F1 and Space have names but no equivalent, and there is no "Key 12" style fallback. Cut to
    // 16 bits, 65536 + 12 would wrongly find "q".
    const Case cases[] = {
        {unitedStates(), 123, utf8(0xF702)},
        {unitedStates(), 124, utf8(0xF703)},
        {unitedStates(), 126, utf8(0xF700)},
        {unitedStates(), 125, utf8(0xF701)},
        {noLayout(), 123, utf8(0xF702)},
        {unitedStates(), 36, std::nullopt},
        {unitedStates(), 122, std::nullopt},
        {unitedStates(), 49, std::nullopt},
        {unitedStates(), 12, "q"},
        {french(), 12, "a"},
        {french(), 19, "é"},
        {sharpS(), 27, "ß"},
        {unitedStates(), 10, std::nullopt},
        {blankKey(), 10, std::nullopt},
        {noLayout(), 12, std::nullopt},
        {failing(), 12, std::nullopt},
        {unitedStates(), 65536 + 12, std::nullopt},
    };
    for (const auto& c : cases) {
        SelectedKeyboardLayout layout(c.layout);
        EXPECT_EQ(ovra::KeyboardLayout::menuKeyEquivalent(c.keyCode), c.equivalent)
            << (c.layout ? c.layout->name() : "none") << " " << c.keyCode;
    }
}

}  // namespace
}  // namespace ovra
