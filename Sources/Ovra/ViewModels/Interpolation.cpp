/*
 * Blends numbers and rectangles linearly, a rectangle by its origin and size.
 */
#include "Ovra/ViewModels/Interpolation.hpp"

namespace ovra {

double interpolate(double from, double to, double progress) {
    // Rounding could make from + (to - from) miss to slightly, hence the separate case.
    return progress == 1 ? to : from + (to - from) * progress;
}

Rect interpolate(const Rect& from, const Rect& to, double progress) {
    return Rect(interpolate(from.minX(), to.minX(), progress), interpolate(from.minY(), to.minY(), progress),
                interpolate(from.width(), to.width(), progress), interpolate(from.height(), to.height(), progress));
}

}  // namespace ovra
