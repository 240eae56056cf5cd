#pragma once

#include <string>
#include <string_view>

#include "Foundation/JsonParser.hpp"

namespace ovra {

// A camel-case key in snake case, word by word: "innerGap" -> "inner_gap",
// "displayUUID" -> "display_uuid", "myURLValue" -> "my_url_value".
std::string snakeCased(std::string_view key);

// The value with the keys of every object, at every level, in snake case. Converts in place:
// pass an rvalue to spare the copy.
Json withSnakeCaseKeys(Json value);

}  // namespace ovra
