#include "Foundation/UnicodeText.hpp"

#include <locale.h>
#include <wctype.h>

#include <cstdint>
#include <optional>

namespace ovra {
namespace {

struct Decoded {
    char32_t codePoint;
    std::size_t length;
};

// One UTF-8 sequence at `index`, or none when the bytes there are not a valid sequence.
std::optional<Decoded> decodeAt(std::string_view text, std::size_t index) {
    const auto lead = static_cast<unsigned char>(text[index]);
    if (lead < 0x80) return Decoded{lead, 1};
    std::size_t length = 0;
    char32_t codePoint = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, codePoint = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, codePoint = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, codePoint = lead & 0x07, minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    if (index + length > text.size()) return std::nullopt;
    for (std::size_t offset = 1; offset < length; ++offset) {
        const auto next = static_cast<unsigned char>(text[index + offset]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        return std::nullopt;
    }
    return Decoded{codePoint, length};
}

// The C.UTF-8 locale carries the Unicode case tables and is the same for every user.
locale_t unicodeLocale() {
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return locale;
}

template <typename Map>
std::string mapped(std::string_view text, Map map) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t index = 0; index < text.size();) {
        auto decoded = decodeAt(text, index);
        if (!decoded) {
            result.push_back(text[index]);
            ++index;
            continue;
        }
        result += utf8(map(decoded->codePoint));
        index += decoded->length;
    }
    return result;
}

char32_t caseMapped(char32_t codePoint, bool upper) {
    if (codePoint < 0x80) {
        if (upper && codePoint >= 'a' && codePoint <= 'z') return codePoint - 32;
        if (!upper && codePoint >= 'A' && codePoint <= 'Z') return codePoint + 32;
        return codePoint;
    }
    const locale_t locale = unicodeLocale();
    if (locale == static_cast<locale_t>(0)) return codePoint;
    const auto wide = static_cast<wint_t>(codePoint);
    return static_cast<char32_t>(upper ? towupper_l(wide, locale) : towlower_l(wide, locale));
}

bool isWhitespaceOrNewline(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

}  // namespace

std::string utf8(char32_t c) {
    std::string out;
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return out;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    return out;
}

std::string uppercased(std::string_view text) {
    return mapped(text, [](char32_t c) { return caseMapped(c, true); });
}

std::string lowercased(std::string_view text) {
    return mapped(text, [](char32_t c) { return caseMapped(c, false); });
}

std::string trimmingWhitespaceAndNewlines(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        auto decoded = decodeAt(text, begin);
        if (!decoded || !isWhitespaceOrNewline(decoded->codePoint)) break;
        begin += decoded->length;
    }
    // Scan forward and remember where the last character that is not white space ends, so
    // the end is found without decoding backwards.
    std::size_t end = begin;
    for (std::size_t index = begin; index < text.size();) {
        auto decoded = decodeAt(text, index);
        const std::size_t length = decoded ? decoded->length : 1;
        if (!decoded || !isWhitespaceOrNewline(decoded->codePoint)) end = index + length;
        index += length;
    }
    return std::string(text.substr(begin, end - begin));
}

}  // namespace ovra
