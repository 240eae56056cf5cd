/*
 * Runs scheduled work on a clock that moves only by explicit calls, so the timing of a run can be
 * repeated exactly. Posting, timers and descriptor watches all go to one RunLoopSchedule, which
 * reads the same clock. Nothing is executed until runUntilIdle or advance is called; both go
 * through State::runUntilIdle, which takes turns until one finds nothing to do.
 */
#include "Platform/ManualRunLoop.hpp"

#include "Platform/RunLoopSchedule.hpp"

namespace ovra::platform {

namespace {

// A descriptor that stays ready because its handler does not drain it would keep the loop
// busy forever; after this many turns in a row in which only descriptors were ready, the
// loop counts as idle.
constexpr int maximumDescriptorOnlyTurns = 1000;

}  // namespace

// The clock must be declared before the schedule, which is built on a reference to it and has to
// be destroyed first. The constructor says this->clock because the parameter of that name has
// already been moved from.
struct ManualRunLoop::State {
    explicit State(std::shared_ptr<VirtualClock> clock) : clock(std::move(clock)), schedule(*this->clock) {}

    std::shared_ptr<VirtualClock> clock;
    RunLoopSchedule schedule;

    std::size_t runUntilIdle(double threshold) {
        std::size_t total = 0;
        int descriptorOnlyTurns = 0;
        for (;;) {
            const std::size_t work = schedule.runPosted() + schedule.runDue(threshold);
            const std::size_t ready = schedule.pollDescriptors(0);
            total += work + ready;
            if (work == 0 && ready == 0) break;
            // Counts consecutive turns only: 999 turns with nothing but descriptors followed by
            // one with a timer start again from 0.
            descriptorOnlyTurns = work == 0 ? descriptorOnlyTurns + 1 : 0;
            if (descriptorOnlyTurns >= maximumDescriptorOnlyTurns) break;
        }
        schedule.purge();
        return total;
    }
};

ManualRunLoop::ManualRunLoop(std::shared_ptr<VirtualClock> clock)
    : state_(std::make_unique<State>(clock ? std::move(clock) : std::make_shared<VirtualClock>())) {}

// Defaulted here because unique_ptr needs the complete State to delete it, and the header only
// declares that type.
ManualRunLoop::~ManualRunLoop() = default;

const Clock& ManualRunLoop::clock() const { return *state_->clock; }

VirtualClock& ManualRunLoop::virtualClock() { return *state_->clock; }

void ManualRunLoop::post(std::function<void()> work) { state_->schedule.post(std::move(work)); }

std::shared_ptr<Cancellable> ManualRunLoop::postAfter(double delay, std::function<void()> work) {
    return state_->schedule.postAfter(delay, std::move(work));
}

std::shared_ptr<Cancellable> ManualRunLoop::scheduleTimer(double interval, bool repeats, TimerModes modes,
                                                          std::function<void()> handler) {
    return state_->schedule.scheduleTimer(interval, repeats, modes, std::move(handler));
}

std::shared_ptr<Cancellable> ManualRunLoop::watch(int fd, FdEvent event, std::function<void()> handler) {
    return state_->schedule.watch(fd, event, std::move(handler));
}

RunLoopMode ManualRunLoop::currentMode() const { return state_->schedule.mode(); }

void ManualRunLoop::setMode(RunLoopMode mode) { state_->schedule.setMode(mode); }

// The time is read once, so the threshold stays put even when a handler moves the clock during the
// run.
std::size_t ManualRunLoop::runUntilIdle() { return state_->runUntilIdle(state_->clock->monotonicTime()); }

std::size_t ManualRunLoop::advance(double seconds) {
    State& state = *state_;
    std::size_t count = state.runUntilIdle(state.clock->monotonicTime());
    // Written as a negation so that NaN also stops here, along with zero and negative values; what
    // was already due has run by then.
    if (!(seconds > 0)) return count;
    const double target = state.clock->monotonicTime() + seconds;
    // The next deadline is asked for again after each step, so work that a handler schedules
    // within the span still runs in this call. From time 10, advance(5) with deadlines at 12, 14
    // and 16 stops at 12 and 14, leaves 16 pending and ends with the clock at 15.
    for (;;) {
        const auto next = state.schedule.nextDeadline();
        if (!next || *next > target) break;
        state.clock->advance(*next - state.clock->monotonicTime());
        // Floating-point steps may land a hair short of the deadline; it is due all the same.
        count += state.runUntilIdle(*next);
    }
    state.clock->advance(target - state.clock->monotonicTime());
    count += state.runUntilIdle(target);
    return count;
}

std::size_t ManualRunLoop::pendingCount() const { return state_->schedule.pendingCount(); }

}  // namespace ovra::platform
