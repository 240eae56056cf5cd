/*
 * Checks the form of an address by its characters alone, without opening or looking up anything.
 */
#include "Ovra/ViewModels/GuidedStart/SetupActions.hpp"

#include <cctype>
#include <string_view>

namespace ovra {

bool SetupActions::isAddress(const std::string& text) {
    const auto colon = text.find(':');
    // Both sides of the first colon must be non-empty: ":x" and "x:" fail, "x:y" passes.
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
    // The cast matters because std::isalpha is undefined for negative values other than EOF.
    if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    for (std::size_t index = 1; index < colon; ++index) {
        const char c = text[index];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    static constexpr std::string_view allowed = "-._~:/?#[]@!$&'()*+,;=%";
    for (std::size_t index = colon + 1; index < text.size(); ++index) {
        const char c = text[index];
        if (std::isalnum(static_cast<unsigned char>(c))) continue;
        if (allowed.find(c) == std::string_view::npos) return false;
    }
    return true;
}

}  // namespace ovra
