#pragma once

#include <map>
#include <utility>
#include <vector>

#include "Foundation/Geometry.hpp"
#include "LayoutEngine/WindowIdentifier.hpp"

namespace ovra {

// The frames one measurement has read back so far, gathered on the main thread as each
// application answers.
struct FrameCollection {
    std::map<WindowIdentifier, Rect> frames;
    int remainingApplications = 0;

    // One application's answer: a later frame of a window replaces an earlier one.
    void add(const std::vector<std::pair<WindowIdentifier, Rect>>& answer) {
        for (const auto& [window, frame] : answer) frames.insert_or_assign(window, frame);
        --remainingApplications;
    }

    bool isComplete() const { return remainingApplications <= 0; }
};

}  // namespace ovra
