/*
 * Turns a menu item's key equivalent into display text, builds the two inert kinds of row, and
 * runs an item's action. Separators and section headers are made disabled, so activate() refuses
 * them by kind as well as by state.
 */
#include "Ovra/Interface/MenuItem.hpp"

#include <map>

namespace ovra {

namespace {

// The function-key characters of arrow key equivalents, drawn as arrows.
const std::map<std::string, std::string>& arrowKeys() {
    static const std::map<std::string, std::string> table = {
        {"\uF700", "↑"}, {"\uF701", "↓"}, {"\uF702", "←"}, {"\uF703", "→"}};
    return table;
}

}  // namespace

// Modifiers come out in the fixed order of the table, whatever the mask's bit order: "s" with
// command and shift gives "⇧⌘S". An empty key gives empty text even when modifiers are set.
std::string MenuItem::shortcutText() const {
    if (keyEquivalent.empty()) return "";
    std::string text;
    const std::pair<std::uint64_t, const char*> symbols[] = {{ModifierFlags::control, "⌃"},
                                                             {ModifierFlags::option, "⌥"},
                                                             {ModifierFlags::shift, "⇧"},
                                                             {ModifierFlags::command, "⌘"}};
    for (const auto& [flag, symbol] : symbols) {
        if (keyEquivalentModifierMask & flag) text += symbol;
    }
    if (auto arrow = arrowKeys().find(keyEquivalent); arrow != arrowKeys().end()) return text + arrow->second;
    // Bytes outside a to z pass unchanged, which keeps multi-byte UTF-8 characters intact.
    for (char character : keyEquivalent) {
        text += (character >= 'a' && character <= 'z') ? static_cast<char>(character - 'a' + 'A') : character;
    }
    return text;
}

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

bool MenuItem::activate() const {
    if (kind != Kind::item || !isEnabled || !action) return false;
    // A copy: the action may rebuild the menu that holds this item.
    const MenuItem chosen = *this;
    chosen.action(chosen);
    return true;
}

}  // namespace ovra
