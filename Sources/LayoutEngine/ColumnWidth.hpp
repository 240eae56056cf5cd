#pragma once

#include "Foundation/JsonParser.hpp"
#include "Foundation/JsonReader.hpp"

namespace ovra {

// The width rule of a column: a proportion of the viewport or a width in points. No range check
// at construction; the strip geometry turns the rule into points and clamps.
struct ColumnWidth {
    enum class Kind { proportion, fixed };

    Kind kind = Kind::proportion;
    double value = 0;

    static constexpr ColumnWidth proportion(double fraction) { return {Kind::proportion, fraction}; }
    static constexpr ColumnWidth fixed(double points) { return {Kind::fixed, points}; }

    bool isProportion() const { return kind == Kind::proportion; }
    bool isFixed() const { return kind == Kind::fixed; }

    // {"proportion": {"_0": 0.5}} or {"fixed": {"_0": 640}}. Decoding looks only at those two
    // keys and needs exactly one of them ("Invalid number of keys found, expected one.").
    Json toJson() const;
    static ColumnWidth fromJson(const JsonReader& reader);

    // Equal when the case and the payload are equal: proportion(0.5) differs from fixed(0.5).
    friend bool operator==(const ColumnWidth&, const ColumnWidth&) = default;
};

}  // namespace ovra
