/*
 * Decides which accessibility windows become managed windows, where a new one goes and how wide,
 * and which window-server number belongs to it. Discovery passes an application's windows to
 * registration, which filters each one, adds it to the session, looks up its number and only then
 * updates its strip membership. A window left without a number is looked up again after set
 * delays, and a separate pass repeats the lookup for the whole session. Lookups are given the
 * numbers already held, so that two managed windows do not share one.
 */
#include <algorithm>
#include <climits>
#include <cmath>

#include "Ovra/Engine/WindowManagerEngine.hpp"
#include "Ovra/System/EngineLog.hpp"
#include "Ovra/System/WindowNumberResolver.hpp"

namespace ovra {

namespace {

constexpr const char* windowRole = "AXWindow";
constexpr const char* standardWindowSubrole = "AXStandardWindow";

// Origin and size are compared one by one, and a difference equal to the tolerance still matches.
// Two frames that both match a third may therefore not match each other.
bool sameFrame(const Rect& a, const Rect& b) {
    const double tolerance = WindowNumberResolver::frameTolerance;
    return std::abs(a.minX() - b.minX()) <= tolerance && std::abs(a.minY() - b.minY()) <= tolerance &&
           std::abs(a.width() - b.width()) <= tolerance && std::abs(a.height() - b.height()) <= tolerance;
}

}  // namespace

// Can be repeated for the same process, since registration refuses windows already managed; the
// result is true only when at least one window was new. A process without an observer yields
// nothing.
bool WindowManagerEngine::discoverWindows(std::int32_t processIdentifier) {
    const auto* observer = applicationObservation_.observer(processIdentifier);
    if (!observer) return false;
    bool admitted = false;
    for (const auto& element : observer->application().windows()) {
        if (registerWindow(element, processIdentifier)) admitted = true;
    }
    return admitted;
}

// Every check comes before the identifier is used up, so a refused window leaves no trace in the
// session.
bool WindowManagerEngine::registerWindow(const AccessibilityElement& element, std::int32_t processIdentifier) {
    if (processIdentifier == services.workspace->currentProcessIdentifier()) return false;
    if (managedWindow(element)) return false;
    if (element.role() != windowRole) return false;
    const auto subrole = element.subrole();
    if (!subrole || std::find(tileableSubroles.begin(), tileableSubroles.end(), *subrole) == tileableSubroles.end()) {
        return false;
    }
    const auto size = element.size();
    // An unreadable size counts as too small. A window of 100 by 100 is admitted, one of 400 by 99
    // is not.
    if (!size || size->width < minimumAdmittedLength || size->height < minimumAdmittedLength) return false;
    // The last value is never given: the counter must not wrap onto identifiers in use.
    if (nextWindowIdentifier == UINT32_MAX) {
        // The flag keeps the message to a single record, however many windows are refused
        // afterwards.
        if (!hasLoggedIdentifierExhaustion_) {
            EngineLog::record("Window identifiers are exhausted; no further windows are managed");
            hasLoggedIdentifierExhaustion_ = true;
        }
        return false;
    }

    const bool floats = floatsByNature(element, *subrole);
    auto application = runningApplication(processIdentifier);
    auto window = std::make_shared<ManagedWindow>(WindowIdentifier(nextWindowIdentifier), element, processIdentifier,
                                                  application ? application->bundleIdentifier : std::nullopt,
                                                  floats, element.title().value_or(""));
    ++nextWindowIdentifier;
    // The window joins the session before it has a number; until then it adds nothing to the
    // numbers in use.
    session->addWindow(window);
    if (auto* observer = applicationObservation_.observer(processIdentifier)) {
        observer->addNotification(element, platform::AXNotification::elementDestroyed);
    }

    // In a batch the number found is noted at once, because the next window looks itself up
    // against the same list and could otherwise take it too. A process absent from the list gets
    // an empty entry, and its window goes on to the retries.
    if (admissionBatch_) {
        resolveWindowNumber(*window, admissionBatch_->windowsByProcess[processIdentifier],
                            admissionBatch_->numbersInUse);
        if (window->windowNumber) admissionBatch_->numbersInUse.insert(*window->windowNumber);
    } else {
        resolveWindowNumber(*window, windowServer.windows(), windowNumbersInUse());
    }
    // Membership follows the lookup because a window without a number stays out of the strips.
    updateMembership(*window, std::nullopt);
    if (!window->windowNumber) retryWindowNumber(*window, 0);
    return true;
}

// A size that cannot be set, or a failed query about it, makes the window float. A missing zoom
// button, or one whose state cannot be read, does not.
bool WindowManagerEngine::floatsByNature(const AccessibilityElement& element, const std::string& subrole) const {
    if (subrole != standardWindowSubrole) return true;
    const auto settable = element.element.isAttributeSettable(platform::AXAttribute::size);
    if (settable.error != platform::AXError::success || !settable.isSettable) return true;
    const auto zoomButton = element.zoomButton();
    if (!zoomButton) return false;
    // Only a zoom button that says it is disabled marks a window of fixed size.
    const auto enabled = zoomButton->enabled();
    return enabled.has_value() && !*enabled;
}

// Goes by actual presence in a strip, so a window can be neither tiled nor floating, for instance
// while it has no number.
bool WindowManagerEngine::isTiled(const ManagedWindow& window) const {
    return session->strips.key(window.identifier).has_value();
}

// The window's own override wins over the application's rule, and the rule over its nature: an
// override of false tiles a dialog even under a floating rule. A rule of another behavior decides
// nothing here.
bool WindowManagerEngine::isFloating(const ManagedWindow& window) const {
    if (window.floatingOverride) return *window.floatingOverride;
    if (const auto rule = preferences().rule(window.bundleIdentifier);
        rule && rule->behavior == ApplicationRule::Behavior::floating) {
        return true;
    }
    return window.floatsByNature;
}

InsertionPosition WindowManagerEngine::insertionPosition(const ManagedWindow& window, const StripKey& key) const {
    if (const auto rule = preferences().rule(window.bundleIdentifier);
        rule && rule->behavior == ApplicationRule::Behavior::fixedSlot) {
        // The strip clamps the index; the slot may be any stored number.
        return InsertionPosition::index(static_cast<int>(std::min<std::int64_t>(rule->slotIndex(), INT_MAX)));
    }
    // The last place counts only in the strip it was recorded for. With the predecessor now in
    // column 2 the window gets index 3; if the predecessor has left the strip, it goes after the
    // focused column.
    if (window.lastPlace && window.lastPlace->key == key) {
        if (!window.lastPlace->predecessor) return InsertionPosition::index(0);
        const Strip* strip = session->strips.find(key);
        const auto location = strip ? strip->location(*window.lastPlace->predecessor) : std::nullopt;
        if (location) return InsertionPosition::index(location->columnIndex + 1);
    }
    return InsertionPosition::afterFocusedColumn();
}

// From the most specific to the most general: the window's own last width, the one remembered for
// its application if the preference allows it, then the configured default.
ColumnWidth WindowManagerEngine::initialColumnWidth(const ManagedWindow& window) const {
    if (window.lastColumnWidth) return *window.lastColumnWidth;
    if (preferences().remembersApplicationWidths) {
        if (auto remembered = store.applicationWidths().width(window.bundleIdentifier)) return *remembered;
    }
    return ColumnWidth::proportion(configuration().defaultColumnProportion);
}

// True only when this call gave the number, so callers can take it as a change; a window that
// already has one returns false.
bool WindowManagerEngine::resolveWindowNumber(ManagedWindow& window, const std::vector<WindowServerWindow>& among,
                                              const std::set<std::uint32_t>& excluding) {
    if (window.windowNumber) return false;
    const auto frame = window.element.frame();
    if (!frame) return false;
    const auto title = window.element.title();
    const auto number = WindowNumberResolver::windowNumber(*frame, title, window.processIdentifier, among, excluding);
    // A refused number leaves the window without one, so later lookups can still try.
    if (number && isShownSiblingTab(window, title, *number, among)) return false;
    window.windowNumber = number;
    return window.windowNumber.has_value();
}

bool WindowManagerEngine::isShownSiblingTab(const ManagedWindow& window, const std::optional<std::string>& title,
                                            std::uint32_t number, const std::vector<WindowServerWindow>& among) const {
    // A tab that is not shown has the frame of the tab shown in its place, which is then the
    // only window there: taking its number would leave the shown tab without one, and so out of
    // every strip. The titles tell them apart.
    const auto entry = std::find_if(among.begin(), among.end(),
                                    [&](const WindowServerWindow& candidate) { return candidate.number == number; });
    if (entry == among.end()) return false;
    const bool titlesDiffer = title && !title->empty() && entry->title && !entry->title->empty() && *entry->title != *title;
    // Different titles alone do not refuse the number: a window without a tab group keeps the
    // match.
    if (titlesDiffer) return window.element.hasTabGroup();
    // Tabs of one title (two new tabs of a browser) only the application's focused window tells
    // apart: it is always its group's shown tab. Asked only when a window of the application
    // is hidden at that very frame, so that no admission pays for it otherwise.
    const bool hidesWindowThere = std::any_of(among.begin(), among.end(), [&](const WindowServerWindow& candidate) {
        return !candidate.isOnScreen && candidate.processIdentifier == entry->processIdentifier &&
               sameFrame(candidate.bounds, entry->bounds);
    });
    // The list in hand is checked first, and the accessibility queries are made only if it leaves
    // the question open.
    if (!hidesWindowThere || !window.element.hasTabGroup()) return false;
    const auto shown =
        AccessibilityElement::application(*services.accessibility, window.processIdentifier).focusedWindow();
    // If the focused window is this very one, it is the shown tab and may take the number.
    if (!shown || *shown == window.element || !shown->hasTabGroup()) return false;
    const auto shownFrame = shown->frame();
    return shownFrame && sameFrame(*shownFrame, entry->bounds);
}

std::set<std::uint32_t> WindowManagerEngine::windowNumbersInUse() const {
    std::set<std::uint32_t> numbers;
    for (const auto& [identifier, window] : session->windows) {
        if (window->windowNumber) numbers.insert(*window->windowNumber);
    }
    return numbers;
}

// Each delay starts when the previous attempt has failed, so the delays 0.1, 0.3 and 0.6 put the
// lookups at about 0.1, 0.4 and 1.0 after the first call. Attempt 3 ends the series.
void WindowManagerEngine::retryWindowNumber(ManagedWindow& window, int attempt) {
    constexpr int retries = static_cast<int>(std::size(windowNumberRetryDelays));
    if (attempt < 0 || attempt >= retries) return;
    session->perform(
        windowNumberRetryDelays[attempt],
        weakly([record = window.weak_from_this(), attempt](WindowManagerEngine& engine) {
            auto window = record.lock();
            // During the delay the window may have gone, left the session or received its number
            // another way; each of these ends the series.
            if (!window || engine.managedWindow(window->identifier) != window || window->windowNumber) return;
            if (engine.resolveWindowNumber(*window, engine.windowServer.windows(), engine.windowNumbersInUse())) {
                // Registration leaves the layout to its caller; here no caller is waiting, so a
                // changed membership is followed up on the spot.
                if (engine.updateMembership(*window, std::nullopt)) {
                    engine.focusDidChange(std::nullopt);
                    engine.layout(LayoutAnimation::animated);
                }
            } else {
                engine.retryWindowNumber(*window, attempt + 1);
            }
        }));
}

// Fills in numbers only and does not update strip membership. The window-server list is read once,
// and not at all when no window needs it.
void WindowManagerEngine::resolveMissingWindowNumbers() {
    std::vector<std::shared_ptr<ManagedWindow>> candidates;
    for (const auto& [identifier, window] : session->windows) {
        if (!window->windowNumber && !isApplicationInTransition(window->processIdentifier)) {
            candidates.push_back(window);
        }
    }
    if (candidates.empty()) return;
    const auto list = windowServer.windows();
    for (const auto& candidate : candidates) {
        // Recomputed each time, so a number an earlier candidate took is not given again.
        if (!candidate->windowNumber) resolveWindowNumber(*candidate, list, windowNumbersInUse());
    }
}

}  // namespace ovra
