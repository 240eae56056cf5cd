#include "Foundation/JsonTextWriter.hpp"

#include <charconv>
#include <cmath>

#include "Foundation/DecodingError.hpp"
#include "Foundation/JsonParser.hpp"
#include "Foundation/JsonWriter.hpp"
#include "Foundation/Utf8Validation.hpp"

namespace ovra {
namespace {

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
    if (!isValidUtf8(value)) {
        // Replacing invalid UTF-8 is rare: the one writer does it, so it stays its own.
        text_ += Json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return;
    }
    // The escapes the one writer uses: quote, backslash and control characters; every other
    // character, DEL and "/" among them, as it is.
    static constexpr char hexDigits[] = "0123456789abcdef";
    text_ += '"';
    std::size_t unwritten = 0;
    for (std::size_t index = 0; index < value.size(); ++index) {
        const auto c = static_cast<unsigned char>(value[index]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        text_.append(value.data() + unwritten, index - unwritten);
        unwritten = index + 1;
        switch (c) {
            case '"': text_ += "\\\""; break;
            case '\\': text_ += "\\\\"; break;
            case '\b': text_ += "\\b"; break;
            case '\f': text_ += "\\f"; break;
            case '\n': text_ += "\\n"; break;
            case '\r': text_ += "\\r"; break;
            case '\t': text_ += "\\t"; break;
            default:
                text_ += "\\u00";
                text_ += hexDigits[c >> 4];
                text_ += hexDigits[c & 0xF];
        }
    }
    text_.append(value.data() + unwritten, value.size() - unwritten);
    text_ += '"';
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
