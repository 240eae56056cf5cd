/*
 * Controls the simulated displays, Spaces, relative pointer motion and pointer taps, and reads
 * back what was recorded about them. Apart from two plain accessors, the methods work on the
 * shared DesktopState under its mutex. A change that others hear of collects its notices in an
 * outbox while the mutex is held and sends them after it is released. Switches and queries that
 * post nothing just lock, then read or write.
 */
#include <algorithm>
#include <type_traits>

#include "Platform/Simulated/Desktop.hpp"
#include "Platform/Simulated/DesktopState.hpp"

namespace ovra::sim {

namespace {

// Runs a change under the lock and hands what it posted to the main run loop afterwards.
template <typename Body>
void changing(DesktopState& state, Body body) {
    // Declared outside the locked block, so that it outlives the lock and can be sent without it.
    Outbox outbox;
    {
        std::lock_guard lock(state.mutex);
        body(outbox);
    }
    state.send(outbox);
}

// Runs the body under the lock. The plain auto return type drops references, so callers get a copy
// and not a reference into the state. Setters with nothing to post use it as well.
template <typename Body>
auto reading(const std::shared_ptr<DesktopState>& state, Body body) {
    std::lock_guard lock(state->mutex);
    return body(*state);
}

// The lower bound wins when the bounds cross: with lower 5 and upper 3 the result is 5 for any
// value. NaN also gives the lower bound, since its comparisons are false.
double clampedInto(double value, double lower, double upper) { return std::max(lower, std::min(value, upper)); }

}  // namespace

std::shared_ptr<platform::DisplayConfiguration> Desktop::displayConfiguration() const { return displayConfiguration_; }
std::shared_ptr<platform::PointerEventTaps> Desktop::pointerEventTaps() const { return pointerEventTaps_; }

std::optional<Rect> Desktop::displayFrame(std::uint32_t displayNumber) const {
    return reading(state_, [&](DesktopState& state) -> std::optional<Rect> {
        const DisplayRecord* display = state.findDisplay(displayNumber);
        if (!display) return std::nullopt;
        return display->frame;
    });
}

void Desktop::setDisplaySize(std::uint32_t displayNumber, Size size) {
    changing(*state_, [&](Outbox& outbox) {
        DisplayRecord* display = state_->findDisplay(displayNumber);
        // The size it already has posts nothing. Unlike setDisplayFrame, this leaves the origin
        // and the permanent origin alone.
        if (!display || display->frame.size == size) return;
        display->frame.size = size;
        state_->postScreenParametersChanged(outbox);
    });
}

void Desktop::reorderDisplays(const std::vector<std::uint32_t>& order) {
    changing(*state_, [&](Outbox& outbox) {
        auto& displays = state_->displays;
        // Displays missing from the order share the rank order.size(), behind the listed ones, and
        // the stable sort keeps their present sequence. With displays 1, 2, 3 and the order {3},
        // the ranks are 1, 1, 0 and the result is 3, 1, 2.
        auto rank = [&](const DisplayRecord& display) {
            const auto found = std::find(order.begin(), order.end(), display.number);
            return found == order.end() ? order.size() : static_cast<std::size_t>(found - order.begin());
        };
        // Kept to compare the numbers afterwards, so an order that already holds posts nothing.
        const auto before = displays;
        std::stable_sort(displays.begin(), displays.end(),
                         [&](const DisplayRecord& a, const DisplayRecord& b) { return rank(a) < rank(b); });
        const bool changed = !std::equal(before.begin(), before.end(), displays.begin(), displays.end(),
                                         [](const DisplayRecord& a, const DisplayRecord& b) { return a.number == b.number; });
        if (changed) state_->postScreenParametersChanged(outbox);
    });
}

void Desktop::setMirrored(std::uint32_t displayNumber, std::optional<std::uint32_t> of) {
    changing(*state_, [&](Outbox& outbox) {
        DisplayRecord* display = state_->findDisplay(displayNumber);
        // A display cannot mirror itself or one that does not exist; such a call changes nothing.
        if (!display || (of && (*of == displayNumber || !state_->findDisplay(*of)))) return;
        // No target stores 0, the value removeDisplay also writes when the mirrored display goes.
        display->mirrorOf = of.value_or(0);
        state_->postScreenParametersChanged(outbox);
    });
}

void Desktop::setActiveDisplayListFails(bool fails) {
    reading(state_, [&](DesktopState& state) { state.failsActiveDisplayList = fails; });
}

void Desktop::setBeginConfigurationFails(bool fails) {
    reading(state_, [&](DesktopState& state) { state.failsBeginConfiguration = fails; });
}

void Desktop::setCompleteConfigurationError(std::int32_t error) {
    reading(state_, [&](DesktopState& state) { state.completeConfigurationError = error; });
}

std::vector<CompletedDisplayConfiguration> Desktop::completedDisplayConfigurations() const {
    return reading(state_, [](DesktopState& state) { return state.completedConfigurations; });
}

std::size_t Desktop::permanentConfigurationRestorations() const {
    return reading(state_, [](DesktopState& state) { return state.permanentRestorations; });
}

void Desktop::setDisplaysHaveSeparateSpaces(bool separate) {
    reading(state_, [&](DesktopState& state) { state.displaysHaveSeparateSpaces = separate; });
}

bool Desktop::displaysHaveSeparateSpaces() const {
    return reading(state_, [](DesktopState& state) { return state.displaysHaveSeparateSpaces; });
}

std::vector<std::uint32_t> Desktop::displaysShowing(std::uint32_t windowNumber) const {
    return reading(state_, [&](DesktopState& state) {
        std::vector<std::uint32_t> numbers;
        const WindowRecord* window = state.findWindow(windowNumber);
        // An unknown window and one that is off screen both give an empty list.
        if (!window || !state.isOnScreen(*window)) return numbers;
        for (const DisplayRecord* display : state.displaysShowing(*window)) numbers.push_back(display->number);
        return numbers;
    });
}

void Desktop::removeSpace(SpaceID space) {
    changing(*state_, [&](Outbox& outbox) { state_->removeSpaceMovingWindows(space, outbox); });
}

void Desktop::swipeToSpace(SpaceID space, SpaceSwipe swipe) {
    changing(*state_, [&](Outbox& outbox) {
        // A swipe that leads nowhere leaves the record of the last swipe as it was.
        if (!state_->spaces.count(space) || state_->isSpaceActive(space)) return;
        state_->switchToSpace(space, outbox);
        // switchToSpace clears this record instead, which tells a swipe from a plain switch.
        state_->lastSpaceSwipe = swipe;
    });
}

std::optional<SpaceSwipe> Desktop::lastSpaceSwipe() const {
    return reading(state_, [](DesktopState& state) { return state.lastSpaceSwipe; });
}

void Desktop::movePointerBy(Point motion) {
    changing(*state_, [&](Outbox& outbox) {
        DesktopState& state = *state_;
        const Point from = state.pointerLocation;
        Point to{from.x + motion.x, from.y + motion.y};
        if (!state.displayContaining(to)) {
            // Off every display: the pointer stops at the edge of the display it was on.
            const DisplayRecord* display = state.displayContaining(from);
            // The pointer's old place may lie on no display either, for instance after its display
            // was removed; then the primary display sets the bounds.
            if (!display) display = state.primaryDisplay();
            if (display) {
                // The last position reached is one short of the far edge. On a display from x 0 to
                // 1440, a motion of 100 from x 1400 leads to 1500 and stops at 1439.
                to = {clampedInto(to.x, display->frame.minX(), display->frame.maxX() - 1),
                      clampedInto(to.y, display->frame.minY(), display->frame.maxY() - 1)};
            } else {
                // Without a display there are no bounds to stop at, so the pointer stays where it
                // is.
                to = from;
            }
        }
        // The motion goes along as requested, not shortened: at the edge, the location can stay
        // the same while the motion is 100.
        state.movePointer(to, motion, outbox);
    });
}

void Desktop::disablePointerTaps(bool byUserInput) {
    Outbox outbox;
    {
        std::lock_guard lock(state_->mutex);
        // The notices run later, so they hold the state weakly and remember a tap by its
        // identifier; either may be gone by then.
        std::weak_ptr<DesktopState> weakState = state_;
        const std::uint32_t type =
            byUserInput ? platform::EventType::tapDisabledByUserInput : platform::EventType::tapDisabledByTimeout;
        for (auto& [identifier, tap] : state_->pointerTaps) {
            // A tap that is already off gets no second notice.
            if (!tap.isEnabled) continue;
            tap.isEnabled = false;
            const std::uint64_t tapIdentifier = identifier;
            // The notice reaches the disabled tap: it is how the tap learns that it was turned off.
            outbox.push_back([weakState, tapIdentifier, type] {
                auto state = weakState.lock();
                if (!state) return;
                platform::PointerEventTaps::Callback callback;
                {
                    std::lock_guard lock(state->mutex);
                    auto found = state->pointerTaps.find(tapIdentifier);
                    // A tap that was removed or unscheduled since the notice was posted is not
                    // called.
                    if (found == state->pointerTaps.end() || !found->second.isScheduled) return;
                    // Copied under the lock and called after it is released, so the callback is
                    // free to use the desktop, such as to turn its tap on again.
                    callback = found->second.callback;
                }
                platform::PointerEvent notice;
                notice.type = type;
                if (callback) callback(notice);
            });
        }
    }
    state_->send(outbox);
}

void Desktop::setRefusesPointerTaps(bool refuses) {
    reading(state_, [&](DesktopState& state) { state.refusesPointerTaps = refuses; });
}

void Desktop::setMakesEventSources(bool makes) {
    reading(state_, [&](DesktopState& state) { state.makesEventSources = makes; });
}

std::size_t Desktop::enabledPointerTapCount() const {
    return reading(state_, [](DesktopState& state) {
        // Counts by the enabled flag alone, whether or not a tap is scheduled.
        return static_cast<std::size_t>(std::count_if(state.pointerTaps.begin(), state.pointerTaps.end(),
                                                      [](const auto& entry) { return entry.second.isEnabled; }));
    });
}

std::vector<platform::PointerEvent> Desktop::passedOnPointerEvents() const {
    return reading(state_, [](DesktopState& state) { return state.passedOnPointerEvents; });
}

std::optional<double> Desktop::warpSuppressionInterval() const {
    return reading(state_, [](DesktopState& state) { return state.warpSuppressionInterval; });
}

std::size_t Desktop::mouseCursorAssociationCount() const {
    return reading(state_, [](DesktopState& state) { return state.mouseCursorAssociations; });
}

}  // namespace ovra::sim
