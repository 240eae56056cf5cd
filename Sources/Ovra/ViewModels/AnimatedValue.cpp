/*
 * Turns a time fraction into eased progress, clamped to stay within 0...1; at t = 0.5 easeOut
 * gives 0.75.
 */
#include "Ovra/ViewModels/AnimatedValue.hpp"

#include <algorithm>

namespace ovra {

double timingProgress(TimingCurve curve, double t) {
    t = std::clamp(t, 0.0, 1.0);
    switch (curve) {
        case TimingCurve::linear: return t;
        case TimingCurve::easeOut: return 1 - (1 - t) * (1 - t);
        case TimingCurve::easeInEaseOut: return t * t * (3 - 2 * t);
    }
    return t;
}

}  // namespace ovra
