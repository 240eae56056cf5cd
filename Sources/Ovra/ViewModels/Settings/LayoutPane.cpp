/*
 * Presents the layout settings as form controls over the preferences store, plus a text field for
 * the preset widths and a count of remembered widths. Control reads come from the last published
 * preferences, and edits go back through the store. The preset text is a local draft: `appear`
 * fills it from the stored presets, and `applyPresets` parses it, stores the result and rewrites
 * it.
 */
#include "Ovra/ViewModels/Settings/LayoutPane.hpp"

#include <algorithm>

#include "Ovra/ViewModels/Settings/WidthPresets.hpp"

namespace ovra {

LayoutPane::LayoutPane(PreferencesStore& store, ApplicationWidthMemory& applicationWidths)
    : preferences_(store), applicationWidths_(applicationWidths) {
    // The count is taken from the widths handed to the sink, so a redraw started by `onChange`
    // already shows the new number.
    widthsSubscription_ = applicationWidths_.widthsPublisher().sink([this](const ApplicationWidthMemory::Widths& widths) {
        rememberedWidthCount_ = widths.size();
        if (onChange) onChange();
    });
    appear();
}

SliderControl LayoutPane::innerGap() {
    return preferenceSlider(preferences_, "Between windows", &Preferences::innerGap, 0, 48, 1, 1, "pt");
}

SliderControl LayoutPane::outerGap() {
    return preferenceSlider(preferences_, "At the screen edges", &Preferences::outerGap, 0, 48, 1, 1, "pt");
}

PickerControl LayoutPane::defaultWidth() {
    // Sorts a copy, so the stored presets keep the order in which they were entered.
    std::vector<double> presets = preferences_.current().widthPresets;
    std::stable_sort(presets.begin(), presets.end());
    std::vector<std::pair<std::string, double>> options;
    for (double preset : presets) options.emplace_back(WidthPresets::label(preset), preset);
    return preferencePicker<double>(preferences_, "Width of a new window", &Preferences::defaultColumnProportion,
                                    std::move(options));
}

void LayoutPane::applyPresets() {
    const std::vector<double> presets = WidthPresets::parse(presetText_);
    // The typed text also stays in the field here, so it can be corrected.
    if (presets.empty()) return;
    preferences_.change([&](Preferences& changed) { changed.widthPresets = presets; });
    const double current = preferences_.store().preferences().defaultColumnProportion;
    // The default width must be one of the presets, or the picker would have no option to match
    // it. Otherwise the middle entry in typed order takes over: index 1 of three presets, index 2
    // of four.
    if (std::find(presets.begin(), presets.end(), current) == presets.end()) {
        preferences_.change([&](Preferences& changed) { changed.defaultColumnProportion = presets[presets.size() / 2]; });
    }
    presetText_ = WidthPresets::text(presets);
}

ToggleControl LayoutPane::remembersWidths() {
    return preferenceToggle(preferences_, "Open a new window at the width last chosen for its app",
                            &Preferences::remembersApplicationWidths);
}

std::string LayoutPane::forgetTitle() const {
    return "Forget the widths of " + std::to_string(rememberedWidthCount_) + " apps";
}

void LayoutPane::forgetWidths() { applicationWidths_.forgetAll(); }

void LayoutPane::appear() { presetText_ = WidthPresets::text(preferences_.current().widthPresets); }

}  // namespace ovra
