#pragma once

#include <cstdint>
#include <vector>

#include "CommandInterface/Command.hpp"
#include "Foundation/Geometry.hpp"
#include "LayoutEngine/LayoutConfiguration.hpp"
#include "LayoutEngine/Strip.hpp"
#include "LayoutEngine/WindowPlacement.hpp"
#include "Platform/Published.hpp"

namespace ovra {

// A strip of pretend windows (numbered from 1) on which the guided start teaches the shortcuts
// and swipes; it never touches a real window. While a lesson runs, hot-key commands and swipes
// come here instead of the engine. It records what the user did, for the lessons' completion
// tests: the commands in order, how many, and how far the swipes scrolled. Main thread only.
class PracticeStrip {
public:
    // Fixed, whatever the user's settings say.
    static const LayoutConfiguration& configuration();
    // 640 × 300 points at the origin; the viewport is 620 × 280 inside the outer gap.
    static Rect displayArea();

    PracticeStrip(int windowCount, double width, int focusedIndex);
    PracticeStrip(const PracticeStrip&) = delete;
    PracticeStrip& operator=(const PracticeStrip&) = delete;

    // A new exercise: windows 1…windowCount in one-window columns of proportion `width`, the
    // column at `focusedIndex` focused (column 0 when there is none such) and revealed. Clears
    // the history and the scrolled distance; the command count goes on.
    void reset(int windowCount, double width, int focusedIndex);

    // Applies the command's edit to the strip (workspace, display, management, overview and
    // floating commands change nothing) and records it, also when it changed nothing.
    void perform(Command command);

    // Moves the view by `fraction` of the area's width, unclamped and unsettled. A fraction
    // that is not finite (or would move the view off any finite offset) is ignored.
    void scroll(double byViewportFraction);

    // Where a swipe comes to rest: the strip settled at its current view offset.
    void settleAfterSwipe();

    // Every pretend window's frame in the area's coordinates, the view offset applied.
    std::vector<WindowPlacement> placements() const;

    const platform::Published<Strip>& strip() const { return strip_; }
    const platform::Published<std::vector<Command>>& history() const { return history_; }
    const platform::Published<double>& scrolledDistance() const { return scrolledDistance_; }
    const platform::Published<std::int64_t>& commandCount() const { return commandCount_; }

private:
    platform::Published<Strip> strip_;
    platform::Published<std::vector<Command>> history_;
    platform::Published<double> scrolledDistance_{0.0};
    platform::Published<std::int64_t> commandCount_{0};
};

}  // namespace ovra
