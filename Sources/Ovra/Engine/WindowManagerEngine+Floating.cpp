// Floating windows keep their own frames; with the setting on, they are kept above the tiled
// windows they covered by raising windows in a fixed order.
#include <algorithm>

#include "LayoutEngine/StackingOrder.hpp"
#include "LayoutEngine/StripGeometry.hpp"
#include "Ovra/Engine/WindowManagerEngine.hpp"

namespace ovra {

namespace {

// Tiled windows are clipped this much inside the visible frame on either side, so that a
// parked window's sliver at the edge counts as out of view.
constexpr double viewInset = 2.0;

// Keeps the order of the window server's list, which the callers read as depth: a lower index is
// further to the front.
std::vector<std::uint32_t> onScreenNumbersFrontToBack(const WindowServer& server) {
    std::vector<std::uint32_t> numbers;
    for (const auto& window : server.windows()) {
        if (window.isOnScreen) numbers.push_back(window.number);
    }
    return numbers;
}

}  // namespace

// Both tests are needed: a window that counts as floating but is still tiled is not treated as a
// floating window here.
bool WindowManagerEngine::isFloatingWindow(const ManagedWindow& window) const {
    return !isTiled(window) && isFloating(window);
}

// The focused strip wins only while it is shown. One on a hidden Space or workspace gives way to
// the strip under the pointer, so commands act on something in view.
std::optional<StripKey> WindowManagerEngine::currentStripKey() const {
    if (const auto key = focusedStripKey(); key && isShownStrip(*key)) return key;
    return stripKeyUnderPointer();
}

// The side is chosen by the focused window. If it is not tiled, the focus goes to the strip on its
// display; if it is tiled, or nothing is focused, it goes to a floating window.
void WindowManagerEngine::switchFocusBetweenFloatingAndTiled() {
    const auto focused = session->focus.focusedWindow ? managedWindow(*session->focus.focusedWindow) : nullptr;
    if (focused && !isTiled(*focused)) {
        // To the tiled side: the strip shown where the floating window is.
        std::optional<StripKey> key;
        if (const auto frame = focused->element.frame()) {
            if (const auto shownOn = displayBestMatching(displays(), *frame)) key = activeStripKey(*shownOn);
        }
        // Reached when the frame cannot be read or matches no display.
        if (!key) key = currentStripKey();
        if (!key) return;
        const Strip* strip = session->strips.find(*key);
        if (!strip || strip->isEmpty()) return;
        activateFocusedWindow(*key);
        layout(LayoutAnimation::animated);
        return;
    }
    if (const auto window = floatingWindowToFocus()) focus(window->identifier);
}

// Gathers the floating windows on screen on the current display, then prefers the one that had the
// focus last and otherwise takes the frontmost. With no current display, windows on every display
// are candidates. The result is null when there are none.
std::shared_ptr<ManagedWindow> WindowManagerEngine::floatingWindowToFocus() const {
    const auto onScreen = onScreenNumbersFrontToBack(windowServer);
    const auto key = currentStripKey();
    const auto currentDisplay = key ? display(*key) : std::nullopt;

    std::vector<std::shared_ptr<ManagedWindow>> candidates;
    for (const auto& [identifier, window] : session->windows) {
        if (!isFloatingWindow(*window) || !window->windowNumber) continue;
        if (std::find(onScreen.begin(), onScreen.end(), *window->windowNumber) == onScreen.end()) continue;
        if (currentDisplay) {
            // A frame that cannot be read keeps the window; one on no display loses it.
            if (const auto frame = window->element.frame()) {
                const auto shownOn = displayBestMatching(displays(), *frame);
                if (!shownOn || !(*shownOn == *currentDisplay)) continue;
            }
        }
        candidates.push_back(window);
    }
    // The remembered window counts only if it is among the candidates, so one that was closed,
    // tiled or moved to another display is passed over.
    if (session->lastFocusedFloatingWindow) {
        for (const auto& candidate : candidates) {
            if (candidate->identifier == *session->lastFocusedFloatingWindow) return candidate;
        }
    }
    std::shared_ptr<ManagedWindow> frontmost;
    // Starts one past the last index, so the first candidate already lies in front of it. Each
    // candidate was found in this list above, so the search succeeds again.
    std::size_t frontmostPosition = onScreen.size();
    for (const auto& candidate : candidates) {
        const auto position = static_cast<std::size_t>(
            std::find(onScreen.begin(), onScreen.end(), *candidate->windowNumber) - onScreen.begin());
        if (position < frontmostPosition) {
            frontmost = candidate;
            frontmostPosition = position;
        }
    }
    return frontmost;
}

void WindowManagerEngine::scheduleStackingArrangement() {
    if (!preferences().keepsFloatingWindowsAbove) return;
    // A burst of requests makes one arrangement, after the last of them.
    if (session->stackingArrangement) session->stackingArrangement->cancel();
    session->stackingArrangement = services.mainRunLoop.postAfter(
        stackingDelay, weakly([](WindowManagerEngine& engine) {
            // The handle is cleared before the work starts, so a later request does not try to
            // cancel a task that has already run.
            engine.session->stackingArrangement.reset();
            engine.arrangeStacking();
        }));
}

// Builds the order from three things: the floating windows front to back, the tiled frames in view
// and the set of tiled windows each floating one covers. The setting is read again because it may
// have been turned off during the delay. The search for any floating window comes first, as it
// needs no list from the window server.
void WindowManagerEngine::arrangeStacking() {
    if (!isRunning || !preferences().keepsFloatingWindowsAbove) return;
    const bool anyFloating = std::any_of(session->windows.begin(), session->windows.end(),
                                         [&](const auto& entry) { return isFloatingWindow(*entry.second); });
    if (!anyFloating) return;
    const auto floating = floatingWindowsOnScreen();
    if (floating.empty()) return;
    const auto frontmost = services.workspace->frontmostApplication();
    const auto tiled = tiledFramesInView();

    std::vector<StackingOrder::FloatingWindow> order;
    for (const auto& [window, frame] : floating) {
        // Computed once, when first seen in front; a focus change replaces it.
        if (!window->coveredWindows) window->coveredWindows = coveredWindows(*window, frame, tiled, true);
        // The set stored on the window is used, even if the window has moved since it was made.
        order.push_back({window->identifier, frame, *window->coveredWindows});
    }
    std::vector<std::shared_ptr<ManagedWindow>> raises;
    for (const auto identifier : StackingOrder::raiseOrder(order, tiled)) {
        const auto window = managedWindow(identifier);
        // The order holds only IDs, so each is looked up again and one without a managed window is
        // skipped.
        if (!window) continue;
        // The frontmost application keeps its own order.
        if (frontmost && window->processIdentifier == frontmost->processIdentifier) continue;
        raises.push_back(window);
    }
    raiseInOrder(raises);
}

// Joins the engine's floating windows with the window server's list by window number, and takes
// the frame from that list. A window without a number, or not on screen, is left out.
std::vector<WindowManagerEngine::FloatingWindowOnScreen> WindowManagerEngine::floatingWindowsOnScreen() const {
    std::vector<WindowServerWindow> onScreen;
    for (auto& window : windowServer.windows()) {
        if (window.isOnScreen) onScreen.push_back(std::move(window));
    }
    std::vector<std::pair<std::size_t, FloatingWindowOnScreen>> found;
    for (const auto& [identifier, window] : session->windows) {
        if (!isFloatingWindow(*window) || !window->windowNumber) continue;
        const std::uint32_t number = *window->windowNumber;
        const auto entry = std::find_if(onScreen.begin(), onScreen.end(),
                                        [number](const WindowServerWindow& listed) { return listed.number == number; });
        if (entry == onScreen.end()) continue;
        found.push_back({static_cast<std::size_t>(entry - onScreen.begin()), {window, entry->bounds}});
    }
    // The position in the on-screen list is the only sort key, which turns the order of the
    // session's map into front to back.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<FloatingWindowOnScreen> result;
    for (auto& [position, entry] : found) result.push_back(std::move(entry));
    return result;
}

// Calculates the frames from the strips and the offset now shown instead of reading them from the
// windows. Each is cut to the visible frame, so a window partly off the side counts only with the
// part that can be seen.
std::map<WindowIdentifier, Rect> WindowManagerEngine::tiledFramesInView() const {
    std::map<WindowIdentifier, Rect> result;
    for (const auto& key : activeStripKeys()) {
        const Strip* strip = session->strips.find(key);
        const auto shownOn = display(key);
        if (!strip || !shownOn) continue;
        const StripGeometry geometry(*strip, configuration(*shownOn), shownOn->visibleFrame);
        // A visible frame from 0 to 1440 gives a view from 2 to 1438. A parked window that shows
        // only from 1439 to 1440 does not reach it and is dropped.
        const Rect view = shownOn->visibleFrame.insetBy(viewInset, 0);
        for (const auto& placement : geometry.placements(shownViewOffset(key, *strip))) {
            // Only the active window of a column shows, so the hidden tabs of a tabbed column are
            // not treated as covered or in view.
            if (!placement.isActiveInColumn) continue;
            const auto clipped = placement.frame.intersection(view);
            if (clipped && clipped->width() > 0) result.insert_or_assign(placement.window, *clipped);
        }
    }
    return result;
}

// Answers in one of two ways. Without the stacking order, every tiled window whose frame overlaps
// counts as covered, whatever lies in front. With it, the actual order of windows on screen is
// also taken into account, which needs window numbers.
std::set<WindowIdentifier> WindowManagerEngine::coveredWindows(const ManagedWindow& by, const Rect& frame,
                                                               const std::map<WindowIdentifier, Rect>& among,
                                                               bool usingStackingOrder) const {
    if (!usingStackingOrder) {
        std::set<WindowIdentifier> result;
        for (const auto& [identifier, tiledFrame] : among) {
            if (tiledFrame.intersects(frame)) result.insert(identifier);
        }
        return result;
    }
    // Without a window number the window cannot be found in the on-screen order, so it is taken to
    // cover nothing.
    if (!by.windowNumber) return {};
    std::map<WindowIdentifier, std::uint32_t> numbers;
    for (const auto& [identifier, tiledFrame] : among) {
        const auto window = managedWindow(identifier);
        if (window && window->windowNumber) numbers.insert_or_assign(identifier, *window->windowNumber);
    }
    return StackingOrder::coveredWindows(*by.windowNumber, frame, among, numbers,
                                         onScreenNumbersFrontToBack(windowServer));
}

// Sends the raises one after another, raiseInterval apart, so that they take effect in the given
// order: the first is due at once, the third after two intervals. Raises still waiting from an
// earlier call are cancelled first, or they would mix with the new order.
void WindowManagerEngine::raiseInOrder(const std::vector<std::shared_ptr<ManagedWindow>>& windows) {
    for (auto& raise : session->stackingRaises) raise->cancel();
    session->stackingRaises.clear();
    for (std::size_t index = 0; index < windows.size(); ++index) {
        // The queue is chosen now, not when the raise runs; one dropped meanwhile (its
        // application quit) takes no raise.
        const auto processIdentifier = windows[index]->processIdentifier;
        // The address serves only to recognise the queue later and is never followed. A queue made
        // afresh for the same process is thereby told apart from the one chosen here.
        const ApplicationRequestQueue* chosen = &applicationRequests[processIdentifier];
        session->stackingRaises.push_back(services.mainRunLoop.postAfter(
            static_cast<double>(index) * raiseInterval,
            weakly([processIdentifier, chosen, element = windows[index]->element](WindowManagerEngine& engine) {
                auto& queues = engine.applicationRequests;
                // The check for the process comes first, so that the lookup does not create a
                // queue for an application that has gone.
                if (!queues.contains(processIdentifier) || &queues[processIdentifier] != chosen) return;
                // A window gone meanwhile fails inside the call; that is ignored.
                queues[processIdentifier].send([element] { element.element.performAction(platform::AXAction::raise); });
            })));
    }
}

// When a floating window gains the focus, the tiled windows it overlaps become its covered set,
// which arrangeStacking then uses instead of working one out from the stacking order. Focus moving
// to a tiled window, or to none, changes no set.
void WindowManagerEngine::focusDidMove(std::optional<WindowIdentifier> from, std::optional<WindowIdentifier> to) {
    if (!to) return;
    const auto window = managedWindow(*to);
    if (!window || !isFloatingWindow(*window)) return;
    const auto frame = window->element.frame();
    // With no readable frame there is nothing to compare, and the set from before stays in force.
    if (!frame) return;
    auto covered = coveredWindows(*window, *frame, tiledFramesInView(), false);
    // The window the focus came from is left out of the set even when the floating window overlaps
    // it.
    if (from) covered.erase(*from);
    window->coveredWindows = std::move(covered);
}

}  // namespace ovra
