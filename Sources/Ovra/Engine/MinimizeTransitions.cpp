// Minimising through the window's button and restoring from the Dock, acted on before the
// system reports them, so that the strip closes or opens the gap at once.
#include <algorithm>
#include <cmath>
#include <map>

#include "LayoutEngine/StripGeometry.hpp"
#include "Ovra/Engine/MinimizeTransitions.hpp"
#include "Ovra/Engine/WindowManagerEngine.hpp"
#include "Ovra/WindowSystem/CoordinateSpace.hpp"

namespace ovra {

namespace {

constexpr const char* minimizeButtonSubrole = "AXMinimizeButton";
constexpr const char* minimizedWindowDockItemSubrole = "AXMinimizedWindowDockItem";

// A square around the press, not a circle: after a press at (100, 100), a release at (112, 88)
// still counts and one at (113, 100) does not.
bool isWithinClickTolerance(Point release, Point press) {
    return std::abs(release.x - press.x) <= MinimizeTransitions::clickTolerance &&
           std::abs(release.y - press.y) <= MinimizeTransitions::clickTolerance;
}

// A transition past its deadline counts as none even though nobody has cleared it, so a report
// that never arrives cannot block a window for good.
bool isLive(const std::optional<ManagedWindow::Transition>& transition, double now) {
    return transition && transition->deadline > now;
}

}  // namespace

MinimizeTransitions::MinimizeTransitions(WindowManagerEngine& engine) : engine_(engine) {}

void MinimizeTransitions::end() {
    if (restoreWatch_) restoreWatch_->cancel();
    restoreWatch_.reset();
    expectedMinimize_.reset();
    expectedRestore_.reset();
}

// The time limit is strict: a window minimised at 10.0 is not yet restorable at 11.0, only after
// it. One whose `minimizedSince` is still `distantPast` passes at once, since the difference is
// infinite.
bool MinimizeTransitions::isRestorable(const ManagedWindow& window) const {
    const double now = engine_.now();
    return window.isMinimized && !engine_.isTiled(window) && !isLive(window.transition, now) &&
           !engine_.isFloating(window) && now - window.minimizedSince > restorableAfter;
}

// y grows downwards. If the visible frame spans y 25 to 825 on a display 900 high, a point at y
// 880 is in the Dock area and one at y 10 is not. A point left or right of the visible frame
// counts too.
bool MinimizeTransitions::isInDockArea(Point point) const {
    const auto display = displayContaining(engine_.displays(), point);
    if (!display) return false;
    return !display->visibleFrame.contains(point) && point.y >= display->visibleFrame.minY();
}

// The two cases act at different moments: a press on a minimise button is only remembered, and the
// release carries it out, while a press on a Dock item opens the strip at once and the release may
// undo it.
void MinimizeTransitions::pointerButtonPressed() {
    expectedMinimize_.reset();
    if (!engine_.isRunning) return;
    const auto pointer = CoordinateSpace::pointerLocation(*engine_.services.pointer, *engine_.services.displayList);
    if (!pointer) return;

    // A press inside a title bar's controls never counts as a press on the Dock.
    if (const auto window = tiledWindowWithTitleBarControls(*pointer)) {
        const auto hit = engine_.services.accessibility->systemWideElement().copyElementAtPosition(*pointer);
        // From here on every failed check ends the method, so a press in the controls box never
        // falls through to the Dock case.
        if (hit.error != platform::AXError::success || !hit.element) return;
        const AccessibilityElement control{*hit.element};
        if (control.subrole() != minimizeButtonSubrole) return;
        // Another window's button under this one's box is not this window's minimise.
        if (window->element.minimizeButton() != control) return;
        // A button that says it is disabled (a sheet is open) minimises nothing.
        if (control.enabled() == false) return;
        expectedMinimize_ = ExpectedTransition{window->identifier, *pointer};
        return;
    }
    if (!isInDockArea(*pointer)) return;
    // Must come before beginRestoring: once the window stands in a strip it is no longer
    // restorable, and this pass would skip it.
    prepareMinimizedWindows();
    const auto minimized = minimizedWindowForDockItem(*pointer);
    if (!minimized) return;
    expectedRestore_ = ExpectedTransition{minimized->identifier, *pointer};
    // Opened at the press: the window is on its way back before the button goes up.
    beginRestoring(*minimized);
}

// Settles what the press began. A release without a known pointer position, or with the engine
// stopped, drops both expectations and leaves the strips alone.
void MinimizeTransitions::pointerButtonReleased() {
    const auto pointer = CoordinateSpace::pointerLocation(*engine_.services.pointer, *engine_.services.displayList);
    if (!pointer || !engine_.isRunning) {
        expectedMinimize_.reset();
        expectedRestore_.reset();
        return;
    }
    // Before the watch, so that a window taken out of its strip here can count as restorable again
    // when the watch looks for candidates.
    cancelExpectedRestoreIfAbandoned(*pointer);
    if (isInDockArea(*pointer)) watchForRestores();

    if (!expectedMinimize_) return;
    const auto expected = *expectedMinimize_;
    // Cleared before the checks below, so one press is used up by one release, whether or not it
    // turns out to be a click.
    expectedMinimize_.reset();
    if (!isWithinClickTolerance(*pointer, expected.location)) return;
    const auto window = engine_.managedWindow(expected.window);
    if (!window) return;

    // Marks the window ahead of the system's report. The mark lasts until transitionDidEnd clears
    // it or its deadline passes.
    window->transition = ManagedWindow::Transition{WindowTransition::minimizing, engine_.now() + transitionLength};
    // Only when it was not minimised already; otherwise the wait before it becomes restorable
    // would start over.
    if (!window->isMinimized) window->minimizedSince = engine_.now();
    window->isMinimized = true;
    // Forgotten so that the next prepareMinimizedWindows sends a frame again, even if it works out
    // the same one.
    window->preparedFrame.reset();
    engine_.stripMembership().removeFromStrip(*window);
    if (engine_.session->focus.focusedWindow == window->identifier) {
        engine_.session->focus.focusedWindow.reset();
        engine_.floatingWindows().focusDidMove(window->identifier, std::nullopt);
    }
    // The remaining columns close the gap gliding.
    engine_.session->paceOfNextLayout = transitionPace;
    engine_.layout(LayoutAnimation::animated);
}

// Undoes a restore opened at the press when the pointer was dragged away: press at (500, 880),
// release at (540, 860), and the window leaves its strip again. A release near the press lets the
// restore stand.
void MinimizeTransitions::cancelExpectedRestoreIfAbandoned(Point pointer) {
    if (!expectedRestore_) return;
    const auto expected = *expectedRestore_;
    expectedRestore_.reset();
    if (isWithinClickTolerance(pointer, expected.location)) return;
    const auto window = engine_.managedWindow(expected.window);
    // When beginRestoring found no place, the window never entered a strip and there is nothing to
    // take back.
    if (!window || !engine_.isTiled(*window)) return;
    window->transition.reset();
    engine_.stripMembership().removeFromStrip(*window);
    engine_.layout(LayoutAnimation::animated);
}

// Looks only at windows in active strips, and tests a box at the top left corner of each: for a
// frame at (200, 100) it reaches 100 to the right and 50 down. The caller still has to ask which
// control is really there.
std::shared_ptr<ManagedWindow> MinimizeTransitions::tiledWindowWithTitleBarControls(Point point) const {
    const auto active = engine_.activeStripKeys();
    for (const auto& [identifier, window] : engine_.session->windows()) {
        const auto key = engine_.session->strips.key(identifier);
        if (!key || std::find(active.begin(), active.end(), *key) == active.end()) continue;
        // The frame the engine last sent, not a fresh read of the window.
        if (!window->appliedFrame) continue;
        if (Rect(window->appliedFrame->origin, titleBarControlsSize).contains(point)) return window;
    }
    return nullptr;
}

// Matches a Dock item to a window by title, as nothing else here links the two. It returns null
// rather than guess, and the press then opens no gap.
std::shared_ptr<ManagedWindow> MinimizeTransitions::minimizedWindowForDockItem(Point point) const {
    const auto hit = engine_.services.accessibility->systemWideElement().copyElementAtPosition(point);
    if (hit.error != platform::AXError::success || !hit.element) return nullptr;
    const AccessibilityElement item{*hit.element};
    if (item.subrole() != minimizedWindowDockItemSubrole) return nullptr;

    std::vector<std::shared_ptr<ManagedWindow>> candidates;
    for (const auto& [identifier, window] : engine_.session->windows()) {
        if (isRestorable(*window)) candidates.push_back(window);
    }
    const auto title = item.title();
    // A lone candidate is only the item's window when the titles do not contradict it.
    if (candidates.size() == 1) {
        if (title && *title != candidates.front()->title) return nullptr;
        return candidates.front();
    }
    if (!title) return nullptr;
    std::shared_ptr<ManagedWindow> match;
    // With candidates titled "Notes", "Notes" and "Draft", an item titled "Draft" finds its
    // window, while "Notes" finds none.
    for (const auto& candidate : candidates) {
        if (candidate->title != *title) continue;
        if (match) return nullptr;  // equal titles: no telling which item this is
        match = candidate;
    }
    return match;
}

// Tries in turn the strip the window last left, if it is shown, the strip under the pointer, and
// the active strip of the first display. A disabled display ends the search with no place; the
// next choice is not tried.
std::optional<MinimizeTransitions::PlaceOnStrip> MinimizeTransitions::placeOnStrip(const ManagedWindow& window) const {
    std::optional<StripKey> key;
    if (window.lastPlace && engine_.isShownStrip(window.lastPlace->key)) key = window.lastPlace->key;
    if (!key) key = engine_.stripKeyUnderPointer();
    if (!key && !engine_.displays().empty()) key = engine_.activeStripKey(engine_.displays().front());
    if (!key || engine_.isDisplayDisabled(key->displayUUID)) return std::nullopt;
    return PlaceOnStrip{*key, engine_.windowAdmission().insertionPosition(window, *key)};
}

// Puts the window into its strip with focus, then goes one of two ways. If it is already on
// screen, its application counts as in transition from the start; if it is still in the Dock,
// frames are sent first and the transition is marked last.
void MinimizeTransitions::beginRestoring(ManagedWindow& window) {
    const auto target = placeOnStrip(window);
    if (!target) return;
    // A window without a matched number cannot be looked up and is treated as still in the Dock.
    const bool onScreen =
        window.windowNumber &&
        engine_.windowServer.onScreenWindowNumbers(WindowServer::Reading::fresh).count(*window.windowNumber);
    const ManagedWindow::Transition restoring{WindowTransition::restoring, engine_.now() + transitionLength};
    // Already on its way: the layout below must send its application nothing.
    if (onScreen) window.transition = restoring;
    engine_.session->strips.insert(window.identifier, target->key, target->position,
                                   engine_.windowAdmission().initialColumnWidth(window), Focusing::takesFocus);
    engine_.revealFocusedColumn(target->key);
    // Cleared so that the layout does not take the frame sent before minimising as still valid.
    window.appliedFrame.reset();
    engine_.session->paceOfNextLayout = transitionPace;
    engine_.layout(LayoutAnimation::animated);
    if (onScreen) return;

    // Still in the Dock: its application's windows jump to their places now, while the
    // application is not yet in transition and still takes frames.
    for (const auto& [identifier, other] : engine_.session->windows()) {
        if (other->processIdentifier != window.processIdentifier) continue;
        const Point displacement = engine_.animator().displacement(identifier);
        // Windows gliding with less than 1 left to go on both axes are left to the animator; the
        // application's other windows are forgotten there, so applyFrames sends their final
        // places.
        if (engine_.animator().isGliding(identifier) && std::abs(displacement.x) < 1 &&
            std::abs(displacement.y) < 1) {
            continue;
        }
        engine_.animator().forgetWindow(identifier);
    }
    engine_.applyFrames();
    // Marked only after the frames went out, because a transition holds frames back from the
    // application. The deadline is taken anew, as time has passed since the one computed above.
    window.transition = ManagedWindow::Transition{WindowTransition::restoring, engine_.now() + transitionLength};
}

// One watch at a time: a second release while it runs neither restarts nor extends it. Without a
// restorable window no timer is started.
void MinimizeTransitions::watchForRestores() {
    if (!engine_.isRunning || restoreWatch_) return;
    const auto& windows = engine_.session->windows();
    const bool anyRestorable = std::any_of(windows.begin(), windows.end(),
                                           [&](const auto& entry) { return isRestorable(*entry.second); });
    if (!anyRestorable) return;
    const double deadline = engine_.now() + restoreWatchLength;
    restoreWatch_ = engine_.services.mainRunLoop.scheduleTimer(
        restoreWatchInterval, true, platform::TimerModes::common,
        lifetime_.guard([deadline](MinimizeTransitions& transitions) { transitions.checkRestores(deadline); }));
}

// One tick of the watch. It cancels its own timer at the deadline or once the engine stops; until
// then it takes a fresh window list each time, at 60 ticks a second for 0.6 seconds.
void MinimizeTransitions::checkRestores(double deadline) {
    if (!engine_.isRunning || engine_.now() >= deadline) {
        if (restoreWatch_) restoreWatch_->cancel();
        restoreWatch_.reset();
        return;
    }
    const auto onScreen = engine_.windowServer.onScreenWindowNumbers(WindowServer::Reading::fresh);
    // Walks a copy, because beginRestoring runs layouts and the session's windows may change
    // meanwhile; the copied pointers also keep each window alive for the call.
    for (const auto& [identifier, window] : std::map(engine_.session->windows())) {
        // Tested on reaching each window, not up front. A window already being restored is in a
        // strip and fails the test on later ticks.
        if (!isRestorable(*window) || !window->windowNumber) continue;
        if (onScreen.count(*window->windowNumber)) beginRestoring(*window);
    }
}

// Replaces the expected state with the reported one. If the release handler already marked the
// window as minimised, its earlier start time is kept.
void MinimizeTransitions::transitionDidEnd(const AccessibilityElement& element, bool isMinimized) {
    const auto window = engine_.managedWindow(element);
    if (!window) return;
    window->transition.reset();
    if (isMinimized && !window->isMinimized) window->minimizedSince = engine_.now();
    window->isMinimized = isMinimized;
    window->preparedFrame.reset();
    // The membership decision that follows must see the window back on screen; a list cached
    // by the restore watch a moment before it came back would keep it out of its strip.
    if (!isMinimized) engine_.windowServer.onScreenWindowNumbers(WindowServer::Reading::fresh);
}

// Plays the return through on a copy of the strip and sends the resulting frame, so the window can
// come back where its gap opens. Each window is worked out as if it alone returned.
void MinimizeTransitions::prepareMinimizedWindows() {
    for (const auto& [identifier, window] : engine_.session->windows()) {
        if (!isRestorable(*window)) continue;
        if (engine_.stripMembership().isApplicationInTransition(window->processIdentifier)) continue;
        const auto target = placeOnStrip(*window);
        if (!target) continue;
        const auto display = engine_.display(target->key);
        if (!display) continue;
        const auto configuration = engine_.configuration(*display);

        const Strip* existing = engine_.session->strips.find(target->key);
        // A copy, or an empty strip when none exists yet; the session's strip must not gain the
        // window before it really returns.
        Strip strip = existing ? *existing : Strip();
        strip.insert(identifier, target->position, engine_.windowAdmission().initialColumnWidth(*window),
                     Focusing::takesFocus);
        const auto geometry = strip.geometry(configuration, display->visibleFrame);
        // The inserted window takes focus, so the offset that reveals the focused column is the
        // one the strip should have when it returns.
        const auto placements = geometry.placements(geometry.viewOffsetRevealingFocusedColumn());
        const auto placement =
            std::find_if(placements.begin(), placements.end(),
                         [id = identifier](const WindowPlacement& entry) { return entry.window == id; });
        if (placement == placements.end()) continue;
        const Rect frame = placement->frame.rounded();
        // This method runs after every finished measurement and on Dock presses; without this
        // check the application would get the same frame each time.
        if (window->preparedFrame == frame) continue;
        engine_.applicationRequests[window->processIdentifier].setFrame(frame, window->element,
                                                                        FrameChange::moveAndResize);
        window->preparedFrame = frame;
    }
}

}  // namespace ovra
