#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ovra::x11 {

// The virtual key codes of the bindings name positions on the keyboard (0 is the key in the
// "A" position), and so do XKB key names ("AC01"): the table between them lets every layout
// type what it types at that position, as the bindings expect.
struct MacKeyPositions {
    // The XKB name of the key at that position; none for codes without a key here.
    static std::optional<std::string_view> keyName(std::uint32_t keyCode);
    // The code of the key with that XKB name; none for keys the bindings cannot name.
    static std::optional<std::uint32_t> keyCode(std::string_view keyName);
    // Every code the table knows, ascending.
    static const std::uint32_t* begin();
    static const std::uint32_t* end();
};

}  // namespace ovra::x11
