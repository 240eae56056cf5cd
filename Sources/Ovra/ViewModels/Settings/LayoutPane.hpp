#pragma once

#include <cstddef>
#include <string>

#include "Ovra/ViewModels/Settings/FormControls.hpp"
#include "Ovra/Preferences/ApplicationWidthMemory.hpp"

namespace ovra {

// The gaps, the width of a new window, the preset widths and the remembered widths.
class LayoutPane {
public:
    LayoutPane(PreferencesStore& store, ApplicationWidthMemory& applicationWidths);
    LayoutPane(const LayoutPane&) = delete;
    LayoutPane& operator=(const LayoutPane&) = delete;

    ObservedPreferences& preferences() { return preferences_; }

    SliderControl innerGap();
    SliderControl outerGap();
    // The presets in ascending order, each standing for exactly its value.
    PickerControl defaultWidth();

    static constexpr const char* presetFieldTitle = "Preset widths, in percent";
    static constexpr const char* presetHint = "Separate the widths with commas, then press Return.";
    const std::string& presetText() const { return presetText_; }
    // Typing stores nothing; only `applyPresets` does.
    void setPresetText(std::string text) { presetText_ = std::move(text); }
    // Return in the preset field. A line without a usable width changes nothing.
    void applyPresets();

    ToggleControl remembersWidths();
    std::size_t rememberedWidthCount() const { return rememberedWidthCount_; }
    std::string forgetTitle() const;
    bool canForget() const { return rememberedWidthCount_ > 0; }
    void forgetWidths();
    static constexpr const char* widthsFooter =
        "Ovra records the width when you resize a window, change its width with a shortcut, or choose a "
        "preset width. Apps with no recorded width use the width of a new window.";

    // The pane comes into view: the preset field shows the stored presets.
    void appear();

    // Runs when the remembered widths change.
    std::function<void()> onChange;

private:
    ObservedPreferences preferences_;
    ApplicationWidthMemory& applicationWidths_;
    std::size_t rememberedWidthCount_ = 0;
    platform::Subscription widthsSubscription_;
    std::string presetText_;
};

}  // namespace ovra
