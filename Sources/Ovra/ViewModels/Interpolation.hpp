#pragma once

#include "Foundation/Geometry.hpp"

namespace ovra {

// The value `progress` of the way from `from` to `to` (a spring may take it past 1 on its
// way); exactly `to` at 1, so an animation ends on its target.
double interpolate(double from, double to, double progress);
Rect interpolate(const Rect& from, const Rect& to, double progress);

}  // namespace ovra
