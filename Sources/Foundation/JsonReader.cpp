/*
 * Reads typed values out of a parsed JSON tree and reports failures with the path that led to
 * them. A reader is a pointer into the tree plus a path; stepping into an object or array makes
 * child readers with a copy of that path and one more component. The scalar methods check the
 * stored JSON type before converting, and their failures go through the two `fail` methods, which
 * throw. The tree is not copied, so it must outlive the readers made from it and must not be
 * changed in ways that move its values.
 */
#include "Foundation/JsonReader.hpp"

#include <cmath>
#include <limits>

namespace ovra {
namespace {

std::string foundDescription(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "a boolean";
        case Json::value_t::string: return "a string";
        case Json::value_t::array: return "an array";
        case Json::value_t::object: return "an object";
        case Json::value_t::binary: return "binary data";
        case Json::value_t::discarded: return "nothing";
        // The remaining types are the library's three number forms: signed, unsigned and
        // floating-point.
        default: return "a number";
    }
}

std::string numberText(const Json& value) { return value.dump(); }

}  // namespace

// Keeps only the address of `value`, so a temporary must not be passed unless the reader is done
// before it is destroyed.
JsonReader::JsonReader(const Json& value, std::vector<std::string> codingPath)
    : value_(&value), codingPath_(std::move(codingPath)) {}

JsonReader::JsonReader(const Json* value, std::vector<std::string> codingPath)
    : value_(value), codingPath_(std::move(codingPath)) {}

void JsonReader::failDataCorrupted(const std::string& description) const {
    throw DecodingError(DecodingError::Kind::dataCorrupted, codingPath_, description);
}

// Callers invoke this after their own type check has failed. Null is singled out here, so each
// typed read reports it as a missing value without testing for it.
void JsonReader::failTypeMismatch(const std::string& expectedType) const {
    if (value_->is_null()) {
        throw DecodingError(DecodingError::Kind::valueNotFound, codingPath_,
                            "Expected " + expectedType + " value but found null instead.");
    }
    throw DecodingError(DecodingError::Kind::typeMismatch, codingPath_,
                        "Expected to decode " + expectedType + " but found " +
                            foundDescription(*value_) + " instead.");
}

const Json& JsonReader::requireObject() const {
    if (!value_->is_object()) failTypeMismatch("Dictionary");
    return *value_;
}

// Does not throw when the value is not an object; it answers false. A key holding null counts as
// present, unlike in `optional`.
bool JsonReader::contains(std::string_view key) const {
    return value_->is_object() && value_->contains(key);
}

JsonReader JsonReader::operator[](std::string_view key) const {
    const Json& object = requireObject();
    auto found = object.find(key);
    auto path = codingPath_;
    if (found == object.end()) {
        // The error carries the path of the enclosing object, without the missing key, which
        // appears only in the description.
        throw DecodingError(DecodingError::Kind::keyNotFound, codingPath_,
                            "No value associated with key \"" + std::string(key) + "\".");
    }
    path.emplace_back(key);
    return JsonReader(&*found, std::move(path));
}

// Only a missing key or null gives none. If this value is not itself an object, `requireObject`
// still throws.
std::optional<JsonReader> JsonReader::optional(std::string_view key) const {
    const Json& object = requireObject();
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    auto path = codingPath_;
    path.emplace_back(key);
    return JsonReader(&*found, std::move(path));
}

// Entries come in key order, not document order, because `Json` keeps its objects sorted.
std::vector<std::pair<std::string, JsonReader>> JsonReader::entries() const {
    const Json& object = requireObject();
    std::vector<std::pair<std::string, JsonReader>> result;
    result.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it) {
        auto path = codingPath_;
        path.push_back(it.key());
        result.emplace_back(it.key(), JsonReader(&it.value(), std::move(path)));
    }
    return result;
}

