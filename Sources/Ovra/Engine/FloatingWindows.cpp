// Floating windows keep their own frames; with the setting on, they are kept above the tiled
// windows they covered by raising windows in a fixed order.
#include <algorithm>
#include <string>
#include <vector>

#include "LayoutEngine/StackingOrder.hpp"
#include "LayoutEngine/StripGeometry.hpp"
#include "Ovra/Engine/FloatingWindows.hpp"
#include "Ovra/Engine/WindowManagerEngine.hpp"

namespace ovra {

namespace {

// Tiled windows are clipped this much inside the visible frame on either side, so that a
// parked window's sliver at the edge counts as out of view.
constexpr double viewInset = 2.0;

// Keeps the order of the window server's list, so an index in the result serves as a depth: 0 is
// the frontmost window on screen.
std::vector<std::uint32_t> onScreenNumbersFrontToBack(const WindowServer& server) {
    std::vector<std::uint32_t> numbers;
    for (const auto& window : server.windows()) {
        if (window.isOnScreen) numbers.push_back(window.number);
    }
    return numbers;
}

}  // namespace

FloatingWindows::FloatingWindows(WindowManagerEngine& engine) : engine_(engine) {}

// Cancels the waiting arrangement and every raise not yet sent. The covered windows need no
// clearing here, since they are kept in the window records.
void FloatingWindows::end() {
    if (stackingArrangement_) stackingArrangement_->cancel();
    stackingArrangement_.reset();
    for (auto& raise : stackingRaises_) raise->cancel();
    stackingRaises_.clear();
    lastFocusedFloatingWindow_.reset();
}

std::vector<std::string> FloatingWindows::violatedInvariants() const {
    if (!lastFocusedFloatingWindow_ || engine_.session->windows().count(*lastFocusedFloatingWindow_)) return {};
    return {"The last focused floating window " + lastFocusedFloatingWindow_->description() + " is not managed."};
}

// Takes the window out of every record that lists it as covered. A record whose covered windows
// were never computed stays unset, so the next arrangement still computes them.
void FloatingWindows::forget(WindowIdentifier window) {
    for (auto& [identifier, other] : engine_.session->windows()) {
        if (other->coveredWindows) other->coveredWindows->erase(window);
    }
    if (lastFocusedFloatingWindow_ == window) lastFocusedFloatingWindow_.reset();
}

// Both conditions count: a window that should float but still stands in a strip is not treated as
// floating here.
bool FloatingWindows::isFloatingWindow(const ManagedWindow& window) const {
    return !engine_.isTiled(window) && engine_.isFloating(window);
}

// Records the choice, then moves the window into or out of the strips. It does not lay anything
// out; the caller does that afterwards, as the toggle below shows. A request for the present state
// returns at once, so a floating window is not centred again.
void FloatingWindows::setFloating(ManagedWindow& window, bool floating, Focusing focusingInStrip) {
    if (floating == engine_.isFloating(window)) return;
    window.floatingOverride = floating;
    // The override is set before this call, so that membership is worked out from the new choice.
    engine_.stripMembership().updateMembership(window, std::nullopt);
    if (floating) {
        if (const auto frame = window.element.frame()) {
            if (const auto target = displayBestMatching(engine_.displays(), *frame)) {
                const Rect& area = target->visibleFrame;
                const double width = area.width() * 0.6;
                const double height = area.height() * 0.7;
                // A new floating window gets 60% of the visible width and 70% of its height. In an
                // area of 1000 by 800 at the origin that is 600 by 560, placed at (200, 120).
                const Rect centred(area.midX() - width / 2, area.midY() - height / 2, width, height);
                engine_.applicationRequests[window.processIdentifier].setFrame(centred, window.element,
                                                                               FrameChange::moveAndResize);
                engine_.raise(window);
                return;
            }
        }
    }
    // Also reached when a window starts to float but its frame cannot be read or lies on no
    // display; without a strip it then stops at the missing key below.
    if (focusingInStrip == Focusing::keepsFocus) return;
    const auto key = engine_.session->strips.key(window.identifier);
    if (!key || !engine_.display(*key)) return;
    engine_.session->strips.edit(*key, [&](Strip& strip) { return strip.focus(window.identifier); });
    engine_.revealFocusedColumn(*key);
}

void FloatingWindows::toggleFloating() {
    const auto focused = engine_.session->focus.focusedWindow;
    if (!focused) return;
    const auto window = engine_.managedWindow(*focused);
    if (!window) return;
    setFloating(*window, !engine_.isFloating(*window), Focusing::takesFocus);
    engine_.layout(LayoutAnimation::animated);
}

// From a floating window the focus goes to a strip's focused window. In all other cases, including
// no focus or a focused window that is no longer managed, it goes to a floating window if one
// qualifies.
void FloatingWindows::switchFocusBetweenFloatingAndTiled() {
    const auto focusedWindow = engine_.session->focus.focusedWindow;
    const auto focused = focusedWindow ? engine_.managedWindow(*focusedWindow) : nullptr;
    if (focused && !engine_.isTiled(*focused)) {
        // To the tiled side: the strip shown where the floating window is.
        std::optional<StripKey> key;
        if (const auto frame = focused->element.frame()) {
            if (const auto shownOn = displayBestMatching(engine_.displays(), *frame)) {
                key = engine_.activeStripKey(*shownOn);
            }
        }
        // An unreadable frame, or one on no display, falls back to the current strip.
        if (!key) key = engine_.currentStripKey();
        if (!key) return;
        const Strip* strip = engine_.session->strips.find(*key);
        // With nothing tiled to go to, the focus stays on the floating window.
        if (!strip || strip->isEmpty()) return;
        engine_.activateFocusedWindow(*key);
        engine_.layout(LayoutAnimation::animated);
        return;
    }
    if (const auto window = floatingWindowToFocus()) engine_.focus(window->identifier);
}

// Gathers the floating windows on screen on the current display, then prefers the one focused last
// and otherwise the frontmost. Without a current display, windows of every display qualify. The
// answer is null when there is no candidate.
std::shared_ptr<ManagedWindow> FloatingWindows::floatingWindowToFocus() const {
    const auto onScreen = onScreenNumbersFrontToBack(engine_.windowServer);
    const auto key = engine_.currentStripKey();
    const auto currentDisplay = key ? engine_.display(*key) : std::nullopt;

    std::vector<std::shared_ptr<ManagedWindow>> candidates;
    for (const auto& [identifier, window] : engine_.session->windows()) {
        if (!isFloatingWindow(*window) || !window->windowNumber) continue;
        if (std::find(onScreen.begin(), onScreen.end(), *window->windowNumber) == onScreen.end()) continue;
        if (currentDisplay) {
            // A frame that cannot be read keeps the window; one on no display loses it.
            if (const auto frame = window->element.frame()) {
                const auto shownOn = displayBestMatching(engine_.displays(), *frame);
                if (!shownOn || !(*shownOn == *currentDisplay)) continue;
            }
        }
        candidates.push_back(window);
    }
    // The last focused window is looked for among the candidates only, so one that is off screen
    // or on another display gives way to the frontmost.
    if (lastFocusedFloatingWindow_) {
        for (const auto& candidate : candidates) {
            if (candidate->identifier == *lastFocusedFloatingWindow_) return candidate;
        }
    }
    std::shared_ptr<ManagedWindow> frontmost;
    // Starts one past the last position, so the first candidate is always taken: its number was
    // found in this same list. With candidates at positions 4 and 1, the one at 1 wins.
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

void FloatingWindows::scheduleStackingArrangement() {
    if (!engine_.preferences().keepsFloatingWindowsAbove) return;
    // A burst of requests makes one arrangement, after the last of them.
    if (stackingArrangement_) stackingArrangement_->cancel();
    stackingArrangement_ = engine_.services.mainRunLoop.postAfter(
        stackingDelay, lifetime_.guard([](FloatingWindows& floating) {
            // Cleared before arranging, so that the handle stands only for an arrangement still to
            // come.
            floating.stackingArrangement_.reset();
            floating.arrangeStacking();
        }));
}

void FloatingWindows::arrangeStacking() {
    // Asked again because the engine may have stopped or the setting been turned off during the
    // delay.
    if (!engine_.isRunning || !engine_.preferences().keepsFloatingWindowsAbove) return;
    const bool anyFloating = std::any_of(engine_.session->windows().begin(), engine_.session->windows().end(),
                                         [&](const auto& entry) { return isFloatingWindow(*entry.second); });
    if (!anyFloating) return;
    const auto floating = floatingWindowsOnScreen();
    if (floating.empty()) return;
    const auto frontmost = engine_.services.workspace->frontmostApplication();
    const auto tiled = tiledFramesInView();

    std::vector<StackingOrder::FloatingWindow> order;
    for (const auto& [window, frame] : floating) {
        // Computed once, when first seen in front; a focus change replaces it.
        if (!window->coveredWindows) window->coveredWindows = coveredWindows(*window, frame, tiled, true);
        order.push_back({window->identifier, frame, *window->coveredWindows});
    }
    std::vector<std::shared_ptr<ManagedWindow>> raises;
    // The floating windows are handed over front to back, each with its frame and the tiled
    // windows it must stay above; the answer is the order in which to raise them.
    for (const auto identifier : StackingOrder::raiseOrder(order, tiled)) {
        const auto window = engine_.managedWindow(identifier);
        if (!window) continue;
        // The frontmost application keeps its own order.
        if (frontmost && window->processIdentifier == frontmost->processIdentifier) continue;
        raises.push_back(window);
    }
    // Called even with an empty list, which still cancels raises left from the previous
    // arrangement.
    raiseInOrder(raises);
}

// Pairs each floating window with its bounds from the window server's list, so no application is
// asked for a frame. Windows without a number, or not on screen, are left out.
std::vector<FloatingWindows::FloatingWindowOnScreen> FloatingWindows::floatingWindowsOnScreen() const {
    std::vector<WindowServerWindow> onScreen;
    for (auto& window : engine_.windowServer.windows()) {
        if (window.isOnScreen) onScreen.push_back(std::move(window));
    }
    std::vector<std::pair<std::size_t, FloatingWindowOnScreen>> found;
    for (const auto& [identifier, window] : engine_.session->windows()) {
        if (!isFloatingWindow(*window) || !window->windowNumber) continue;
        const std::uint32_t number = *window->windowNumber;
        const auto entry = std::find_if(onScreen.begin(), onScreen.end(),
                                        [number](const WindowServerWindow& listed) { return listed.number == number; });
        if (entry == onScreen.end()) continue;
        found.push_back({static_cast<std::size_t>(entry - onScreen.begin()), {window, entry->bounds}});
    }
    // The session's windows come in identifier order; sorting by position in the list restores
    // front to back.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<FloatingWindowOnScreen> result;
    for (auto& [position, entry] : found) result.push_back(std::move(entry));
    return result;
}

// Works out the frames from the strips' geometry and view offset instead of reading them from the
// windows. Only strips now shown on a known display contribute.
std::map<WindowIdentifier, Rect> FloatingWindows::tiledFramesInView() const {
    std::map<WindowIdentifier, Rect> result;
    for (const auto& key : engine_.activeStripKeys()) {
        const Strip* strip = engine_.session->strips.find(key);
        const auto shownOn = engine_.display(key);
        if (!strip || !shownOn) continue;
        const StripGeometry geometry(*strip, engine_.configuration(*shownOn), shownOn->visibleFrame);
        // For a visible frame from x = 0 to 1440 the view runs from 2 to 1438, so a sliver from
        // 1439 to 1440 falls outside it.
        const Rect view = shownOn->visibleFrame.insetBy(viewInset, 0);
        for (const auto& placement : geometry.placements(engine_.shownViewOffset(key, *strip))) {
            // Only the active window of a column is taken as visible; the others get no entry and
            // cannot count as covered.
            if (!placement.isActiveInColumn) continue;
            const auto clipped = placement.frame.intersection(view);
            if (clipped && clipped->width() > 0) result.insert_or_assign(placement.window, *clipped);
        }
    }
    return result;
}

// Answers in one of two ways. By overlap alone, every tiled window whose frame meets this one
// counts, whatever lies in front. By stacking order, the windows' numbers and the present
// front-to-back list are consulted too.
std::set<WindowIdentifier> FloatingWindows::coveredWindows(const ManagedWindow& by, const Rect& frame,
                                                               const std::map<WindowIdentifier, Rect>& among,
                                                               bool usingStackingOrder) const {
    if (!usingStackingOrder) {
        std::set<WindowIdentifier> result;
        for (const auto& [identifier, tiledFrame] : among) {
            if (tiledFrame.intersects(frame)) result.insert(identifier);
        }
        return result;
    }
    // Without a number the window cannot be found in the stacking order, so it covers nothing.
    if (!by.windowNumber) return {};
    std::map<WindowIdentifier, std::uint32_t> numbers;
    for (const auto& [identifier, tiledFrame] : among) {
        const auto window = engine_.managedWindow(identifier);
        if (window && window->windowNumber) numbers.insert_or_assign(identifier, *window->windowNumber);
    }
    return StackingOrder::coveredWindows(*by.windowNumber, frame, among, numbers,
                                         onScreenNumbersFrontToBack(engine_.windowServer));
}

// Raises are spread out in time: the first is posted without delay, the third after two intervals.
// Earlier raises still waiting are cancelled first, so two orders never mix.
void FloatingWindows::raiseInOrder(const std::vector<std::shared_ptr<ManagedWindow>>& windows) {
    for (auto& raise : stackingRaises_) raise->cancel();
    stackingRaises_.clear();
    for (std::size_t index = 0; index < windows.size(); ++index) {
        // The queue is chosen now, not when the raise runs; one dropped meanwhile (its
        // application quit) takes no raise.
        const auto processIdentifier = windows[index]->processIdentifier;
        const ApplicationRequestQueue* chosen = &engine_.applicationRequests[processIdentifier];
        stackingRaises_.push_back(engine_.services.mainRunLoop.postAfter(
            static_cast<double>(index) * raiseInterval,
            lifetime_.guard([processIdentifier, chosen, element = windows[index]->element](FloatingWindows& floating) {
                auto& queues = floating.engine_.applicationRequests;
                // Presence is tested before indexing. The address then tells the chosen queue from
                // a later one under the same process identifier.
                if (!queues.contains(processIdentifier) || &queues[processIdentifier] != chosen) return;
                // A window gone meanwhile fails inside the call; that is ignored.
                queues[processIdentifier].send([element] { element.element.performAction(platform::AXAction::raise); });
            })));
    }
}

// Replaces what a floating window covers when it takes the focus. If its frame cannot be read, the
// earlier set stays.
void FloatingWindows::focusDidMove(std::optional<WindowIdentifier> from, std::optional<WindowIdentifier> to) {
    if (!to) return;
    const auto window = engine_.managedWindow(*to);
    if (!window || !isFloatingWindow(*window)) return;
    const auto frame = window->element.frame();
    if (!frame) return;
    auto covered = coveredWindows(*window, *frame, tiledFramesInView(), false);
    // The window that lost the focus is left out: moving from tiled A to a floating window over A
    // and B records only B.
    if (from) covered.erase(*from);
    window->coveredWindows = std::move(covered);
}

}  // namespace ovra
