/*
 * Converts the centring mode to and from its stored text, with one switch as the source of the
 * spelling for both directions, so that writing and reading cannot drift apart.
 */
#include "LayoutEngine/CenteringMode.hpp"

#include <string>

namespace ovra {

std::string_view rawValue(CenteringMode mode) {
    switch (mode) {
        case CenteringMode::never: return "never";
        case CenteringMode::onOverflow: return "onOverflow";
        case CenteringMode::always: return "always";
    }
    return "never";
}

std::optional<CenteringMode> centeringModeFromRawValue(std::string_view text) {
    // The comparison is exact, so "Always" with a capital finds no mode.
    for (CenteringMode mode : allCenteringModes) {
        if (rawValue(mode) == text) return mode;
    }
    return std::nullopt;
}

Json toJson(CenteringMode mode) { return std::string(rawValue(mode)); }

CenteringMode centeringModeFromJson(const JsonReader& reader) {
    const std::string text = reader.string();
    if (auto mode = centeringModeFromRawValue(text)) return *mode;
    reader.failDataCorrupted("Cannot initialize CenteringMode from invalid String value " + text);
}

}  // namespace ovra
