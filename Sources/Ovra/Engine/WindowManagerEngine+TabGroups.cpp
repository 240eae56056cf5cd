// Native tabs: each tab is a window of its own, but only the selected one is on screen, so all
// tabs of a group share the one slot of the tab shown.
#include <algorithm>
#include <cmath>

#include "Ovra/Engine/WindowManagerEngine.hpp"

namespace ovra {

namespace {

constexpr double tabFrameTolerance = 1.0;
constexpr double tabSiblingRecheckDelay = 0.05;
// Re-checks stop once this many have been scheduled.
constexpr int mostTabSiblingChecks = 6;

bool framesMatch(const Rect& a, const Rect& b) {
    return std::abs(a.minX() - b.minX()) <= tabFrameTolerance && std::abs(a.minY() - b.minY()) <= tabFrameTolerance &&
           std::abs(a.width() - b.width()) <= tabFrameTolerance &&
           std::abs(a.height() - b.height()) <= tabFrameTolerance;
}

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
        return !candidate->windowNumber || onScreen.count(*candidate->windowNumber) || candidate->element.isMinimized();
    });
    return candidates;
}

}  // namespace

bool WindowManagerEngine::takePlaceOfHiddenTab(ManagedWindow& window, const Rect& frame) {
    const auto candidates = hiddenTabCandidates(*this, window);
    if (candidates.empty()) return false;
    auto chosen = std::find_if(candidates.begin(), candidates.end(), [&](const std::shared_ptr<ManagedWindow>& candidate) {
        const auto candidateFrame = candidate->element.frame();
        return candidateFrame && framesMatch(*candidateFrame, frame);
    });
    const auto sibling = chosen == candidates.end() ? candidates.front() : *chosen;
    substitute(window, *sibling);
    sibling->isBackgroundTab = true;
    window.tabSiblingChecks = 0;
    return true;
}

bool WindowManagerEngine::waitsForTabSiblingToLeaveScreen(ManagedWindow& window) {
    if (tiledWindowsOfSameApplication(*this, window).empty()) return false;
    if (window.tabSiblingChecks >= mostTabSiblingChecks) return false;
    if (!window.element.hasTabGroup()) return false;
    window.tabSiblingChecks += 1;
    session->perform(tabSiblingRecheckDelay,
                     weakly([record = window.weak_from_this()](WindowManagerEngine& engine) {
                         const auto window = record.lock();
                         // Gone, replaced or placed meanwhile: nothing may insert it twice.
                         if (!window || engine.managedWindow(window->identifier) != window) return;
                         if (engine.isTiled(*window)) return;
                         if (engine.updateMembership(*window, std::nullopt)) {
                             engine.focusDidChange(std::nullopt);
                             engine.layout(LayoutAnimation::animated);
                         }
                     }));
    return true;
}

std::shared_ptr<ManagedWindow> WindowManagerEngine::visibleTab(const ManagedWindow& window) const {
    if (!window.tabGroup) return nullptr;
    // Reading the list only refreshes its cache, which is no change of the engine.
    const auto& onScreen = const_cast<WindowServer&>(windowServer).onScreenWindowNumbers(WindowServer::Reading::cachedIfRecent);
    for (const auto& [identifier, other] : session->windows) {
        if (other.get() == &window || other->tabGroup != window.tabGroup || isTiled(*other)) continue;
        if (other->windowNumber && onScreen.count(*other->windowNumber)) return other;
    }
    return nullptr;
}

void WindowManagerEngine::noticeNewlyVisibleTab(const AccessibilityElement& element, std::int32_t processIdentifier) {
    const auto window = managedWindow(element);
    if (window && isTiled(*window)) return;
    const auto frontmost = services.workspace->frontmostApplication();
    if (!frontmost || frontmost->processIdentifier != processIdentifier) return;
    if (window && session->focus.focusedWindow == window->identifier) return;
    focusDidChange(std::nullopt);
}

}  // namespace ovra
