/*
 * Turns swipe samples, window notifications and button releases into edits of the engine's strips.
 * A swipe puts the strip's offset at rest sample by sample, and `endScroll` settles it once. Drags
 * and resizes are only marked while the button is down; the release, or the next notification that
 * finds the button up, reads the window's frame and commits the change. The marks are taken away
 * before the closing layout, because the layout pass leaves held windows alone.
 */
#include <cmath>

#include "Ovra/Engine/PointerGestures.hpp"
#include "Ovra/Engine/WindowManagerEngine.hpp"
#include "Ovra/WindowSystem/CoordinateSpace.hpp"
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

PointerGestures::PointerGestures(WindowManagerEngine& engine) : engine_(engine) {}

// Edits no strip and asks for no layout, so a half-done drag or swipe is dropped rather than
// finished.
void PointerGestures::end() {
    windowBeingDragged_.reset();
    windowBeingResized_.reset();
    scrollGesture_.reset();
    revealsFocusedColumnAfterClick_ = false;
}

// ---- Scrolling ----

void PointerGestures::scroll(double byViewportFraction, double velocity) {
    if (!engine_.isRunning) return;
    // A sample the tracker could not measure would put NaN into the strip's offset for good.
    if (!std::isfinite(byViewportFraction) || !std::isfinite(velocity)) return;
    // The first sample picks the strip under the pointer; later ones stay with it even when the
    // pointer crosses to another strip, until `endScroll`.
    const std::optional<StripKey> key =
        scrollGesture_ ? std::optional(scrollGesture_->key) : engine_.stripKeyUnderPointer();
    if (!key) return;
    const Strip* strip = engine_.session->strips.find(*key);
    if (!strip) return;
    const auto shownOn = engine_.display(*key);
    if (!shownOn) return;
    const double width = shownOn->visibleFrame.width();
    const double current = engine_.shownViewOffset(*key, *strip);
    // A fraction of 0.1 on a visible frame 1500 points wide adds 150 to the offset shown now, and
    // a velocity of 2 becomes 3000 points per second.
    const double value = current + byViewportFraction * width;
    const double pointsPerSecond = velocity * width;
    // Finite factors can still overflow when multiplied, so the products are checked as well.
    if (!std::isfinite(value) || !std::isfinite(pointsPerSecond)) return;
    // Reached only by a sample that passed every check; it replaces the one before, so the last
    // velocity is the one that counts when the swipe ends.
    beginScrollGesture(*key, pointsPerSecond);
    // At rest on the new value: the fingers move the strip, not an animation.
    engine_.animator().placeAtRest(*key, value);
    engine_.session->revealsMinimapOnNextLayout = true;
    engine_.applyFrames();
}

void PointerGestures::beginScrollGesture(const StripKey& key, double pointsPerSecond) {
    scrollGesture_ = ScrollGesture{key, pointsPerSecond};
}

std::optional<StripKey> PointerGestures::scrollingStrip() const {
    return scrollGesture_ ? std::optional(scrollGesture_->key) : std::nullopt;
}

void PointerGestures::followRenumbering(const std::function<void(StripKey&)>& follow) {
    // The key is rewritten in place and the velocity stays, so the swipe goes on under the new
    // number.
    if (scrollGesture_) follow(scrollGesture_->key);
}

void PointerGestures::endScroll() {
    if (!scrollGesture_) return;
    // Taken out first, so the strip no longer counts as scrolling when the layout below runs, and
    // a second call finds nothing to end.
    const ScrollGesture gesture = *std::exchange(scrollGesture_, std::nullopt);
    const Strip* strip = engine_.session->strips.find(gesture.key);
    if (!strip) return;
    const auto shownOn = engine_.display(gesture.key);
    if (!shownOn) return;
    // With a projection of 0.15 seconds, a strip shown at 400 and moving at 1000 points per second
    // aims at 550.
    const double target = engine_.shownViewOffset(gesture.key, *strip) + gesture.velocity * scrollProjection;
    const LayoutConfiguration layoutConfiguration = engine_.configuration(*shownOn);
    engine_.session->strips.edit(gesture.key, [&](Strip& edited) {
        edited.settle(target, layoutConfiguration, shownOn->visibleFrame);
        return true;
    });
    engine_.session->revealsMinimapOnNextLayout = true;
    // A swipe over a strip that does not have the focus leaves the focus where it is.
    if (engine_.focusedStripKey() == gesture.key) engine_.activateFocusedWindow(gesture.key);
    engine_.layout(LayoutAnimation::animated);
}

