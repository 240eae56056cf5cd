#pragma once

#include <optional>

namespace ovra {

struct Point {
    double x = 0;
    double y = 0;

    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;

    friend bool operator==(const Size&, const Size&) = default;
};

// A rectangle with the window system's semantics. Every query works on the standardised
// rectangle (negative sizes flipped), so a rectangle built with a negative width still has
// minX <= maxX. Touching rectangles do not intersect, and an empty rectangle (zero width or
// height) intersects nothing.
struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(Point origin, Size size) : origin(origin), size(size) {}
    Rect(double x, double y, double width, double height) : origin{x, y}, size{width, height} {}

    static Rect zero() { return {}; }

    // Origin at the minimum corner, non-negative size.
    Rect standardized() const;

    double minX() const;
    double midX() const;
    double maxX() const;
    double minY() const;
    double midY() const;
    double maxY() const;
    double width() const;
    double height() const;

    bool isEmpty() const;
    bool isFinite() const;

    bool intersects(const Rect& other) const;
    // The overlap, or none when the rectangles do not intersect.
    std::optional<Rect> intersection(const Rect& other) const;
    // The smallest rectangle holding both.
    Rect unionWith(const Rect& other) const;
    // Half-open on the maximum edges: a point on maxX or maxY is outside.
    bool contains(Point point) const;
    bool contains(const Rect& other) const;
    // Minimum x, minimum y, width and height each differ by at most `tolerance`.
    bool isClose(const Rect& other, double tolerance) const;

    // Shrinks by dx on the left and right and dy at the top and bottom (negative values grow).
    // Never yields a negative size: an axis that would invert collapses to zero at its middle.
    Rect insetBy(double dx, double dy) const;
    Rect offsetBy(double dx, double dy) const;
    // Each component rounded to the nearest whole point, halves away from zero.
    Rect rounded() const;

    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace ovra
