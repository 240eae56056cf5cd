#include "LayoutEngine/ColumnWidth.hpp"

namespace ovra {
namespace {

constexpr const char* proportionKey = "proportion";
constexpr const char* fixedKey = "fixed";

}  // namespace

Json ColumnWidth::toJson() const {
    return Json{{isProportion() ? proportionKey : fixedKey, Json{{"_0", value}}}};
}

ColumnWidth ColumnWidth::fromJson(const JsonReader& reader) {
    if (!reader.json().is_object()) reader.failTypeMismatch("Dictionary");
    // Other keys are ignored; the case is the one of the two known keys that is present.
    const bool hasProportion = reader.contains(proportionKey);
    const bool hasFixed = reader.contains(fixedKey);
    if (hasProportion == hasFixed) {
        throw DecodingError(DecodingError::Kind::typeMismatch, reader.codingPath(),
                            "Invalid number of keys found, expected one.");
    }
    if (hasProportion) return proportion(reader[proportionKey]["_0"].number());
    return fixed(reader[fixedKey]["_0"].number());
}

}  // namespace ovra
