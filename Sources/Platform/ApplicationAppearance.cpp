#include "Platform/ApplicationAppearance.hpp"

#include <array>
#include <cctype>

namespace ovra::platform {

std::uint32_t applicationColor(std::string_view identity) {
    static constexpr std::array<std::uint32_t, 8> palette = {0xFF4C7EDB, 0xFFE0703C, 0xFF3FA45B, 0xFF9A5BC9,
                                                             0xFFD64F6A, 0xFF2E9EA8, 0xFFC9A227, 0xFF6B7280};
    // FNV-1a: stable across runs and platforms, unlike std::hash.
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : identity) {
        hash ^= c;
        hash *= 16777619u;
    }
    return palette[hash % palette.size()];
}

std::string applicationIconLetter(std::string_view name) {
    if (name.empty()) return "?";
    const unsigned char first = static_cast<unsigned char>(name.front());
    if (first < 0x80) return std::string(1, static_cast<char>(std::toupper(first)));
    // The whole first UTF-8 sequence, so a name never yields half a character.
    std::size_t length = 1;
    while (length < name.size() && length < 4 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) ++length;
    return std::string(name.substr(0, length));
}

}  // namespace ovra::platform
