/*
 * Creates, parses and prints 128-bit identifiers. Parsing and printing treat the bytes in the same
 * order, two hexadecimal digits each with the high half first, so printed text parses back to an
 * equal value.
 */
#include "Foundation/UUID.hpp"

#include <random>

namespace ovra {
namespace {

// Zero-based places of the dashes in the 36-character text.
constexpr std::size_t dashPositions[] = {8, 13, 18, 23};

bool isDashPosition(std::size_t index) {
    for (auto position : dashPositions) {
        if (position == index) return true;
    }
    return false;
}

// Returns -1 for anything that is not a hexadecimal digit, which `fromString` tests for.
int hexValue(char character) {
    if (character >= '0' && character <= '9') return character - '0';
    if (character >= 'a' && character <= 'f') return character - 'a' + 10;
    if (character >= 'A' && character <= 'F') return character - 'A' + 10;
    return -1;
}

}  // namespace

UUID UUID::random() {
    // random_device reads the kernel's generator; one per call keeps this free of shared state.
    std::random_device device;
    UUID uuid;
    // Four 32-bit words fill the 16 bytes, lowest byte of each word first.
    for (std::size_t index = 0; index < uuid.bytes.size(); index += 4) {
        const auto word = static_cast<std::uint32_t>(device());
        for (std::size_t offset = 0; offset < 4; ++offset) {
            uuid.bytes[index + offset] = static_cast<std::uint8_t>(word >> (8 * offset));
        }
    }
    // These two lines must follow the filling loop, which would overwrite them. They replace only
    // the top bits: 0xAB becomes 0x4B here, and 0xFF becomes 0xBF below.
    uuid.bytes[6] = static_cast<std::uint8_t>((uuid.bytes[6] & 0x0F) | 0x40);  // version 4
    uuid.bytes[8] = static_cast<std::uint8_t>((uuid.bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return uuid;
}

std::optional<UUID> UUID::fromString(std::string_view text) {
    // The fixed length keeps the two-character reads below within the text and, with the dashes in
    // place, leaves 32 digits for exactly 16 bytes.
    if (text.size() != 36) return std::nullopt;
    UUID uuid;
    std::size_t byteIndex = 0;
    for (std::size_t index = 0; index < text.size();) {
        if (isDashPosition(index)) {
            if (text[index] != '-') return std::nullopt;
            ++index;
            continue;
        }
        const int high = hexValue(text[index]);
        const int low = hexValue(text[index + 1]);
        if (high < 0 || low < 0 || isDashPosition(index + 1)) return std::nullopt;
        uuid.bytes[byteIndex++] = static_cast<std::uint8_t>(high * 16 + low);
        index += 2;
    }
    return uuid;
}

std::string UUID::uuidString() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        // A dash goes before bytes 4, 6, 8 and 10, that is after 8, 12, 16 and 20 digits.
        if (index == 4 || index == 6 || index == 8 || index == 10) text.push_back('-');
        text.push_back(digits[bytes[index] >> 4]);
        text.push_back(digits[bytes[index] & 0x0F]);
    }
    return text;
}

}  // namespace ovra
