#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Foundation/JsonParser.hpp"
#include "Foundation/JsonReader.hpp"

namespace ovra {

// The modifier-flag bits of the platform's event model. Other bits may be present in stored
// combinations and are ignored.
struct ModifierFlags {
    static constexpr std::uint64_t shift = 0x20000;
    static constexpr std::uint64_t control = 0x40000;
    static constexpr std::uint64_t option = 0x80000;
    static constexpr std::uint64_t command = 0x100000;
};

// One shortcut: a physical key (its virtual key code) and the modifier keys held with it.
struct KeyCombination {
    std::uint32_t keyCode = 0;
    std::uint64_t modifiers = 0;

    // One symbol per modifier held, in the order ⌃ ⌥ ⇧ ⌘, then the key's name on the current
    // keyboard layout.
    std::vector<std::string> keyNames() const;

    // {"keyCode": n, "modifiers": n}. Decoding requires both keys as whole numbers in range.
    Json toJson() const;
    static KeyCombination fromJson(const JsonReader& reader);

    friend bool operator==(const KeyCombination&, const KeyCombination&) = default;
    friend auto operator<=>(const KeyCombination&, const KeyCombination&) = default;
};

}  // namespace ovra

template <>
struct std::hash<ovra::KeyCombination> {
    std::size_t operator()(const ovra::KeyCombination& combination) const noexcept {
        const std::size_t first = std::hash<std::uint32_t>()(combination.keyCode);
        return first ^ (std::hash<std::uint64_t>()(combination.modifiers) + 0x9E3779B97F4A7C15ULL +
                        (first << 6) + (first >> 2));
    }
};
