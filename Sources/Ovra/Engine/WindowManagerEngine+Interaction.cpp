// What the user does by hand: trackpad swipes scroll a strip, dragging a tiled window moves it
// to another place or strip, resizing it sets its column's width and height share, and with
// focus-follows-mouse the window under the pointer takes the focus.
#include <cmath>

#include "Ovra/Engine/WindowManagerEngine.hpp"
#include "Ovra/System/CoordinateSpace.hpp"
#include "Platform/Accessibility.hpp"

namespace ovra {
namespace {

bool isFinite(Point point) { return std::isfinite(point.x) && std::isfinite(point.y); }
bool isFinite(Size size) { return std::isfinite(size.width) && std::isfinite(size.height); }

// One attribute read; none when it fails or is not a finite value of the kind asked for.
std::optional<Point> readPosition(const AccessibilityElement& element) {
    const auto reply = element.element.copyAttributeValue(platform::AXAttribute::position);
    if (reply.error != platform::AXError::success || !reply.value) return std::nullopt;
    const auto point = reply.value->asPoint();
    if (!point || !isFinite(*point)) return std::nullopt;
    return point;
}

std::optional<Size> readSize(const AccessibilityElement& element) {
    const auto reply = element.element.copyAttributeValue(platform::AXAttribute::size);
    if (reply.error != platform::AXError::success || !reply.value) return std::nullopt;
    const auto size = reply.value->asSize();
    if (!size || !isFinite(*size)) return std::nullopt;
    return size;
}

}  // namespace

// ---- Scrolling ----

void WindowManagerEngine::scroll(double byViewportFraction, double velocity) {
    if (!isRunning) return;
    // A sample the tracker could not measure would put NaN into the strip's offset for good.
    if (!std::isfinite(byViewportFraction) || !std::isfinite(velocity)) return;
    // The first sample takes the strip under the pointer. Later ones stay with that strip,
    // wherever the pointer goes, until endScroll clears the gesture.
    const std::optional<StripKey> key =
        session->scrollGesture ? std::optional(session->scrollGesture->key) : stripKeyUnderPointer();
    if (!key) return;
    const Strip* strip = session->strips.find(*key);
    if (!strip) return;
    const auto shownOn = display(*key);
    if (!shownOn) return;
    const double width = shownOn->visibleFrame.width();
    // Samples add to the offset on screen. The strip's own viewOffset stays as it was until
    // endScroll settles it.
    const double current = shownViewOffset(*key, *strip);
    // The tracker reports fractions of the viewport. On a visible frame 1500 points wide, 0.1
    // moves the strip by 150 points, and a velocity of 2 becomes 3000 points per second.
    const double value = current + byViewportFraction * width;
    const double pointsPerSecond = velocity * width;
    // Finite input can still overflow when multiplied, so the results are checked as well.
    if (!std::isfinite(value) || !std::isfinite(pointsPerSecond)) return;
    session->scrollGesture = EngineSession::ScrollGesture{*key, pointsPerSecond};
    // At rest on the new value: the fingers move the strip, not an animation.
    animator.springs.insert_or_assign(*key, Spring{value, 0, value});
    session->revealsMinimapOnNextLayout = true;
    applyFrames();
}

void WindowManagerEngine::endScroll() {
    if (!session->scrollGesture) return;
    // Cleared before any of the returns below, since a gesture left behind would tie the next
    // swipe to this strip and keep pointerMoved from acting.
    const EngineSession::ScrollGesture gesture = *std::exchange(session->scrollGesture, std::nullopt);
    const Strip* strip = session->strips.find(gesture.key);
    if (!strip) return;
    const auto shownOn = display(gesture.key);
    if (!shownOn) return;
    // Aims where the swipe would carry the strip, not where the fingers left it. With a velocity
    // of 0 the target is the offset now on screen.
    const double target = shownViewOffset(gesture.key, *strip) + gesture.velocity * scrollProjection;
    const LayoutConfiguration layoutConfiguration = configuration(*shownOn);
    session->strips.edit(gesture.key, [&](Strip& edited) {
        edited.settle(target, layoutConfiguration, shownOn->visibleFrame);
        return true;
    });
    session->revealsMinimapOnNextLayout = true;
    // Swiping a strip that does not hold the focus must not pull the focus over to it.
    if (focusedStripKey() == gesture.key) activateFocusedWindow(gesture.key);
    layout(LayoutAnimation::animated);
}

// ---- Moves and resizes by the user ----

void WindowManagerEngine::windowDidMove(const AccessibilityElement& element) {
    // If the button came up without the engine hearing of it, the old gesture is finished before
    // this move is judged.
    endPointerGestureIfButtonIsUp();
    const auto window = managedWindow(element);
    if (!window) return;
    // A window outside the strips has no place in a layout to be dragged from, so only its
    // reported frame is brought up to date.
    if (!session->strips.key(window->identifier)) {
        refreshReportedFrame(*window);
        return;
    }
    // A move counts as a drag only while the button is held and there is an applied frame to
    // compare with. A resize in progress wins, because pulling the left or top edge moves the
    // origin too.
    if (!isPrimaryButtonDown() || session->windowBeingResized || !window->appliedFrame) return;
    const auto position = readPosition(element);
    if (!position) return;
    const Point applied = window->appliedFrame->origin;
    // Moving past the tolerance on one axis is enough. If the tolerance were 4, a window applied
    // at x 100 and read at 105 would be dragged, and one at 104 would not.
    if (std::abs(position->x - applied.x) > pointerGestureTolerance ||
        std::abs(position->y - applied.y) > pointerGestureTolerance) {
        session->windowBeingDragged = window->identifier;
    }
}

void WindowManagerEngine::windowDidResize(const AccessibilityElement& element) {
    endPointerGestureIfButtonIsUp();
    const auto window = managedWindow(element);
    if (!window) return;
    // Membership comes first: when the update returns true, a new layout follows and this size
    // change does not start a gesture.
    if (updateMembership(*window, std::nullopt)) {
        layout(LayoutAnimation::animated);
        return;
    }
    if (!session->strips.key(window->identifier)) {
        refreshReportedFrame(*window);
        return;
    }
    if (!isPrimaryButtonDown()) return;
    // The measured size is preferred because an application may not take the exact size it was
    // given. If 800 was applied and 790 measured, reading 790 again is no resize, though it is 10
    // points off the applied width.
    std::optional<Size> reference = window->measuredSize;
    if (!reference && window->appliedFrame) reference = window->appliedFrame->size;
    if (!reference) return;
    const auto size = readSize(element);
    if (!size) return;
    if (std::abs(size->width - reference->width) > pointerGestureTolerance ||
        std::abs(size->height - reference->height) > pointerGestureTolerance) {
        // Pulling a left or top edge may first have been taken for a drag, so the resize replaces
        // it.
        session->windowBeingDragged.reset();
        session->windowBeingResized = window->identifier;
    }
}

void WindowManagerEngine::pointerButtonReleased() {
    revealFocusedColumnAfterClick();
    minimizeTransitions_.pointerButtonReleased();
    // Both are taken out before either is finished. A call to endPointerGestureIfButtonIsUp in the
    // meantime then finds no gesture and cannot finish it twice.
    const auto resized = std::exchange(session->windowBeingResized, std::nullopt);
    const auto dragged = std::exchange(session->windowBeingDragged, std::nullopt);
    // A resize goes before a drag, and at most one of the two is finished.
    if (const auto window = resized ? managedWindow(*resized) : nullptr) {
        finishResizing(*window);
    } else if (const auto draggedWindow = dragged ? managedWindow(*dragged) : nullptr) {
        finishDragging(*draggedWindow);
    }
    session->windowBeingResized.reset();
    session->windowBeingDragged.reset();
}

// Does the work of a release that was not reported. It returns at once without a gesture, so the
// move and resize handlers can call it every time.
void WindowManagerEngine::endPointerGestureIfButtonIsUp() {
    if (!session->windowBeingDragged && !session->windowBeingResized) return;
    if (isPrimaryButtonDown()) return;
    pointerButtonReleased();
}

void WindowManagerEngine::revealFocusedColumnAfterClick() {
    if (!session->revealsFocusedColumnAfterClick) return;
    // Reset before the checks below, so one click leads to at most one reveal, even when no strip
    // can be found.
    session->revealsFocusedColumnAfterClick = false;
    const auto key = focusedStripKey();
    if (!key) return;
    const auto shownOn = display(*key);
    if (!shownOn) return;
    const LayoutConfiguration layoutConfiguration = configuration(*shownOn);
    session->strips.edit(*key, [&](Strip& strip) {
        strip.viewOffset =
            StripGeometry(strip, layoutConfiguration, shownOn->visibleFrame).viewOffsetRevealingFocusedColumn();
        return true;
    });
    layout(LayoutAnimation::animated);
}

// Turns the size the user left into the column's proportion and, in a stacked column, the window's
// height share. The edits are made on a copy and stored together.
void WindowManagerEngine::finishResizing(ManagedWindow& window) {
    session->windowBeingResized.reset();
    const auto key = session->strips.key(window.identifier);
    if (!key) return;
    const Strip* stored = session->strips.find(*key);
    if (!stored) return;
    const auto shownOn = display(*key);
    if (!shownOn) return;
    // Read from the window itself. If that fails, the strip keeps its former widths and shares.
    const auto frame = window.element.frame();
    if (!frame) return;

    const LayoutConfiguration layoutConfiguration = configuration(*shownOn);
    const Rect& area = shownOn->visibleFrame;
    Strip strip = *stored;
    const StripGeometry before(strip, layoutConfiguration, area);
    const double proportion = before.proportion(frame->width());
    const double workingHeight = before.workingArea.height();
    // The two setters below act on the focused column and window, so the resized window must have
    // the focus first.
    strip.focus(window.identifier);
    strip.setFocusedColumnProportion(proportion);
    if (const auto column = strip.focusedColumn();
        column && column->presentation == ColumnPresentation::stacked && column->windows.size() >= 2) {
        // The windows share the height that the gaps leave. With three windows, a gap of 10 and a
        // working height of 1000, the gaps take 20, so a frame 490 high gets 490 / 980 = 0.5.
        const double gaps = configuration().innerGap * static_cast<double>(column->windows.size() - 1);
        const double denominator = workingHeight - gaps;
        // A working area that the gaps use up has no share to give.
        if (std::isfinite(denominator) && denominator > 0) {
            strip.setFocusedWindowHeightShare(frame->height() / denominator);
        }
    }
    // Computed from the edited strip, because the new width shifts the columns beside it.
    strip.viewOffset = StripGeometry(strip, layoutConfiguration, area).viewOffsetRevealingFocusedColumn();
    session->strips.setStrip(*key, std::move(strip));
    // Must follow setStrip, since it reads the width from the stored strip.
    recordWidthOfFocusedColumn(*key);
    // The frame the user left becomes the known one, so later moves and resizes are measured from
    // it and not from the frame before the gesture.
    window.appliedFrame = *frame;
    window.measuredSize = frame->size;
    layout(LayoutAnimation::animated);
}

void WindowManagerEngine::finishDragging(ManagedWindow& window) {
    session->windowBeingDragged.reset();
    // Unreadable: cleared, so the next pass sends the window its frame again.
    window.appliedFrame = window.element.frame();

    const auto pointer = CoordinateSpace::pointerLocation(*services.pointer, *services.displayList);
    const auto source = session->strips.key(window.identifier);
    const auto target = stripKeyUnderPointer();
    const auto shownOn = target ? display(*target) : std::nullopt;
    // Without a pointer position, a source or a target to drop on, the order stays as it is and
    // the layout puts the window back.
    if (!pointer || !source || !target || !shownOn) {
        layout(LayoutAnimation::animated);
        return;
    }
    if (!(*target == *source)) {
        // A strip that is not stored gives no index, so the window becomes its first column.
        const auto index = columnIndex(*pointer, *target, *shownOn);
        move(window, *target, InsertionPosition::index(index.value_or(0)));
        return;
    }

    // Popping out and moving both act on the strip's focus, so the dragged window gets it first.
    session->strips.edit(*source, [&](Strip& strip) { return strip.focus(window.identifier); });
    session->strips.edit(*source, [&](Strip& strip) {
        // A window that shares a column leaves it first, so the drag does not take its neighbours
        // along. A window alone in its column stays there and the whole column moves.
        const auto column = strip.focusedColumn();
        return column && column->windows.size() >= 2 && strip.popFocusedWindowOut(HorizontalDirection::right);
    });
    // Asked only after the window was popped out, because that adds a column: with columns A, BC
    // and D, taking out C moves D from index 2 to 3.
    if (const auto index = columnIndex(*pointer, *source, *shownOn)) {
        session->strips.edit(*source, [&](Strip& strip) { return strip.moveFocusedColumn(*index); });
    }
    const LayoutConfiguration layoutConfiguration = configuration(*shownOn);
    session->strips.edit(*source, [&](Strip& strip) {
        strip.viewOffset =
            StripGeometry(strip, layoutConfiguration, shownOn->visibleFrame).viewOffsetRevealingFocusedColumn();
        return true;
    });
    layout(LayoutAnimation::animated);
}

std::optional<int> WindowManagerEngine::columnIndex(Point at, const StripKey& in, const Display& on) const {
    const Strip* strip = session->strips.find(in);
    if (!strip) return std::nullopt;
    const StripGeometry geometry(*strip, configuration(on), on.visibleFrame);
    // Uses the offset on screen, so the drop lands between the columns as the user sees them, even
    // during an animation.
    return geometry.columnIndex(at.x, shownViewOffset(in, *strip));
}

// ---- Focus follows the pointer ----

void WindowManagerEngine::pointerMoved() {
    if (!preferences().focusFollowsMouse || isPrimaryButtonDown()) return;
    // While a strip slides, windows pass under a pointer that stands still, and each of them would
    // take the focus in turn.
    if (session->scrollGesture || animator.isTicking()) return;
    const auto key = stripKeyUnderPointer();
    if (!key) return;
    const Strip* strip = session->strips.find(*key);
    if (!strip) return;
    const auto shownOn = display(*key);
    if (!shownOn) return;
    const auto pointer = CoordinateSpace::pointerLocation(*services.pointer, *services.displayList);
    if (!pointer) return;

    const StripGeometry geometry(*strip, configuration(*shownOn), shownOn->visibleFrame);
    std::optional<WindowPlacement> under;
    for (const auto& placement : geometry.placements(strip->viewOffset)) {
        // In a tabbed column only the active window can be hit; the others are not in front.
        if (placement.isActiveInColumn && placement.frame.contains(*pointer)) {
            under = placement;
            break;
        }
    }
    if (!under || session->focus.focusedWindow == under->window) return;
    const auto window = managedWindow(under->window);
    // A window that is not resting where the layout put it is still on its way, or held.
    if (!window || !window->appliedFrame || !(*window->appliedFrame == under->frame.rounded())) return;
    // Focused without revealing the column, unlike focus(). Scrolling here would move another
    // window under the pointer, which could then take the focus in its turn.
    session->strips.edit(*key, [&](Strip& edited) { return edited.focus(under->window); });
    requestFocus(under->window);
    applyFrames();
}

}  // namespace ovra
