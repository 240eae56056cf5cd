/*
 * Builds the special kinds of menu entry, writes out an item's shortcut and runs its action.
 * Separators and section headers are created disabled, and activate() also refuses them by kind,
 * so enabling one later does not make it choosable.
 */
#include "Ovra/ViewModels/MenuItem.hpp"

#include <map>

#include "Foundation/UnicodeText.hpp"

namespace ovra {

namespace {

// The menu's function-key characters of the arrow keys, as a menu draws them.
const std::map<std::string, std::string>& functionKeySymbols() {
    // The keys are UTF-8 strings, because shortcutText() looks up the whole keyEquivalent.
    static const std::map<std::string, std::string> symbols = {
        {utf8(0xF700), "↑"}, {utf8(0xF701), "↓"}, {utf8(0xF702), "←"}, {utf8(0xF703), "→"}};
    return symbols;
}

}  // namespace

MenuItem MenuItem::separator() {
    MenuItem item;
    item.kind = Kind::separator;
    item.isEnabled = false;
    return item;
}

MenuItem MenuItem::sectionHeader(std::string title) {
    MenuItem item;
    item.kind = Kind::sectionHeader;
    item.title = std::move(title);
    item.isEnabled = false;
    return item;
}

std::string MenuItem::shortcutText() const {
    if (keyEquivalent.empty()) return "";
    std::string text;
    if (keyEquivalentModifierMask & ModifierFlags::control) text += "⌃";
    if (keyEquivalentModifierMask & ModifierFlags::option) text += "⌥";
    if (keyEquivalentModifierMask & ModifierFlags::shift) text += "⇧";
    if (keyEquivalentModifierMask & ModifierFlags::command) text += "⌘";
    const auto symbol = functionKeySymbols().find(keyEquivalent);
    // An "s" with shift and command becomes "⇧⌘S"; U+F700 with command becomes "⌘↑".
    return text + (symbol != functionKeySymbols().end() ? symbol->second : uppercased(keyEquivalent));
}

bool MenuItem::activate() const {
    // An empty std::function would throw when called, so a missing action is ruled out here.
    if (kind != Kind::item || !isEnabled || !action) return false;
    // A copy: the action may rebuild the menu that holds this item.
    const MenuItem chosen = *this;
    chosen.action(chosen);
    return true;
}

}  // namespace ovra
