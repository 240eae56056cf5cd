#pragma once

#include <memory>

#include "Platform/RunLoop.hpp"

namespace ovra::platform {

// A run loop that really waits, over poll(2) and the system clock, for processes without
// Qt: helpers and the tests that need another process to listen.
class PollRunLoop final : public RunLoop {
public:
    PollRunLoop();
    ~PollRunLoop() override;
    PollRunLoop(const PollRunLoop&) = delete;
    PollRunLoop& operator=(const PollRunLoop&) = delete;

    const Clock& clock() const override;
    void post(std::function<void()> work) override;
    std::shared_ptr<Cancellable> postAfter(double delay, std::function<void()> work) override;
    std::shared_ptr<Cancellable> scheduleTimer(double interval, bool repeats, TimerModes modes,
                                               std::function<void()> handler) override;
    std::shared_ptr<Cancellable> watch(int fd, FdEvent event, std::function<void()> handler) override;
    RunLoopMode currentMode() const override;
    void setMode(RunLoopMode mode);

    // Runs until `stop`; a stop requested before `run` makes it return after one turn.
    void run();
    // May be called from any thread.
    void stop();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace ovra::platform
