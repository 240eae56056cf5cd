#pragma once

namespace ovra {

// The progress from 0 to 1 of a spring released at rest, as a function of time: `response` is
// its period in seconds, `dampingFraction` below 1 lets it overshoot a little.
struct SpringCurve {
    double response = 0.38;
    double dampingFraction = 0.82;

    double progress(double elapsed) const;
    // From here on it stays within a thousandth of its target.
    double settlingTime() const;
};

}  // namespace ovra
