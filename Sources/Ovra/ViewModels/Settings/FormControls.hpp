#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Ovra/ViewModels/Settings/ObservedPreferences.hpp"

namespace ovra {

// The controls of the settings panes as plain values: what a control shows and what moving it
// does. The widget layer draws them; tests drive them directly.

struct ToggleControl {
    std::string title;
    std::function<bool()> isOn;
    std::function<void(bool)> setOn;
};

struct PickerControl {
    std::string title;
    std::vector<std::string> options;
    // None when the stored value matches no option.
    std::function<std::optional<std::size_t>()> selectedIndex;
    std::function<void(std::size_t)> select;
};

struct SliderControl {
    std::string title;
    double minimum = 0;
    double maximum = 1;
    // 0: continuous.
    double step = 0;
    std::function<double()> value;
    // Clamps to the range and snaps to the step before it writes.
    std::function<void(double)> setValue;
    std::function<std::string()> readout;
};

// The value limited to the slider's range and, with a step, moved to the nearest step.
double sliderValue(const SliderControl& slider, double requested);

// `value` truncated toward zero and the unit after it ("7 pt"); a dash for a number that has no
// whole-number form.
std::string wholeNumberReadout(double value, const std::string& unit);

ToggleControl preferenceToggle(ObservedPreferences& preferences, std::string title, bool Preferences::*field);

template <typename T>
PickerControl preferencePicker(ObservedPreferences& preferences, std::string title, T Preferences::*field,
                               std::vector<std::pair<std::string, T>> options) {
    PickerControl picker;
    picker.title = std::move(title);
    std::vector<T> values;
    for (auto& [optionTitle, value] : options) {
        picker.options.push_back(optionTitle);
        values.push_back(value);
    }
    ObservedPreferences* observed = &preferences;
    picker.selectedIndex = [observed, field, values]() -> std::optional<std::size_t> {
        for (std::size_t index = 0; index < values.size(); ++index) {
            if (values[index] == observed->current().*field) return index;
        }
        return std::nullopt;
    };
    picker.select = [observed, field, values](std::size_t index) {
        if (index >= values.size()) return;
        observed->change([&](Preferences& changed) { changed.*field = values[index]; });
    };
    return picker;
}

// A slider over a setting in points or a fraction; `readoutScale` turns the value into the
// number shown before the unit.
SliderControl preferenceSlider(ObservedPreferences& preferences, std::string title, double Preferences::*field,
                               double minimum, double maximum, double step, double readoutScale,
                               std::string unit);

}  // namespace ovra
