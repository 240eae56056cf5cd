/*
 * Runs a single-threaded loop that alternates between doing work and sleeping. Each turn runs
 * posted work, then due timers, drops what is finished, and waits for a descriptor, the next
 * deadline or a write to an eventfd. That eventfd is how `post` and `stop` interrupt a sleeping
 * loop from another thread.
 */
#include "Platform/PollRunLoop.hpp"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>

#include "Platform/RunLoopSchedule.hpp"

namespace ovra::platform {

// `clock` must stay declared before `schedule`: members are built in that order, and the schedule
// keeps a reference to the clock.
struct PollRunLoop::State {
    State() : clock(SystemClock::shared()), schedule(*clock) {}
    ~State() {
        if (wake >= 0) ::close(wake);
    }

    void wakeUp() const {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake, &one, sizeof one);
    }

    // Answers in poll's terms: 0 to return at once, -1 to sleep without limit. Rounding up
    // matters: with 0.4 ms left it waits 1 ms, where truncating to 0 would spin until the
    // deadline.
    int waitMilliseconds() const {
        if (schedule.hasPosted() || stopRequested) return 0;
        const auto next = schedule.nextDeadline();
        if (!next) return -1;
        const double milliseconds = std::ceil((*next - clock->monotonicTime()) * 1000.0);
        if (milliseconds <= 0) return 0;
        return milliseconds >= INT_MAX ? INT_MAX : static_cast<int>(milliseconds);
    }

    std::shared_ptr<SystemClock> clock;
    RunLoopSchedule schedule;
    int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::atomic<bool> stopRequested{false};
};

PollRunLoop::PollRunLoop() : state_(std::make_unique<State>()) {}

PollRunLoop::~PollRunLoop() = default;

const Clock& PollRunLoop::clock() const { return *state_->clock; }

void PollRunLoop::post(std::function<void()> work) {
    // Only the post that finds the queue empty writes; its wake-up stays pending until the loop
    // drains it, and covers the later posts.
    if (state_->schedule.post(std::move(work))) state_->wakeUp();
}

std::shared_ptr<Cancellable> PollRunLoop::postAfter(double delay, std::function<void()> work) {
    return state_->schedule.postAfter(delay, std::move(work));
}

std::shared_ptr<Cancellable> PollRunLoop::scheduleTimer(double interval, bool repeats, TimerModes modes,
                                                        std::function<void()> handler) {
    return state_->schedule.scheduleTimer(interval, repeats, modes, std::move(handler));
}

std::shared_ptr<Cancellable> PollRunLoop::watch(int fd, FdEvent event, std::function<void()> handler) {
    return state_->schedule.watch(fd, event, std::move(handler));
}

RunLoopMode PollRunLoop::currentMode() const { return state_->schedule.mode(); }

void PollRunLoop::setMode(RunLoopMode mode) { state_->schedule.setMode(mode); }

void PollRunLoop::run() {
    State& state = *state_;
    for (;;) {
        state.schedule.runPosted();
        state.schedule.runDue(state.clock->monotonicTime());
        state.schedule.purge();
        if (state.stopRequested) break;
        state.schedule.pollDescriptors(state.waitMilliseconds(), state.wake);
    }
    // Cleared so that `run` can be called again. If a handler runs the loop itself, one stop
    // therefore ends only the inner run.
    state.stopRequested = false;
}

void PollRunLoop::stop() {
    // The flag goes first: a loop woken before it was set could drain the wake-up and go back to
    // sleep.
    state_->stopRequested = true;
    state_->wakeUp();
}

}  // namespace ovra::platform
