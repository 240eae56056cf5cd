/*
 * Turns typed percentages into width proportions and back. Parsing decodes the text one character
 * at a time, gathers runs of number characters into pieces, checks each piece as a whole and
 * converts those in range. Formatting goes the other way through percent, which text and label
 * share, so the same width reads alike in a list and alone. No state is kept between calls.
 */
#include "Ovra/ViewModels/Settings/WidthPresets.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

#include "Foundation/UnicodeText.hpp"

namespace ovra {
namespace {

// Decodes one UTF-8 character at `index`; an invalid byte stands for itself.
char32_t nextCharacter(std::string_view text, std::size_t& index) {
    // The lead byte sets the sequence length and supplies the top bits; each continuation byte
    // then adds six. C2 BD gives 2, then (2 << 6) | 0x3D = 0xBD.
    const auto lead = static_cast<unsigned char>(text[index]);
    std::size_t length = 1;
    char32_t value = lead;
    if (lead >= 0xF0 && lead < 0xF8) {
        length = 4;
        value = lead & 0x07;
    } else if (lead >= 0xE0) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xC0) {
        length = 2;
        value = lead & 0x1F;
    }
    // A sequence cut off by the end of the text advances by one byte only, so the index never
    // passes the end and the caller's loop still moves on.
    if (length == 1 || index + length > text.size()) {
        index += 1;
        return lead < 0x80 ? lead : 0xFFFD;
    }
    for (std::size_t offset = 1; offset < length; ++offset) {
        const auto continuation = static_cast<unsigned char>(text[index + offset]);
        if ((continuation & 0xC0) != 0x80) {
            index += 1;
            return 0xFFFD;
        }
        value = (value << 6) | (continuation & 0x3F);
    }
    index += length;
    return value;
}

bool belongsToNumber(char32_t character) {
    return character == '.' || isNumber(character);
}

// A piece as a whole: ASCII digits with at most one point and at least one digit.
std::optional<double> decimalNumber(const std::string& piece) {
    bool sawPoint = false;
    bool sawDigit = false;
    for (unsigned char character : piece) {
        if (character == '.') {
            if (sawPoint) return std::nullopt;
            sawPoint = true;
        } else if (character >= '0' && character <= '9') {
            sawDigit = true;
        } else {
            return std::nullopt;
        }
    }
    if (!sawDigit) return std::nullopt;
    // Independent of the locale, which the application takes from the environment.
    double value = 0;
    // Checking the end pointer makes sure the whole piece was consumed, and the error code rejects
    // digit runs too large for a double.
    const auto result = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (result.ec != std::errc() || result.ptr != piece.data() + piece.size()) return std::nullopt;
    return value;
}

// The comparison is exact, so 33.5 stays 0.335 and does not become a third.
double proportion(double percent) {
    if (percent == 33 || percent == 34) return 1.0 / 3.0;
    if (percent == 66 || percent == 67) return 2.0 / 3.0;
    return percent / 100;
}

}  // namespace

std::vector<double> WidthPresets::parse(std::string_view text) {
    std::vector<std::string> pieces(1);
    for (std::size_t index = 0; index < text.size();) {
        const std::size_t start = index;
        // Number characters other than ASCII digits stay in the piece, so decimalNumber drops it
        // whole and no fragment passes as a number.
        if (belongsToNumber(nextCharacter(text, index))) {
            pieces.back().append(text.substr(start, index - start));
        } else if (!pieces.back().empty()) {
            pieces.emplace_back();
        }
    }
    std::vector<double> presets;
    for (const auto& piece : pieces) {
        const auto number = decimalNumber(piece);
        // The limits apply to the typed percentage before conversion: 5 is dropped, 12.5 becomes
        // 0.125.
        if (number && *number >= 10 && *number <= 100) presets.push_back(proportion(*number));
    }
    std::stable_sort(presets.begin(), presets.end());
    return presets;
}

std::string WidthPresets::percent(double proportion) {
    // Thirds round down to 33 and 66, which parse maps back to the same thirds; a typed 67
    // therefore reads 66 afterwards without changing the width.
    const double whole = std::floor(proportion * 100 + 1e-9);
    // Only hand-edited settings hold numbers without a whole-number form.
    if (!std::isfinite(whole) || std::fabs(whole) >= 9.2e18) return "–";
    return std::to_string(static_cast<std::int64_t>(whole));
}

std::string WidthPresets::text(const std::vector<double>& presets) {
    std::vector<double> sorted = presets;
    std::stable_sort(sorted.begin(), sorted.end());
    std::string result;
    for (double preset : sorted) {
        if (!result.empty()) result += ", ";
        result += percent(preset);
    }
    return result;
}

std::string WidthPresets::label(double width) { return percent(width) + " %"; }

}  // namespace ovra
