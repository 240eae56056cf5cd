/*
 * Builds the small strips, columns and configurations that the layout tests start from, so that
 * expected positions can be worked out by hand. Raw integers become window identifiers, these
 * become columns with equal shares, and columns become strips whose focus and offset are then
 * written as plain fields. The default configuration and the 1020-wide display belong together:
 * changing a gap or the display width shifts the positions the tests expect.
 */
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "LayoutEngine/Column.hpp"
#include "LayoutEngine/LayoutConfiguration.hpp"
#include "LayoutEngine/Strip.hpp"

namespace ovra::testing {

inline WindowIdentifier w(std::uint32_t raw) { return WindowIdentifier(raw); }

inline std::vector<WindowIdentifier> ids(std::initializer_list<std::uint32_t> raws) {
    std::vector<WindowIdentifier> result;
    for (auto raw : raws) result.push_back(WindowIdentifier(raw));
    return result;
}

// A stacked column of equal shares, first window active.
inline Column column(std::initializer_list<std::uint32_t> raws,
                     ColumnWidth width = ColumnWidth::proportion(0.5)) {
    auto windows = ids(raws);
    // Column scales these raw weights to fractions that sum to 1, so three windows start at 1/3
    // each; the height-share tests rely on that.
    std::vector<double> shares(windows.size(), 1.0);
    return Column(windows, shares, 0, width, false, ColumnPresentation::stacked);
}

// One one-window column per raw value.
inline Strip stripOf(std::initializer_list<std::uint32_t> raws, int focused = 0) {
    Strip strip;
    for (auto raw : raws) strip.columns.push_back(column({raw}));
    // The index is stored unchecked, so it must name an existing column unless the strip is empty.
    strip.focusedColumnIndex = focused;
    return strip;
}

// One column per width, windows numbered from 1.
inline Strip stripOfWidths(const std::vector<ColumnWidth>& widths, int focused = 0, double offset = 0) {
    Strip strip;
    std::uint32_t next = 1;
    for (ColumnWidth width : widths) strip.columns.push_back(column({next++}, width));
    strip.focusedColumnIndex = focused;
    strip.viewOffset = offset;
    return strip;
}

// Widths 495, 300, 495, 495 in a viewport of 1000 (gap 10): extents 0–495, 505–805, 815–1310
// and 1320–1815, content 1815, largest useful offset 815.
inline Strip unevenStrip(int focused = 0, double offset = 0) {
    return stripOfWidths({ColumnWidth::proportion(0.5), ColumnWidth::fixed(300),
                          ColumnWidth::proportion(0.5), ColumnWidth::proportion(0.5)},
                         focused, offset);
}

inline std::vector<std::vector<WindowIdentifier>> layoutOf(const Strip& strip) {
    std::vector<std::vector<WindowIdentifier>> result;
    // Only order and membership are captured. Widths, shares and active windows must be checked
    // separately.
    for (const Column& c : strip.columns) result.push_back(c.windows);
    return result;
}

// Viewport 1000 with gap 10: a 1020-wide display with outer gap 10.
inline LayoutConfiguration configuration(CenteringMode centering = CenteringMode::never,
                                         ScrollAlignment alignment = ScrollAlignment::nearest,
                                         double innerGap = 10, double outerGap = 10) {
    LayoutConfiguration result;
    // With these gaps a proportion p takes p * (1000 + 10) - 10 points. A half is therefore 495,
    // and two halves with their gap fill the viewport exactly: 495 + 10 + 495 = 1000.
    result.innerGap = innerGap;
    result.outerGap = outerGap;
    result.widthPresets = {0.25, 1.0 / 3, 0.5, 2.0 / 3, 0.75};
    result.defaultColumnProportion = 0.5;
    result.centeringMode = centering;
    result.scrollAlignment = alignment;
    result.widthStep = 0.05;
    result.heightStep = 0.05;
    result.tabBarHeight = 26;
    return result;
}

inline const Rect displayOf1000{0, 0, 1020, 820};

}  // namespace ovra::testing
