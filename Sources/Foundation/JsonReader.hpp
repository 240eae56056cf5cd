#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Foundation/DecodingError.hpp"
#include "Foundation/JsonParser.hpp"

namespace ovra {

// A strict, typed view of one JSON value that knows its coding path. Every failed read throws
// DecodingError naming the path: a missing key (keyNotFound), a null where a value is required
// (valueNotFound), a value of another JSON type (typeMismatch), or a number that does not fit
// the requested type, such as 1.5 or -1 for an unsigned field (dataCorrupted). Integral
// floating-point numbers (1.0) read as integers.
class JsonReader {
public:
    explicit JsonReader(const Json& value, std::vector<std::string> codingPath = {});

    const Json& json() const { return *value_; }
    const std::vector<std::string>& codingPath() const { return codingPath_; }
    bool isNull() const { return value_->is_null(); }

    // Objects. `contains` is false for a missing key; `optional` is none for a missing key or
    // a null value.
    bool contains(std::string_view key) const;
    JsonReader operator[](std::string_view key) const;
    std::optional<JsonReader> optional(std::string_view key) const;
    std::vector<std::pair<std::string, JsonReader>> entries() const;

    // Arrays.
    std::vector<JsonReader> elements() const;

    // Scalars.
    std::string string() const;
    bool boolean() const;
    double number() const;
    std::int32_t int32() const;
    std::int64_t int64() const;
    std::uint32_t uint32() const;
    std::uint64_t uint64() const;
    int integer() const { return int32(); }

    [[noreturn]] void failDataCorrupted(const std::string& description) const;
    [[noreturn]] void failTypeMismatch(const std::string& expectedType) const;

private:
    JsonReader(const Json* value, std::vector<std::string> codingPath);
    const Json& requireObject() const;
    template <typename Integer>
    Integer readInteger(const char* typeName) const;

    const Json* value_;
    std::vector<std::string> codingPath_;
};

// Parses text and reads it with `decode`, turning a parse failure into a dataCorrupted
// DecodingError, so callers have one error to catch.
template <typename Decode>
auto decodeJson(std::string_view text, Decode decode) {
    auto parsed = parseJson(text);
    if (!parsed.value) {
        throw DecodingError(DecodingError::Kind::dataCorrupted, {},
                            "The given data was not valid JSON. " + parsed.error);
    }
    return decode(JsonReader(*parsed.value));
}

}  // namespace ovra
