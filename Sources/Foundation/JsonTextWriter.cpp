#include "Foundation/JsonTextWriter.hpp"

#include <charconv>
#include <cmath>

#include "Foundation/DecodingError.hpp"
#include "Foundation/JsonParser.hpp"
#include "Foundation/JsonWriter.hpp"
#include "Foundation/Utf8Validation.hpp"

namespace ovra {
namespace {

bool needsNoEscaping(std::string_view value) {
    for (const char c : value) {
        if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\') return false;
    }
    return isValidUtf8(value);
}

template <typename Integer>
void appendInteger(std::string& text, Integer value) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    text.append(buffer, end);
}

}  // namespace

void JsonTextWriter::key(std::string_view plainKey) {
    text_ += '"';
    text_ += plainKey;
    text_ += "\":";
}

void JsonTextWriter::string(std::string_view value) {
    if (needsNoEscaping(value)) {
        text_ += '"';
        text_ += value;
        text_ += '"';
        return;
    }
    // Escapes and replacements are rare: the one writer does them, so they stay its own.
    text_ += Json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void JsonTextWriter::integer(std::int64_t value) { appendInteger(text_, value); }

void JsonTextWriter::unsignedInteger(std::uint64_t value) { appendInteger(text_, value); }

void JsonTextWriter::number(double value) {
    if (!std::isfinite(value)) throw EncodingError("A number that is not finite cannot be written as JSON.");
    if (isWrittenAsInteger(value)) {
        integer(static_cast<std::int64_t>(value));
        return;
    }
    // The shortest text that reads back as the same double, as the one writer prints it.
    char buffer[64];
    const char* end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, value);
    text_.append(buffer, static_cast<std::size_t>(end - buffer));
}

}  // namespace ovra
