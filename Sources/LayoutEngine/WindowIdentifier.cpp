/*
 * Converts window identifiers to text, and to and from JSON.
 */
#include "LayoutEngine/WindowIdentifier.hpp"

namespace ovra {

std::string WindowIdentifier::description() const { return std::to_string(rawValue); }

Json WindowIdentifier::toJson() const { return Json{{"rawValue", rawValue}}; }

WindowIdentifier WindowIdentifier::fromJson(const JsonReader& reader) {
    // The key must match the one toJson writes.
    return WindowIdentifier(reader["rawValue"].uint32());
}

}  // namespace ovra
