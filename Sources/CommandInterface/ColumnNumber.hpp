/*
 * Wraps an integer known to lie in 1 to 9, so code that holds one needs no further range check.
 * Values come from `make`, which tests its argument, or from `all`, which lists literals; both end
 * in the private constructor, which tests nothing. The hash at the end lets the type serve as a
 * key in unordered containers.
 */
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace ovra {

// The column a numbered command names, always 1 to 9 (one per digit key).
class ColumnNumber {
public:
    struct ClosedRange {
        std::int64_t lowerBound;
        std::int64_t upperBound;
        // Both ends are included: 1 and 9 pass, 0 and 10 do not.
        constexpr bool contains(std::int64_t value) const { return value >= lowerBound && value <= upperBound; }
    };

    static constexpr ClosedRange range{1, 9};

    // None for a value outside 1...9.
    static constexpr std::optional<ColumnNumber> make(std::int64_t value) {
        if (!range.contains(value)) return std::nullopt;
        return ColumnNumber(value);
    }

    // 1, 2, ..., 9.
    static constexpr std::array<ColumnNumber, 9> all() {
        return {ColumnNumber(1), ColumnNumber(2), ColumnNumber(3), ColumnNumber(4), ColumnNumber(5),
                ColumnNumber(6), ColumnNumber(7), ColumnNumber(8), ColumnNumber(9)};
    }

    constexpr std::int64_t value() const { return value_; }
    // The 0-based column index.
    constexpr std::int64_t index() const { return value_ - 1; }
    std::string description() const { return std::to_string(value_); }

    friend constexpr bool operator==(const ColumnNumber&, const ColumnNumber&) = default;
    friend constexpr auto operator<=>(const ColumnNumber&, const ColumnNumber&) = default;

private:
    // Unchecked, so a new caller inside the class must establish the range first.
    constexpr explicit ColumnNumber(std::int64_t value) : value_(value) {}

    std::int64_t value_;
};

}  // namespace ovra

template <>
struct std::hash<ovra::ColumnNumber> {
    std::size_t operator()(const ovra::ColumnNumber& number) const noexcept {
        // Hashes the one field that == compares, so equal numbers hash alike.
        return std::hash<std::int64_t>()(number.value());
    }
};
