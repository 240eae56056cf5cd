/*
 * Turns a JSON value into text in two steps: integral doubles are first replaced by integers, then
 * the library prints the tree. The overloads for constant values look before they copy, so a
 * document with nothing to change is printed directly. The overloads for expiring values rewrite
 * the numbers in the caller's own tree.
 */
#include "Foundation/JsonWriter.hpp"

#include <cmath>
#include <cstdint>

#include "Foundation/DecodingError.hpp"

namespace ovra {

// False for NaN and the infinities. Negative zero passes and therefore loses its sign when cast to
// an integer.
bool isWrittenAsInteger(double number) {
    // Largest magnitude below which every integral double is exactly an int64.
    constexpr double exactIntegerLimit = 9007199254740992.0;  // 2^53
    // The limit is exclusive: 2^53 itself stays a double, since from there on neighbouring
    // integers can share one double.
    return std::trunc(number) == number && std::abs(number) < exactIntegerLimit;
}

namespace {

// Recurses through arrays and objects, changing values in place. If it throws, numbers visited
// earlier have already been changed.
template <typename BasicJson>
void normaliseNumbers(BasicJson& value) {
    if (value.is_number_float()) {
        const double number = value.template get<double>();
        if (!std::isfinite(number)) {
            throw EncodingError("A number that is not finite cannot be written as JSON.");
        }
        if (isWrittenAsInteger(number)) {
            value = static_cast<std::int64_t>(number);
        }
        return;
    }
    if (value.is_structured()) {
        for (auto& element : value) normaliseNumbers(element);
    }
}

// Whether writing must change a number first: an integral double, written without ".0", or
// one that is not finite, refused. Most documents have neither and are written as they stand.
template <typename BasicJson>
bool needsNormalising(const BasicJson& value) {
    // A non-finite number answers true so that `normaliseNumbers` gets to throw; the library alone
    // would print it as null.
    if (value.is_number_float()) {
        const double number = value.template get<double>();
        return !std::isfinite(number) || isWrittenAsInteger(number);
    }
    if (value.is_structured()) {
        for (const auto& element : value) {
            if (needsNormalising(element)) return true;
        }
    }
    return false;
}

// Characters outside ASCII stay as UTF-8. Without the `replace` handler the library would throw on
// invalid UTF-8.
template <typename BasicJson>
std::string dump(const BasicJson& value, JsonWriteOptions options) {
    return value.dump(options.indent, ' ', /*ensure_ascii=*/false, nlohmann::json::error_handler_t::replace);
}

template <typename BasicJson>
std::string write(const BasicJson& value, JsonWriteOptions options) {
    if (!needsNormalising(value)) return dump(value, options);
    BasicJson copy = value;
    normaliseNumbers(copy);
    return dump(copy, options);
}

template <typename BasicJson>
std::string writeInPlace(BasicJson& value, JsonWriteOptions options) {
    normaliseNumbers(value);
    return dump(value, options);
}

}  // namespace

std::string writeJson(const Json& value, JsonWriteOptions options) { return write(value, options); }

std::string writeJson(const OrderedJson& value, JsonWriteOptions options) {
    return write(value, options);
}

std::string writeJson(Json&& value, JsonWriteOptions options) { return writeInPlace(value, options); }

std::string writeJson(OrderedJson&& value, JsonWriteOptions options) { return writeInPlace(value, options); }

}  // namespace ovra
