#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "Foundation/JsonParser.hpp"
#include "Foundation/JsonReader.hpp"

namespace ovra {

// When revealing the focused column centres it: never, only when it does not fit where it is,
// or always.
enum class CenteringMode { never, onOverflow, always };

inline constexpr std::array<CenteringMode, 3> allCenteringModes = {
    CenteringMode::never, CenteringMode::onOverflow, CenteringMode::always};

// "never", "onOverflow" or "always".
std::string_view rawValue(CenteringMode mode);
std::optional<CenteringMode> centeringModeFromRawValue(std::string_view text);

// The raw text (a stored setting); any other text fails decoding.
Json toJson(CenteringMode mode);
CenteringMode centeringModeFromJson(const JsonReader& reader);

}  // namespace ovra
