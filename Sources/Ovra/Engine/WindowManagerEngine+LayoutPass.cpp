// The layout pass: springs and glides towards a changed model, then the frame pass that turns
// strips into window frames, sixty times a second while anything moves.
#include <algorithm>
#include <cmath>
#include <utility>

#include "LayoutEngine/WindowParking.hpp"
#include "Ovra/Engine/WindowManagerEngine.hpp"
#include "Ovra/WindowSystem/CoordinateSpace.hpp"

namespace ovra {

// Strip offsets are aimed first, then windows that stand elsewhere are given a displacement, and
// the frame pass at the end draws the first picture from both. Motion needs the caller's wish and
// the preference together; without either one everything lands at once. While the engine is
// stopped nothing happens, and a pace waiting in the session is kept for the next pass.
void WindowManagerEngine::layout(LayoutAnimation animation) {
    if (!isRunning) return;
    pointerGestures_.endPointerGestureIfButtonIsUp();
    const bool animates = animation == LayoutAnimation::animated && preferences().animationsEnabled;
    // A pace applies to exactly one pass.
    const std::optional<double> pace = std::exchange(session->paceOfNextLayout, std::nullopt);

    // The end hint makes each insertion cheap when the keys arrive in ascending order; the
    // resulting set is the same in any order.
    std::set<StripKey> existing;
    for (const auto& entry : session->strips.stripsByKey()) existing.insert(existing.end(), entry.first);
    animator_.forgetStrips(existing);

    for (const auto& key : activeStripKeys()) {
        // A strip under the fingers follows the gesture, not the model.
        if (pointerGestures_.scrollingStrip() == key) continue;
        const Strip* strip = session->strips.find(key);
        if (!strip) continue;
        const double target = strip->viewOffset;
        // Under a pace the offset goes straight to its target and the windows' own glides cover
        // the whole distance. Springing the offset as well would lay two motions with different
        // timing on top of each other.
        if (animates && !pace) {
            animator_.springTo(key, target);
        } else {
            animator_.placeAtRest(key, target);
        }
    }

    // This has to follow the loop above: displacements are measured against the offset the
    // animator shows now, and placing a strip at rest changes that offset.
    if (animates) {
        keepWindowsWhereTheyAreShown(pace);
    } else {
        animator_.forgetDisplacements();
    }
    workspaces_.startSlide();
    workspaces_.parkHidden(applicationsInTransition());
    applyFrames();
    archiveRestoration_.scheduleArchive();
    measurement_.schedule();
}

// The pointer is borrowed and lasts only as long as the session keeps the record. Null is an
// ordinary answer: a closed window leaves the session at once, while its slot can stay in a strip
// until its vacancy is resolved.
ManagedWindow* WindowManagerEngine::windowRecord(WindowIdentifier identifier) const {
    const auto found = session->windows().find(identifier);
    return found == session->windows().end() ? nullptr : found->second.get();
}

// Gives the address of the entry in the display list, not a copy, because presentedFrame
// recognises the display it gathered for by address.
const Display* WindowManagerEngine::connectedDisplay(const StripKey& key) const {
    for (const auto& candidate : displays()) {
        if (candidate.uuid == key.displayUUID) return &candidate;
    }
    return nullptr;
}

double WindowManagerEngine::shownViewOffset(const StripKey& key, const Strip& strip) const {
    return animator_.shownOffset(key).value_or(strip.viewOffset);
}

// Gives each window the gap between where it was last drawn and where it now belongs, so that the
// next frame shows no jump. A window drawn at x 500 whose new place is x 300 gets a displacement
// of 200: it is drawn at 300 + 200 = 500 and moves as the 200 runs down. With a duration the gap
// closes as an eased glide of that length, without one as a spring.
void WindowManagerEngine::keepWindowsWhereTheyAreShown(std::optional<double> duration) {
    auto& placements = frameBuffers_.placements;
    for (const auto& key : activeStripKeys()) {
        const Strip* strip = session->strips.find(key);
        if (!strip) continue;
        const auto shownOn = display(key);
        if (!shownOn) continue;
        const StripGeometry geometry(*strip, configuration(*shownOn), shownOn->visibleFrame);
        // The buffer is shared with applyFrames and refilled for each strip, so the placements are
        // good only until the next fill.
        geometry.placements(shownViewOffset(key, *strip), placements);
        for (const auto& placement : placements) {
            const auto window = managedWindow(placement.window);
            // Only a window last drawn for this same strip has a starting point that can be
            // compared. A new window, or one that came from another strip, gets no displacement
            // here.
            if (!window || !window->shownOrigin || !(window->shownOrigin->key == key)) continue;
            Point d{window->shownOrigin->origin.x - placement.frame.minX(),
                    window->shownOrigin->origin.y - placement.frame.minY()};
            // Too far to glide: the window would sweep across the displays in between.
            if (std::abs(d.x) > 2 * shownOn->frame.width()) d = {};
            // An unpaced pass leaves a running glide alone when it already stands within one point
            // of the wanted gap; otherwise any layout in between would turn the glide into a
            // spring halfway. With a glide at 120 and a gap of 120.4 the glide goes on. A pass
            // with a pace replaces it.
            if (!duration && animator_.isGliding(placement.window)) {
                const Point current = animator_.displacement(placement.window);
                if (std::abs(current.x - d.x) < 1.0 && std::abs(current.y - d.y) < 1.0) continue;
            }
            // The old motion goes before the size of the gap is tested, so a window that is
            // already in place ends with no displacement at all.
            animator_.forgetWindow(placement.window);
            // Less than half a point cannot be seen. A gap set to zero above for being too wide
            // ends here too, and that window jumps to its place.
            if (std::abs(d.x) < 0.5 && std::abs(d.y) < 0.5) continue;
            if (duration) {
                animator_.glide(placement.window, PacedDisplacement{d, animator_.now(), *duration, Easing::inOut});
            } else {
                animator_.displace(placement.window, SpringDisplacement{{d.x, 0, 0}, {d.y, 0, 0}});
            }
        }
    }
}

// Draws one moment of the animation: every window's place is the strip's placement at the shown
// offset plus the window's own displacement. The strips are only read, but each window's
// shownOrigin is updated, and that is where the next layout takes the start of its glides from.
void WindowManagerEngine::applyFrames() {
    if (!isRunning) return;
    const auto inTransition = applicationsInTransition();
    workspaces_.parkWhileSliding(inTransition);
    // Lets presentedFrame reuse the other displays' frames for the length of this pass; clearing
    // the pointer first makes it gather them anew. The flag is taken back near the end, so a
    // return added in between would leave later calls working with old frames.
    frameBuffers_.isInFramePass = true;
    frameBuffers_.otherDisplayFramesFor = nullptr;
    beginPresentation();
    auto& inView = frameBuffers_.windowsInView;
    inView.clear();
    // Read once, so that all windows of the pass are judged at the same instant.
    const double now = animator_.now();

    for (const auto& key : activeStripKeys()) {
        const Strip* strip = session->strips.find(key);
        if (!strip) continue;
        const Display* shownOn = connectedDisplay(key);
        if (!shownOn) continue;
        const StripGeometry geometry(*strip, configuration(*shownOn), shownOn->visibleFrame);
        const double offset = shownViewOffset(key, *strip);
        auto& placements = frameBuffers_.placements;
        geometry.placements(offset, placements);
        // Touching the inner 2 points at either side does not count as being seen.
        const Rect viewport = shownOn->visibleFrame.insetBy(2, 0);

        for (const auto& placement : placements) {
            ManagedWindow* window = windowRecord(placement.window);
            if (!window) continue;
            if (animator_.waitsToGlide(placement.window, now)) {
                // A glide that has not begun yet: the window waits beyond the display's right edge.
                const Rect waiting(shownOn->frame.maxX() + shownOn->frame.width(), placement.frame.minY(),
                                   placement.frame.width(), placement.frame.height());
                // On a display spanning x 0 to 1440 the waiting window stands at x 2880. Its
                // shownOrigin is not touched and it does not count as in view.
                apply(presentedFrame(waiting.rounded(), *shownOn), *window, inTransition);
                continue;
            }
            const Point displacement = animator_.displacement(placement.window);
            const Rect frame = placement.frame.offsetBy(displacement.x, displacement.y);
            // Kept in place: a new key (and its text) would be built for every window and tick.
            if (window->shownOrigin && window->shownOrigin->key == key) {
                window->shownOrigin->origin = frame.origin;
            } else {
                window->shownOrigin = ManagedWindow::ShownOrigin{key, frame.origin};
            }
            // Rounding comes after shownOrigin has been recorded, so a glide that starts later
            // begins at the exact position and not at a rounded or parked one.
            const Rect presented = presentedFrame(frame.rounded(), *shownOn);
            apply(presented, *window, inTransition);
            if (placement.isActiveInColumn && presented.intersects(viewport)) {
                inView.push_back(placement.window);
                presentWindowInView(*window, presented, *shownOn);
            }
        }
        presentTabBars(*strip, geometry, offset, *shownOn);
        presentMinimap(key, *strip, geometry, offset, *shownOn);
    }

    // The stored set iterates in ascending order, so sorting the buffer allows a direct
    // comparison: 7, 3 becomes 3, 7 and equals the set of 3 and 7. A new set is built, and the
    // stacking arranged, only when the windows in view have changed.
    std::sort(inView.begin(), inView.end());
    if (!std::equal(inView.begin(), inView.end(), session->windowsInView.begin(), session->windowsInView.end())) {
        session->windowsInView = std::set<WindowIdentifier>(inView.begin(), inView.end());
        floatingWindows_.scheduleStackingArrangement();
    }
    frameBuffers_.isInFramePass = false;
    finishPresentation();
}

// Sends a frame only when it differs from the last one sent. The two refusals below leave
// appliedFrame as it was, so the frame is still due and goes out in a later pass, once the
// transition or the hold has ended.
void WindowManagerEngine::apply(const Rect& frame, ManagedWindow& window,
                                const std::set<std::int32_t>& applicationsInTransition) {
    if (window.appliedFrame == frame) return;
    if (applicationsInTransition.contains(window.processIdentifier)) return;
    // The user holds these windows; a frame from the engine would fight the gesture.
    if (pointerGestures_.isHeldByUser(window.identifier)) return;
    // A window without an appliedFrame, new or reset after a change of slot, gets position and
    // size; with an unchanged size a plain move is enough.
    const bool resizes = !window.appliedFrame || window.appliedFrame->size != frame.size;
    applicationRequests[window.processIdentifier].setFrame(frame, window.element,
                                                           resizes ? FrameChange::moveAndResize : FrameChange::move);
    window.appliedFrame = frame;
}

Rect WindowManagerEngine::presentedFrame(const Rect& frame, const Display& display) const {
    // Within a frame pass the other displays' frames are gathered once per display, not once
    // per window; outside one they are gathered afresh, as the displays may have changed.
    // The system setting is read with them.
    auto& others = frameBuffers_.otherDisplayFrames;
    if (!frameBuffers_.isInFramePass || frameBuffers_.otherDisplayFramesFor != &display) {
        others.clear();
        for (const auto& other : displays()) {
            if (!(other == display)) others.push_back(other.frame);
        }
        // Outside a frame pass no display is remembered, so the next call gathers again.
        frameBuffers_.otherDisplayFramesFor = frameBuffers_.isInFramePass ? &display : nullptr;
        frameBuffers_.displaysHaveSeparateSpaces = services.displayList->screensHaveSeparateSpaces();
    }
    return WindowParking::presentedFrame(frame, DisplayArea{display.frame, display.visibleFrame}, others,
                                         frameBuffers_.displaysHaveSeparateSpaces);
}

// One window in transition marks its whole application. A transition past its deadline no longer
// counts, even if it is still stored on the window.
std::set<std::int32_t> WindowManagerEngine::applicationsInTransition() const {
    std::set<std::int32_t> result;
    const double current = now();
    for (const auto& [identifier, window] : session->windows()) {
        if (window->transition && window->transition->deadline > current) result.insert(window->processIdentifier);
    }
    return result;
}

// Empty when the pointer cannot be read, lies on no display, or lies on a disabled one.
std::optional<StripKey> WindowManagerEngine::stripKeyUnderPointer() const {
    const auto pointer = CoordinateSpace::pointerLocation(*services.pointer, *services.displayList);
    if (!pointer) return std::nullopt;
    const auto under = displayContaining(displays(), *pointer);
    if (!under || isDisplayDisabled(under->uuid)) return std::nullopt;
    return activeStripKey(*under);
}

// The window is held weakly because it may be gone when the answer comes. An unchanged frame
// starts no frame pass, while a failed read clears the reported frame and does start one.
void WindowManagerEngine::refreshReportedFrame(ManagedWindow& window) {
    std::weak_ptr<ManagedWindow> weakWindow = window.weak_from_this();
    applicationRequests[window.processIdentifier].read(
        [element = window.element] { return element.frame(); },
        weakly([weakWindow](WindowManagerEngine& engine, std::optional<Rect> frame) {
            const auto read = weakWindow.lock();
            if (!read || read->reportedFrame == frame) return;
            read->reportedFrame = frame;
            engine.applyFrames();
        }));
}

// Uses the model's offset, not the animated one, and sends the frames directly instead of through
// apply, so a window gets its frame even when appliedFrame already equals it.
void WindowManagerEngine::returnWindowsToView() {
    for (const auto& [key, strip] : session->strips.stripsByKey()) {
        if (isDisplayDisabled(key.displayUUID)) continue;
        // Every workspace of the active Space, shown or hidden; other Spaces keep their windows.
        if (spacesAndDisplays_.activeSpace(key.displayUUID) != key.space) continue;
        const auto shownOn = display(key);
        if (!shownOn) continue;
        const Rect& area = shownOn->visibleFrame;
        const StripGeometry geometry(strip, configuration(*shownOn), area);
        for (const auto& placement : geometry.placements(strip.viewOffset)) {
            const auto window = managedWindow(placement.window);
            if (!window) continue;
            const Rect& placed = placement.frame;
            // Shifts the window sideways into the visible area. With an area from 0 to 1440 and a
            // width of 600, a window at 1700 goes to 840 and one at -900 goes to 0. A window wider
            // than the area, say 1600, ends at -160, with its right edge on the area's right edge.
            const double x = std::min(std::max(placed.minX(), area.minX()), area.maxX() - placed.width());
            applicationRequests[window->processIdentifier].setFrame(
                Rect(x, placed.minY(), placed.width(), placed.height()), window->element, FrameChange::move);
        }
    }
}

}  // namespace ovra
