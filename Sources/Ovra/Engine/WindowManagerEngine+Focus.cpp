/*
 * Carries focus in both directions between the engine and the system. A request made here is
 * recorded in session->focus, sent to the window and checked again after focusSettlingPeriod,
 * while a reported change goes through focusDidChange, which adopts the window the frontmost
 * application names. Both paths first have the window's workspace shown, then edit the strip under
 * the key that show returned, and reveal its column before the layout runs. The key helpers turn a
 * display into the strip it shows now, so callers need not track spaces and workspaces themselves.
 */
#include <algorithm>

#include "Ovra/Engine/WindowManagerEngine.hpp"

namespace ovra {

// An empty result means that the key's display is not connected, which callers use as their test
// before they lay out or edit a strip. The result is a copy.
std::optional<Display> WindowManagerEngine::display(const StripKey& key) const {
    const auto found = std::find_if(displays().begin(), displays().end(),
                                    [&](const Display& display) { return display.uuid == key.displayUUID; });
    if (found == displays().end()) return std::nullopt;
    return *found;
}

// A display with no known active space gets space 0, so a key can be formed in every case.
SpaceKey WindowManagerEngine::activeSpaceKey(const Display& display) const {
    return {display.uuid, spacesAndDisplays_.activeSpace(display.uuid).value_or(0)};
}

StripKey WindowManagerEngine::activeStripKey(const Display& display) const {
    const SpaceKey space = activeSpaceKey(display);
    return {space.displayUUID, space.space, workspaces_.shownWorkspace(space)};
}

bool WindowManagerEngine::isOnActiveSpace(const StripKey& key) const {
    if (isDisplayDisabled(key.displayUUID)) return false;
    // An unknown active space is an empty optional, which equals no number, so the answer is then
    // false even for a key with space 0.
    return spacesAndDisplays_.activeSpace(key.displayUUID) == key.space;
}

std::optional<StripKey> WindowManagerEngine::focusedStripKey() const {
    if (!session->focus.focusedWindow) return std::nullopt;
    return session->strips.key(*session->focus.focusedWindow);
}

std::vector<StripKey> WindowManagerEngine::activeStripKeys() const {
    std::vector<StripKey> keys;
    for (const auto& display : displays()) {
        if (isDisplayDisabled(display.uuid)) continue;
        auto key = activeStripKey(display);
        // A display whose shown workspace has no stored strip adds nothing, so callers can look up
        // each returned key.
        if (session->strips.stripsByKey().count(key)) keys.push_back(std::move(key));
    }
    return keys;
}

// Stricter than isOnActiveSpace: the strip must be stored and its workspace must be the shown one.
// With workspace 0 shown, a strip in workspace 1 of the same space is on the active space but not
// shown.
bool WindowManagerEngine::isShownStrip(const StripKey& key) const {
    if (isDisplayDisabled(key.displayUUID)) return false;
    const Display* shownOn = connectedDisplay(key);
    return shownOn && activeStripKey(*shownOn) == key && session->strips.find(key);
}

bool WindowManagerEngine::isFrontmostWindow(const ManagedWindow& window) const {
    const auto frontmost = services.workspace->frontmostApplication();
    if (!frontmost || frontmost->processIdentifier != window.processIdentifier) return false;
    // The process alone does not decide it, because one application can have several windows; its
    // focused element must be this window too.
    const auto application = AccessibilityElement::application(*services.accessibility, window.processIdentifier);
    return application.focusedWindow() == window.element;
}

void WindowManagerEngine::revealFocusedColumn(const StripKey& key) {
    const auto display = this->display(key);
    // Strips can belong to a display that is not connected. They have no visible frame to measure
    // against, so they keep their offset.
    if (!display) return;
    const auto configuration = this->configuration(*display);
    session->strips.edit(key, [&](Strip& strip) {
        strip.revealFocusedColumn(configuration, display->visibleFrame);
        return true;
    });
}

void WindowManagerEngine::revealFocusedColumns() {
    for (const auto& key : session->strips.keys()) revealFocusedColumn(key);
}

void WindowManagerEngine::recordWidthOfFocusedColumn(const StripKey& key) {
    if (!preferences().remembersApplicationWidths) return;
    const Strip* strip = session->strips.find(key);
    // Each step passes on an empty value when the one before found nothing, so an unknown strip,
    // an empty column or an unmanaged window all end at the single check below.
    const auto column = strip ? strip->focusedColumn() : std::nullopt;
    const auto active = column ? column->activeWindow() : std::nullopt;
    const auto window = active ? managedWindow(*active) : nullptr;
    if (!window) return;
    store.applicationWidths().record(column->width, window->bundleIdentifier);
}

void WindowManagerEngine::focus(WindowIdentifier identifier) {
    const auto window = managedWindow(identifier);
    if (!window) return;
    // A window outside the strips skips this block but still gets the focus request and the layout
    // below.
    if (const auto key = session->strips.key(identifier)) {
        const StripKey shown = workspaces_.show(*key);
        if (display(shown)) {
            // The strip takes the focus before the reveal, since the reveal works from the strip's
            // focused column.
            session->strips.edit(shown, [&](Strip& strip) { return strip.focus(identifier); });
            revealFocusedColumn(shown);
        }
    }
    requestFocus(identifier);
    layout(LayoutAnimation::animated);
}

void WindowManagerEngine::requestFocus(WindowIdentifier identifier) {
    const auto window = managedWindow(identifier);
    if (!window) return;
    // Read before the request is recorded, so that floatingWindows_ still learns which window lost
    // the focus.
    const auto previous = session->focus.focusedWindow;
    session->focus.request(identifier, now(), focusSettlingPeriod);
    // Asking again for the window that already has the focus reports no move, but still activates
    // it and schedules another check.
    if (previous != identifier) floatingWindows_.focusDidMove(previous, identifier);
    if (!isTiled(*window)) refreshReportedFrame(*window);
    activate(*window);
    floatingWindows_.scheduleStackingArrangement();
    session->perform(focusSettlingPeriod,
                     weakly([](WindowManagerEngine& engine) { engine.recheckFocusAfterSettling(); }));
}

void WindowManagerEngine::recheckFocusAfterSettling() {
    // An empty result means there is nothing to settle. Otherwise the actual focus is read again,
    // with the settling record marking this as a check of the engine's own request.
    if (const auto settling = session->focus.finishSettling(now())) focusDidChange(settling);
}

// Takes over a focus that already exists. Unlike requestFocus it activates nothing and starts no
// settling period.
void WindowManagerEngine::adoptFocus(std::optional<WindowIdentifier> identifier) {
    const auto previous = session->focus.focusedWindow;
    session->focus.focusedWindow = identifier;
    if (previous == identifier) return;
    floatingWindows_.focusDidMove(previous, identifier);
    if (!identifier) return;
    if (const auto window = managedWindow(*identifier); window && !isTiled(*window)) refreshReportedFrame(*window);
}

// Brings the engine in line with the focus the system has now. Without a settling value this is a
// plain report; with one it is the check after a request, which must neither clear the requested
// focus nor go back to the window that had it before.
void WindowManagerEngine::focusDidChange(const std::optional<FocusTracker::Settling>& settling) {
    if (!isRunning) return;
    if (session->focus.ignoresReports(now())) return;

    // No managed window has the focus: only a plain report clears the engine's focus.
    auto noManagedFocus = [&] {
        if (settling) return;
        const auto previous = session->focus.focusedWindow;
        session->focus.focusedWindow.reset();
        if (previous) floatingWindows_.focusDidMove(previous, std::nullopt);
        applyFrames();
    };

    const auto frontmost = services.workspace->frontmostApplication();
    if (!frontmost || stripMembership_.isApplicationInTransition(frontmost->processIdentifier)) {
        return noManagedFocus();
    }
    const auto processIdentifier = frontmost->processIdentifier;
    const auto focused =
        AccessibilityElement::application(*services.accessibility, processIdentifier).focusedWindow();
    if (!focused) return noManagedFocus();
    // A closing window's place is held; its resolution adopts the focus again.
    const auto& vacancies = stripMembership_.vacancies();
    // While a place is held, only a window that fills it goes on. Any other focus is dropped here
    // without touching the engine's own record.
    if (!vacancies.empty() && !stripMembership_.fillsVacancy(*focused, processIdentifier)) return;

    // Registered before the lookup, because a new window can take the focus before the engine has
    // met it.
    windowAdmission_.registerWindow(*focused, processIdentifier);
    const auto window = managedWindow(*focused);
    if (!window) return noManagedFocus();
    // The application still reports the window it had before the engine's request.
    if (settling && settling->previous == window->identifier) return;

    if (tabGroups_.giveShownTabItsNumber(*window) && !isTiled(*window)) {
        stripMembership_.updateMembership(*window, std::nullopt);
    }
    // A window with the focus is not a background tab, so its flag and its count of off-screen
    // sightings are cleared before its membership is decided again.
    if (window->isBackgroundTab || !stripMembership_.vacancies().empty()) {
        window->isBackgroundTab = false;
        window->consecutiveOffScreenObservations = 0;
        stripMembership_.updateMembership(*window, std::nullopt);
    }
    // Looked up only now, because the membership updates above may have put the window into a
    // strip or taken it out.
    const auto key = session->strips.key(window->identifier);
    const Strip* strip = key ? session->strips.find(*key) : nullptr;
    const auto stripFocus = strip ? strip->focusedWindow() : std::nullopt;
    // Nothing is left to do only if the strip agrees. If the engine has window 7 focused but the
    // strip has window 9, the code goes on and focuses 7 in the strip.
    if (session->focus.focusedWindow == window->identifier) {
        if (!key || stripFocus == window->identifier) return;
    }

    adoptFocus(window->identifier);
    floatingWindows_.scheduleStackingArrangement();
    if (key) {
        const StripKey shown = workspaces_.show(*key);
        if (display(shown)) {
            session->strips.edit(shown, [&](Strip& strip) { return strip.focus(window->identifier); });
            // A click that is still held must not scroll the strip under the pointer.
            if (isPrimaryButtonDown()) {
                pointerGestures_.revealFocusedColumnAtRelease();
            } else {
                revealFocusedColumn(shown);
            }
            layout(LayoutAnimation::animated);
            return;
        }
    }
    // Reached when the window has no strip, or when its strip is on a display that is not
    // connected.
    if (isFloating(*window)) floatingWindows_.floatingWindowTookFocus(window->identifier);
    applyFrames();
}

std::optional<StripKey> WindowManagerEngine::currentStripKey() const {
    // A focused strip counts only while it is shown. A floating window, or a focused one on a
    // hidden workspace, leaves the choice to the pointer.
    if (const auto key = focusedStripKey(); key && isShownStrip(*key)) return key;
    return stripKeyUnderPointer();
}

}  // namespace ovra
