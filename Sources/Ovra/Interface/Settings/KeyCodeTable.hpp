#pragma once

#include <QKeyEvent>

#include <cstdint>
#include <optional>

namespace ovra {

// Reads Qt key events as the virtual key codes and modifier flags of the key combinations.
// The key is found from Qt's key (the offscreen platform reports no native key code), on the
// ANSI layout's positions.
struct KeyCodeTable {
    // The virtual key code of a Qt key; none for keys without one (modifier keys among them).
    static std::optional<std::uint32_t> keyCode(int qtKey, bool isKeypad = false);
    // Control, Option (Alt), Shift and Command (Meta) as modifier flags.
    static std::uint64_t modifierFlags(Qt::KeyboardModifiers modifiers);
    // Shift, Control, Alt, Meta, Caps Lock and the like, which alone end no recording.
    static bool isModifierKey(int qtKey);
};

}  // namespace ovra
