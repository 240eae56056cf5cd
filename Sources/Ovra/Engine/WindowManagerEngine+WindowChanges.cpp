// Changing one window for a client: float or tile it, change its column, move the column and
// focus it. Everything is checked before anything changes.
#include <algorithm>
#include <climits>
#include <cmath>

#include "Ovra/Engine/WindowManagerEngine.hpp"

namespace ovra {

// Returns the strip the window is in afterwards, or the one it was in before if the change took it
// out. Column changes are made on a copy of the strip, which is stored in one step at the end.
std::optional<StripKey> WindowManagerEngine::updateWindow(WindowIdentifier identifier, const WindowChanges& changes) {
    if (!isRunning) throw ArrangementError("Window management is stopped. Call set_management to start it.");
    const auto window = managedWindow(identifier);
    const std::string name = std::to_string(identifier.rawValue);
    if (!window) throw ArrangementError("There is no window with the ID " + name + ". Call get_layout for the current IDs.");

    // Whether the window will float once the call is done: a requested value wins over the present
    // state. A floating window can thus be given a width in the same call that sets floating to
    // false.
    const bool endsFloating = changes.floating ? *changes.floating : !isTiled(*window) && isFloating(*window);
    if (endsFloating && changes.changesColumn()) {
        throw ArrangementError("A floating window has no column. Set floating to false to change its column.");
    }
    validateTileable(*window);
    if (changes.width) {
        const auto key = session->strips.key(identifier);
        std::optional<Display> target = key ? display(*key) : std::nullopt;
        if (!target) {
            // A window outside the strips is measured against the display its present frame fits
            // best.
            if (const auto frame = window->element.frame()) target = displayBestMatching(displays(), *frame);
        }
        if (target) {
            validate(*changes.width, *target);
        } else if (changes.width->isProportion()) {
            // No display to measure against: the bounds that hold on every display still do.
            if (!(changes.width->value >= 0.1 && changes.width->value <= 1)) {
                throw ArrangementError("A proportion must be from 0.1 to 1.");
            }
        } else if (!(changes.width->value >= 120 && std::isfinite(changes.width->value))) {
            throw ArrangementError("A width in points must be at least 120.");
        }
    }
    if (changes.heightShare && !(*changes.heightShare > 0 && *changes.heightShare < 1)) {
        throw ArrangementError("A height share must be greater than 0 and less than 1.");
    }
    if (changes.column && *changes.column < 1) throw ArrangementError("The first column position is 1.");

    // Read before setFloating, which can take the window out of its strip and leave no key to
    // return.
    const auto keyBefore = session->strips.key(identifier);
    if (changes.floating) floatingWindows_.setFloating(*window, *changes.floating, Focusing::keepsFocus);
    if (changes.changesColumn()) {
        // Looked up again, because setFloating may just have put the window into a strip or taken
        // it out.
        const auto key = session->strips.key(identifier);
        const Strip* stored = key ? session->strips.find(*key) : nullptr;
        if (!stored) {
            // The floating change above stays; its windows still get their frames.
            if (changes.floating) layout(LayoutAnimation::animated);
            throw ArrangementError("The window " + name + " is not in a strip.");
        }
        Strip strip = *stored;
        strip.updateColumn(identifier, [&](Column& column) {
            if (changes.width) {
                column.width = *changes.width;
                // The accepted width goes with either change of width below, so a value from the
                // former setting does not outlive it.
                column.acceptedWidth.reset();
            }
            if (changes.isFullWidth) {
                column.isFullWidth = *changes.isFullWidth;
                column.acceptedWidth.reset();
            }
            if (changes.isTabbed) column.presentation = *changes.isTabbed ? ColumnPresentation::tabbed : ColumnPresentation::stacked;
            if (changes.heightShare) {
                const auto found = std::find(column.windows.begin(), column.windows.end(), identifier);
                column.setHeightShare(*changes.heightShare, static_cast<int>(found - column.windows.begin()));
            }
        });
        if (changes.column) {
            // Turns the position counted from 1 into an index from 0 and caps it so that the cast
            // to int cannot overflow: 1 becomes 0, and 5000000000 becomes INT_MAX.
            const std::int64_t index = std::min<std::int64_t>(*changes.column - 1, INT_MAX);
            strip.placeColumn(identifier, static_cast<int>(index));
        }
        // Scrolls the copy before it is stored; with no display for the strip, the view offset
        // stays as it was.
        if (const auto shownOn = display(*key)) strip.revealFocusedColumn(configuration(*shownOn), shownOn->visibleFrame);
        session->strips.setStrip(*key, std::move(strip));
    }

    if (changes.focus) {
        focus(identifier);
    } else {
        layout(LayoutAnimation::animated);
    }
    if (const auto key = session->strips.key(identifier)) return key;
    return keyBefore;
}

}  // namespace ovra
