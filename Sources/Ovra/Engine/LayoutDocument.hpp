#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Geometry.hpp"
#include "Foundation/JsonParser.hpp"
#include "LayoutEngine/ColumnWidth.hpp"

namespace ovra {

// The arrangement as a client reads it: every display, its non-empty strips with their columns
// and windows, the focused window and the windows that stand in no strip. Built fresh for every
// request and never stored. Positions are 1-based; numbers are rounded for the reader.
struct LayoutDocument {
    // Rounded to whole points, halves away from zero, each component on its own.
    struct Rectangle {
        std::int64_t x = 0;
        std::int64_t y = 0;
        std::int64_t width = 0;
        std::int64_t height = 0;

        Rectangle() = default;
        explicit Rectangle(const Rect& rect);

        Json toJson() const;
        friend bool operator==(const Rectangle&, const Rectangle&) = default;
    };

    // Exactly one of the two is present.
    struct Width {
        std::optional<double> proportion;  // four decimals
        std::optional<std::int64_t> points;

        Width() = default;
        explicit Width(const ColumnWidth& width);

        Json toJson() const;
        friend bool operator==(const Width&, const Width&) = default;
    };

    struct Window {
        std::uint32_t id = 0;
        std::optional<std::string> app;
        std::string title;
        // Only in a column of two or more windows; three decimals.
        std::optional<double> heightShare;
        // For every window of a strip; never in the three lists.
        std::optional<bool> isOnScreen;
        std::optional<Rectangle> frame;

        Json toJson() const;
        friend bool operator==(const Window&, const Window&) = default;
    };

    struct Column {
        Width width;
        std::optional<std::int64_t> actualWidth;
        bool fullWidth = false;
        std::string presentation;  // "stacked" or "tabbed"
        std::vector<Window> windows;  // top to bottom

        Json toJson() const;
        friend bool operator==(const Column&, const Column&) = default;
    };

    struct Strip {
        std::uint64_t space = 0;
        int workspace = 1;
        bool isShown = false;
        std::optional<int> focusedColumn;
        std::vector<Column> columns;  // left to right

        Json toJson() const;
        friend bool operator==(const Strip&, const Strip&) = default;
    };

    struct Display {
        std::string id;  // the display's UUID
        std::string name;
        bool isManaged = false;
        std::optional<Rectangle> frame;
        std::optional<Rectangle> visibleFrame;
        std::vector<Strip> strips;

        Json toJson() const;
        friend bool operator==(const Display&, const Display&) = default;
    };

    int revision = 0;
    bool isRunning = false;
    std::optional<std::uint32_t> focusedWindow;
    std::vector<Display> displays;
    // Only in a document of all strips.
    std::optional<std::vector<Window>> floating;
    std::optional<std::vector<Window>> minimized;
    std::optional<std::vector<Window>> fullScreen;

    // Keys are the field names (camel case); absent values are left out, never null.
    Json toJson() const;
    friend bool operator==(const LayoutDocument&, const LayoutDocument&) = default;
};

// Rounded to the nearest integer, halves away from zero. A value that is not finite gives 0 and
// one beyond the 64-bit range saturates, so no outside number makes the conversion undefined.
std::int64_t roundedInteger(double value);

}  // namespace ovra
