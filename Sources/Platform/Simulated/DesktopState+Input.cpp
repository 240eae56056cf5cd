/*
 * Moves the pointer, changes the buttons and tells taps and monitors about it. State is changed
 * before notices are queued, because postMouseEvent reads the pointer's current place from the
 * state. windowTakingMouse finds the window that receives the mouse at a point, while
 * isOverOwnWindow keeps monitors silent over this process's windows. These methods rely on the
 * caller holding the mutex; queued monitor work locks it again, so the outbox must be sent after
 * unlocking.
 */
#include <utility>

#include "Platform/Simulated/DesktopState.hpp"

namespace ovra::sim {

using platform::MouseEventKind;

namespace {

constexpr std::uint32_t primaryButton = 1;

}  // namespace

void DesktopState::movePointer(Point location, Outbox& outbox) {
    movePointer(location, {location.x - pointerLocation.x, location.y - pointerLocation.y}, outbox);
}

void DesktopState::movePointer(Point location, Point motion, Outbox& outbox) {
    const Point before = pointerLocation;
    // With the pointer held at a screen edge, motion can be (5, 0) while location equals the old
    // place: taps get an event, monitors do not.
    pointerLocation = location;
    // The taps see the user's motion even where the pointer could not follow.
    if (motion.x != 0 || motion.y != 0) postPointerTapEvent(location, motion, outbox);
    // With the primary button down the move is a drag, which no mouse-moved monitor sees.
    if (before != location && !(pressedButtons & primaryButton)) postMouseEvent(MouseEventKind::mouseMoved, outbox);
}

void DesktopState::setPressedButtons(std::uint32_t buttons, Outbox& outbox) {
    const bool wasDown = pressedButtons & primaryButton;
    const bool isDown = buttons & primaryButton;
    pressedButtons = buttons;
    // Changes to other buttons alone stop here: going from 1 to 3 posts nothing, while 2 to 3
    // posts leftMouseDown.
    if (wasDown == isDown) return;
    postMouseEvent(isDown ? MouseEventKind::leftMouseDown : MouseEventKind::leftMouseUp, outbox);
    noticePrimaryButton(isDown, outbox);
}

const WindowRecord* DesktopState::windowTakingMouse(Point location) const {
    for (const WindowRecord* window : visibleWindowsFrontToBack()) {
        if (window->isOwn && window->ignoresMouseEvents) continue;
        if (!window->frame.contains(location)) continue;
        // The menu bar and the Dock cover windows in layers below their own, so a point on them
        // reaches no window even though this frame contains it.
        if (window->spec.layer < platform::WindowLayer::mainMenu) {
            for (const auto& display : displays) {
                if (menuBarFrame(display).contains(location)) return nullptr;
            }
        }
        if (window->spec.layer < platform::WindowLayer::dock) {
            if (auto dock = dockFrame(); dock && dock->contains(location)) return nullptr;
        }
        return window;
    }
    return nullptr;
}

bool DesktopState::isOverOwnWindow(Point point) const {
    for (const auto& entry : windowListEntries(platform::WindowListOption::onScreenOnly)) {
        if (!entry.bounds || !entry.bounds->contains(point)) continue;
        const WindowRecord* window = findWindow(static_cast<std::uint32_t>(*entry.number));
        if (window && window->isOwn && window->ignoresMouseEvents) continue;
        // The first entry containing the point decides, and one without a window record counts as
        // not own.
        return window && window->isOwn;
    }
    return false;
}

void DesktopState::postMouseEvent(MouseEventKind kind, Outbox& outbox) {
    // Global monitors only see what goes to other applications.
    if (isOverOwnWindow(pointerLocation)) return;
    // Monitors get y measured upward from the bottom of the primary display: with a height of 900,
    // a y of 100 becomes 800.
    const platform::MouseEvent event{kind, {pointerLocation.x, primaryHeight() - pointerLocation.y}};
    std::weak_ptr<DesktopState> weakState = weak_from_this();
    for (const auto& [identifier, monitor] : eventMonitors) {
        if (monitor.kind != kind) continue;
        const std::uint64_t monitorIdentifier = identifier;
        outbox.push_back([weakState, monitorIdentifier, event] {
            auto state = weakState.lock();
            if (!state) return;
            platform::EventMonitors::Handler handler;
            {
                std::lock_guard lock(state->mutex);
                auto found = state->eventMonitors.find(monitorIdentifier);
                // Removed meanwhile: the event is not delivered.
                if (found == state->eventMonitors.end()) return;
                // Copied so that the handler runs with the mutex free and can itself remove the
                // monitor.
                handler = found->second.handler;
            }
            if (handler) handler(event);
        });
    }
}

}  // namespace ovra::sim
