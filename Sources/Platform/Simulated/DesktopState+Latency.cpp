/*
 * Spreads state changes over time, so that applications can answer late or in stages. later puts
 * work in the outbox, either directly or through a run loop timer, and changeLater builds on it by
 * giving a change its own lock and outbox when it runs. Since anything may happen during the wait,
 * delayed changes carry process and window numbers and look the records up again instead of
 * keeping references.
 */
#include <cmath>
#include <utility>

#include "Platform/Simulated/DesktopState.hpp"

namespace ovra::sim {

// The member pointer picks which of the record's waiting times is set; a process without a running
// application is ignored.
void DesktopState::setWaitingTime(std::int32_t processIdentifier, double ApplicationRecord::*field, double seconds) {
    ApplicationRecord* application = runningApplication(processIdentifier);
    if (application) application->*field = sim::waitingTime(seconds);
}

void DesktopState::later(double delay, std::function<void()> work, Outbox& outbox) {
    // Written this way round so that NaN also counts as no delay.
    if (!(delay > 0)) {
        outbox.push_back(std::move(work));
        return;
    }
    // Timers belong to the loop's own thread, and a change may come from any thread: the
    // timer is set from a posted piece of work.
    platform::RunLoop* loop = &runLoop;
    outbox.push_back([loop, delay, work = std::move(work)]() mutable { loop->postAfter(delay, std::move(work)); });
}

void DesktopState::changeLater(double delay, std::function<void(DesktopState&, Outbox&)> change, Outbox& outbox) {
    std::weak_ptr<DesktopState> weakState = weak_from_this();
    later(delay, [weakState, change = std::move(change)] {
        auto state = weakState.lock();
        if (!state) return;
        Outbox posted;
        {
            std::lock_guard lock(state->mutex);
            change(*state, posted);
        }
        // Sent after the lock is released, as queued work may lock the mutex itself.
        state->send(posted);
    }, outbox);
}

void DesktopState::requestFocusedWindow(ApplicationRecord& application, std::uint32_t number, Outbox& outbox) {
    const double lag = application.focusRequestLag;
    if (!(lag > 0)) {
        setFocusedWindow(application, number, outbox);
        return;
    }
    // Until then the application goes on answering the window it had.
    if (std::isinf(lag)) return;
    const std::int32_t processIdentifier = application.info.processIdentifier;
    changeLater(lag, [processIdentifier, number](DesktopState& state, Outbox& posted) {
        ApplicationRecord* running = state.runningApplication(processIdentifier);
        const WindowRecord* window = state.findWindow(number);
        // The application may have quit or the window closed during the wait, so both must still
        // exist and belong together.
        if (running && window && window->processIdentifier == processIdentifier) {
            state.setFocusedWindow(*running, number, posted);
        }
    }, outbox);
}

void DesktopState::resizeWindowInSteps(WindowRecord& window, Size target, Outbox& outbox) {
    // Raised before the early return, so that even a request for the current size stops the steps
    // still pending from an earlier resize.
    const std::uint64_t generation = ++window.resizeGeneration;
    const Size from = window.frame.size;
    if (target == from) return;
    const int steps = window.resizeSteps;
    const std::uint32_t number = window.number;
    // Step k of n reaches k/n of the way; the last one lands exactly on the target.
    auto sizeAt = [from, target, steps](int step) {
        if (step >= steps) return target;
        const double share = static_cast<double>(step) / steps;
        return Size{from.width + (target.width - from.width) * share,
                    from.height + (target.height - from.height) * share};
    };
    auto apply = [number, generation](DesktopState& state, Size size, Outbox& posted) {
        WindowRecord* resized = state.findWindow(number);
        if (!resized || resized->resizeGeneration != generation || resized->frame.size == size) return;
        resized->frame.size = size;
        state.postAccessibility(resized->processIdentifier, resized->element,
                                platform::AXNotification::windowResized, posted);
    };
    // From width 400 to 800 in 4 steps, the window is 500 wide now, then 600, 700 and 800 after
    // one, two and three intervals. With one step or fewer it reaches the target at once.
    apply(*this, sizeAt(1), outbox);
    for (int step = 2; step <= steps; ++step) {
        const Size size = sizeAt(step);
        changeLater(window.resizeStepInterval * (step - 1),
                    [apply, size](DesktopState& state, Outbox& posted) { apply(state, size, posted); }, outbox);
    }
}

// Own windows, minimised ones and those on all Spaces cause no switch, nor does a Space that is
// gone or already active.
void DesktopState::showSpaceOfFocusedWindow(const ApplicationRecord& application, Outbox& outbox) {
    const WindowRecord* window = findWindow(application.focusedWindow);
    if (!window || window->isOwn || window->isMinimized || window->spec.joinsAllSpaces) return;
    if (!spaces.count(window->space) || isSpaceActive(window->space)) return;
    switchToSpace(window->space, outbox);
}

}  // namespace ovra::sim
