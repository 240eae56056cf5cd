/*
 * Decides when a managed window enters, keeps or leaves a strip, and holds the slot of a closed
 * tiled window for a short time. Updates first judge whether the window belongs, then remove it,
 * or try a vacancy or tab sibling's slot, an archived place and finally a new column, in that
 * order. Closing a window may leave a vacancy, which a replacement takes through the tab groups or
 * a timer resolves. The strips in the engine's session are the shared record of who stands where;
 * callers lay out after a change.
 */
#include "Ovra/Engine/StripMembership.hpp"

#include <algorithm>
#include <cmath>

#include "Ovra/Engine/WindowManagerEngine.hpp"

namespace ovra {

namespace {


}  // namespace

StripMembership::StripMembership(WindowManagerEngine& engine) : engine_(engine) {}

// Not a pure question: it also records on the window whether it is minimized and since when. A
// given state spares asking the window itself.
bool StripMembership::belongsInStrip(ManagedWindow& window, const std::optional<WindowState>& state) {
    if (engine_.isFloating(window) || window.isBackgroundTab) return false;
    // Until its deadline a transition decides alone: restoring belongs, any other kind does not,
    // whatever the window reports meanwhile. A transition past its deadline is ignored even if
    // still set.
    if (window.transition && window.transition->deadline > engine_.now()) {
        return window.transition->kind == WindowTransition::restoring;
    }
    const auto application = engine_.services.workspace->runningApplication(window.processIdentifier);
    if (!application || application->isHidden) return false;

    const bool minimized = state ? state->isMinimized : window.element.isMinimized();
    // Set only on the change to minimized, so repeated checks keep the first moment.
    if (minimized && !window.isMinimized) window.minimizedSince = engine_.now();
    window.isMinimized = minimized;
    if (minimized) return false;

    const bool fullScreen = state ? state->isFullScreen : window.element.isFullScreen();
    return !fullScreen;
}

bool StripMembership::updateMembership(ManagedWindow& window, const std::optional<WindowState>& state) {
    if (defersInsertion_) return false;
    const bool belongs = belongsInStrip(window, state);

    if (const auto key = engine_.session->strips.key(window.identifier)) {
        // A window that belongs stays where it is, even on another Space or workspace.
        if (belongs && !engine_.isDisplayDisabled(key->displayUUID)) return false;
        removeFromStrip(window);
        return true;
    }
    if (!belongs) return false;

    // A window without a number counts as off screen. One being restored is let in regardless, as
    // it may not have appeared yet.
    const bool isOnScreen =
        window.windowNumber &&
        engine_.windowServer.onScreenWindowNumbers(WindowServer::Reading::cachedIfRecent).count(*window.windowNumber) > 0;
    const bool isBeingRestored = window.transition && window.transition->kind == WindowTransition::restoring &&
                                 window.transition->deadline > engine_.now();
    if (!isOnScreen && !isBeingRestored) return false;

    // Tried before a column of its own is made, so that a switched tab or a replacement keeps the
    // existing slot. When waiting instead, the tab groups have scheduled another call of this
    // method.
    if (engine_.tabGroups().takePlaceOfTabSibling(window)) return true;
    if (engine_.tabGroups().waitsForTabSiblingToLeaveScreen(window)) return false;

    const auto target = activeStripKey(window, state);
    if (!target) return false;
    window.tabSiblingChecks = 0;
    window.preparedFrame.reset();
    const Focusing focusing = engine_.isFrontmostWindow(window) ? Focusing::takesFocus : Focusing::keepsFocus;
    // An archived place wins over the ordinary position and width below.
    if (engine_.archiveRestoration().insertRestored(window, *target, focusing)) return true;

    auto& admission = engine_.windowAdmission();
    engine_.session->strips.insert(window.identifier, *target, admission.insertionPosition(window, *target),
                                   admission.initialColumnWidth(window), focusing);
    if (focusing == Focusing::takesFocus) engine_.revealFocusedColumn(*target);
    window.appliedFrame.reset();
    return true;
}

std::optional<Rect> StripMembership::frameOf(const ManagedWindow& window,
                                                 const std::optional<WindowState>& state) const {
    if (state) return state->frame;
    return window.element.frame();
}

std::optional<StripKey> StripMembership::activeStripKey(const ManagedWindow& window,
                                                            const std::optional<WindowState>& state) const {
    const auto frame = frameOf(window, state);
    if (!frame) return std::nullopt;
    const auto display = displayBestMatching(engine_.displays(), *frame);
    if (!display || engine_.isDisplayDisabled(display->uuid)) return std::nullopt;
    return engine_.activeStripKey(*display);
}

// Does nothing for a window in no strip. Otherwise the width and the place, with its predecessor,
// are kept on the window before its slot is forgotten.
void StripMembership::removeFromStrip(ManagedWindow& window) {
    const auto departure = engine_.session->strips.remove(window.identifier);
    if (!departure) return;
    window.lastColumnWidth = departure->width;
    window.lastPlace = ManagedWindow::Place{departure->key, departure->predecessor};
    engine_.revealFocusedColumn(departure->key);
    window.appliedFrame.reset();
}

void StripMembership::unregister(ManagedWindow& window) {
    // The record may be the last reference; it is kept for the vacancy below.
    const auto record = window.shared_from_this();
    // Only the session's record goes here. The slot in the strip stays under the window's
    // identifier, which the substitution and the vacancy below rely on.
    engine_.session->removeWindow(window);
    engine_.floatingWindows().forget(window.identifier);

    const bool tiled = engine_.isTiled(window);
    if (tiled) {
        const auto sibling = engine_.tabGroups().visibleTab(window);
        if (sibling && engine_.tabGroups().substitute(*sibling, window)) return;
    }
    // The measured size replaces the applied one because a replacement is compared by its real
    // frame: applied 800 wide but measured 780, the vacancy is 780 wide. Without an applied frame
    // there is nothing to compare, so the window leaves at once.
    if (tiled && window.appliedFrame) {
        const Rect frame(window.appliedFrame->origin, window.measuredSize.value_or(window.appliedFrame->size));
        vacancies_.push_back(Vacancy{record, frame});
        engine_.session->perform(vacancyGracePeriod, engine_.weakly([record](WindowManagerEngine& engine) {
            engine.stripMembership().resolveVacancy(record);
        }));
        return;
    }
    removeFromStrip(window);
    // No vacancy passes its focus on: the engine must not name a window it no longer knows.
    if (engine_.session->focus.focusedWindow == window.identifier) engine_.adoptFocus(std::nullopt);
}

// The pointer is valid only until the vacancies change; use it as a yes or no.
const Vacancy* StripMembership::vacancyLeftBy(const ManagedWindow& window) const {
    for (const auto& vacancy : vacancies_) {
        if (vacancy.window.get() == &window) return &vacancy;
    }
    return nullptr;
}

// Runs when the grace period ends. If the vacancy was taken or dropped meanwhile, there is nothing
// left to do.
void StripMembership::resolveVacancy(std::shared_ptr<ManagedWindow> closed) {
    if (!engine_.isRunning || !closed || !vacancyLeftBy(*closed)) return;
    const auto processIdentifier = closed->processIdentifier;

    const auto application = AccessibilityElement::application(*engine_.services.accessibility, processIdentifier);
    if (const auto focused = application.focusedWindow(); focused && fillsVacancy(*focused, processIdentifier)) {
        engine_.windowAdmission().registerWindow(*focused, processIdentifier);
        if (const auto window = engine_.managedWindow(*focused)) {
            // Must be cleared before the update: a background tab does not belong in a strip, so
            // the window would be turned away before the vacancy is looked at.
            window->isBackgroundTab = false;
            window->consecutiveOffScreenObservations = 0;
            updateMembership(*window, std::nullopt);
        }
    }
    if (!vacancyLeftBy(*closed)) {
        engine_.focusDidChange(std::nullopt);
        engine_.layout(LayoutAnimation::animated);
        return;
    }

    std::erase_if(vacancies_, [&](const Vacancy& vacancy) { return vacancy.window == closed; });
    // Read before the removal, after which the strips no longer know the closed window; the key is
    // needed to find who gets the focus next.
    const auto key = engine_.session->strips.key(closed->identifier);
    removeFromStrip(*closed);
    if (engine_.session->focus.focusedWindow == closed->identifier) {
        const Strip* strip = key ? engine_.session->strips.find(*key) : nullptr;
        if (const auto next = strip ? strip->focusedWindow() : std::nullopt) {
            // A window that is closing too cannot be asked: its slot keeps the focus and passes
            // it on when it closes in turn.
            if (engine_.managedWindow(*next)) {
                engine_.requestFocus(*next);
            } else {
                engine_.adoptFocus(*next);
            }
            engine_.layout(LayoutAnimation::animated);
            return;
        }
        // The strip is gone or has no window left to focus, so the focus is cleared before the
        // engine looks for it afresh.
        engine_.session->focus.focusedWindow.reset();
        engine_.floatingWindows().focusDidMove(closed->identifier, std::nullopt);
    }
    engine_.focusDidChange(std::nullopt);
    engine_.layout(LayoutAnimation::animated);
}

// A window already tiled never fills a vacancy, as it has a slot of its own.
bool StripMembership::fillsVacancy(const AccessibilityElement& element, std::int32_t processIdentifier) const {
    const auto frame = element.frame();
    if (!frame) return false;
    if (const auto window = engine_.managedWindow(element); window && engine_.isTiled(*window)) return false;
    return std::any_of(vacancies_.begin(), vacancies_.end(), [&](const Vacancy& vacancy) {
        return vacancy.window->processIdentifier == processIdentifier &&
               vacancy.frame.isClose(*frame, vacancyFrameTolerance);
    });
}

// The window must stay on screen outside its Space for the whole delay: first seen at 10.0, it is
// left alone at 11.4 and moved at 11.5. One check where this does not hold starts the count again.
bool StripMembership::followWindowToActiveSpace(ManagedWindow& window, const std::set<std::uint32_t>& onScreen,
                                                    const std::optional<WindowState>& state) {
    const auto key = engine_.session->strips.key(window.identifier);
    const bool applies =
        key && !engine_.isOnActiveSpace(*key) && window.windowNumber && onScreen.count(*window.windowNumber);
    if (!applies) {
        window.onScreenOutsideItsSpaceSince.reset();
        return false;
    }
    if (!window.onScreenOutsideItsSpaceSince) window.onScreenOutsideItsSpaceSince = engine_.now();
    if (engine_.now() - *window.onScreenOutsideItsSpaceSince < followToActiveSpaceDelay) return false;
    const auto target = activeStripKey(window, state);
    // The start time is kept, so the next check tries again without a new wait.
    if (!target) return false;
    window.onScreenOutsideItsSpaceSince.reset();
    // Removal has to precede the insertion: it looks the window up by identifier alone.
    removeFromStrip(window);
    engine_.session->strips.insert(window.identifier, *target, InsertionPosition::afterFocusedColumn(),
                                   engine_.windowAdmission().initialColumnWidth(window), Focusing::keepsFocus);
    window.appliedFrame.reset();
    return true;
}

// One window of the process with a transition still running is enough; expired ones do not count.
bool StripMembership::isApplicationInTransition(std::int32_t processIdentifier) const {
    const double time = engine_.now();
    const auto& siblings = engine_.session->windowsOfProcess(processIdentifier);
    return std::any_of(siblings.begin(), siblings.end(), [&](WindowIdentifier identifier) {
        const auto window = engine_.managedWindow(identifier);
        return window && window->transition && window->transition->deadline > time;
    });
}

// Vacancies are appended as windows close, so walking from the front meets the oldest first.
std::shared_ptr<ManagedWindow> StripMembership::takeVacancy(std::int32_t processIdentifier, const Rect& frame) {
    for (auto vacancy = vacancies_.begin(); vacancy != vacancies_.end();) {
        if (vacancy->window->processIdentifier != processIdentifier ||
            !vacancy->frame.isClose(frame, vacancyFrameTolerance)) {
            ++vacancy;
            continue;
        }
        // A slot on a display whose management is off is not taken: it resolves as usual.
        const auto key = engine_.session->strips.key(vacancy->window->identifier);
        if (key && engine_.isDisplayDisabled(key->displayUUID)) {
            ++vacancy;
            continue;
        }
        const auto closed = vacancy->window;
        // Erased before its strip is checked, so a slot without a strip is dropped too and the
        // search goes on with the next entry.
        vacancy = vacancies_.erase(vacancy);
        // A slot whose strip has gone meanwhile cannot be taken.
        if (engine_.session->strips.key(closed->identifier)) return closed;
    }
    return nullptr;
}

void StripMembership::end() {
    // Vacancies hold closed windows.
    vacancies_.clear();
    // Otherwise a stop during the first steps of a start would leave insertion blocked.
    defersInsertion_ = false;
}

}  // namespace ovra
