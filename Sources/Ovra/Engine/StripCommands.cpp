/*
 * Picks one operation of the strip by the command's kind, in a single switch. The strip holds the
 * state that changes; the configuration supplies the width presets and the steps for widths and
 * heights, and the area goes along to the operations on column widths and to centering. The result
 * tells only that the kind was handled here, not that the strip changed.
 */
#include "Ovra/Engine/StripCommands.hpp"

#include <algorithm>
#include <vector>

namespace ovra {

bool applyStripCommand(const Command& command, Strip& strip, const LayoutConfiguration& configuration,
                       const Rect& area) {
    using Kind = Command::Kind;
    switch (command.kind()) {
        case Kind::focusLeft: strip.focusColumn(HorizontalDirection::left); return true;
        case Kind::focusRight: strip.focusColumn(HorizontalDirection::right); return true;
        case Kind::focusUp: strip.focusWindow(VerticalDirection::up); return true;
        case Kind::focusDown: strip.focusWindow(VerticalDirection::down); return true;
        case Kind::focusFirst: strip.focusFirstColumn(); return true;
        case Kind::focusLast: strip.focusLastColumn(); return true;
        // Column numbers in commands start at 1, indices in the strip at 0: column 3 is index 2.
        // The number is dereferenced unchecked, so a command of this kind must carry one.
        case Kind::focusColumn: strip.focusColumn(command.columnNumber()->value() - 1); return true;
        case Kind::moveLeft: strip.moveFocusedColumn(HorizontalDirection::left); return true;
        case Kind::moveRight: strip.moveFocusedColumn(HorizontalDirection::right); return true;
        case Kind::moveUp: strip.moveFocusedWindow(VerticalDirection::up); return true;
        case Kind::moveDown: strip.moveFocusedWindow(VerticalDirection::down); return true;
        case Kind::moveFirst: strip.moveFocusedColumn(0); return true;
        case Kind::moveLast: strip.moveFocusedColumn(strip.count() - 1); return true;
        case Kind::moveToColumn: strip.moveFocusedColumn(command.columnNumber()->value() - 1); return true;
        // Sorted in a copy, since the configuration is const: presets given as 0.67, 0.33, 0.5
        // reach the strip as 0.33, 0.5, 0.67.
        case Kind::cycleWidth: {
            std::vector<double> presets = configuration.widthPresets;
            std::stable_sort(presets.begin(), presets.end());
            strip.cycleFocusedColumnWidth(presets, configuration, area);
            return true;
        }
        case Kind::toggleFullWidth: strip.toggleFocusedColumnFullWidth(); return true;
        case Kind::centerColumn: strip.centerFocusedColumn(configuration, area); return true;
        case Kind::widen: strip.adjustFocusedColumnWidth(configuration.widthStep, configuration, area); return true;
        // The step of widening with its sign turned, so one setting governs both directions.
        case Kind::narrow: strip.adjustFocusedColumnWidth(-configuration.widthStep, configuration, area); return true;
        case Kind::taller: strip.adjustFocusedWindowHeightShare(configuration.heightStep); return true;
        case Kind::shorter: strip.adjustFocusedWindowHeightShare(-configuration.heightStep); return true;
        case Kind::equalizeHeights: strip.equalizeFocusedColumnHeights(); return true;
        case Kind::equalizeWidths: strip.equalizeWidthsOfColumnsInView(configuration, area); return true;
        case Kind::stackIntoLeftColumn: strip.stackFocusedWindow(HorizontalDirection::left); return true;
        case Kind::stackIntoRightColumn: strip.stackFocusedWindow(HorizontalDirection::right); return true;
        case Kind::popOutLeft: strip.popFocusedWindowOut(HorizontalDirection::left); return true;
        case Kind::popOutRight: strip.popFocusedWindowOut(HorizontalDirection::right); return true;
        case Kind::toggleTabbedColumn: strip.toggleFocusedColumnPresentation(); return true;
        // A new strip command needs its own case above. Without one it lands here and is reported
        // as no strip command, and this default keeps the compiler from warning about it.
        default: return false;
    }
}

}  // namespace ovra
