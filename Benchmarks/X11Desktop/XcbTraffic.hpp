#pragma once

#include <cstdint>

namespace ovra::benchmarks {

// The threads whose traffic is told apart: the main thread (the run loop), the worker that
// reads the clients of the window manager, and every other (the applications' request queues
// above all).
enum class XcbThread { main, clientReads, other };

// What this process asked of its X servers, counted in front of libxcb's own entry points: the
// program's definitions of them win over the library's for every caller (our code, libxcb's
// request functions, the extension libraries), and hand each call on to libxcb.
struct XcbTraffic {
    // Requests sent (the sync xcb_request_check may add inside libxcb is not among them).
    std::uint64_t requests = 0;
    // Replies asked for: xcb_wait_for_reply and xcb_request_check.
    std::uint64_t awaitedReplies = 0;
    // Of those, the ones whose answer had not come in yet when asked for, so that the caller
    // blocked until the server answered: at least one for every round trip, and more where the
    // replies of one batch come in over several reads. A checked request always counts as one.
    std::uint64_t blockingWaits = 0;
    // How long those waits blocked, in all.
    std::uint64_t waitedNanoseconds = 0;

    double waitedMilliseconds() const { return static_cast<double>(waitedNanoseconds) / 1e6; }

    XcbTraffic operator-(const XcbTraffic& earlier) const {
        return {requests - earlier.requests, awaitedReplies - earlier.awaitedReplies,
                blockingWaits - earlier.blockingWaits, waitedNanoseconds - earlier.waitedNanoseconds};
    }
    XcbTraffic operator+(const XcbTraffic& other) const {
        return {requests + other.requests, awaitedReplies + other.awaitedReplies, blockingWaits + other.blockingWaits,
                waitedNanoseconds + other.waitedNanoseconds};
    }

    // Since the process started.
    static XcbTraffic on(XcbThread thread);
    static XcbTraffic onAllThreads();
    // The calling thread is the main thread; called first thing, before any other thread sends.
    static void countMainThread();

    // Client messages of `type` sent (SendEvent), on any thread, from now on.
    static void countClientMessagesOfType(std::uint32_t type);
    static std::uint64_t clientMessagesOfType();
};

}  // namespace ovra::benchmarks
