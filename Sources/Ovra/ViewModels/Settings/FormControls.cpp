/*
 * Builds toggles and sliders whose closures read and write one preference field, chosen by a
 * member pointer. Reads go to the current preferences each time, so a control shows changes made
 * elsewhere. The closures keep a pointer to the `ObservedPreferences`, which must outlive the
 * controls.
 */
#include "Ovra/ViewModels/Settings/FormControls.hpp"

#include <cmath>
#include <cstdint>

#include "Foundation/Clamp.hpp"

namespace ovra {

double sliderValue(const SliderControl& slider, double requested) {
    // NaN would pass through comparisons and rounding unchanged, so it becomes the minimum.
    if (std::isnan(requested)) requested = slider.minimum;
    double value = raisedThenLowered(requested, slider.minimum, slider.maximum);
    if (slider.step > 0) {
        // Steps are counted from the minimum, not from zero. When the range is not a whole number
        // of steps, rounding can overshoot: from 0 to 1 with step 0.4, a request of 1 rounds to
        // 1.2, and the second limiting brings it back to 1.
        value = slider.minimum + std::round((value - slider.minimum) / slider.step) * slider.step;
        value = raisedThenLowered(value, slider.minimum, slider.maximum);
    }
    return value;
}

std::string wholeNumberReadout(double value, const std::string& unit) {
    // Settings edited by hand can hold anything; only numbers that fit a 64-bit integer read.
    const double truncated = std::trunc(value);
    // The limit lies just below 2 to the power 63, beyond which the cast to a 64-bit integer would
    // be undefined.
    if (!std::isfinite(truncated) || std::fabs(truncated) >= 9.2e18) return "– " + unit;
    return std::to_string(static_cast<std::int64_t>(truncated)) + " " + unit;
}

ToggleControl preferenceToggle(ObservedPreferences& preferences, std::string title, bool Preferences::*field) {
    ObservedPreferences* observed = &preferences;
    return ToggleControl{
        std::move(title),
        [observed, field] { return observed->current().*field; },
        [observed, field](bool on) { observed->change([&](Preferences& changed) { changed.*field = on; }); },
    };
}

SliderControl preferenceSlider(ObservedPreferences& preferences, std::string title, double Preferences::*field,
                               double minimum, double maximum, double step, double readoutScale,
                               std::string unit) {
    ObservedPreferences* observed = &preferences;
    SliderControl slider;
    slider.title = std::move(title);
    slider.minimum = minimum;
    slider.maximum = maximum;
    slider.step = step;
    // The stored number is returned as it is: the range limits what the slider writes, not what it
    // reads.
    slider.value = [observed, field] { return observed->current().*field; };
    // Captures the numbers rather than `slider`, a local that is gone or moved by the time this
    // runs.
    slider.setValue = [observed, field, minimum, maximum, step](double requested) {
        SliderControl range;
        range.minimum = minimum;
        range.maximum = maximum;
        range.step = step;
        const double value = sliderValue(range, requested);
        observed->change([&](Preferences& changed) { changed.*field = value; });
    };
    slider.readout = [observed, field, readoutScale, unit] {
        return wholeNumberReadout(observed->current().*field * readoutScale, unit);
    };
    return slider;
}

}  // namespace ovra