// ---- Moves and resizes by the user ----

void PointerGestures::windowDidMove(const AccessibilityElement& element) {
    // If a release was missed, the old gesture is finished before this notification is judged.
    endPointerGestureIfButtonIsUp();
    const auto window = engine_.managedWindow(element);
    if (!window) return;
    if (!engine_.session->strips.key(window->identifier)) {
        engine_.refreshReportedFrame(*window);
        return;
    }
    // Pulling a left or top edge moves the window too, so a move during a resize is not a drag.
    // Without an applied frame there is nothing to compare with.
    if (!engine_.isPrimaryButtonDown() || windowBeingResized_ || !window->appliedFrame) return;
    const auto position = readPosition(element);
    if (!position) return;
    const Point applied = window->appliedFrame->origin;
    // Measured against the frame the layout applied, so an echo of the engine's own placement is
    // no drag. With an applied x of 100 and a tolerance of 2, a window at 102 stays put and one at
    // 102.5 is dragged.
    if (std::abs(position->x - applied.x) > pointerGestureTolerance ||
        std::abs(position->y - applied.y) > pointerGestureTolerance) {
        beginDragging(window->identifier);
    }
}

void PointerGestures::beginDragging(WindowIdentifier window) { windowBeingDragged_ = window; }

void PointerGestures::windowDidResize(const AccessibilityElement& element) {
    endPointerGestureIfButtonIsUp();
    const auto window = engine_.managedWindow(element);
    if (!window) return;
    // When the membership changed, the strips are laid out anew and the size is not examined as a
    // resize by the user.
    if (engine_.stripMembership().updateMembership(*window, std::nullopt)) {
        engine_.layout(LayoutAnimation::animated);
        return;
    }
    if (!engine_.session->strips.key(window->identifier)) {
        engine_.refreshReportedFrame(*window);
        return;
    }
    if (!engine_.isPrimaryButtonDown()) return;
    // The measured size comes first, so a window that did not take the size it was given is
    // compared with the one it has.
    std::optional<Size> reference = window->measuredSize;
    if (!reference && window->appliedFrame) reference = window->appliedFrame->size;
    if (!reference) return;
    const auto size = readSize(element);
    if (!size) return;
    if (std::abs(size->width - reference->width) > pointerGestureTolerance ||
        std::abs(size->height - reference->height) > pointerGestureTolerance) {
        // A resize from the left or top edge may have been marked as a drag by `windowDidMove`
        // before; the resize takes over.
        windowBeingDragged_.reset();
        windowBeingResized_ = window->identifier;
    }
}

void PointerGestures::pointerButtonReleased() {
    revealFocusedColumnAfterClick();
    engine_.minimizeTransitions().pointerButtonReleased();
    // Both marks are taken before either finish runs, so its layout may place the window again and
    // a nested release finds nothing to finish. A resize is preferred to a drag, and a mark whose
    // window is no longer managed is dropped.
    const auto resized = std::exchange(windowBeingResized_, std::nullopt);
    const auto dragged = std::exchange(windowBeingDragged_, std::nullopt);
    if (const auto window = resized ? engine_.managedWindow(*resized) : nullptr) {
        finishResizing(*window);
    } else if (const auto draggedWindow = dragged ? engine_.managedWindow(*dragged) : nullptr) {
        finishDragging(*draggedWindow);
    }
    // A mark set again while the finish ran must not outlive the release.
    windowBeingResized_.reset();
    windowBeingDragged_.reset();
}

