/*
 * Drives one of this process's windows through its record in the shared desktop state. The object
 * holds just a weak reference and a window number, so its methods lock the state, take its mutex
 * and look the record up again. When the desktop or the record is gone, setters do nothing and
 * getters return a default: false, 0 or an empty Rect. Frames are stored with y growing downwards
 * from the top of the primary display, while callers use y growing upwards, so frame() and
 * setFrame() convert between the two.
 */
#include "Platform/Simulated/SimulatedOwnWindow.hpp"

#include <algorithm>
#include <cmath>

namespace ovra::sim {

SimulatedOwnWindow::SimulatedOwnWindow(std::weak_ptr<DesktopState> state, std::uint32_t number)
    : state_(std::move(state)), number_(number) {}

// Ties the record's life to this object: an owner that just drops the window still has it removed
// from the desktop.
SimulatedOwnWindow::~SimulatedOwnWindow() { close(); }

bool SimulatedOwnWindow::isOnActiveSpace() const {
    auto state = state_.lock();
    if (!state) return false;
    std::lock_guard lock(state->mutex);
    const WindowRecord* window = state->findWindow(number_);
    if (!window || !window->isOrderedIn) return false;
    // Such a window belongs to no single space, so its own space is not asked; one connected
    // display is enough.
    if (window->spec.joinsAllSpaces) return !state->displays.empty();
    return state->isSpaceActive(window->space);
}

bool SimulatedOwnWindow::isVisible() const {
    auto state = state_.lock();
    if (!state) return false;
    std::lock_guard lock(state->mutex);
    const WindowRecord* window = state->findWindow(number_);
    return window && window->isOrderedIn;
}

void SimulatedOwnWindow::orderFrontRegardless() {
    auto state = state_.lock();
    if (!state) return;
    std::lock_guard lock(state->mutex);
    WindowRecord* window = state->findWindow(number_);
    if (!window) return;
    window->isOrderedIn = true;
    state->raise(number_);
}

void SimulatedOwnWindow::close() {
    auto state = state_.lock();
    if (!state) return;
    // Filled while the lock is held and sent once it is released, so that sending does not run
    // under the desktop's mutex.
    Outbox outbox;
    {
        std::lock_guard lock(state->mutex);
        state->removeWindow(number_, outbox);
    }
    state->send(outbox);
}

}  // namespace ovra::sim

namespace ovra::sim {

// The body runs with the desktop's mutex held, so it must not call other methods of this class,
// which take the same mutex. The references it gets are valid only during the call.
template <typename Body>
void SimulatedOwnWindow::withRecord(Body body) const {
    auto state = state_.lock();
    if (!state) return;
    std::lock_guard lock(state->mutex);
    if (WindowRecord* window = state->findWindow(number_)) body(*state, *window);
}

Rect SimulatedOwnWindow::frame() const {
    Rect result;
    withRecord([&](DesktopState& state, WindowRecord& window) {
        const double height = state.primaryHeight();
        // The lower edge in stored coordinates becomes the origin here. With a primary height of
        // 900, a window stored from y 100 to 300 is reported at y 600.
        result = Rect(window.frame.minX(), height - window.frame.maxY(), window.frame.width(), window.frame.height());
    });
    return result;
}

void SimulatedOwnWindow::setFrame(const Rect& frame) {
    withRecord([&](DesktopState& state, WindowRecord& window) {
        const double height = state.primaryHeight();
        // The same flip in the other direction: y 600 with height 200 on a primary height of 900
        // is stored at 900 - 800 = 100, so a frame set and read back is unchanged while the
        // primary height stays the same.
        window.frame = Rect(frame.minX(), height - frame.maxY(), frame.width(), frame.height());
    });
}

void SimulatedOwnWindow::orderOut() {
    withRecord([](DesktopState& state, WindowRecord& window) {
        window.isOrderedIn = false;
        // A hidden window must not remain the hovered or the key one. Zero means no window, and
        // another window's hold on either role is left alone.
        if (state.hoveredOwnWindow == window.number) state.hoveredOwnWindow = 0;
        if (state.keyOwnWindow == window.number) state.keyOwnWindow = 0;
    });
}

void SimulatedOwnWindow::orderAbove(std::uint32_t windowNumber) {
    withRecord([&](DesktopState& state, WindowRecord& window) {
        window.isOrderedIn = true;
        auto& order = state.zOrder;
        // Taken out first so that the number appears once, and before the search, because erasing
        // invalidates iterators. In the order 5, 7, 9, putting 9 above 7 gives 5, 9, 7. An anchor
        // that is not in the list puts the window at the very front.
        order.erase(std::remove(order.begin(), order.end(), window.number), order.end());
        auto anchor = std::find(order.begin(), order.end(), windowNumber);
        order.insert(anchor == order.end() ? order.begin() : anchor, window.number);
    });
}

double SimulatedOwnWindow::alpha() const {
    double result = 0;
    withRecord([&](DesktopState&, WindowRecord& window) { result = window.alpha; });
    return result;
}

void SimulatedOwnWindow::setAlpha(double alpha) {
    withRecord([&](DesktopState&, WindowRecord& window) {
        // The finite check comes first because clamp would let NaN through. 1.5 becomes 1, -0.2
        // becomes 0, and NaN or an infinity becomes fully opaque.
        window.alpha = std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1.0;
    });
}

void SimulatedOwnWindow::setContent(std::shared_ptr<const platform::PixelImage> content) {
    withRecord([&](DesktopState&, WindowRecord& window) { window.content = std::move(content); });
}

void SimulatedOwnWindow::setIgnoresMouseEvents(bool ignores) {
    withRecord([&](DesktopState&, WindowRecord& window) { window.ignoresMouseEvents = ignores; });
}

void SimulatedOwnWindow::setMouseHandler(std::function<void(const platform::OwnWindowMouseEvent&)> handler) {
    withRecord([&](DesktopState& state, WindowRecord& window) {
        // Handlers are kept in the desktop state by window number, not in this object; an empty
        // function removes the entry instead of storing something that cannot be called.
        if (handler) {
            state.mouseHandlers[window.number] = std::move(handler);
        } else {
            state.mouseHandlers.erase(window.number);
        }
    });
}

void SimulatedOwnWindow::makeKey() {
    withRecord([](DesktopState& state, WindowRecord& window) { state.keyOwnWindow = window.number; });
}

bool SimulatedOwnWindow::isKey() const {
    bool result = false;
    withRecord([&](DesktopState& state, WindowRecord& window) { result = state.keyOwnWindow == window.number; });
    return result;
}

void SimulatedOwnWindow::setKeyHandler(std::function<void(const platform::OwnWindowKeyEvent&)> handler) {
    withRecord([&](DesktopState& state, WindowRecord& window) {
        if (handler) {
            state.keyHandlers[window.number] = std::move(handler);
        } else {
            state.keyHandlers.erase(window.number);
        }
    });
}

}  // namespace ovra::sim
