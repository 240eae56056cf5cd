#pragma once

#include <string>

namespace ovra {

// The primary button of the guided start's navigation bar, as the shown step wants it.
struct GuidedStartButton {
    enum class Style { borderedProminent, bordered };

    std::string title;
    Style style = Style::bordered;
    // Triggered by the Return key too.
    bool isDefaultAction = false;

    friend bool operator==(const GuidedStartButton&, const GuidedStartButton&) = default;
};

}  // namespace ovra