// Goes through the whole release path, so a pending reveal and the minimize transitions are served
// too. A pending reveal alone, with no window held, does not start it.
void PointerGestures::endPointerGestureIfButtonIsUp() {
    if (!windowBeingDragged_ && !windowBeingResized_) return;
    if (engine_.isPrimaryButtonDown()) return;
    pointerButtonReleased();
}

void PointerGestures::revealFocusedColumnAfterClick() {
    if (!revealsFocusedColumnAfterClick_) return;
    // Used up even when no strip has the focus or its display is gone, so a later release does not
    // repeat it.
    revealsFocusedColumnAfterClick_ = false;
    const auto key = engine_.focusedStripKey();
    if (!key) return;
    const auto shownOn = engine_.display(*key);
    if (!shownOn) return;
    const LayoutConfiguration layoutConfiguration = engine_.configuration(*shownOn);
    engine_.session->strips.edit(*key, [&](Strip& strip) {
        strip.viewOffset =
            StripGeometry(strip, layoutConfiguration, shownOn->visibleFrame).viewOffsetRevealingFocusedColumn();
        return true;
    });
    engine_.layout(LayoutAnimation::animated);
}

// Nothing is written until the strip, its display and the window's frame are all known.
void PointerGestures::finishResizing(ManagedWindow& window) {
    windowBeingResized_.reset();
    const auto key = engine_.session->strips.key(window.identifier);
    if (!key) return;
    const Strip* stored = engine_.session->strips.find(*key);
    if (!stored) return;
    const auto shownOn = engine_.display(*key);
    if (!shownOn) return;
    const auto frame = window.element.frame();
    if (!frame) return;

    const LayoutConfiguration layoutConfiguration = engine_.configuration(*shownOn);
    const Rect& area = shownOn->visibleFrame;
    // The changes go into a copy that is stored in one step. The width's proportion and the
    // working height are read before the copy changes.
    Strip strip = *stored;
    const StripGeometry before(strip, layoutConfiguration, area);
    const double proportion = before.proportion(frame->width());
    const double workingHeight = before.workingArea.height();
    // The setters below act on the focused column and window, so the resized window has to be
    // focused first.
    strip.focus(window.identifier);
    strip.setFocusedColumnProportion(proportion);
    if (const auto column = strip.focusedColumn();
        column && column->presentation == ColumnPresentation::stacked && column->windows.size() >= 2) {
        // Three windows with gaps of 10 in a working height of 820 share 800 points, so a window
        // 400 high gets the share 0.5.
        const double gaps = engine_.configuration().innerGap * static_cast<double>(column->windows.size() - 1);
        const double denominator = workingHeight - gaps;
        // A working area that the gaps use up has no share to give.
        if (std::isfinite(denominator) && denominator > 0) {
            strip.setFocusedWindowHeightShare(frame->height() / denominator);
        }
    }
    // Measured afresh on the changed strip, so the offset fits the column's new width.
    strip.viewOffset = StripGeometry(strip, layoutConfiguration, area).viewOffsetRevealingFocusedColumn();
    engine_.session->strips.setStrip(*key, std::move(strip));
    // Gets only the key, so the changed strip has to be stored before this call.
    engine_.recordWidthOfFocusedColumn(*key);
    // The frame the user left becomes the reference; later notifications are compared with it and
    // do not look like another resize.
    window.appliedFrame = *frame;
    window.measuredSize = frame->size;
    engine_.layout(LayoutAnimation::animated);
}

