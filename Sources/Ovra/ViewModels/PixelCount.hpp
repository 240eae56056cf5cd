#pragma once

#include <algorithm>
#include <cmath>

namespace ovra {

// Whole pixels for a picture side of `length` pixels: at least 1 and at most `largest`, also
// for lengths that are not finite, so no size handed over from outside makes a picture fail.
inline int pixelCount(double length, int largest = 8192) {
    if (!std::isfinite(length) || length < 1) return 1;
    return static_cast<int>(std::min(std::ceil(length), static_cast<double>(largest)));
}

}  // namespace ovra
