#pragma once

#include <memory>

#include "Platform/RunLoop.hpp"

namespace ovra {

// The application's main run loop, over the Qt event loop of the thread that creates it
// (a QCoreApplication must exist). Timers and delayed work share one precise Qt timer armed
// for the earliest deadline of the current mode; posted work arrives as a queued call, so
// `post` may come from any thread; descriptor sources are socket notifiers.
class QtRunLoop final : public platform::RunLoop {
public:
    QtRunLoop();
    ~QtRunLoop() override;
    QtRunLoop(const QtRunLoop&) = delete;
    QtRunLoop& operator=(const QtRunLoop&) = delete;

    const platform::Clock& clock() const override;
    void post(std::function<void()> work) override;
    std::shared_ptr<platform::Cancellable> postAfter(double delay, std::function<void()> work) override;
    std::shared_ptr<platform::Cancellable> scheduleTimer(double interval, bool repeats,
                                                         platform::TimerModes modes,
                                                         std::function<void()> handler) override;
    std::shared_ptr<platform::Cancellable> watch(int fd, platform::FdEvent event,
                                                 std::function<void()> handler) override;
    platform::RunLoopMode currentMode() const override;
    // Set by whatever tracks a drag or an open menu, and set back when it ends.
    void setMode(platform::RunLoopMode mode);

    // Runs a Qt event loop until `stop`; a stop requested before `run` makes it return after
    // handling what is pending. Work scheduled here runs just as well under the application's
    // own QApplication::exec.
    void run();
    // May be called from any thread.
    void stop();

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace ovra
