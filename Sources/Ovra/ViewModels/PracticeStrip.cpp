/*
 * Keeps a simulated strip on a fixed 640 by 300 area and publishes it together with a record of
 * what was done to it. `reset` starts an exercise, `perform` applies commands, and `scroll`
 * followed by `settleAfterSwipe` plays a swipe. Edits are made on a copy of the strip that then
 * replaces the published value, so a half-finished edit is not visible. `placements` computes
 * window frames from the current strip on request.
 */
#include "Ovra/ViewModels/PracticeStrip.hpp"

#include <cmath>
#include <cstdlib>

#include "LayoutEngine/StripGeometry.hpp"
#include "Ovra/Engine/StripCommands.hpp"

namespace ovra {

const LayoutConfiguration& PracticeStrip::configuration() {
    static const LayoutConfiguration fixed{
        .innerGap = 8,
        .outerGap = 10,
        .widthPresets = {0.25, 1.0 / 3.0, 0.5, 2.0 / 3.0, 0.75},
        .defaultColumnProportion = 0.5,
        .centeringMode = CenteringMode::never,
        .scrollAlignment = ScrollAlignment::nearest,
        .widthStep = 0.05,
        .heightStep = 0.1,
        .tabBarHeight = 26,
    };
    return fixed;
}

Rect PracticeStrip::displayArea() { return Rect(0, 0, 640, 300); }

PracticeStrip::PracticeStrip(int windowCount, double width, int focusedIndex) {
    reset(windowCount, width, focusedIndex);
}

void PracticeStrip::reset(int windowCount, double width, int focusedIndex) {
    Strip fresh;
    for (int number = 1; number <= windowCount; ++number) {
        fresh.insert(WindowIdentifier(static_cast<std::uint32_t>(number)), InsertionPosition::end(),
                     ColumnWidth::proportion(width), Focusing::keepsFocus);
    }
    // Insertion leaves the focus alone, so the focus is set once all columns exist; revealing
    // comes after it because it acts on the focused column.
    fresh.focusColumn(focusedIndex);
    fresh.revealFocusedColumn(configuration(), displayArea());
    strip_.set(std::move(fresh));
    history_.set({});
    scrolledDistance_.set(0);
}

void PracticeStrip::perform(Command command) {
    Strip edited = strip_.value();
    // Commands that are not strip commands are only recorded: there is nothing to practise them
    // on. The centred offset is the point of the centre command; revealing would undo it.
    if (applyStripCommand(command, edited, configuration(), displayArea()) &&
        command.kind() != Command::Kind::centerColumn) {
        edited.revealFocusedColumn(configuration(), displayArea());
    }
    // The strip is published first, so it already holds the edit when the history and the count
    // change.
    strip_.set(std::move(edited));
    auto commands = history_.value();
    commands.push_back(command);
    history_.set(std::move(commands));
    commandCount_.set(commandCount_.value() + 1);
}

void PracticeStrip::scroll(double byViewportFraction) {
    // A swipe's fraction is of the area's width, not of the viewport's.
    const double distance = byViewportFraction * displayArea().width();
    const double offset = strip_->viewOffset + distance;
    // The sum can overflow even when the distance is finite, so both are tested. Returning before
    // any write leaves the strip and the scrolled distance as they were.
    if (!std::isfinite(distance) || !std::isfinite(offset)) return;
    Strip scrolled = strip_.value();
    scrolled.viewOffset = offset;
    strip_.set(std::move(scrolled));
    // Distances add up regardless of direction: a fraction of 0.5 and then -0.5 returns the view
    // to its start but adds 320 twice, 640 in total.
    scrolledDistance_.set(scrolledDistance_.value() + std::abs(distance));
}

void PracticeStrip::settleAfterSwipe() {
    Strip settled = strip_.value();
    // `scroll` can leave the view at any finite offset; this passes that offset to the strip,
    // which picks the resting position.
    settled.settle(settled.viewOffset, configuration(), displayArea());
    strip_.set(std::move(settled));
}

std::vector<WindowPlacement> PracticeStrip::placements() const {
    const StripGeometry geometry(strip_.value(), configuration(), displayArea());
    return geometry.placements(strip_->viewOffset);
}

}  // namespace ovra
