#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ovra {

// What the keys of the user's current keyboard layout type, for naming keys and for finding
// the key that types a character. Every call reads the current layout afresh, so switching
// input sources takes effect at the next call. When the layout cannot be read, keys type no
// character and the fallbacks below apply.
struct KeyboardLayout {
    // Never empty: the fixed name of a named key (arrows, return, F-keys …), else what the key
    // types, upper-cased, else "Key " and the code ("Key 10").
    static std::string name(std::uint32_t keyCode);

    // The lowest key code in 0...127 that types the character; else the key of that character
    // on the ANSI layout; else 0.
    static int keyCode(std::string_view character);

    // A menu item's key equivalent: the menu's function-key character for the four arrows,
    // none for the other named keys, else what the key types, lower-cased; none when it types
    // nothing.
    static std::optional<std::string> menuKeyEquivalent(std::uint32_t keyCode);

private:
    // What the key types without modifiers, or none (no layout, a failed translation, empty
    // or blank output).
    static std::optional<std::string> character(std::uint16_t keyCode);
    // The layout translates 16-bit codes only; a larger code (from edited settings) types
    // nothing.
    static std::optional<std::string> storedKeyCharacter(std::uint32_t keyCode);
};

}  // namespace ovra
