#include "Platform/TerminationSignalSource.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace ovra::platform {
namespace {

// The write end of the active source's pipe, or -1. Read by the signal handler, so it is a
// lock-free atomic and nothing else.
std::atomic<int> activeWriteEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void forwardTerminationSignal(int signal) {
    const int savedErrno = errno;
    const int descriptor = activeWriteEnd.load();
    if (descriptor >= 0) {
        const unsigned char number = static_cast<unsigned char>(signal);
        // A full pipe already holds enough unhandled signals to quit.
        [[maybe_unused]] const ssize_t written = ::write(descriptor, &number, 1);
    }
    errno = savedErrno;
}

}  // namespace

TerminationSignalSource::TerminationSignalSource(RunLoop& runLoop, std::function<void(int)> handler)
    : handler_(std::move(handler)) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
    int none = -1;
    if (!activeWriteEnd.compare_exchange_strong(none, ends[1])) {
        ::close(ends[0]);
        ::close(ends[1]);
        return;
    }
    readEnd_ = ends[0];
    writeEnd_ = ends[1];

    struct sigaction action = {};
    action.sa_handler = forwardTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t index = 0; index < std::size(signals); ++index) {
        ::sigaction(signals[index], &action, &previous_[index]);
    }

    watch_ = runLoop.watch(readEnd_, FdEvent::readable,
                           lifetime_.guard([](TerminationSignalSource& source) { source.drain(); }));
}

TerminationSignalSource::~TerminationSignalSource() {
    if (watch_) watch_->cancel();
    lifetime_.end();
    if (writeEnd_ < 0) return;
    // The dispositions go back before the pipe closes, so no handler writes into a closed
    // (or reused) descriptor.
    for (std::size_t index = 0; index < std::size(signals); ++index) {
        ::sigaction(signals[index], &previous_[index], nullptr);
    }
    activeWriteEnd.store(-1);
    ::close(readEnd_);
    ::close(writeEnd_);
}

bool TerminationSignalSource::isActive() const { return writeEnd_ >= 0; }

void TerminationSignalSource::drain() {
    unsigned char numbers[64];
    for (;;) {
        const ssize_t count = ::read(readEnd_, numbers, sizeof numbers);
        if (count <= 0) return;
        for (ssize_t index = 0; index < count; ++index) {
            // The handler may end the run loop, or destroy this source: it runs on a copy.
            const auto isAlive = lifetime_.guard([](TerminationSignalSource&) { return true; });
            auto handler = handler_;
            if (handler) handler(numbers[index]);
            if (!isAlive()) return;
        }
    }
}

}  // namespace ovra::platform
