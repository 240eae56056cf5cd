/*
 * Computes rectangle geometry on top of two primitives: `standardized()`, which supplies the
 * minimum corner, and the absolute size. The other edges and the middles are derived from these,
 * so overlap, union and containment tests accept negative sizes without flipping anything
 * themselves. Nothing here changes the rectangle it is called on; results come back as new values.
 */
#include "Foundation/Geometry.hpp"

#include <algorithm>
#include <cmath>

namespace ovra {

// Moves the origin as it flips the sign, so the covered area stays put: x 10 with width -4 becomes
// x 6 with width 4.
Rect Rect::standardized() const {
    Rect result = *this;
    if (result.size.width < 0) {
        result.origin.x += result.size.width;
        result.size.width = -result.size.width;
    }
    if (result.size.height < 0) {
        result.origin.y += result.size.height;
        result.size.height = -result.size.height;
    }
    return result;
}

// A NaN in any compared component makes its comparison false, so such rectangles are never close,
// even to themselves.
bool Rect::isClose(const Rect& other, double tolerance) const {
    return std::abs(minX() - other.minX()) <= tolerance && std::abs(minY() - other.minY()) <= tolerance &&
           std::abs(width() - other.width()) <= tolerance && std::abs(height() - other.height()) <= tolerance;
}

double Rect::minX() const { return standardized().origin.x; }
double Rect::midX() const { return minX() + width() / 2; }
double Rect::maxX() const { return minX() + width(); }
double Rect::minY() const { return standardized().origin.y; }
double Rect::midY() const { return minY() + height() / 2; }
double Rect::maxY() const { return minY() + height(); }
double Rect::width() const { return std::abs(size.width); }
double Rect::height() const { return std::abs(size.height); }

bool Rect::isEmpty() const { return width() == 0 || height() == 0; }

bool Rect::isFinite() const {
    return std::isfinite(origin.x) && std::isfinite(origin.y) && std::isfinite(size.width) &&
           std::isfinite(size.height);
}

bool Rect::intersects(const Rect& other) const {
    if (isEmpty() || other.isEmpty()) return false;
    return minX() < other.maxX() && other.minX() < maxX() && minY() < other.maxY() &&
           other.minY() < maxY();
}

// `intersects` has already established a positive overlap on both axes, so the size computed below
// cannot be negative.
std::optional<Rect> Rect::intersection(const Rect& other) const {
    if (!intersects(other)) return std::nullopt;
    const double left = std::max(minX(), other.minX());
    const double top = std::max(minY(), other.minY());
    const double right = std::min(maxX(), other.maxX());
    const double bottom = std::min(maxY(), other.maxY());
    return Rect(left, top, right - left, bottom - top);
}

// Empty rectangles are not skipped: a zero-sized one still pulls the union out to its corner.
Rect Rect::unionWith(const Rect& other) const {
    const double left = std::min(minX(), other.minX());
    const double top = std::min(minY(), other.minY());
    const double right = std::max(maxX(), other.maxX());
    const double bottom = std::max(maxY(), other.maxY());
    return Rect(left, top, right - left, bottom - top);
}

bool Rect::contains(Point point) const {
    return point.x >= minX() && point.x < maxX() && point.y >= minY() && point.y < maxY();
}

// Unlike the point test, shared maximum edges count as inside, so a non-empty rectangle contains
// itself.
bool Rect::contains(const Rect& other) const {
    if (isEmpty() || other.isEmpty()) return false;
    return other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY() &&
           other.maxY() <= maxY();
}

Rect Rect::insetBy(double dx, double dy) const {
    const Rect base = standardized();
    Rect result(base.origin.x + dx, base.origin.y + dy, base.size.width - 2 * dx,
                base.size.height - 2 * dy);
    // Written as a negated comparison so that a NaN size collapses as well. Width 10 with dx 6
    // gives -2, which becomes width 0 at the old middle.
    if (!(result.size.width >= 0)) {
        result.origin.x = base.midX();
        result.size.width = 0;
    }
    if (!(result.size.height >= 0)) {
        result.origin.y = base.midY();
        result.size.height = 0;
    }
    return result;
}

// Works on the stored fields, so a negative size keeps its sign.
Rect Rect::offsetBy(double dx, double dy) const {
    return Rect(origin.x + dx, origin.y + dy, size.width, size.height);
}

Rect Rect::rounded() const {
    return Rect(std::round(origin.x), std::round(origin.y), std::round(size.width),
                std::round(size.height));
}

}  // namespace ovra
