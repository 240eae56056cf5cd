#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "Foundation/JsonParser.hpp"
#include "Foundation/JsonReader.hpp"

namespace ovra {

// How a column with several windows shows them: one above the other by their height shares, or
// each taking the whole column below a tab bar.
enum class ColumnPresentation { stacked, tabbed };

inline constexpr std::array<ColumnPresentation, 2> allColumnPresentations = {
    ColumnPresentation::stacked, ColumnPresentation::tabbed};

// "stacked" or "tabbed".
std::string_view rawValue(ColumnPresentation presentation);
std::optional<ColumnPresentation> columnPresentationFromRawValue(std::string_view text);

// The raw text; any other text fails decoding.
Json toJson(ColumnPresentation presentation);
ColumnPresentation columnPresentationFromJson(const JsonReader& reader);

}  // namespace ovra
