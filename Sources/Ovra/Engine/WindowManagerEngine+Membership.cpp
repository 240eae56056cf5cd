/*
 * Decides which windows hold a slot in a strip, and keeps that current as windows appear, change
 * state, switch tabs and close. updateMembership is the central step: it asks belongsInStrip, then
 * removes the window, lets it take over an existing slot, or inserts it anew. A closing window
 * goes through unregister, which passes its slot to a visible tab, keeps it open as a vacancy for
 * a grace period, or removes it at once. A vacancy is filled by takePlaceOfTabSibling or closed by
 * resolveVacancy. removeFromStrip, substitute and a fresh insertion reset appliedFrame, so the
 * next frame pass sends position and size again.
 */
#include <algorithm>
#include <cmath>

#include "Ovra/Engine/WindowManagerEngine.hpp"

namespace ovra {

namespace {

// Each of the four values may differ by the tolerance itself but no more: with a tolerance of 2, x
// 100 matches 102 and not 103.
bool framesMatch(const Rect& a, const Rect& b, double tolerance) {
    return std::abs(a.minX() - b.minX()) <= tolerance && std::abs(a.minY() - b.minY()) <= tolerance &&
           std::abs(a.width() - b.width()) <= tolerance && std::abs(a.height() - b.height()) <= tolerance;
}

}  // namespace

// Answers from the given state, or asks the window itself when there is none. It is more than a
// question: it also records whether the window is minimised and since when. The early refusals
// leave that record as it was.
bool WindowManagerEngine::belongsInStrip(ManagedWindow& window, const std::optional<WindowState>& state) {
    if (isFloating(window) || window.isBackgroundTab) return false;
    // While a transition runs its kind alone decides: a window being restored belongs already, and
    // any other kind keeps it out, whatever the window reports about itself.
    if (window.transition && window.transition->deadline > now()) {
        return window.transition->kind == WindowTransition::restoring;
    }
    const auto application = runningApplication(window.processIdentifier);
    if (!application || application->isHidden) return false;

    const bool minimized = state ? state->isMinimized : window.element.isMinimized();
    // Compared with the old value before that is overwritten, so repeated observations of a
    // minimised window keep the time of the first.
    if (minimized && !window.isMinimized) window.minimizedSince = now();
    window.isMinimized = minimized;
    if (minimized) return false;

    const bool fullScreen = state ? state->isFullScreen : window.element.isFullScreen();
    return !fullScreen;
}

// Returns true only when the window gained or lost a slot; the layout that makes this visible is
// left to the caller.
bool WindowManagerEngine::updateMembership(ManagedWindow& window, const std::optional<WindowState>& state) {
    // Holds back removals as well as insertions.
    if (session->defersInsertion) return false;
    const bool belongs = belongsInStrip(window, state);

    if (const auto key = session->strips.key(window.identifier)) {
        // A window that belongs stays where it is, even on another Space or workspace.
        if (belongs && !isDisplayDisabled(key->displayUUID)) return false;
        removeFromStrip(window);
        return true;
    }
    if (!belongs) return false;

    const bool isOnScreen =
        window.windowNumber && windowServer.onScreenWindowNumbers(WindowServer::Reading::cachedIfRecent).count(*window.windowNumber) > 0;
    const bool isBeingRestored = window.transition && window.transition->kind == WindowTransition::restoring &&
                                 window.transition->deadline > now();
    // A window that is not on screen gets no slot in the active strip. One being restored is let
    // in early, before it shows up among the on-screen numbers.
    if (!isOnScreen && !isBeingRestored) return false;

    // Taking over a slot is tried before any insertion; otherwise a replacement would get a second
    // column beside the one left open for it.
    if (takePlaceOfTabSibling(window)) return true;
    if (waitsForTabSiblingToLeaveScreen(window)) return false;

    const auto target = activeStripKey(window, state);
    if (!target) return false;
    window.tabSiblingChecks = 0;
    window.preparedFrame.reset();
    const Focusing focusing = isFrontmostWindow(window) ? Focusing::takesFocus : Focusing::keepsFocus;
    // A place known from the archive wins over the default position and width below.
    if (archiveRestoration_.insertRestored(window, *target, focusing)) return true;

    session->strips.insert(window.identifier, *target, insertionPosition(window, *target), initialColumnWidth(window),
                           focusing);
    // The strip scrolls only for a window that takes the focus; one arriving in the background
    // leaves the view where it is.
    if (focusing == Focusing::takesFocus) revealFocusedColumn(*target);
    window.appliedFrame.reset();
    return true;
}

std::optional<Rect> WindowManagerEngine::frameOf(const ManagedWindow& window,
                                                 const std::optional<WindowState>& state) const {
    if (state) return state->frame;
    return window.element.frame();
}

std::optional<StripKey> WindowManagerEngine::activeStripKey(const ManagedWindow& window,
                                                            const std::optional<WindowState>& state) const {
    const auto frame = frameOf(window, state);
    if (!frame) return std::nullopt;
    const auto display = displayBestMatching(displays, *frame);
    if (!display || isDisplayDisabled(display->uuid)) return std::nullopt;
    return activeStripKey(*display);
}

// The strip forgets the window's width and its neighbour on removal, so both are kept on the
// window. Without a slot nothing changes.
void WindowManagerEngine::removeFromStrip(ManagedWindow& window) {
    const auto departure = session->strips.remove(window.identifier);
    if (!departure) return;
    window.lastColumnWidth = departure->width;
    window.lastPlace = ManagedWindow::Place{departure->key, departure->predecessor};
    revealFocusedColumn(departure->key);
    window.appliedFrame.reset();
}

void WindowManagerEngine::unregister(ManagedWindow& window) {
    // The record may be the last reference; it is kept for the vacancy below.
    const auto record = window.shared_from_this();
    // The record goes first while the slot stays in the strip, so from here on a strip can name a
    // window that the session no longer knows.
    session->removeWindow(window);
    floatingWindows_.forget(window.identifier);

    const bool tiled = isTiled(window);
    if (tiled) {
        // Another tab of the window is visible: it takes the slot at once and no vacancy is
        // needed.
        if (const auto sibling = visibleTab(window)) {
            substitute(*sibling, window);
            return;
        }
    }
    if (tiled && window.appliedFrame) {
        // A replacement is recognised by this frame, so the measured size is preferred to the
        // requested one: applied at 800 by 600 but measured at 790 by 600, the vacancy is 790 by
        // 600.
        const Rect frame(window.appliedFrame->origin, window.measuredSize.value_or(window.appliedFrame->size));
        session->vacancies.push_back(Vacancy{record, frame});
        session->perform(vacancyGracePeriod,
                         weakly([record](WindowManagerEngine& engine) { engine.resolveVacancy(record); }));
        return;
    }
    // Reached by a window without a slot, or by one that has no applied frame a replacement could
    // be matched with.
    removeFromStrip(window);
    // No vacancy passes its focus on: the engine must not name a window it no longer knows.
    if (session->focus.focusedWindow == window.identifier) adoptFocus(std::nullopt);
}

// Compares the record itself, not its identifier. The pointer is good only until the list of
// vacancies changes.
const Vacancy* WindowManagerEngine::vacancyLeftBy(const ManagedWindow& window) const {
    for (const auto& vacancy : session->vacancies) {
        if (vacancy.window.get() == &window) return &vacancy;
    }
    return nullptr;
}

// Runs when the grace period ends. If the vacancy was filled meanwhile there is nothing left to
// do; otherwise the application's focused window gets one last chance to fill it before the slot
// is closed and the focus passed on.
void WindowManagerEngine::resolveVacancy(std::shared_ptr<ManagedWindow> closed) {
    if (!isRunning || !closed || !vacancyLeftBy(*closed)) return;
    const auto processIdentifier = closed->processIdentifier;

    const auto application = AccessibilityElement::application(*services.accessibility, processIdentifier);
    if (const auto focused = application.focusedWindow(); focused && fillsVacancy(*focused, processIdentifier)) {
        registerWindow(*focused, processIdentifier);
        if (const auto window = managedWindow(*focused)) {
            // A window marked as a background tab is refused by belongsInStrip, so the mark has to
            // go before the membership is updated.
            window->isBackgroundTab = false;
            window->consecutiveOffScreenObservations = 0;
            updateMembership(*window, std::nullopt);
        }
    }
    // Looked up again because the window may have filled another vacancy of the same application,
    // and this one would still be open.
    if (!vacancyLeftBy(*closed)) {
        focusDidChange(std::nullopt);
        layout(LayoutAnimation::animated);
        return;
    }

    std::erase_if(session->vacancies, [&](const Vacancy& vacancy) { return vacancy.window == closed; });
    // Read before the removal, after which the strip can no longer be found through the closed
    // window.
    const auto key = session->strips.key(closed->identifier);
    removeFromStrip(*closed);
    if (session->focus.focusedWindow == closed->identifier) {
        const Strip* strip = key ? session->strips.find(*key) : nullptr;
        if (const auto next = strip ? strip->focusedWindow() : std::nullopt) {
            // A window that is closing too cannot be asked: its slot keeps the focus and passes
            // it on when it closes in turn.
            if (managedWindow(*next)) {
                requestFocus(*next);
            } else {
                adoptFocus(*next);
            }
            layout(LayoutAnimation::animated);
            return;
        }
        session->focus.focusedWindow.reset();
        floatingWindows_.focusDidMove(closed->identifier, std::nullopt);
    }
    focusDidChange(std::nullopt);
    layout(LayoutAnimation::animated);
}

// A window that already holds a slot never fills a vacancy; otherwise a tiled window with a
// matching frame would be pulled out of its own place.
bool WindowManagerEngine::fillsVacancy(const AccessibilityElement& element, std::int32_t processIdentifier) const {
    const auto frame = element.frame();
    if (!frame) return false;
    if (const auto window = managedWindow(element); window && isTiled(*window)) return false;
    return std::any_of(session->vacancies.begin(), session->vacancies.end(), [&](const Vacancy& vacancy) {
        return vacancy.window->processIdentifier == processIdentifier &&
               framesMatch(vacancy.frame, *frame, vacancyFrameTolerance);
    });
}

bool WindowManagerEngine::takePlaceOfTabSibling(ManagedWindow& window) {
    const auto frame = window.element.frame();
    if (!frame) return false;
    // A replacement for a just-closed window takes its slot, oldest vacancy first.
    for (auto vacancy = session->vacancies.begin(); vacancy != session->vacancies.end();) {
        if (vacancy->window->processIdentifier != window.processIdentifier ||
            !framesMatch(vacancy->frame, *frame, vacancyFrameTolerance)) {
            ++vacancy;
            continue;
        }
        const auto closed = vacancy->window;
        // The vacancy is used up even when its slot turns out to be gone, and erase returns the
        // next entry, so the loop goes on from there.
        vacancy = session->vacancies.erase(vacancy);
        // A slot whose strip has gone meanwhile cannot be taken: the window is placed as usual.
        if (!session->strips.key(closed->identifier)) continue;
        substitute(window, *closed);
        return true;
    }
    return takePlaceOfHiddenTab(window, *frame);
}

// The first window takes the slot of the second. Both end in one tab group: the leaving window's,
// or a new one if it had none. Nothing happens when the leaving window has no slot or both are
// already in the same strip. Focus moves along only if the leaving window had it.
void WindowManagerEngine::substitute(ManagedWindow& sibling, ManagedWindow& window) {
    const auto key = session->strips.key(window.identifier);
    if (!key || session->strips.key(sibling.identifier) == key) return;
    if (!session->strips.replace(window.identifier, sibling.identifier)) return;
    const UUID group = window.tabGroup.value_or(UUID::random());
    window.tabGroup = group;
    sibling.tabGroup = group;
    window.appliedFrame.reset();
    sibling.appliedFrame.reset();
    sibling.isBackgroundTab = false;
    if (session->focus.focusedWindow == window.identifier) adoptFocus(sibling.identifier);
}

bool WindowManagerEngine::followWindowToActiveSpace(ManagedWindow& window, const std::set<std::uint32_t>& onScreen,
                                                    const std::optional<WindowState>& state) {
    const auto key = session->strips.key(window.identifier);
    const bool applies = key && !isOnActiveSpace(*key) && window.windowNumber && onScreen.count(*window.windowNumber);
    // Any interruption clears the start time, so only an unbroken stay on screen counts towards
    // the delay.
    if (!applies) {
        window.onScreenOutsideItsSpaceSince.reset();
        return false;
    }
    if (!window.onScreenOutsideItsSpaceSince) window.onScreenOutsideItsSpaceSince = now();
    // With a delay of 2 and a first sighting at 10, the window stays at 11 and moves at 12. If no
    // target is found then, the start time is kept and the next observation tries again.
    if (now() - *window.onScreenOutsideItsSpaceSince < followToActiveSpaceDelay) return false;
    const auto target = activeStripKey(window, state);
    if (!target) return false;
    window.onScreenOutsideItsSpaceSince.reset();
    removeFromStrip(window);
    session->strips.insert(window.identifier, *target, InsertionPosition::afterFocusedColumn(),
                           initialColumnWidth(window), Focusing::keepsFocus);
    window.appliedFrame.reset();
    return true;
}

// The same test as applicationsInTransition, for one application and ending at the first match.
bool WindowManagerEngine::isApplicationInTransition(std::int32_t processIdentifier) const {
    const double time = now();
    const auto& siblings = session->windowsOfProcess(processIdentifier);
    return std::any_of(siblings.begin(), siblings.end(), [&](WindowIdentifier identifier) {
        const auto window = managedWindow(identifier);
        return window && window->transition && window->transition->deadline > time;
    });
}

}  // namespace ovra
