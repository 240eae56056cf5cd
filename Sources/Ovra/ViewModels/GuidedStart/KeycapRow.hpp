#pragma once

#include <optional>
#include <string>
#include <vector>

#include "CommandInterface/Command.hpp"
#include "Ovra/Input/KeyCombination.hpp"
#include "Ovra/Preferences/Preferences.hpp"

namespace ovra {

// The key caps of one key combination, or "No shortcut" without one.
struct KeycapRow {
    static constexpr const char* noShortcut = "No shortcut";

    std::optional<KeyCombination> combination;
    bool isLit = false;

    // The command's first binding; none when it has none.
    static std::optional<KeyCombination> shownCombination(const Preferences& preferences, const Command& command);
    // One name per key cap: modifier symbols in the order ⌃ ⌥ ⇧ ⌘, then the key's name; empty
    // without a combination.
    std::vector<std::string> keyNames() const;
};

}  // namespace ovra
