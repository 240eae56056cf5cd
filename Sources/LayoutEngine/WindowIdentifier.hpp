#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "Foundation/JsonParser.hpp"
#include "Foundation/JsonReader.hpp"

namespace ovra {

// The system's own identifier of a managed window. The engine allocates them; the layout model
// only stores and compares them.
struct WindowIdentifier {
    std::uint32_t rawValue = 0;

    constexpr WindowIdentifier() = default;
    constexpr explicit WindowIdentifier(std::uint32_t rawValue) : rawValue(rawValue) {}

    // The decimal digits of the raw value.
    std::string description() const;

    // {"rawValue": n}; decoding requires that key holding an unsigned 32-bit number.
    Json toJson() const;
    static WindowIdentifier fromJson(const JsonReader& reader);

    friend bool operator==(const WindowIdentifier&, const WindowIdentifier&) = default;
    friend auto operator<=>(const WindowIdentifier&, const WindowIdentifier&) = default;
};

}  // namespace ovra

template <>
struct std::hash<ovra::WindowIdentifier> {
    std::size_t operator()(const ovra::WindowIdentifier& window) const noexcept {
        return std::hash<std::uint32_t>()(window.rawValue);
    }
};
