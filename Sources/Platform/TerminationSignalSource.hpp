#pragma once

#include <csignal>
#include <functional>
#include <memory>

#include "Platform/LifetimeToken.hpp"
#include "Platform/RunLoop.hpp"

namespace ovra::platform {

// Turns the termination signals (SIGTERM, SIGINT and SIGHUP) into a call on the run loop, so
// that the process can quit in order instead of being killed where it stands. The signal
// handler only writes the signal's number into a pipe that the run loop watches; `handler`
// runs on the loop, once for each signal received. One source is active in a process at a
// time: while one is, another takes nothing over. Destroying the active one puts back the
// dispositions it found.
class TerminationSignalSource {
public:
    static constexpr int signals[] = {SIGTERM, SIGINT, SIGHUP};

    // Without a pipe (no descriptors left), or while another source is active, the signals
    // keep their dispositions; `isActive` says whether they were taken over.
    TerminationSignalSource(RunLoop& runLoop, std::function<void(int signal)> handler);
    ~TerminationSignalSource();
    TerminationSignalSource(const TerminationSignalSource&) = delete;
    TerminationSignalSource& operator=(const TerminationSignalSource&) = delete;

    bool isActive() const;

private:
    void drain();

    std::function<void(int)> handler_;
    int readEnd_ = -1;
    int writeEnd_ = -1;
    struct sigaction previous_[3] = {};
    std::shared_ptr<Cancellable> watch_;
    LifetimeToken<TerminationSignalSource> lifetime_{*this};
};

}  // namespace ovra::platform
