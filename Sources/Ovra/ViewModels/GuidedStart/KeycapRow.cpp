/*
 * Finds the key combination to show for a command; a command absent from the bindings and one with
 * an empty list both give none.
 */
#include "Ovra/ViewModels/GuidedStart/KeycapRow.hpp"

namespace ovra {

std::optional<KeyCombination> KeycapRow::shownCombination(const Preferences& preferences, const Command& command) {
    const auto bindings = preferences.commandBindings();
    const auto found = bindings.find(command);
    if (found == bindings.end() || found->second.empty()) return std::nullopt;
    return found->second.front();
}

std::vector<std::string> KeycapRow::keyNames() const {
    if (!combination) return {};
    return combination->keyNames();
}

}  // namespace ovra
