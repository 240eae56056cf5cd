#pragma once

#include <optional>
#include <vector>

#include "LayoutEngine/ColumnPresentation.hpp"
#include "LayoutEngine/ColumnWidth.hpp"
#include "LayoutEngine/WindowIdentifier.hpp"

namespace ovra {

// One requested column of a strip. An absent attribute is carried over from the column that
// already holds the first window.
struct ColumnArrangement {
    std::vector<WindowIdentifier> windows;  // top to bottom
    std::optional<std::vector<double>> heightShares;  // one per window when present
    std::optional<ColumnWidth> width;
    std::optional<bool> isFullWidth;
    std::optional<ColumnPresentation> presentation;

    // Keeps the given shares and fills each gap with an equal part of what they leave, or with
    // 1/n when they leave nothing.
    static std::vector<double> completedHeightShares(
        const std::vector<std::optional<double>>& shares);

    friend bool operator==(const ColumnArrangement&, const ColumnArrangement&) = default;
};

}  // namespace ovra
