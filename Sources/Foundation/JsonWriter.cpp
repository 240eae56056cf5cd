#include "Foundation/JsonWriter.hpp"

#include <cmath>
#include <cstdint>

#include "Foundation/DecodingError.hpp"

namespace ovra {
namespace {

// Largest magnitude below which every integral double is exactly an int64.
constexpr double exactIntegerLimit = 9007199254740992.0;  // 2^53

template <typename BasicJson>
void normaliseNumbers(BasicJson& value) {
    if (value.is_number_float()) {
        const double number = value.template get<double>();
        if (!std::isfinite(number)) {
            throw EncodingError("A number that is not finite cannot be written as JSON.");
        }
        if (std::trunc(number) == number && std::abs(number) < exactIntegerLimit) {
            value = static_cast<std::int64_t>(number);
        }
        return;
    }
    if (value.is_structured()) {
        for (auto& element : value) normaliseNumbers(element);
    }
}

template <typename BasicJson>
std::string write(const BasicJson& value, JsonWriteOptions options) {
    BasicJson copy = value;
    normaliseNumbers(copy);
    return copy.dump(options.indent, ' ', /*ensure_ascii=*/false,
                     nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string writeJson(const Json& value, JsonWriteOptions options) { return write(value, options); }

std::string writeJson(const OrderedJson& value, JsonWriteOptions options) {
    return write(value, options);
}

}  // namespace ovra
