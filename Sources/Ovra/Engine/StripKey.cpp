/*
 * Converts a strip's key to a flat JSON object and back; both directions must use the same names,
 * or stored keys become unreadable.
 */
#include "Ovra/Engine/StripKey.hpp"

namespace ovra {

Json StripKey::toJson() const {
    return Json{{"displayUUID", displayUUID}, {"space", space}, {"workspace", workspace}};
}

StripKey StripKey::fromJson(const JsonReader& reader) {
    StripKey key;
    key.displayUUID = reader["displayUUID"].string();
    key.space = reader["space"].uint64();
    if (auto workspace = reader.optional("workspace")) key.workspace = workspace->integer();
    return key;
}

}  // namespace ovra
