/*
 * Turns the primary mouse button into window and application changes on the simulated desktop. A
 * press remembers the control or application Dock item under the pointer, or else brings the
 * window there forward; the release acts only when it lands on the same target. Minimising,
 * restoring and the end of a tab's departure go through changeLater, with closures that find their
 * window again by number.
 */
#include "Platform/Simulated/DesktopState.hpp"

namespace ovra::sim {

// Uses the system-wide hit test, so a button covered by another window is not found. A zoom button
// gives nullopt, which makes a press on it count as a press on its window.
std::optional<ElementRecord> DesktopState::controlAt(Point point) const {
    const auto reply = elementAt(ElementRecord{ElementKind::systemWide, 0, 0}, point);
    if (reply.error != platform::AXError::success || !reply.element) return std::nullopt;
    auto record = resolve(*reply.element);
    if (!record || (record->kind != ElementKind::minimizeButton && record->kind != ElementKind::dockItem)) {
        return std::nullopt;
    }
    return record;
}

std::optional<std::int32_t> DesktopState::dockApplicationAt(Point point) const {
    if (windowTakingMouse(point)) return std::nullopt;
    for (const auto& [processIdentifier, frame] : applicationDockItems()) {
        if (frame.contains(point)) return processIdentifier;
    }
    return std::nullopt;
}

void DesktopState::focusWindowUnderPointer(Outbox& outbox) {
    const WindowRecord* window = windowTakingMouse(pointerLocation);
    if (!window || window->isOwn) return;
    ApplicationRecord* application = runningApplication(window->processIdentifier);
    if (!application) return;
    const std::uint32_t number = window->number;
    raise(number);
    // The focus moves before activate, which raises the focused window when the application was
    // not frontmost. In the other order the previously focused window would end up on top.
    setFocusedWindow(*application, number, outbox);
    activate(window->processIdentifier, outbox);
}

void DesktopState::noticePrimaryButton(bool isDown, Outbox& outbox) {
    if (isDown) {
        pressedControl = controlAt(pointerLocation);
        pressedDockApplication = dockApplicationAt(pointerLocation);
        // The window comes forward as the button goes down; the window's buttons act on their
        // own, without activating it.
        if (!pressedControl && !pressedDockApplication) focusWindowUnderPointer(outbox);
        return;
    }
    const auto pressedApplication = pressedDockApplication;
    pressedDockApplication.reset();
    const auto pressed = pressedControl;
    pressedControl.reset();
    // A click on an application's Dock item is a press and a release on it.
    if (pressedApplication && dockApplicationAt(pointerLocation) == pressedApplication) {
        activate(*pressedApplication, outbox);
        return;
    }
    const auto released = controlAt(pointerLocation);
    // A click is a press and a release on one control.
    if (!pressed || !released || pressed->kind != released->kind || pressed->window != released->window) return;
    WindowRecord* window = findWindow(pressed->window);
    if (!window) return;
    const ApplicationRecord* application = runningApplication(window->processIdentifier);
    if (!application) return;
    const std::uint32_t number = window->number;
    const std::int32_t processIdentifier = window->processIdentifier;

    if (pressed->kind == ElementKind::minimizeButton) {
        if (window->hasSheet || window->isFullScreen || window->isMinimized) return;
        // Captures the number, not the pointer, because the window can be removed before the delay
        // ends.
        changeLater(application->minimizeDuration, [number](DesktopState& state, Outbox& posted) {
            if (WindowRecord* target = state.findWindow(number)) state.setMinimized(*target, true, posted);
        }, outbox);
        return;
    }
    if (!window->isMinimized) return;
    changeLater(application->minimizeDuration, [number, processIdentifier](DesktopState& state, Outbox& posted) {
        WindowRecord* target = state.findWindow(number);
        // A window restored or closed in the meantime is left alone, and its application is not
        // activated.
        if (!target || !target->isMinimized) return;
        state.setMinimized(*target, false, posted);
        // Bringing a window back from the Dock activates its application.
        state.activate(processIdentifier, posted);
    }, outbox);
}

// Until the lag ends, isOnScreen still counts the outgoing tab, so two tabs of one group can be on
// screen at once. Without a lag it leaves immediately.
void DesktopState::leaveScreenAsTab(WindowRecord& window, Outbox& outbox) {
    const ApplicationRecord* application = runningApplication(window.processIdentifier);
    if (!application || !(application->tabSwitchLag > 0)) return;
    window.isLeavingTab = true;
    const std::uint32_t number = window.number;
    changeLater(application->tabSwitchLag, [number](DesktopState& state, Outbox&) {
        if (WindowRecord* target = state.findWindow(number)) target->isLeavingTab = false;
    }, outbox);
}

}  // namespace ovra::sim
