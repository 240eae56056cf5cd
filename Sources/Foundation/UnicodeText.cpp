/*
 * Decodes, encodes, changes the case of and trims UTF-8 text by code point. `decodeAt` is the
 * base: case mapping and trimming both walk the text with it and advance by the length it reports,
 * or by one byte where it finds no valid character. Case mapping turns each decoded character back
 * into bytes with `utf8`, while trimming only moves the bounds of a view. Invalid bytes are thus
 * kept rather than dropped or replaced.
 */
#include "Foundation/UnicodeText.hpp"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>

namespace ovra {
namespace {

// The C.UTF-8 locale carries the Unicode case tables and is the same for every user.
locale_t unicodeLocale() {
    // Created once, on first use, and kept for the life of the process. `newlocale` returns 0 if
    // the system lacks this locale, which `caseMapped` checks.
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return locale;
}

// The characters whose upper case is more than one character (Unicode's unconditional special
// casing, version 14), in code-point order. The C library maps characters one to one only.
struct ExpandingUppercase {
    // The key of the binary search.
    char32_t codePoint;
    char32_t uppercase[3];  // unused places are 0
};

// Rows must stay in ascending order of `codePoint`, or `expandingUppercase` will miss entries.
constexpr ExpandingUppercase expandingUppercases[] = {
    {0x00DF, {0x0053, 0x0053}}, {0x0149, {0x02BC, 0x004E}}, {0x01F0, {0x004A, 0x030C}},
    {0x0390, {0x0399, 0x0308, 0x0301}}, {0x03B0, {0x03A5, 0x0308, 0x0301}}, {0x0587, {0x0535, 0x0552}},
    {0x1E96, {0x0048, 0x0331}}, {0x1E97, {0x0054, 0x0308}}, {0x1E98, {0x0057, 0x030A}},
    {0x1E99, {0x0059, 0x030A}}, {0x1E9A, {0x0041, 0x02BE}}, {0x1F50, {0x03A5, 0x0313}},
    {0x1F52, {0x03A5, 0x0313, 0x0300}}, {0x1F54, {0x03A5, 0x0313, 0x0301}},
    {0x1F56, {0x03A5, 0x0313, 0x0342}}, {0x1F80, {0x1F08, 0x0399}}, {0x1F81, {0x1F09, 0x0399}},
    {0x1F82, {0x1F0A, 0x0399}}, {0x1F83, {0x1F0B, 0x0399}}, {0x1F84, {0x1F0C, 0x0399}},
    {0x1F85, {0x1F0D, 0x0399}}, {0x1F86, {0x1F0E, 0x0399}}, {0x1F87, {0x1F0F, 0x0399}},
    {0x1F88, {0x1F08, 0x0399}}, {0x1F89, {0x1F09, 0x0399}}, {0x1F8A, {0x1F0A, 0x0399}},
    {0x1F8B, {0x1F0B, 0x0399}}, {0x1F8C, {0x1F0C, 0x0399}}, {0x1F8D, {0x1F0D, 0x0399}},
    {0x1F8E, {0x1F0E, 0x0399}}, {0x1F8F, {0x1F0F, 0x0399}}, {0x1F90, {0x1F28, 0x0399}},
    {0x1F91, {0x1F29, 0x0399}}, {0x1F92, {0x1F2A, 0x0399}}, {0x1F93, {0x1F2B, 0x0399}},
    {0x1F94, {0x1F2C, 0x0399}}, {0x1F95, {0x1F2D, 0x0399}}, {0x1F96, {0x1F2E, 0x0399}},
    {0x1F97, {0x1F2F, 0x0399}}, {0x1F98, {0x1F28, 0x0399}}, {0x1F99, {0x1F29, 0x0399}},
    {0x1F9A, {0x1F2A, 0x0399}}, {0x1F9B, {0x1F2B, 0x0399}}, {0x1F9C, {0x1F2C, 0x0399}},
    {0x1F9D, {0x1F2D, 0x0399}}, {0x1F9E, {0x1F2E, 0x0399}}, {0x1F9F, {0x1F2F, 0x0399}},
    {0x1FA0, {0x1F68, 0x0399}}, {0x1FA1, {0x1F69, 0x0399}}, {0x1FA2, {0x1F6A, 0x0399}},
    {0x1FA3, {0x1F6B, 0x0399}}, {0x1FA4, {0x1F6C, 0x0399}}, {0x1FA5, {0x1F6D, 0x0399}},
    {0x1FA6, {0x1F6E, 0x0399}}, {0x1FA7, {0x1F6F, 0x0399}}, {0x1FA8, {0x1F68, 0x0399}},
    {0x1FA9, {0x1F69, 0x0399}}, {0x1FAA, {0x1F6A, 0x0399}}, {0x1FAB, {0x1F6B, 0x0399}},
    {0x1FAC, {0x1F6C, 0x0399}}, {0x1FAD, {0x1F6D, 0x0399}}, {0x1FAE, {0x1F6E, 0x0399}},
    {0x1FAF, {0x1F6F, 0x0399}}, {0x1FB2, {0x1FBA, 0x0399}}, {0x1FB3, {0x0391, 0x0399}},
    {0x1FB4, {0x0386, 0x0399}}, {0x1FB6, {0x0391, 0x0342}}, {0x1FB7, {0x0391, 0x0342, 0x0399}},
    {0x1FBC, {0x0391, 0x0399}}, {0x1FC2, {0x1FCA, 0x0399}}, {0x1FC3, {0x0397, 0x0399}},
    {0x1FC4, {0x0389, 0x0399}}, {0x1FC6, {0x0397, 0x0342}}, {0x1FC7, {0x0397, 0x0342, 0x0399}},
    {0x1FCC, {0x0397, 0x0399}}, {0x1FD2, {0x0399, 0x0308, 0x0300}}, {0x1FD3, {0x0399, 0x0308, 0x0301}},
    {0x1FD6, {0x0399, 0x0342}}, {0x1FD7, {0x0399, 0x0308, 0x0342}}, {0x1FE2, {0x03A5, 0x0308, 0x0300}},
    {0x1FE3, {0x03A5, 0x0308, 0x0301}}, {0x1FE4, {0x03A1, 0x0313}}, {0x1FE6, {0x03A5, 0x0342}},
    {0x1FE7, {0x03A5, 0x0308, 0x0342}}, {0x1FF2, {0x1FFA, 0x0399}}, {0x1FF3, {0x03A9, 0x0399}},
    {0x1FF4, {0x038F, 0x0399}}, {0x1FF6, {0x03A9, 0x0342}}, {0x1FF7, {0x03A9, 0x0342, 0x0399}},
    {0x1FFC, {0x03A9, 0x0399}}, {0xFB00, {0x0046, 0x0046}}, {0xFB01, {0x0046, 0x0049}},
    {0xFB02, {0x0046, 0x004C}}, {0xFB03, {0x0046, 0x0046, 0x0049}}, {0xFB04, {0x0046, 0x0046, 0x004C}},
    {0xFB05, {0x0053, 0x0054}}, {0xFB06, {0x0053, 0x0054}}, {0xFB13, {0x0544, 0x0546}},
    {0xFB14, {0x0544, 0x0535}}, {0xFB15, {0x0544, 0x053B}}, {0xFB16, {0x054E, 0x0546}},
    {0xFB17, {0x0544, 0x053D}},
};

// `lower_bound` gives the first row not below `codePoint`, which may be a later character's row or
// the end, so both cases are ruled out before returning it. Null means the character has no
// expansion.
const ExpandingUppercase* expandingUppercase(char32_t codePoint) {
    const auto found = std::lower_bound(std::begin(expandingUppercases), std::end(expandingUppercases), codePoint,
                                        [](const ExpandingUppercase& row, char32_t c) { return row.codePoint < c; });
    if (found == std::end(expandingUppercases) || found->codePoint != codePoint) return nullptr;
    return found;
}

// `map` appends the mapping of one character to the result.
template <typename Map>
std::string mapped(std::string_view text, Map map) {
    std::string result;
    // Only a starting size, since a mapping may change the byte length: U+0390 takes two bytes,
    // its three-character upper case six.
    result.reserve(text.size());
    for (std::size_t index = 0; index < text.size();) {
        auto decoded = decodeAt(text, index);
        if (!decoded) {
            // Copies a single byte and tries again at the next, so one bad byte does not swallow
            // the valid characters after it.
            result.push_back(text[index]);
            ++index;
            continue;
        }
        map(decoded->codePoint, result);
        index += decoded->length;
    }
    return result;
}

// Maps one character to one. ASCII is handled by arithmetic, as its cases lie 32 apart, and so
// works even without the locale.
char32_t caseMapped(char32_t codePoint, bool upper) {
    if (codePoint < 0x80) {
        if (upper && codePoint >= 'a' && codePoint <= 'z') return codePoint - 32;
        if (!upper && codePoint >= 'A' && codePoint <= 'Z') return codePoint + 32;
        return codePoint;
    }
    const locale_t locale = unicodeLocale();
    // Without the locale, characters outside ASCII are left unchanged.
    if (locale == static_cast<locale_t>(0)) return codePoint;
    const auto wide = static_cast<wint_t>(codePoint);
    return static_cast<char32_t>(upper ? towupper_l(wide, locale) : towlower_l(wide, locale));
}

}  // namespace

// `index` must be below `text.size()`, as the first byte is read unchecked. The lead byte gives
// the length and the top bits, and each continuation byte adds six more: C3 A9 starts as 3, then
// (3 << 6) | 0x29 gives U+00E9. None means that no valid character starts here.
std::optional<DecodedCharacter> decodeAt(std::string_view text, std::size_t index) {
    const auto lead = static_cast<unsigned char>(text[index]);
    if (lead < 0x80) return DecodedCharacter{lead, 1};
    std::size_t length = 0;
    char32_t codePoint = 0;
    // The smallest code point that needs this many bytes; anything lower is an overlong form, such
    // as C0 80 for U+0000.
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, codePoint = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, codePoint = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, codePoint = lead & 0x07, minimum = 0x10000;
    } else {
        // A continuation byte (0x80 to 0xBF) or a byte from 0xF8 up cannot start a character.
        return std::nullopt;
    }
    // The sequence is cut off by the end of the text; this check also guards the reads in the loop
    // below.
    if (index + length > text.size()) return std::nullopt;
    for (std::size_t offset = 1; offset < length; ++offset) {
        const auto next = static_cast<unsigned char>(text[index + offset]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // Needs the complete value, so it comes after the loop. It refuses overlong forms, surrogates
    // (ED A0 80 is U+D800) and values past the end of Unicode (F4 90 80 80 is U+110000).
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        return std::nullopt;
    }
    return DecodedCharacter{codePoint, length};
}

// Covers line breaks as well as spaces. The range ending at U+200A leaves out the zero-width space
// U+200B.
bool isWhitespaceOrNewline(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// The set above without its line breaks: U+000A to U+000D, U+0085, U+2028 and U+2029 are absent.
bool isSpaceOrTab(char32_t c) {
    return c == 0x09 || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// The inverse of `decodeAt`. Surrogates and values above U+10FFFF give an empty string. U+20AC
// takes the three-byte branch and becomes E2 82 AC.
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
    return mapped(text, [](char32_t c, std::string& result) {
        // The table is consulted first, because the one-to-one mapping cannot lengthen the text:
        // U+00DF must become "SS".
        if (const auto* expanding = expandingUppercase(c)) {
            for (char32_t part : expanding->uppercase) {
                // Zeros only pad the shorter rows; encoding them would put NUL bytes in the
                // result.
                if (part != 0) result += utf8(part);
            }
            return;
        }
        result += utf8(caseMapped(c, true));
    });
}

// Each character is mapped without regard to its neighbours, so a capital sigma gives the same
// small letter at the end of a word as elsewhere.
std::string lowercased(std::string_view text) {
    return mapped(text, [](char32_t c, std::string& result) { result += utf8(caseMapped(c, false)); });
}

// Returns a view into `text`, so the underlying bytes must outlive the result. A byte that does
// not decode counts as content and stops the trimming. If everything is trimmed, `begin` reaches
// the end and the view is empty.
std::string_view trimming(std::string_view text, bool (*isTrimmed)(char32_t)) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        auto decoded = decodeAt(text, begin);
        if (!decoded || !isTrimmed(decoded->codePoint)) break;
        begin += decoded->length;
    }
    // Scan forward and remember where the last character that is not trimmed ends, so the
    // end is found without decoding backwards.
    std::size_t end = begin;
    // For " a b " the scan starts at 1; "a" sets `end` to 2, "b" sets it to 4, and the last space
    // leaves it there, giving "a b". The inner space is kept because a later character moves `end`
    // past it.
    for (std::size_t index = begin; index < text.size();) {
        auto decoded = decodeAt(text, index);
        const std::size_t length = decoded ? decoded->length : 1;
        if (!decoded || !isTrimmed(decoded->codePoint)) end = index + length;
        index += length;
    }
    return text.substr(begin, end - begin);
}

std::string trimmingWhitespaceAndNewlines(std::string_view text) {
    // Copies the view, so the result does not depend on the lifetime of the input.
    return std::string(trimming(text, isWhitespaceOrNewline));
}

}  // namespace ovra
