#pragma once

#include <cstddef>
#include <memory>

#include "Platform/RunLoop.hpp"

namespace ovra::platform {

// A deterministic run loop for tests, on a VirtualClock that only the test moves. Nothing runs
// until the test asks: `runUntilIdle` runs everything that is due now (posted work first, in
// posting order, then due timers and delayed work in deadline order, ties in scheduling
// order) until nothing more is due; `advance` moves the clock step by step through every
// deadline in between, running what falls due at each. File-descriptor sources are polled
// (without waiting) on every turn; a descriptor that stays ready because its handler does not
// drain it ends `runUntilIdle` after 1000 turns in which nothing else ran.
class ManualRunLoop final : public RunLoop {
public:
    explicit ManualRunLoop(std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>());
    ~ManualRunLoop() override;

    const Clock& clock() const override;
    VirtualClock& virtualClock();

    void post(std::function<void()> work) override;
    std::shared_ptr<Cancellable> postAfter(double delay, std::function<void()> work) override;
    std::shared_ptr<Cancellable> scheduleTimer(double interval, bool repeats, TimerModes modes,
                                               std::function<void()> handler) override;
    std::shared_ptr<Cancellable> watch(int fd, FdEvent event, std::function<void()> handler) override;
    RunLoopMode currentMode() const override;

    void setMode(RunLoopMode mode);
    // Returns how many pieces of work ran.
    std::size_t runUntilIdle();
    std::size_t advance(double seconds);
    // The number of scheduled, uncancelled timers and delayed work items.
    std::size_t pendingCount() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace ovra::platform
