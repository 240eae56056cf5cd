#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace ovra {

using Json = nlohmann::json;                // objects sorted by key
using OrderedJson = nlohmann::ordered_json;  // objects in insertion order

struct JsonParseLimits {
    std::size_t maximumBytes = 16 * 1024 * 1024;
    int maximumDepth = 64;
};

// Parses outside input. Refuses (with a one-line reason) invalid JSON, invalid UTF-8, numbers
// too large for a double (1e999), nesting deeper than the limit and input larger than the limit.
// A top-level scalar ("fragment") is accepted; callers that need an object check the type.
struct JsonParseResult {
    std::optional<Json> value;
    std::string error;  // empty on success
};

JsonParseResult parseJson(std::string_view text, JsonParseLimits limits = {});
JsonParseResult parseOrderedJsonInto(std::string_view text, OrderedJson& out,
                                     JsonParseLimits limits = {});

}  // namespace ovra
