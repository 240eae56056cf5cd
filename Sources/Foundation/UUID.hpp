#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ovra {

// A 128-bit universally unique identifier. Its text form is the standard one: 32 hexadecimal
// digits in groups of 8-4-4-4-12, written in upper case and read in either case.
struct UUID {
    std::array<std::uint8_t, 16> bytes{};

    // A fresh random (version 4) identifier.
    static UUID random();
    // None unless the text is exactly the standard form.
    static std::optional<UUID> fromString(std::string_view text);
    std::string uuidString() const;

    friend bool operator==(const UUID&, const UUID&) = default;
    friend auto operator<=>(const UUID&, const UUID&) = default;
};

}  // namespace ovra

template <>
struct std::hash<ovra::UUID> {
    std::size_t operator()(const ovra::UUID& uuid) const noexcept {
        std::size_t result = 0;
        for (auto byte : uuid.bytes) result = result * 131 + byte;
        return result;
    }
};
