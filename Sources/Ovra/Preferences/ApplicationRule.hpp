#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "Foundation/JsonParser.hpp"
#include "Foundation/JsonReader.hpp"
#include "Foundation/UUID.hpp"

namespace ovra {

// A fixed behaviour for the windows of one application.
struct ApplicationRule {
    enum class Behavior {
        floating,   // "float": the application's windows float instead of being tiled
        fixedSlot,  // "fixedSlot": a new window becomes the column at position `slot`
    };
    static constexpr std::array<Behavior, 2> allBehaviors = {Behavior::floating, Behavior::fixedSlot};

    UUID id = UUID::random();
    std::string bundleIdentifier;
    Behavior behavior = Behavior::floating;
    // 1-based column position for `fixedSlot`. Stored as the user (or a damaged file) left it.
    std::int64_t slot = 1;

    // The 0-based column index of `slot`. The slot is raised to 1 before subtracting, so no
    // stored value can overflow here; the strip limits the index to its columns.
    std::int64_t slotIndex() const;

    static std::string rawValue(Behavior behavior);

    // {"id": UUID text, "bundleIdentifier": text, "behavior": "float" | "fixedSlot", "slot": n};
    // every key is required.
    Json toJson() const;
    static ApplicationRule fromJson(const JsonReader& reader);

    friend bool operator==(const ApplicationRule&, const ApplicationRule&) = default;
};

}  // namespace ovra

template <>
struct std::hash<ovra::ApplicationRule> {
    std::size_t operator()(const ovra::ApplicationRule& rule) const noexcept {
        std::size_t result = std::hash<ovra::UUID>()(rule.id);
        const auto combine = [&](std::size_t value) {
            result ^= value + 0x9E3779B97F4A7C15ULL + (result << 6) + (result >> 2);
        };
        combine(std::hash<std::string>()(rule.bundleIdentifier));
        combine(static_cast<std::size_t>(rule.behavior));
        combine(std::hash<std::int64_t>()(rule.slot));
        return result;
    }
};
