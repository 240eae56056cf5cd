/*
 * Evaluates the closed formula of a damped spring at a given time, so no state is carried between
 * frames.
 */
#include "Ovra/ViewModels/GuidedStart/SpringCurve.hpp"

#include <algorithm>
#include <cmath>

namespace ovra {

double SpringCurve::progress(double elapsed) const {
    if (elapsed <= 0) return 0;
    if (response <= 0) return 1;
    const double zeta = std::clamp(dampingFraction, 0.0, 1.0);
    const double omega = 2 * M_PI / response;
    const double decay = std::exp(-zeta * omega * elapsed);
    // Critical damping needs its own formula: damped would be 0 below and divide by zero.
    if (zeta >= 1) return 1 - decay * (1 + omega * elapsed);
    const double damped = omega * std::sqrt(1 - zeta * zeta);
    return 1 - decay * (std::cos(damped * elapsed) + zeta * omega / damped * std::sin(damped * elapsed));
}

double SpringCurve::settlingTime() const {
    if (response <= 0) return 0;
    // The 0.05 floor keeps the time finite without damping. The default values settle after about
    // 0.61 s.
    const double zeta = std::clamp(dampingFraction, 0.05, 1.0);
    const double omega = 2 * M_PI / response;
    // The envelope of the oscillation falls below a thousandth (with room for its factor).
    return std::log(1000.0 * 4) / (zeta * omega);
}

}  // namespace ovra
