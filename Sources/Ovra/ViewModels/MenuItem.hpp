#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CommandInterface/Command.hpp"
#include "Ovra/Input/KeyCombination.hpp"

namespace ovra {

struct Menu;

// One entry of a menu as plain data, drawn by whatever shows the menu (a QMenu, the desktop
// window's status item) and activated through `activate`.
struct MenuItem {
    enum class Kind { item, separator, sectionHeader };

    Kind kind = Kind::item;
    std::string title;
    bool isEnabled = true;
    // The key that chooses the item while the menu is open, with the modifiers of
    // `keyEquivalentModifierMask` (the four ModifierFlags bits); empty for none.
    std::string keyEquivalent;
    std::uint64_t keyEquivalentModifierMask = ModifierFlags::command;
    // The command a command item stands for.
    std::optional<Command> representedCommand;
    // Receives the item chosen; none for an item without action.
    std::function<void(const MenuItem&)> action;
    std::shared_ptr<Menu> submenu;

    static MenuItem separator();
    static MenuItem sectionHeader(std::string title);

    // The key equivalent as the menu shows it at the item's right edge: the modifier symbols in
    // the order ⌃ ⌥ ⇧ ⌘, then the key (an arrow for the arrow keys' function-key characters,
    // a letter in capitals); empty without a key equivalent.
    std::string shortcutText() const;

    // Runs the action as choosing the item does: only for an enabled item that has one.
    // True when it ran.
    bool activate() const;
};

}  // namespace ovra
