/*
 * Lists the desktop's displays as screens, turning their top-left coordinates into bottom-left
 * ones, and lets callers subscribe to screen-parameter changes. Handlers are kept in the shared
 * state until their subscription is released.
 */
#include "Platform/Simulated/SimulatedDisplayList.hpp"

namespace ovra::sim {

namespace {

// The rectangle's lower edge, maxY in the top-left model, becomes its origin. With a primary
// height of 1000, a rectangle from y 100 to 400 gets y 600, and the primary itself, 0 to 1000,
// gets y 0.
Rect flipped(const Rect& rect, double primaryHeight) {
    return Rect(rect.minX(), primaryHeight - rect.maxY(), rect.width(), rect.height());
}

}  // namespace

SimulatedDisplayList::SimulatedDisplayList(std::shared_ptr<DesktopState> state) : state_(std::move(state)) {}

std::vector<platform::ScreenDescription> SimulatedDisplayList::screens() const {
    std::lock_guard lock(state_->mutex);
    // Every display is flipped against the primary's height, not its own; otherwise displays of
    // different heights would lose their relative positions.
    const double height = state_->primaryHeight();
    std::vector<platform::ScreenDescription> screens;
    for (const auto& display : state_->displays) {
        screens.push_back({display.number, display.name, flipped(display.frame, height),
                           flipped(state_->visibleFrame(display), height)});
    }
    return screens;
}

std::optional<std::string> SimulatedDisplayList::displayUUID(std::uint32_t displayNumber) const {
    std::lock_guard lock(state_->mutex);
    for (const auto& display : state_->displays) {
        if (display.number == displayNumber) return display.uuid;
    }
    return std::nullopt;
}

bool SimulatedDisplayList::screensHaveSeparateSpaces() const {
    std::lock_guard lock(state_->mutex);
    return state_->displaysHaveSeparateSpaces;
}

platform::Subscription SimulatedDisplayList::observeScreenParameters(std::function<void()> handler) {
    std::lock_guard lock(state_->mutex);
    const std::uint64_t identifier = state_->nextObserver++;
    state_->screenObservers[identifier] = std::move(handler);
    std::weak_ptr<DesktopState> weakState = state_;
    // A shared_ptr built on a null pointer still runs its deleter when the last copy goes, and
    // that removes the handler. The weak reference lets a subscription outlive the desktop.
    return platform::Subscription(std::shared_ptr<void>(nullptr, [weakState, identifier](void*) {
        if (auto state = weakState.lock()) {
            std::lock_guard lock(state->mutex);
            state->screenObservers.erase(identifier);
        }
    }));
}

}  // namespace ovra::sim
