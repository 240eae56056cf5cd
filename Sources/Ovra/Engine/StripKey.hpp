#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "Foundation/JsonParser.hpp"
#include "Foundation/JsonReader.hpp"
#include "Ovra/Engine/SpaceKey.hpp"

namespace ovra {

// The key of every strip: one workspace of one Space of one display. The Space is the number our
// own Space beacons gave it, not an identifier of the operating system.
struct StripKey {
    std::string displayUUID;
    std::uint64_t space = 0;
    // 0-based.
    int workspace = 0;

    SpaceKey spaceKey() const { return {displayUUID, space}; }

    // {"displayUUID": text, "space": n, "workspace": n}, always all three keys. Reading requires
    // "displayUUID" and "space"; a missing "workspace" reads as 0; other keys are ignored.
    Json toJson() const;
    static StripKey fromJson(const JsonReader& reader);

    friend bool operator==(const StripKey&, const StripKey&) = default;
    friend auto operator<=>(const StripKey&, const StripKey&) = default;
};

}  // namespace ovra

template <>
struct std::hash<ovra::StripKey> {
    std::size_t operator()(const ovra::StripKey& key) const noexcept {
        std::size_t result = std::hash<std::string>()(key.displayUUID);
        result = result * 31 + std::hash<std::uint64_t>()(key.space);
        return result * 31 + std::hash<int>()(key.workspace);
    }
};
