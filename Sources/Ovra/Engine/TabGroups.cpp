#include "Ovra/Engine/TabGroups.hpp"

#include <algorithm>
#include <cmath>

#include "Ovra/Engine/WindowManagerEngine.hpp"
#include "Ovra/WindowSystem/WindowNumberResolver.hpp"

namespace ovra {

namespace {

constexpr double tabFrameTolerance = 1.0;
constexpr double tabSiblingRecheckDelay = 0.05;
// Re-checks stop once this many have been scheduled.
constexpr int mostTabSiblingChecks = 6;
// Enough to outlast a few clicks on the application's other windows.
constexpr std::size_t rememberedFocusedWindows = 8;


// The application's other windows tiled on a Space shown now, whatever the workspace.
std::vector<std::shared_ptr<ManagedWindow>> tiledWindowsOfSameApplication(const WindowManagerEngine& engine,
                                                                          const ManagedWindow& window) {
    std::vector<std::shared_ptr<ManagedWindow>> result;
    for (const auto identifier : engine.session->windowsOfProcess(window.processIdentifier)) {
        const auto other = engine.managedWindow(identifier);
        if (!other || other.get() == &window) continue;
        const auto key = engine.session->strips.key(identifier);
        if (key && engine.isOnActiveSpace(*key)) result.push_back(other);
    }
    return result;
}

// Tiled siblings whose window has left the screen without being minimised: the tab just
// switched away from.
std::vector<std::shared_ptr<ManagedWindow>> hiddenTabCandidates(WindowManagerEngine& engine,
                                                                const ManagedWindow& window) {
    auto candidates = tiledWindowsOfSameApplication(engine, window);
    const auto& onScreen = engine.windowServer.onScreenWindowNumbers(WindowServer::Reading::cachedIfRecent);
    std::erase_if(candidates, [&](const std::shared_ptr<ManagedWindow>& candidate) {
        if (!candidate->windowNumber || onScreen.count(*candidate->windowNumber)) return true;
        // A tab standing on a display whose management is off is about to leave its strip.
        const auto key = engine.session->strips.key(candidate->identifier);
        if (key && engine.isDisplayDisabled(key->displayUUID)) return true;
        return candidate->element.isMinimized();
    });
    return candidates;
}

}  // namespace

TabGroups::TabGroups(WindowManagerEngine& engine) : engine_(engine) {}

bool TabGroups::takePlaceOfTabSibling(ManagedWindow& window) {
    const auto frame = window.element.frame();
    if (!frame) return false;
    // A replacement for a just-closed window takes its slot, oldest vacancy first; when none is
    // left whose strip is still there, the window is placed as usual.
    if (const auto closed = engine_.stripMembership().takeVacancy(window.processIdentifier, *frame)) {
        substitute(window, *closed);
        return true;
    }
    return takePlaceOfHiddenTab(window, *frame);
}

bool TabGroups::takePlaceOfHiddenTab(ManagedWindow& window, const Rect& frame) {
    const auto candidates = hiddenTabCandidates(engine_, window);
    if (candidates.empty()) return false;
    auto chosen = std::find_if(candidates.begin(), candidates.end(), [&](const std::shared_ptr<ManagedWindow>& candidate) {
        const auto candidateFrame = candidate->element.frame();
        return candidateFrame && candidateFrame->isClose(frame, tabFrameTolerance);
    });
    const auto sibling = chosen == candidates.end() ? candidates.front() : *chosen;
    substitute(window, *sibling);
    sibling->isBackgroundTab = true;
    window.tabSiblingChecks = 0;
    return true;
}

bool TabGroups::waitsForTabSiblingToLeaveScreen(ManagedWindow& window) {
    if (tiledWindowsOfSameApplication(engine_, window).empty()) return false;
    if (window.tabSiblingChecks >= mostTabSiblingChecks) return false;
    if (!window.element.hasTabGroup()) return false;
    window.tabSiblingChecks += 1;
    engine_.session->perform(tabSiblingRecheckDelay,
                             engine_.weakly([record = window.weak_from_this()](WindowManagerEngine& engine) {
                                 const auto window = record.lock();
                                 // Gone, replaced or placed meanwhile: nothing may insert it twice.
                                 if (!window || engine.managedWindow(window->identifier) != window) return;
                                 if (engine.isTiled(*window)) return;
                                 if (engine.stripMembership().updateMembership(*window, std::nullopt)) {
                                     engine.focusDidChange(std::nullopt);
                                     engine.layout(LayoutAnimation::animated);
                                 }
                             }));
    return true;
}

std::shared_ptr<ManagedWindow> TabGroups::visibleTab(const ManagedWindow& window) const {
    if (!window.tabGroup) return nullptr;
    // Reading the list only refreshes its cache, which is no change of the engine.
    const auto& onScreen = engine_.windowServer.onScreenWindowNumbers(WindowServer::Reading::cachedIfRecent);
    for (const auto& [identifier, other] : engine_.session->windows()) {
        if (other.get() == &window || other->tabGroup != window.tabGroup || engine_.isTiled(*other)) continue;
        if (other->windowNumber && onScreen.count(*other->windowNumber)) return other;
    }
    return nullptr;
}

bool TabGroups::substitute(ManagedWindow& sibling, ManagedWindow& window) {
    auto& session = *engine_.session;
    // A floating window stays out of the strips, even as the tab shown in a tiled one's place.
    if (engine_.isFloating(sibling)) return false;
    const auto key = session.strips.key(window.identifier);
    if (!key || session.strips.key(sibling.identifier) == key) return false;
    if (!session.strips.replace(window.identifier, sibling.identifier)) return false;
    const UUID group = window.tabGroup.value_or(UUID::random());
    window.tabGroup = group;
    sibling.tabGroup = group;
    window.appliedFrame.reset();
    sibling.appliedFrame.reset();
    sibling.isBackgroundTab = false;
    if (session.focus.focusedWindow == window.identifier) engine_.adoptFocus(sibling.identifier);
    return true;
}

void TabGroups::noticeNewlyVisibleTab(const AccessibilityElement& element, std::int32_t processIdentifier) {
    const auto window = engine_.managedWindow(element);
    if (window && engine_.isTiled(*window)) return;
    const auto frontmost = engine_.services.workspace->frontmostApplication();
    if (!frontmost || frontmost->processIdentifier != processIdentifier) return;
    if (window && engine_.session->focus.focusedWindow == window->identifier) return;
    engine_.focusDidChange(std::nullopt);
}

bool TabGroups::giveShownTabItsNumber(ManagedWindow& focused) {
    // The focused window is on screen, so a number on screen is its own. Asked of the cached
    // list first, so that a focus change costs nothing more in the common case.
    const auto& onScreen = engine_.windowServer.onScreenWindowNumbers(WindowServer::Reading::cachedIfRecent);
    if (focused.windowNumber && onScreen.count(*focused.windowNumber)) return false;
    // A minimised window is not shown: the window on screen at its frame is another.
    if (!focused.element.hasTabGroup() || focused.element.isMinimized()) return false;
    const auto frame = focused.element.frame();
    if (!frame) return false;
    const auto title = focused.element.title();
    const auto among = engine_.windowServer.windows();
    if (focused.windowNumber && std::any_of(among.begin(), among.end(), [&](const WindowServerWindow& entry) {
            return entry.number == *focused.windowNumber && entry.isOnScreen;
        })) {
        return false;
    }
    const auto inUse = engine_.windowAdmission().windowNumbersInUse();
    const auto numberHeldBy = [&](const std::optional<std::uint32_t>& held) {
        auto excluding = inUse;
        if (held) excluding.erase(*held);
        return WindowNumberResolver::windowNumber(*frame, title, focused.processIdentifier, among, excluding);
    };
    // The cached on-screen set may be older than the tab just brought forward; the membership
    // that follows must see it on screen.
    const auto gotNumber = [&] {
        engine_.windowServer.onScreenWindowNumbers(WindowServer::Reading::fresh);
        return true;
    };
    if (const auto free = numberHeldBy(std::nullopt)) {
        focused.windowNumber = free;
        return gotNumber();
    }
    // Taken back only when the one window on screen at its frame is held by another: that is
    // the shown tab's, so the focused window's. The other gets the focused window's number, off
    // screen, when it had one: the two took each other's. (The other's frame is no help: a frame
    // written to a hidden tab moves it alone.)
    for (const auto identifier : engine_.session->windowsOfProcess(focused.processIdentifier)) {
        const auto twin = engine_.managedWindow(identifier);
        if (!twin || twin.get() == &focused || !twin->windowNumber) continue;
        if (numberHeldBy(twin->windowNumber) != twin->windowNumber || !twin->element.hasTabGroup()) continue;
        std::swap(focused.windowNumber, twin->windowNumber);
        if (engine_.isTiled(*twin) && substitute(focused, *twin)) twin->isBackgroundTab = true;
        return gotNumber();
    }
    return false;
}

void TabGroups::noticeFocusedTabBehind(const AccessibilityElement& element, std::int32_t processIdentifier) {
    const auto frontmost = engine_.services.workspace->frontmostApplication();
    if (frontmost && frontmost->processIdentifier == processIdentifier) return;
    const auto window = engine_.managedWindow(element);
    if (!window || !giveShownTabItsNumber(*window)) return;
    if (!engine_.isTiled(*window)) engine_.stripMembership().updateMembership(*window, std::nullopt);
    engine_.layout(LayoutAnimation::animated);
}

void TabGroups::noteFocusedWindow(const AccessibilityElement& element, std::int32_t processIdentifier) {
    auto& recent = recentlyFocused_[processIdentifier];
    std::erase(recent, element);
    recent.insert(recent.begin(), element);
    if (recent.size() > rememberedFocusedWindows) recent.pop_back();
}

std::optional<AccessibilityElement> TabGroups::shownTabAt(std::int32_t processIdentifier, const Rect& frame,
                                                         const std::optional<std::string>& title,
                                                         Numbering numbering) const {
    const auto isTabAt = [&](const AccessibilityElement& element) {
        if (numbering == Numbering::withoutNumberOnly) {
            const auto window = engine_.managedWindow(element);
            if (window && window->windowNumber) return false;
        }
        const auto elementFrame = element.frame();
        const bool titleFits = !title || title->empty() || element.title() == title;
        return elementFrame && elementFrame->isClose(frame, tabFrameTolerance) && titleFits && element.hasTabGroup() &&
               !element.isMinimized();
    };
    const auto focused =
        AccessibilityElement::application(*engine_.services.accessibility, processIdentifier).focusedWindow();
    if (focused && isTabAt(*focused)) return focused;
    const auto recent = recentlyFocused_.find(processIdentifier);
    if (recent == recentlyFocused_.end()) return std::nullopt;
    for (const auto& element : recent->second) {
        if (element != focused && isTabAt(element)) return element;
    }
    return std::nullopt;
}

void TabGroups::forget(std::int32_t processIdentifier) { recentlyFocused_.erase(processIdentifier); }

void TabGroups::end() { recentlyFocused_.clear(); }

}  // namespace ovra
