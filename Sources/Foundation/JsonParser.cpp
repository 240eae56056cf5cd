#include "Foundation/JsonParser.hpp"

namespace ovra {
namespace {

struct LimitExceeded {
    std::string reason;
};

template <typename BasicJson>
JsonParseResult parseInto(std::string_view text, BasicJson& out, JsonParseLimits limits) {
    if (text.size() > limits.maximumBytes) {
        return {std::nullopt, "The JSON text is larger than " +
                                  std::to_string(limits.maximumBytes) + " bytes."};
    }
    auto guard = [&](int depth, typename BasicJson::parse_event_t event, BasicJson&) {
        using Event = typename BasicJson::parse_event_t;
        if ((event == Event::object_start || event == Event::array_start) &&
            depth >= limits.maximumDepth) {
            throw LimitExceeded{"The JSON text is nested deeper than " +
                                std::to_string(limits.maximumDepth) + " levels."};
        }
        return true;
    };
    try {
        out = BasicJson::parse(text.begin(), text.end(), guard, /*allow_exceptions=*/true);
    } catch (const LimitExceeded& error) {
        return {std::nullopt, error.reason};
    } catch (const nlohmann::json::exception&) {
        // Includes numbers that overflow a double (1e999) and invalid UTF-8.
        return {std::nullopt, "The text is not valid JSON."};
    }
    return {Json(), ""};
}

}  // namespace

JsonParseResult parseJson(std::string_view text, JsonParseLimits limits) {
    Json value;
    auto result = parseInto(text, value, limits);
    if (result.error.empty()) result.value = std::move(value);
    return result;
}

JsonParseResult parseOrderedJsonInto(std::string_view text, OrderedJson& out,
                                     JsonParseLimits limits) {
    auto result = parseInto(text, out, limits);
    result.value.reset();
    return result;
}

}  // namespace ovra
