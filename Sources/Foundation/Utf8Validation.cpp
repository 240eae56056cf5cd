/*
 * Walks a byte string one UTF-8 sequence at a time, either to judge the whole or to build a
 * repaired copy. Both public functions advance by the result of the same internal check, where 0
 * means ill-formed, so they agree on what counts as valid.
 */
#include "Foundation/Utf8Validation.hpp"

#include <cstddef>

namespace ovra {
namespace {

// The length of the well-formed sequence starting at `index`, or 0 when it is ill-formed.
std::size_t sequenceLength(const unsigned char* bytes, std::size_t size, std::size_t index) {
    // This read is unchecked, so the caller must keep `index` below `size`.
    const unsigned char lead = bytes[index];
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    // The range of the second byte depends on the lead; it rules out overlong forms,
    // surrogates and values above U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 80 80 would spell U+0000 in three bytes; starting at A0 makes U+0800 the smallest
        // value here.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is ill-formed; this must come before the reads
    // past the lead.
    if (size - index < length) return 0;
    if (bytes[index + 1] < low || bytes[index + 1] > high) return 0;
    for (std::size_t offset = 2; offset < length; ++offset) {
        if ((bytes[index + offset] & 0xC0) != 0x80) return 0;
    }
    return length;
}

}  // namespace

bool isValidUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t index = 0;
    while (index < size) {
        const std::size_t length = sequenceLength(bytes, size, index);
        if (length == 0) return false;
        index += length;
    }
    return true;
}

std::string replacingInvalidUtf8(std::string_view text) {
    if (isValidUtf8(text)) return std::string(text);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::string result;
    result.reserve(size);
    std::size_t index = 0;
    while (index < size) {
        const std::size_t length = sequenceLength(bytes, size, index);
        if (length == 0) {
            result += "\xEF\xBF\xBD";
            // Stepping a single byte lets a good character right after a broken sequence survive:
            // E2 82 41 gives two replacements, then "A".
            ++index;
            continue;
        }
        result.append(text.substr(index, length));
        index += length;
    }
    return result;
}

}  // namespace ovra
