#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace ovra {

// One Space of one display; never written to a file.
struct SpaceKey {
    std::string displayUUID;
    std::uint64_t space = 0;

    friend bool operator==(const SpaceKey&, const SpaceKey&) = default;
    friend auto operator<=>(const SpaceKey&, const SpaceKey&) = default;
};

}  // namespace ovra

template <>
struct std::hash<ovra::SpaceKey> {
    std::size_t operator()(const ovra::SpaceKey& key) const noexcept {
        return std::hash<std::string>()(key.displayUUID) * 31 + std::hash<std::uint64_t>()(key.space);
    }
};
