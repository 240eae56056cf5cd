#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "CommandInterface/Command.hpp"
#include "Ovra/Input/KeyCombination.hpp"

namespace ovra {

// The built-in shortcuts: every command gets one or more combinations, all holding control
// and option. Letters and punctuation are looked up on the current keyboard layout (the key
// that types "h", wherever it is); arrows, page keys and digits are fixed key codes.
struct DefaultBindings {
    // The top-row digit keys 1 to 9, paired in order with the column numbers.
    static constexpr std::array<std::uint32_t, 9> digitKeyCodes = {18, 19, 20, 21, 23, 22, 26, 28, 25};

    // Each command's combinations in the order they were added; reads the keyboard layout.
    static std::map<Command, std::vector<KeyCombination>> make();
};

}  // namespace ovra