std::vector<JsonReader> JsonReader::elements() const {
    if (!value_->is_array()) failTypeMismatch("Array");
    std::vector<JsonReader> result;
    result.reserve(value_->size());
    for (std::size_t index = 0; index < value_->size(); ++index) {
        auto path = codingPath_;
        // Array positions count from zero and read "Index 0", "Index 1" in the path.
        path.push_back("Index " + std::to_string(index));
        result.push_back(JsonReader(&(*value_)[index], std::move(path)));
    }
    return result;
}

std::string JsonReader::string() const {
    if (!value_->is_string()) failTypeMismatch("String");
    return value_->get<std::string>();
}

bool JsonReader::boolean() const {
    if (!value_->is_boolean()) failTypeMismatch("Bool");
    return value_->get<bool>();
}

// Integers are accepted too; beyond 2^53 they may be rounded to the nearest double.
double JsonReader::number() const {
    if (!value_->is_number()) failTypeMismatch("Double");
    const double result = value_->get<double>();
    if (!std::isfinite(result)) {
        failDataCorrupted("Parsed JSON number " + numberText(*value_) + " does not fit in Double.");
    }
    return result;
}

// Handles the library's three number forms in turn, each with a range check before the cast,
// because an unchecked cast would wrap or, from a double, be undefined. `typeName` is used only in
// error messages.
template <typename Integer>
Integer JsonReader::readInteger(const char* typeName) const {
    if (!value_->is_number()) failTypeMismatch(typeName);
    // Calling this throws, so the code after each check can rely on the value being in range.
    const auto doesNotFit = [&] {
        failDataCorrupted("Parsed JSON number " + numberText(*value_) + " does not fit in " +
                          typeName + ".");
    };
    using Limits = std::numeric_limits<Integer>;
    // Must come before the signed branch: `is_number_integer` is also true for unsigned values,
    // and reading 2^63 or more as an int64 would turn it negative.
    if (value_->is_number_unsigned()) {
        const auto raw = value_->get<std::uint64_t>();
        if (raw > static_cast<std::uint64_t>(Limits::max())) doesNotFit();
        return static_cast<Integer>(raw);
    }
    if (value_->is_number_integer()) {
        const auto raw = value_->get<std::int64_t>();
        if (raw < 0 && !Limits::is_signed) doesNotFit();
        if (Limits::is_signed && (raw < static_cast<std::int64_t>(Limits::min()) ||
                                  raw > static_cast<std::int64_t>(Limits::max()))) {
            doesNotFit();
        }
        // A negative value has already been refused above, so the cast to unsigned keeps the
        // value.
        if (!Limits::is_signed && static_cast<std::uint64_t>(raw) > Limits::max()) doesNotFit();
        return static_cast<Integer>(raw);
    }
    const double raw = value_->get<double>();
    // Limits::max() + 1 is a power of two, so it converts to double exactly.
    const double upperExclusive = static_cast<double>(Limits::max() / 2 + 1) * 2.0;
    // The minimum is zero or a negative power of two, so it is exact as a double. For Int32 the
    // accepted range is -2147483648 up to, but not including, 2147483648.
    const double lower = static_cast<double>(Limits::min());
    // The upper bound is exclusive because the 64-bit maxima are not representable as doubles and
    // would round up to a value that does not fit. 3.0 passes, while 1.5 fails the `trunc` test.
    if (!std::isfinite(raw) || std::trunc(raw) != raw || raw < lower || raw >= upperExclusive) {
        doesNotFit();
    }
    return static_cast<Integer>(raw);
}

std::int32_t JsonReader::int32() const { return readInteger<std::int32_t>("Int32"); }
std::int64_t JsonReader::int64() const { return readInteger<std::int64_t>("Int64"); }
std::uint32_t JsonReader::uint32() const { return readInteger<std::uint32_t>("UInt32"); }
std::uint64_t JsonReader::uint64() const { return readInteger<std::uint64_t>("UInt64"); }

}  // namespace ovra