void PointerGestures::finishDragging(ManagedWindow& window) {
    windowBeingDragged_.reset();
    // Unreadable: cleared, so the next pass sends the window its frame again.
    window.appliedFrame = window.element.frame();

    const auto pointer = CoordinateSpace::pointerLocation(*engine_.services.pointer, *engine_.services.displayList);
    const auto source = engine_.session->strips.key(window.identifier);
    const auto target = engine_.stripKeyUnderPointer();
    const auto shownOn = target ? engine_.display(*target) : std::nullopt;
    // Without a pointer position, both strips and the target's display there is no place to drop
    // the window, and the layout decides where it goes.
    if (!pointer || !source || !target || !shownOn) {
        engine_.layout(LayoutAnimation::animated);
        return;
    }
    if (!(*target == *source)) {
        // When the strip gives no index for the pointer, the window goes in at index 0.
        const auto index = columnIndex(*pointer, *target, *shownOn);
        engine_.move(window, *target, InsertionPosition::index(index.value_or(0)));
        return;
    }

    // The steps below act on the focused window and column, so the dragged window is focused
    // first.
    engine_.session->strips.edit(*source, [&](Strip& strip) { return strip.focus(window.identifier); });
    // A window that shares its column is popped out into one of its own, so the drop moves that
    // window and not its companions.
    engine_.session->strips.edit(*source, [&](Strip& strip) {
        const auto column = strip.focusedColumn();
        return column && column->windows.size() >= 2 && strip.popFocusedWindowOut(HorizontalDirection::right);
    });
    // Looked up after the pop, which can shift the column indices. Without an index the column
    // stays where it is.
    if (const auto index = columnIndex(*pointer, *source, *shownOn)) {
        engine_.session->strips.edit(*source, [&](Strip& strip) { return strip.moveFocusedColumn(*index); });
    }
    const LayoutConfiguration layoutConfiguration = engine_.configuration(*shownOn);
    engine_.session->strips.edit(*source, [&](Strip& strip) {
        strip.viewOffset =
            StripGeometry(strip, layoutConfiguration, shownOn->visibleFrame).viewOffsetRevealingFocusedColumn();
        return true;
    });
    engine_.layout(LayoutAnimation::animated);
}

// Only x counts. The lookup uses the offset shown on screen now, not the stored one, because the
// strip may still be on its way there.
std::optional<int> PointerGestures::columnIndex(Point at, const StripKey& in, const Display& on) const {
    const Strip* strip = engine_.session->strips.find(in);
    if (!strip) return std::nullopt;
    const StripGeometry geometry(*strip, engine_.configuration(on), on.visibleFrame);
    return geometry.columnIndex(at.x, engine_.shownViewOffset(in, *strip));
}

// ---- Focus follows the pointer ----

void PointerGestures::pointerMoved() {
    if (!engine_.preferences().focusFollowsMouse || engine_.isPrimaryButtonDown()) return;
    // While a strip moves, windows pass beneath a resting pointer; they must not take the focus.
    if (scrollGesture_ || engine_.animator().isTicking()) return;
    const auto key = engine_.stripKeyUnderPointer();
    if (!key) return;
    const Strip* strip = engine_.session->strips.find(*key);
    if (!strip) return;
    const auto shownOn = engine_.display(*key);
    if (!shownOn) return;
    const auto pointer = CoordinateSpace::pointerLocation(*engine_.services.pointer, *engine_.services.displayList);
    if (!pointer) return;

    const StripGeometry geometry(*strip, engine_.configuration(*shownOn), shownOn->visibleFrame);
    std::optional<WindowPlacement> under;
    for (const auto& placement : geometry.placements(strip->viewOffset)) {
        // A window that is not active in its column cannot take the focus this way, even if its
        // frame holds the pointer.
        if (placement.isActiveInColumn && placement.frame.contains(*pointer)) {
            under = placement;
            break;
        }
    }
    if (!under || engine_.session->focus.focusedWindow == under->window) return;
    const auto window = engine_.managedWindow(under->window);
    // A window that is not resting where the layout put it is still on its way, or held.
    if (!window || !window->appliedFrame || !(*window->appliedFrame == under->frame.rounded())) return;
    engine_.session->strips.edit(*key, [&](Strip& edited) { return edited.focus(under->window); });
    engine_.requestFocus(under->window);
    // No offset is set here, unlike after a drag or a resize, so that focusing does not slide the
    // strip under the pointer.
    engine_.applyFrames();
}

}  // namespace ovra
