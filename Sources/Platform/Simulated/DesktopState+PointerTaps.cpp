#include <cmath>
#include <utility>
#include <vector>

#include "Platform/Simulated/DesktopState.hpp"

namespace ovra::sim {

namespace {

std::uint32_t pointerEventType(std::uint32_t pressedButtons) {
    if (pressedButtons & 1) return platform::PointerEventType::leftMouseDragged;
    if (pressedButtons & 2) return platform::PointerEventType::rightMouseDragged;
    if (pressedButtons != 0) return platform::PointerEventType::otherMouseDragged;
    return platform::PointerEventType::mouseMoved;
}

// Hands the event to each tap in turn (the newest first, as taps go in at the head), each
// seeing what the one before made of it.
void deliver(const std::weak_ptr<DesktopState>& weakState, platform::PointerEvent event) {
    auto state = weakState.lock();
    if (!state) return;
    std::vector<std::uint64_t> identifiers;
    {
        std::lock_guard lock(state->mutex);
        for (const auto& [identifier, tap] : state->pointerTaps) identifiers.insert(identifiers.begin(), identifier);
    }
    for (const auto identifier : identifiers) {
        platform::PointerEventTaps::Callback callback;
        {
            std::lock_guard lock(state->mutex);
            auto found = state->pointerTaps.find(identifier);
            if (found == state->pointerTaps.end()) continue;
            const PointerTapRecord& tap = found->second;
            if (!tap.isEnabled || !tap.isScheduled || !(tap.mask & platform::eventMaskBit(event.type))) continue;
            callback = tap.callback;
        }
        if (callback) callback(event);
    }
    std::lock_guard lock(state->mutex);
    // The latest ones are enough to look at; the application's desktop moves the pointer for hours.
    auto& passedOn = state->passedOnPointerEvents;
    if (passedOn.size() >= DesktopState::keptPointerEventCount) passedOn.erase(passedOn.begin());
    passedOn.push_back(event);
}

}  // namespace

void DesktopState::postPointerTapEvent(Point location, Point delta, Outbox& outbox) {
    if (pointerTaps.empty()) return;
    platform::PointerEvent event;
    event.type = pointerEventType(pressedButtons);
    event.location = location;
    event.deltaX = delta.x;
    event.deltaY = delta.y;
    const double seconds = runLoop.clock().monotonicTime();
    event.timestamp = seconds > 0 ? static_cast<std::uint64_t>(std::llround(seconds * 1e9)) : 0;
    std::weak_ptr<DesktopState> weakState = weak_from_this();
    outbox.push_back([weakState, event] { deliver(weakState, event); });
}

}  // namespace ovra::sim
