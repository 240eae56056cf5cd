#pragma once

#include <string>

#include "Foundation/JsonParser.hpp"

namespace ovra {

struct JsonWriteOptions {
    int indent = -1;  // -1 writes one line
};

// The one JSON writer: integral doubles are written without ".0" (2.0 -> 2), invalid UTF-8 in
// strings is replaced by U+FFFD, "/" stays unescaped, and a non-finite number makes writing fail
// with EncodingError instead of producing null.
std::string writeJson(const Json& value, JsonWriteOptions options = {});
std::string writeJson(const OrderedJson& value, JsonWriteOptions options = {});
// The same for a value that is not needed afterwards: its numbers are changed in place, so
// nothing is copied.
std::string writeJson(Json&& value, JsonWriteOptions options = {});
std::string writeJson(OrderedJson&& value, JsonWriteOptions options = {});

// Whether the writer prints this finite double as an integer, without ".0".
bool isWrittenAsInteger(double number);

}  // namespace ovra
