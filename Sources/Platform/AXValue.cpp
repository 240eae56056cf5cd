/*
 * Builds and reads a tagged value kept in one variant. The variant's index is the only record of
 * the kind: a factory stores at a fixed index, kind() translates that index, and the matching
 * getter tests the same one. The order of alternatives in Storage, the factories, the switch and
 * the getters must therefore change together.
 */
#include "Platform/AXValue.hpp"

namespace ovra::platform {

AXValue AXValue::text(std::string text) { return AXValue(std::in_place_index<0>, std::move(text)); }
AXValue AXValue::boolean(bool value) { return AXValue(std::in_place_index<1>, value); }
AXValue AXValue::number(double value) { return AXValue(std::in_place_index<2>, value); }
AXValue AXValue::point(Point point) { return AXValue(std::in_place_index<3>, point); }
AXValue AXValue::size(Size size) { return AXValue(std::in_place_index<4>, size); }
AXValue AXValue::element(AXUIElement element) { return AXValue(std::in_place_index<5>, std::move(element)); }
AXValue AXValue::list(List items) { return AXValue(std::in_place_index<6>, std::move(items)); }
AXValue AXValue::error(AXError code) { return AXValue(std::in_place_index<7>, ErrorCode{code}); }

AXValueKind AXValue::kind() const {
    switch (storage_.index()) {
        case 0: return AXValueKind::text;
        case 1: return AXValueKind::boolean;
        case 2: return AXValueKind::number;
        case 3: return AXValueKind::point;
        case 4: return AXValueKind::size;
        case 5: return AXValueKind::element;
        case 6: return AXValueKind::list;
        // Index 7 lands here, and so would a variant left valueless by an exception, for which
        // asError still gives none.
        default: return AXValueKind::error;
    }
}

std::optional<std::string> AXValue::asText() const {
    if (auto value = std::get_if<0>(&storage_)) return *value;
    return std::nullopt;
}

std::optional<bool> AXValue::asBoolean() const {
    if (auto value = std::get_if<1>(&storage_)) return *value;
    return std::nullopt;
}

std::optional<double> AXValue::asNumber() const {
    if (auto value = std::get_if<2>(&storage_)) return *value;
    return std::nullopt;
}

std::optional<Point> AXValue::asPoint() const {
    if (auto value = std::get_if<3>(&storage_)) return *value;
    return std::nullopt;
}

std::optional<Size> AXValue::asSize() const {
    if (auto value = std::get_if<4>(&storage_)) return *value;
    return std::nullopt;
}

std::optional<AXUIElement> AXValue::asElement() const {
    if (auto value = std::get_if<5>(&storage_)) return *value;
    return std::nullopt;
}

// Points into this value's own storage instead of copying, so it must not be used after the value
// is destroyed or assigned to.
const AXValue::List* AXValue::asList() const { return std::get_if<6>(&storage_); }

std::optional<AXError> AXValue::asError() const {
    if (auto value = std::get_if<7>(&storage_)) return value->code;
    return std::nullopt;
}

// The variant compares the index before the contents, so number(1) differs from boolean(true). A
// NaN number is unequal even to itself.
bool operator==(const AXValue& a, const AXValue& b) { return a.storage_ == b.storage_; }

}  // namespace ovra::platform
