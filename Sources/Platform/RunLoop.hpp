#pragma once

#include <functional>
#include <memory>

#include "Platform/Clock.hpp"

namespace ovra::platform {

// The mode a run loop is running in. While the user drags (a window, a slider, a menu) the
// loop runs in event-tracking mode; timers scheduled for the default mode wait until it
// returns to the default mode, timers in the common modes fire in both.
enum class RunLoopMode { defaultMode, eventTracking };
enum class TimerModes { defaultOnly, common };

// A cancellable piece of scheduled work: a deferred work item or a timer. Cancelling is
// idempotent and safe from inside the work itself.
class Cancellable {
public:
    virtual ~Cancellable() = default;
    virtual void cancel() = 0;
    virtual bool isCancelled() const = 0;
};

enum class FdEvent { readable, writable };

// The main run loop. Everything it runs, runs on its own thread, one piece at a time. `post`
// may be called from any thread; the other calls belong to the loop's thread.
class RunLoop {
public:
    virtual ~RunLoop() = default;

    virtual const Clock& clock() const = 0;

    // Runs `work` on a later turn of the loop (never inside this call), in posting order.
    virtual void post(std::function<void()> work) = 0;

    // Runs `work` once, `delay` seconds (monotonic) from now, unless cancelled first.
    virtual std::shared_ptr<Cancellable> postAfter(double delay, std::function<void()> work) = 0;

    // A timer that fires `interval` seconds from now and, when it repeats, every `interval`
    // seconds after that (a late repeating timer fires once and keeps its period, it does not
    // catch up). Cancelling invalidates it.
    virtual std::shared_ptr<Cancellable> scheduleTimer(double interval, bool repeats, TimerModes modes,
                                                       std::function<void()> handler) = 0;

    // Calls `handler` on the loop whenever `fd` is ready for `event`, until cancelled. The
    // loop does not own the descriptor.
    virtual std::shared_ptr<Cancellable> watch(int fd, FdEvent event, std::function<void()> handler) = 0;

    virtual RunLoopMode currentMode() const = 0;
};

}  // namespace ovra::platform
