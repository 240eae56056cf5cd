/*
 * Walks a schema and a value together, recursing into object members and array elements, and stops
 * at the first mismatch. The path grows on the way down, so a message starts with something like
 * $.strips[0].space. At one level the checks run in a fixed order: the schema's keywords, type,
 * enum, object members, then array elements. No state is kept, and a subschema is looked at only
 * when the value has a member or element for it.
 */
#pragma once

#include <cmath>
#include <optional>
#include <string>

#include "Foundation/JsonParser.hpp"

namespace ovra::test {

// Checks a JSON value against the subset of JSON Schema that the tools' output schemas use:
// type, properties, required, items, enum, additionalProperties (and description, ignored).
// Returns the first violation with its path, or none.
inline std::optional<std::string> schemaViolation(const Json& schema, const Json& value, const std::string& path = "$") {
    if (!schema.is_object()) return path + ": the schema is not an object";
    // A keyword outside the list is a violation even if the value would pass, so a constraint that
    // is not applied here cannot go unnoticed.
    for (const auto& [keyword, ignored] : schema.items()) {
        if (keyword != "type" && keyword != "properties" && keyword != "required" && keyword != "items" && keyword != "enum" &&
            keyword != "additionalProperties" && keyword != "description") {
            return path + ": unexpected keyword " + keyword;
        }
    }
    if (const auto type = schema.find("type"); type != schema.end()) {
        const auto name = type->get<std::string>();
        // A float without a fraction counts as an integer, so 2.0 passes and 2.5 does not. A type
        // name outside this chain matches nothing and is reported as a mismatch.
        const bool matches = name == "object"    ? value.is_object()
                             : name == "array"   ? value.is_array()
                             : name == "string"  ? value.is_string()
                             : name == "boolean" ? value.is_boolean()
                             : name == "number"  ? value.is_number()
                             : name == "integer" ? (value.is_number_integer() ||
                                                    (value.is_number_float() && std::trunc(value.get<double>()) == value.get<double>()))
                                                 : false;
        if (!matches) return path + ": expected " + name + ", found " + value.dump();
    }
    if (const auto allowed = schema.find("enum"); allowed != schema.end()) {
        bool found = false;
        for (const auto& candidate : *allowed) found = found || candidate == value;
        if (!found) return path + ": " + value.dump() + " is not one of " + allowed->dump();
    }
    if (value.is_object()) {
        const auto properties = schema.find("properties");
        if (const auto required = schema.find("required"); required != schema.end()) {
            // Presence is enough here: a member that is null counts as present, and its own schema
            // judges it below.
            for (const auto& key : *required) {
                if (!value.contains(key.get<std::string>())) return path + ": missing " + key.get<std::string>();
            }
        }
        for (const auto& [key, member] : value.items()) {
            const auto memberPath = path + "." + key;
            if (properties != schema.end() && properties->contains(key)) {
                if (auto violation = schemaViolation((*properties)[key], member, memberPath)) return violation;
                continue;
            }
            // A member that properties does not name passes when this keyword is absent or true,
            // is refused when it is false, and is otherwise checked against the schema given here.
            const auto additional = schema.find("additionalProperties");
            if (additional == schema.end()) continue;
            if (additional->is_boolean()) {
                if (!additional->get<bool>()) return memberPath + ": not allowed";
                continue;
            }
            if (auto violation = schemaViolation(*additional, member, memberPath)) return violation;
        }
    }
    if (value.is_array()) {
        if (const auto items = schema.find("items"); items != schema.end()) {
            for (std::size_t index = 0; index < value.size(); ++index) {
                if (auto violation = schemaViolation(*items, value[index], path + "[" + std::to_string(index) + "]")) return violation;
            }
        }
    }
    return std::nullopt;
}

}  // namespace ovra::test
