// Minimising through the window's button and restoring from the Dock, acted on before the
// system reports them, so that the strip closes or opens the gap at once.
#include <algorithm>
#include <cmath>

#include "LayoutEngine/StripGeometry.hpp"
#include "Ovra/Engine/WindowManagerEngine.hpp"
#include "Ovra/WindowSystem/CoordinateSpace.hpp"

namespace ovra {

namespace {

constexpr const char* minimizeButtonSubrole = "AXMinimizeButton";
constexpr const char* minimizedWindowDockItemSubrole = "AXMinimizedWindowDockItem";

// Each axis is compared on its own, so the tolerated area is a square around the press, its edges
// included.
bool isWithinClickTolerance(Point release, Point press) {
    return std::abs(release.x - press.x) <= WindowManagerEngine::clickTolerance &&
           std::abs(release.y - press.y) <= WindowManagerEngine::clickTolerance;
}

// The deadline makes a transition lapse by itself: if its end is not reported, the window becomes
// restorable again once the time is past.
bool isLive(const std::optional<ManagedWindow::Transition>& transition, double now) {
    return transition && transition->deadline > now;
}

}  // namespace

// The wait of restorableAfter matters to the restore watch: a window minimised a moment ago can
// still be listed on screen, and without the wait the watch would take it for one coming back and
// tile it again.
bool WindowManagerEngine::isRestorable(const ManagedWindow& window) const {
    return window.isMinimized && !isTiled(window) && !isLive(window.transition, now()) && !isFloating(window) &&
           now() - window.minimizedSince > restorableAfter;
}

// Takes the Dock to be wherever visibleFrame leaves part of the display uncovered, except above
// its top edge, since y grows downwards. With a visible frame from y 25 to 1000, a point at y 1010
// counts and one at y 10 does not.
bool WindowManagerEngine::isInDockArea(Point point) const {
    const auto display = displayContaining(displays(), point);
    if (!display) return false;
    return !display->visibleFrame.contains(point) && point.y >= display->visibleFrame.minY();
}

// Handles the two gestures differently: a minimise is merely noted here and carried out at the
// release, while a restore starts at the press and is undone by the release if the pointer has
// moved away.
void WindowManagerEngine::pointerButtonPressed() {
    // A press whose release was missed must not be paired with the release of this one.
    session->expectedMinimize.reset();
    if (!isRunning) return;
    const auto pointer = CoordinateSpace::pointerLocation(*services.pointer, *services.displayList);
    if (!pointer) return;

    // A press inside a title bar's controls never counts as a press on the Dock.
    if (const auto window = tiledWindowWithTitleBarControls(*pointer)) {
        const auto hit = services.accessibility->systemWideElement().copyElementAtPosition(*pointer);
        if (hit.error != platform::AXError::success || !hit.element) return;
        const AccessibilityElement control{*hit.element};
        if (control.subrole() != minimizeButtonSubrole) return;
        // Another window's button under this one's box is not this window's minimise.
        if (window->element.minimizeButton() != control) return;
        // A button that says it is disabled (a sheet is open) minimises nothing.
        if (control.enabled() == false) return;
        session->expectedMinimize = EngineSession::ExpectedTransition{window->identifier, *pointer};
        return;
    }
    if (!isInDockArea(*pointer)) return;
    // Has to run before beginRestoring, which puts the window in a strip; from then on it is no
    // longer restorable and would be passed over here.
    prepareMinimizedWindows();
    const auto minimized = minimizedWindowForDockItem(*pointer);
    if (!minimized) return;
    // Lets the release find the window again and take it back out of the strip if the pointer was
    // dragged off the item.
    session->expectedRestore = EngineSession::ExpectedTransition{minimized->identifier, *pointer};
    // Opened at the press: the window is on its way back before the button goes up.
    beginRestoring(*minimized);
}

// Decides what the press led to. Without a pointer location, or with the engine stopped, both
// expectations are dropped so that no later release can act on them.
void WindowManagerEngine::pointerButtonReleasedForTransitions() {
    const auto pointer = CoordinateSpace::pointerLocation(*services.pointer, *services.displayList);
    if (!pointer || !isRunning) {
        session->expectedMinimize.reset();
        session->expectedRestore.reset();
        return;
    }
    cancelExpectedRestoreIfAbandoned(*pointer);
    // Covers restores the press could not match to a window, for instance because two titles were
    // equal: the watch looks for restorable windows that turn up on screen.
    if (isInDockArea(*pointer)) watchForRestores();

    if (!session->expectedMinimize) return;
    const auto expected = *session->expectedMinimize;
    session->expectedMinimize.reset();
    if (!isWithinClickTolerance(*pointer, expected.location)) return;
    const auto window = managedWindow(expected.window);
    if (!window) return;

    window->transition = ManagedWindow::Transition{WindowTransition::minimizing, now() + transitionLength};
    // A window already marked as minimised keeps its earlier time, so the wait in isRestorable is
    // counted from the first sign of it.
    if (!window->isMinimized) window->minimizedSince = now();
    window->isMinimized = true;
    // prepareMinimizedWindows skips a frame equal to the prepared one, so a value left from an
    // earlier minimise could stop the window from being prepared this time.
    window->preparedFrame.reset();
    stripMembership_.removeFromStrip(*window);
    if (session->focus.focusedWindow == window->identifier) {
        session->focus.focusedWindow.reset();
        focusDidMove(window->identifier, std::nullopt);
    }
    // The remaining columns close the gap gliding.
    session->paceOfNextLayout = transitionPace;
    layout(LayoutAnimation::animated);
}

// Undoes beginRestoring when the button comes up away from the press. The window still has
// isMinimized set, so with its transition cleared and its place in the strip gone it is restorable
// again. If beginRestoring found no place, the window is not tiled and there is nothing to undo.
void WindowManagerEngine::cancelExpectedRestoreIfAbandoned(Point pointer) {
    if (!session->expectedRestore) return;
    const auto expected = *session->expectedRestore;
    session->expectedRestore.reset();
    if (isWithinClickTolerance(pointer, expected.location)) return;
    const auto window = managedWindow(expected.window);
    if (!window || !isTiled(*window)) return;
    window->transition.reset();
    stripMembership_.removeFromStrip(*window);
    layout(LayoutAnimation::animated);
}

// Narrows a press down to one window by geometry alone, before pointerButtonPressed asks
// accessibility what lies under the pointer. Strips that are not shown are skipped, as their
// windows cannot be the ones pressed.
std::shared_ptr<ManagedWindow> WindowManagerEngine::tiledWindowWithTitleBarControls(Point point) const {
    const auto active = activeStripKeys();
    for (const auto& [identifier, window] : session->windows) {
        const auto key = session->strips.key(identifier);
        if (!key || std::find(active.begin(), active.end(), *key) == active.end()) continue;
        // The frame the engine last sent, not a fresh read of the window.
        if (!window->appliedFrame) continue;
        if (Rect(window->appliedFrame->origin, titleBarControlsSize).contains(point)) return window;
    }
    return nullptr;
}

// Finds the window behind a Dock item by title among the restorable windows, and returns null
// rather than guess. With "Notes" and "Draft" minimised, an item titled "Draft" gives the second;
// with two windows titled "Untitled" it gives none.
std::shared_ptr<ManagedWindow> WindowManagerEngine::minimizedWindowForDockItem(Point point) const {
    const auto hit = services.accessibility->systemWideElement().copyElementAtPosition(point);
    if (hit.error != platform::AXError::success || !hit.element) return nullptr;
    const AccessibilityElement item{*hit.element};
    if (item.subrole() != minimizedWindowDockItemSubrole) return nullptr;

    std::vector<std::shared_ptr<ManagedWindow>> candidates;
    for (const auto& [identifier, window] : session->windows) {
        if (isRestorable(*window)) candidates.push_back(window);
    }
    const auto title = item.title();
    // A lone candidate is only the item's window when the titles do not contradict it.
    if (candidates.size() == 1) {
        if (title && *title != candidates.front()->title) return nullptr;
        return candidates.front();
    }
    // Here there are several candidates or none, and without a title nothing tells them apart.
    if (!title) return nullptr;
    std::shared_ptr<ManagedWindow> match;
    for (const auto& candidate : candidates) {
        if (candidate->title != *title) continue;
        if (match) return nullptr;  // equal titles: no telling which item this is
        match = candidate;
    }
    return match;
}

// Prefers the strip the window was last in if that is shown, then the strip under the pointer,
// then the active one of the first display. If the strip chosen is on a disabled display the
// result is empty; no other display is tried.
std::optional<WindowManagerEngine::PlaceOnStrip> WindowManagerEngine::placeOnStrip(const ManagedWindow& window) const {
    std::optional<StripKey> key;
    if (window.lastPlace && isShownStrip(window.lastPlace->key)) key = window.lastPlace->key;
    if (!key) key = stripKeyUnderPointer();
    if (!key && !displays().empty()) key = activeStripKey(displays().front());
    if (!key || isDisplayDisabled(key->displayUUID)) return std::nullopt;
    return PlaceOnStrip{*key, windowAdmission_.insertionPosition(window, *key)};
}

// Tiles a minimised window ahead of the system's report. When the transition is set depends on
// where the window is: before the layout if it is already on screen, or after the frames have gone
// out if it is still in the Dock.
void WindowManagerEngine::beginRestoring(ManagedWindow& window) {
    const auto target = placeOnStrip(window);
    if (!target) return;
    // Read fresh, because a cached list may predate the window's return and would send it down the
    // path for windows still in the Dock.
    const bool onScreen = window.windowNumber && windowServer.onScreenWindowNumbers(WindowServer::Reading::fresh).count(*window.windowNumber);
    const ManagedWindow::Transition restoring{WindowTransition::restoring, now() + transitionLength};
    // Already on its way: the layout below must send its application nothing.
    if (onScreen) window.transition = restoring;
    session->strips.insert(window.identifier, target->key, target->position,
                           windowAdmission_.initialColumnWidth(window), Focusing::takesFocus);
    revealFocusedColumn(target->key);
    // With no frame on record, tiledWindowWithTitleBarControls passes over the window until a new
    // one has been sent.
    window.appliedFrame.reset();
    session->paceOfNextLayout = transitionPace;
    layout(LayoutAnimation::animated);
    if (onScreen) return;

    // Still in the Dock: its application's windows jump to their places now, while the
    // application is not yet in transition and still takes frames.
    for (const auto& [identifier, other] : session->windows) {
        if (other->processIdentifier != window.processIdentifier) continue;
        // A glide with less than a point left on both axes may finish by itself. Other windows of
        // the application lose their motion, so applyFrames sends their final places and not a
        // step on the way.
        const Point displacement = animator_.displacement(identifier);
        if (animator_.isGliding(identifier) && std::abs(displacement.x) < 1 &&
            std::abs(displacement.y) < 1) {
            continue;
        }
        animator_.forgetWindow(identifier);
    }
    applyFrames();
    // The deadline is worked out anew, so the time spent on sending frames does not shorten the
    // transition.
    window.transition = ManagedWindow::Transition{WindowTransition::restoring, now() + transitionLength};
}

// Polls the on-screen list for a limited time after a release in the Dock area. A set restoreWatch
// means a timer is running, so further releases neither add a second one nor extend the deadline.
void WindowManagerEngine::watchForRestores() {
    if (!isRunning || session->restoreWatch) return;
    const bool anyRestorable = std::any_of(session->windows.begin(), session->windows.end(),
                                           [&](const auto& entry) { return isRestorable(*entry.second); });
    if (!anyRestorable) return;
    const double deadline = now() + restoreWatchLength;
    session->restoreWatch = services.mainRunLoop.scheduleTimer(
        restoreWatchInterval, true, platform::TimerModes::common, weakly([deadline](WindowManagerEngine& engine) {
            auto& session = *engine.session;
            if (!engine.isRunning || engine.now() >= deadline) {
                if (session.restoreWatch) session.restoreWatch->cancel();
                // Emptying the field is what allows a later release to start a new watch.
                session.restoreWatch.reset();
                return;
            }
            // Held by value for the whole tick, since beginRestoring reads the list afresh while
            // the loop is still using this one.
            const auto onScreen = engine.windowServer.onScreenWindowNumbers(WindowServer::Reading::fresh);
            // The loop runs over a copy of the map, so its iterators stay valid whatever the
            // layouts started by beginRestoring do to the session's windows. A window restored on
            // one tick is tiled by the next and is then skipped.
            for (const auto& [identifier, window] : std::map(session.windows)) {
                if (!engine.isRestorable(*window) || !window->windowNumber) continue;
                if (onScreen.count(*window->windowNumber)) engine.beginRestoring(*window);
            }
        }));
}

// The reported state replaces what was assumed at the press or release, and the transition ends
// even if its deadline has not come.
void WindowManagerEngine::transitionDidEnd(const AccessibilityElement& element, bool isMinimized) {
    const auto window = managedWindow(element);
    if (!window) return;
    window->transition.reset();
    if (isMinimized && !window->isMinimized) window->minimizedSince = now();
    window->isMinimized = isMinimized;
    window->preparedFrame.reset();
    // The membership decision that follows must see the window back on screen; a list cached
    // by the restore watch a moment before it came back would keep it out of its strip.
    if (!isMinimized) windowServer.onScreenWindowNumbers(WindowServer::Reading::fresh);
}

// Sends minimised windows the frame they would get on being restored, while they are still in the
// Dock, so that they can open in place. The frame comes from a trial layout and the stored strips
// stay as they are.
void WindowManagerEngine::prepareMinimizedWindows() {
    for (const auto& [identifier, window] : session->windows) {
        if (!isRestorable(*window)) continue;
        if (stripMembership_.isApplicationInTransition(window->processIdentifier)) continue;
        const auto target = placeOnStrip(*window);
        if (!target) continue;
        const auto display = this->display(target->key);
        if (!display) continue;
        const auto configuration = this->configuration(*display);

        const Strip* existing = session->strips.find(target->key);
        // Working on a copy keeps the trial insertion out of the session; a strip not stored yet
        // is tried as an empty one.
        Strip strip = existing ? *existing : Strip();
        strip.insert(identifier, target->position, windowAdmission_.initialColumnWidth(*window), Focusing::takesFocus);
        const auto geometry = strip.geometry(configuration, display->visibleFrame);
        // Uses the offset that reveals the focused column, which is the inserted one, because
        // beginRestoring will scroll there too. The strip's present offset would give a different
        // x.
        const auto placements = geometry.placements(geometry.viewOffsetRevealingFocusedColumn());
        const auto placement = std::find_if(placements.begin(), placements.end(),
                                            [id = identifier](const WindowPlacement& entry) { return entry.window == id; });
        if (placement == placements.end()) continue;
        const Rect frame = placement->frame.rounded();
        if (window->preparedFrame == frame) continue;
        applicationRequests[window->processIdentifier].setFrame(frame, window->element, FrameChange::moveAndResize);
        window->preparedFrame = frame;
    }
}

}  // namespace ovra
