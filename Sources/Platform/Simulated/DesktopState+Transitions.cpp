#include "Platform/Simulated/DesktopState.hpp"

namespace ovra::sim {

std::optional<ElementRecord> DesktopState::controlAt(Point point) const {
    const auto reply = elementAt(ElementRecord{ElementKind::systemWide, 0, 0}, point);
    if (reply.error != platform::AXError::success || !reply.element) return std::nullopt;
    auto record = resolve(*reply.element);
    if (!record || (record->kind != ElementKind::minimizeButton && record->kind != ElementKind::dockItem)) {
        return std::nullopt;
    }
    return record;
}

void DesktopState::noticePrimaryButton(bool isDown, Outbox& outbox) {
    if (isDown) {
        pressedControl = controlAt(pointerLocation);
        return;
    }
    const auto pressed = pressedControl;
    pressedControl.reset();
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
        changeLater(application->minimizeDuration, [number](DesktopState& state, Outbox& posted) {
            if (WindowRecord* target = state.findWindow(number)) state.setMinimized(*target, true, posted);
        }, outbox);
        return;
    }
    if (!window->isMinimized) return;
    changeLater(application->minimizeDuration, [number, processIdentifier](DesktopState& state, Outbox& posted) {
        WindowRecord* target = state.findWindow(number);
        if (!target || !target->isMinimized) return;
        state.setMinimized(*target, false, posted);
        // Bringing a window back from the Dock activates its application.
        state.activate(processIdentifier, posted);
    }, outbox);
}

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
