#include "Foundation/JsonParser.hpp"

namespace ovra {
namespace {

struct LimitExceeded {
    std::string reason;
};

// The library's value builder, refusing to open a container deeper than the limit. (Its
// parser with a callback would do the same, but it looks through the whole enclosing array
// every time an object ends, which makes a batch of many objects quadratic.)
template <typename BasicJson>
class DepthLimitedBuilder : public nlohmann::detail::json_sax_dom_parser<BasicJson> {
    using Base = nlohmann::detail::json_sax_dom_parser<BasicJson>;

public:
    DepthLimitedBuilder(BasicJson& result, int maximumDepth) : Base(result, /*allow_exceptions=*/true), maximumDepth_(maximumDepth) {}

    bool start_object(std::size_t elements) {
        enter();
        return Base::start_object(elements);
    }
    bool end_object() {
        --depth_;
        return Base::end_object();
    }
    bool start_array(std::size_t elements) {
        enter();
        return Base::start_array(elements);
    }
    bool end_array() {
        --depth_;
        return Base::end_array();
    }

private:
    void enter() {
        if (++depth_ > maximumDepth_) {
            throw LimitExceeded{"The JSON text is nested deeper than " + std::to_string(maximumDepth_) + " levels."};
        }
    }

    int maximumDepth_;
    int depth_ = 0;
};

template <typename BasicJson>
JsonParseResult parseInto(std::string_view text, BasicJson& out, JsonParseLimits limits) {
    if (text.size() > limits.maximumBytes) {
        return {std::nullopt, "The JSON text is larger than " +
                                  std::to_string(limits.maximumBytes) + " bytes."};
    }
    try {
        BasicJson value;
        DepthLimitedBuilder<BasicJson> builder(value, limits.maximumDepth);
        if (!BasicJson::sax_parse(text.begin(), text.end(), &builder)) return {std::nullopt, "The text is not valid JSON."};
        out = std::move(value);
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
