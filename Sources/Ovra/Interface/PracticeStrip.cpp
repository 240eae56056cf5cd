/*
 * Runs layout commands and swipes on a strip of numbered stand-alone windows inside a fixed area.
 * Each change copies the current strip, edits the copy and sets it back whole, so a half-finished
 * edit is never stored. Commands go through `apply`, which also decides whether the focused column
 * is scrolled into view; swipes shift the view offset directly and are finished by
 * `settleAfterSwipe`. Placements are computed from the stored strip on request.
 */
#include "Ovra/Interface/PracticeStrip.hpp"

#include <cmath>
#include <cstdlib>

#include "LayoutEngine/StripGeometry.hpp"

namespace ovra {
namespace {

using Kind = Command::Kind;

// The practice area's width: a swipe's fraction is of this, not of the viewport.
constexpr double areaWidth = 640;

// The answer of `apply` to `perform`: `yes` scrolls the focused column into view after the edit,
// `no` leaves the view offset as the command left it.
enum class Reveal { yes, no };

// Applies the command's edit; says whether the focused column is revealed afterwards.
Reveal apply(const Command& command, Strip& strip) {
    const LayoutConfiguration& configuration = PracticeStrip::configuration();
    const Rect area = PracticeStrip::displayArea();
    switch (command.kind()) {
    case Kind::focusLeft: strip.focusColumn(HorizontalDirection::left); break;
    case Kind::focusRight: strip.focusColumn(HorizontalDirection::right); break;
    case Kind::focusUp: strip.focusWindow(VerticalDirection::up); break;
    case Kind::focusDown: strip.focusWindow(VerticalDirection::down); break;
    case Kind::focusFirst: strip.focusFirstColumn(); break;
    case Kind::focusLast: strip.focusLastColumn(); break;
    // Commands of this kind must carry a column number, as the optional is dereferenced without a
    // check.
    case Kind::focusColumn: strip.focusColumn(static_cast<int>(command.columnNumber()->index())); break;
    case Kind::moveLeft: strip.moveFocusedColumn(HorizontalDirection::left); break;
    case Kind::moveRight: strip.moveFocusedColumn(HorizontalDirection::right); break;
    case Kind::moveUp: strip.moveFocusedWindow(VerticalDirection::up); break;
    case Kind::moveDown: strip.moveFocusedWindow(VerticalDirection::down); break;
    case Kind::moveFirst: strip.moveFocusedColumn(0); break;
    // Positions count from zero, so in a strip of 4 columns the last one is 3.
    case Kind::moveLast: strip.moveFocusedColumn(strip.count() - 1); break;
    case Kind::moveToColumn: strip.moveFocusedColumn(static_cast<int>(command.columnNumber()->index())); break;
    case Kind::cycleWidth: strip.cycleFocusedColumnWidth(configuration.widthPresets, configuration, area); break;
    case Kind::toggleFullWidth: strip.toggleFocusedColumnFullWidth(); break;
    case Kind::centerColumn:
        // The centred offset is the point of the command; revealing would undo it.
        strip.centerFocusedColumn(configuration, area);
        return Reveal::no;
    // The steps here and in the height cases repeat `widthStep` and `heightStep` of
    // `configuration()` as literals, so changing the configuration alone does not change them.
    case Kind::widen: strip.adjustFocusedColumnWidth(0.05, configuration, area); break;
    case Kind::narrow: strip.adjustFocusedColumnWidth(-0.05, configuration, area); break;
    case Kind::taller: strip.adjustFocusedWindowHeightShare(0.1); break;
    case Kind::shorter: strip.adjustFocusedWindowHeightShare(-0.1); break;
    case Kind::equalizeHeights: strip.equalizeFocusedColumnHeights(); break;
    case Kind::equalizeWidths: strip.equalizeWidthsOfColumnsInView(configuration, area); break;
    case Kind::stackIntoLeftColumn: strip.stackFocusedWindow(HorizontalDirection::left); break;
    case Kind::stackIntoRightColumn: strip.stackFocusedWindow(HorizontalDirection::right); break;
    case Kind::popOutLeft: strip.popFocusedWindowOut(HorizontalDirection::left); break;
    case Kind::popOutRight: strip.popFocusedWindowOut(HorizontalDirection::right); break;
    case Kind::toggleTabbedColumn: strip.toggleFocusedColumnPresentation(); break;
    // Nothing to practise on one strip: only recorded.
    case Kind::moveToNextDisplay:
    case Kind::focusWorkspaceUp:
    case Kind::focusWorkspaceDown:
    case Kind::moveToWorkspaceUp:
    case Kind::moveToWorkspaceDown:
    case Kind::toggleManagement:
    case Kind::toggleOverview:
    case Kind::toggleFloating:
    case Kind::switchFocusBetweenFloatingAndTiled: return Reveal::no;
    }
    return Reveal::yes;
}

}  // namespace

// Built on first use and kept for the life of the program, so the returned reference stays valid.
// The values are constants and do not follow the user's preferences.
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

Rect PracticeStrip::displayArea() { return Rect(0, 0, areaWidth, 300); }

PracticeStrip::PracticeStrip(int windowCount, double width, int focusedIndex) {
    reset(windowCount, width, focusedIndex);
}

// Windows get the identifiers 1 to `windowCount` in order, each inserted at the end; a count of
// zero inserts none. Focus is set before revealing, because revealing works on the focused column.
// The history and the scrolled distance start over, while `commandCount_` keeps counting across
// resets.
void PracticeStrip::reset(int windowCount, double width, int focusedIndex) {
    Strip fresh;
    for (int number = 1; number <= windowCount; ++number) {
        fresh.insert(WindowIdentifier(static_cast<std::uint32_t>(number)), InsertionPosition::end(),
                     ColumnWidth::proportion(width), false);
    }
    fresh.focusColumn(focusedIndex);
    fresh.revealFocusedColumn(configuration(), displayArea());
    strip_.set(std::move(fresh));
    history_.set({});
    scrolledDistance_.set(0);
}

void PracticeStrip::perform(Command command) {
    Strip edited = strip_.value();
    if (apply(command, edited) == Reveal::yes) edited.revealFocusedColumn(configuration(), displayArea());
    // The strip is set first and the count last, so when the count changes the strip and the
    // history already include the command. Commands that edit nothing here are recorded and
    // counted too.
    strip_.set(std::move(edited));
    auto commands = history_.value();
    commands.push_back(command);
    history_.set(std::move(commands));
    commandCount_.set(commandCount_.value() + 1);
}

void PracticeStrip::scroll(double byViewportFraction) {
    // A swipe of 0.25 moves the view by 0.25 * 640 = 160.
    const double distance = byViewportFraction * areaWidth;
    const double offset = strip_->viewOffset + distance;
    // Both values are checked, since a finite distance can still overflow when added to the
    // offset. A rejected swipe changes neither the strip nor the distance.
    if (!std::isfinite(distance) || !std::isfinite(offset)) return;
    Strip scrolled = strip_.value();
    scrolled.viewOffset = offset;
    strip_.set(std::move(scrolled));
    // Adds up the way travelled, not the net shift: 0.25 forward and 0.25 back leave the offset
    // where it was but add 320.
    scrolledDistance_.set(scrolledDistance_.value() + std::abs(distance));
}

void PracticeStrip::settleAfterSwipe() {
    Strip settled = strip_.value();
    // `scroll` sets the offset without limiting it to the columns; here the offset it reached is
    // handed to the strip to settle from, with the same configuration and area that commands use.
    settled.settle(settled.viewOffset, configuration(), displayArea());
    strip_.set(std::move(settled));
}

std::vector<WindowPlacement> PracticeStrip::placements() const {
    const StripGeometry geometry(strip_.value(), configuration(), displayArea());
    return geometry.placements(strip_->viewOffset);
}

}  // namespace ovra
