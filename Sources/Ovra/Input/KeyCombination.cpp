/*
 * Turns a shortcut into the labels shown for it and converts it to and from JSON; the last label
 * is looked up at each call, so it follows the current keyboard layout.
 */
#include "Ovra/Input/KeyCombination.hpp"

#include "Ovra/Input/KeyboardLayout.hpp"

namespace ovra {

std::vector<std::string> KeyCombination::keyNames() const {
    static const std::pair<std::uint64_t, const char*> symbols[] = {
        {ModifierFlags::control, "⌃"},
        {ModifierFlags::option, "⌥"},
        {ModifierFlags::shift, "⇧"},
        {ModifierFlags::command, "⌘"},
    };
    std::vector<std::string> names;
    for (const auto& [flag, symbol] : symbols) {
        // Modifiers 0x120000 give ⇧ and then ⌘: the table's order decides, not the bit values.
        if ((modifiers & flag) == flag) names.emplace_back(symbol);
    }
    names.push_back(KeyboardLayout::name(keyCode));
    return names;
}

Json KeyCombination::toJson() const { return Json{{"keyCode", keyCode}, {"modifiers", modifiers}}; }

KeyCombination KeyCombination::fromJson(const JsonReader& reader) {
    return KeyCombination{reader["keyCode"].uint32(), reader["modifiers"].uint64()};
}

}  // namespace ovra
