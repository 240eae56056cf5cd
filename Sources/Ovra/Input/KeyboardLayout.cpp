/*
 * Answers what a key code is called, which code types a character, and what a menu shows for a
 * key. Layout lookups all end in character(), which fetches the current layout anew. Fixed tables
 * cover keys whose output is blank or unsuitable as a label, and they are consulted before the
 * layout; only keyCode() turns to its table last.
 */
#include "Ovra/Input/KeyboardLayout.hpp"

#include <limits>
#include <map>

#include "Foundation/UnicodeText.hpp"
#include "Platform/KeyboardLayout.hpp"

namespace ovra {
namespace {

const std::map<std::uint32_t, std::string>& namedKeys() {
    static const std::map<std::uint32_t, std::string> table = {
        {123, "←"}, {124, "→"}, {126, "↑"}, {125, "↓"}, {36, "↩"},   {48, "⇥"},
        {49, "Space"}, {51, "⌫"}, {53, "⎋"}, {117, "⌦"}, {115, "↖"}, {119, "↘"},
        {116, "⇞"}, {121, "⇟"}, {122, "F1"}, {120, "F2"}, {99, "F3"}, {118, "F4"},
        {96, "F5"}, {97, "F6"}, {98, "F7"}, {100, "F8"}, {101, "F9"}, {109, "F10"},
        {103, "F11"}, {111, "F12"},
    };
    return table;
}

// Used only when the current layout cannot be read. "i" and "u" are here too: the default
// workspace shortcuts type them, and without them both pairs would fall back to code 0.
const std::map<std::string, int, std::less<>>& ansiKeyCodes() {
    // std::less<> lets find() take a string_view without building a string first.
    static const std::map<std::string, int, std::less<>> table = {
        {"h", 4},  {"j", 38}, {"k", 40}, {"l", 37}, {"n", 45}, {"q", 12}, {"o", 31},
        {"r", 15}, {"f", 3},  {"c", 8},  {"t", 17}, {"=", 24}, {"-", 27}, {"[", 33},
        {"]", 30}, {"i", 34}, {"u", 32},
    };
    return table;
}

const std::map<std::uint32_t, std::string>& menuFunctionKeys() {
    static const std::map<std::uint32_t, std::string> table = {
        {123, utf8(0xF702)}, {124, utf8(0xF703)}, {126, utf8(0xF700)}, {125, utf8(0xF701)},
    };
    return table;
}

}  // namespace

std::optional<std::string> KeyboardLayout::character(std::uint16_t keyCode) {
    auto layout = platform::KeyboardLayout::current();
    if (!layout) return std::nullopt;
    auto translation = layout->translate(keyCode);
    if (translation.status != 0 || translation.text.empty()) return std::nullopt;
    // Blank output such as a space counts as typing nothing, but text that passes is returned
    // untrimmed.
    if (trimmingWhitespaceAndNewlines(translation.text).empty()) return std::nullopt;
    return translation.text;
}

std::optional<std::string> KeyboardLayout::storedKeyCharacter(std::uint32_t keyCode) {
    // Without this check the cast would wrap: 65536 would become code 0 and be given another key's
    // character.
    if (keyCode > std::numeric_limits<std::uint16_t>::max()) return std::nullopt;
    return character(static_cast<std::uint16_t>(keyCode));
}

std::string KeyboardLayout::name(std::uint32_t keyCode) {
    if (auto named = namedKeys().find(keyCode); named != namedKeys().end()) return named->second;
    if (auto typed = storedKeyCharacter(keyCode)) return uppercased(*typed);
    return "Key " + std::to_string(keyCode);
}

int KeyboardLayout::keyCode(std::string_view wanted) {
    // Ascending, so the lowest code wins when several keys type the same text. The match is exact,
    // including case.
    for (std::uint16_t code = 0; code <= 127; ++code) {
        if (auto typed = character(code); typed && *typed == wanted) return code;
    }
    if (auto fallback = ansiKeyCodes().find(wanted); fallback != ansiKeyCodes().end()) {
        return fallback->second;
    }
    // 0 is also the first code scanned, so callers cannot tell a miss from a match on that key.
    return 0;
}

std::optional<std::string> KeyboardLayout::menuKeyEquivalent(std::uint32_t keyCode) {
    // The arrows are in namedKeys() too, so this lookup must come before the check below, which
    // would give them no equivalent.
    if (auto function = menuFunctionKeys().find(keyCode); function != menuFunctionKeys().end()) {
        return function->second;
    }
    if (namedKeys().count(keyCode)) return std::nullopt;
    if (auto typed = storedKeyCharacter(keyCode)) return lowercased(*typed);
    return std::nullopt;
}

}  // namespace ovra
