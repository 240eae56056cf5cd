/*
 * Copies text one character at a time, replacing control characters and undecodable bytes with hex
 * escapes. A byte that does not decode is escaped alone, and decoding resumes at the next one.
 */
#include "OvraControl/TerminalText.hpp"

#include "Foundation/UnicodeText.hpp"

namespace ovra::TerminalText {

namespace {

bool isControl(char32_t codePoint) { return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F); }

void appendEscaped(std::string& result, std::string_view bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        result += "\\x";
        // The unsigned value keeps both indexes within 0 to 15: byte 0x9B gives 9 and B.
        result += digits[value >> 4];
        result += digits[value & 0x0F];
    }
}

}  // namespace

std::string escaped(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t index = 0; index < text.size();) {
        const auto character = decodeAt(text, index);
        const std::size_t length = character ? character->length : 1;
        const auto bytes = text.substr(index, length);
        // Line feeds and tabs count as controls too. U+0085 takes two bytes and becomes \xC2\x85.
        if (!character || isControl(character->codePoint)) {
            appendEscaped(result, bytes);
        } else {
            result += bytes;
        }
        index += length;
    }
    return result;
}

}  // namespace ovra::TerminalText
