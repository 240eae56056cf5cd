#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ovra {

// The text form of the preset widths: whole percentages separated by commas ("25, 33, 50").
struct WidthPresets {
    // Every run of number characters and "." that reads as a decimal number from 10 to 100,
    // as a proportion (33 and 34 give exactly one third, 66 and 67 two thirds), sorted.
    // Duplicates stay.
    static std::vector<double> parse(std::string_view text);
    // Sorted whole percentages joined with ", ".
    static std::string text(const std::vector<double>& presets);
    // "25 %".
    static std::string label(double width);
    // The whole percentage of a proportion. A hair is added before rounding down, so that a
    // preset typed as 29 (0.29, whose product with 100 falls just short) reads 29 again.
    static std::string percent(double proportion);
};

}  // namespace ovra
