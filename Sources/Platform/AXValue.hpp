#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "Foundation/Geometry.hpp"
#include "Platform/AXError.hpp"
#include "Platform/AXUIElement.hpp"

namespace ovra::platform {

enum class AXValueKind { text, boolean, number, point, size, element, list, error };

// One attribute value as the accessibility interface hands it over: a typed value whose kind
// the caller must check. The error kind stands in the place of an attribute that failed in a
// multiple-attribute read.
class AXValue {
public:
    using List = std::vector<AXValue>;

    static AXValue text(std::string text);
    static AXValue boolean(bool value);
    static AXValue number(double value);
    static AXValue point(Point point);
    static AXValue size(Size size);
    static AXValue element(AXUIElement element);
    static AXValue list(List items);
    static AXValue error(AXError code);

    AXValueKind kind() const;

    // Each none (or null) unless the value is of that kind.
    std::optional<std::string> asText() const;
    std::optional<bool> asBoolean() const;
    std::optional<double> asNumber() const;
    std::optional<Point> asPoint() const;
    std::optional<Size> asSize() const;
    std::optional<AXUIElement> asElement() const;
    const List* asList() const;
    std::optional<AXError> asError() const;

    friend bool operator==(const AXValue& a, const AXValue& b);

private:
    struct ErrorCode {
        AXError code;
        friend bool operator==(const ErrorCode&, const ErrorCode&) = default;
    };
    using Storage = std::variant<std::string, bool, double, Point, Size, AXUIElement, List, ErrorCode>;
    template <std::size_t Index, typename Argument>
    AXValue(std::in_place_index_t<Index> index, Argument&& argument)
        : storage_(index, std::forward<Argument>(argument)) {}

    Storage storage_;
};

}  // namespace ovra::platform
