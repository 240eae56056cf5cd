#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Platform/RunLoop.hpp"

namespace ovra::platform {

// The bookkeeping every RunLoop implementation shares: posted work, timers and delayed work
// with their deadlines, and descriptor sources. The owning loop decides when time passes and
// how long to wait; this only runs what is due.
class RunLoopSchedule {
public:
    explicit RunLoopSchedule(const Clock& clock);
    ~RunLoopSchedule();
    RunLoopSchedule(const RunLoopSchedule&) = delete;
    RunLoopSchedule& operator=(const RunLoopSchedule&) = delete;

    RunLoopMode mode() const { return mode_; }
    void setMode(RunLoopMode mode) { mode_ = mode; }

    // Thread-safe. True when the queue of posted work was empty before.
    bool post(std::function<void()> work);
    std::shared_ptr<Cancellable> postAfter(double delay, std::function<void()> work);
    std::shared_ptr<Cancellable> scheduleTimer(double interval, bool repeats, TimerModes modes,
                                               std::function<void()> handler);
    std::shared_ptr<Cancellable> watch(int fd, FdEvent event, std::function<void()> handler);

    // Runs the work posted before this call, in posting order.
    std::size_t runPosted();
    bool hasPosted() const;
    // Runs every timer and delayed item due at `threshold` (or at the clock's time, if later)
    // that runs in the current mode, in deadline order, ties in scheduling order.
    std::size_t runDue(double threshold);
    // Waits up to `timeoutMilliseconds` (0: not at all, -1: without limit) for a watched
    // descriptor, or for `wakeDescriptor` (an eventfd, drained here) when it is not -1, then
    // calls the handlers of the ready ones.
    std::size_t pollDescriptors(int timeoutMilliseconds, int wakeDescriptor = -1);
    // The earliest deadline of what runs in the current mode.
    std::optional<double> nextDeadline() const;
    std::size_t pendingCount() const;
    // Drops cancelled and finished work, and with it what its handlers captured.
    void purge();

    struct Item;
    struct Watch;

private:
    bool runsNow(const Item& item) const;

    const Clock& clock_;
    RunLoopMode mode_ = RunLoopMode::defaultMode;
    std::uint64_t nextSequence_ = 0;
    std::vector<std::shared_ptr<Item>> scheduled_;
    std::vector<std::shared_ptr<Watch>> watches_;
    mutable std::mutex postedMutex_;
    std::deque<std::function<void()>> posted_;
};

// A delay that is negative or not a number means "as soon as possible".
double sanitizedDelay(double delay);
// A timer's interval of zero or less (or not a number) becomes 0.1 ms, as with the system's
// timers, so a repeating timer cannot spin the loop.
double sanitizedTimerInterval(double interval);
// The deadline after `deadline` on the timer's schedule that lies after `now`: a late timer
// fires once and keeps its period instead of catching up.
double nextRepeatDeadline(double deadline, double interval, double now);

}  // namespace ovra::platform
