/*
 * Counts the process's xcb traffic from inside the calls themselves. The extern "C" functions at
 * the end share libxcb's names; each looks up the next definition of its name, and goes through
 * sent, awaited or timed, which add to the calling thread's slot in perThread before or around the
 * real call. XcbTraffic's static methods only read those slots and set what is counted.
 * countMainThread has to run on the main thread before that thread's first counted call, because a
 * thread's kind is settled once.
 */
#include "X11Desktop/XcbTraffic.hpp"

#include <dlfcn.h>
#include <pthread.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace ovra::benchmarks {
namespace {

// Atomic because all threads of kind other share one slot and a reader may be on yet another
// thread. read loads the four values one after another, so a snapshot taken during traffic can mix
// slightly different moments.
struct Counters {
    std::atomic<std::uint64_t> requests{0}, awaitedReplies{0}, blockingWaits{0}, waitedNanoseconds{0};
    XcbTraffic read() const {
        return {requests.load(), awaitedReplies.load(), blockingWaits.load(), waitedNanoseconds.load()};
    }
};

// Indexed by the value of XcbThread: main 0, clientReads 1, other 2. A further enumerator needs a
// further slot.
Counters perThread[3];
// A default id equals that of no running thread, so until countMainThread is called no thread is
// taken for main.
std::atomic<std::thread::id> mainThreadIdentifier{std::thread::id()};

// Zero means that no type is being counted.
std::atomic<std::uint32_t> countedMessageType{0};
std::atomic<std::uint64_t> countedMessages{0};

XcbThread kindOfThisThread() {
    if (std::this_thread::get_id() == mainThreadIdentifier.load()) return XcbThread::main;
    // The client registry's worker, by the name it gives its thread (cut to 15 bytes).
    char name[16] = {};
    // The 15 characters of the name compared below plus the terminator fill the buffer exactly. If
    // the name can't be read, the buffer stays empty and the thread counts as other.
    pthread_getname_np(pthread_self(), name, sizeof name);
    return std::strcmp(name, "ovra.x11.client") == 0 ? XcbThread::clientReads : XcbThread::other;
}

Counters& counters() {
    // Evaluated at the thread's first counted call and then kept, so a thread that is renamed
    // afterwards stays in its first slot.
    thread_local const XcbThread kind = kindOfThisThread();
    return perThread[static_cast<int>(kind)];
}

template <typename Function>
Function* next(const char* name) {
    // RTLD_NEXT starts the search after the object holding this code; an ordinary lookup could
    // find the wrapper itself and recurse without end.
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

// libxcb's send functions call one another: only the outermost call is a request.
thread_local int sendDepth = 0;

// A SendEvent carries its event in the request itself; a client message names its type at
// byte 8 of the event.
void countClientMessage(const struct iovec* vector, const xcb_protocol_request_t* request) {
    const std::uint32_t type = countedMessageType.load(std::memory_order_relaxed);
    // For an extension request the opcode is the extension's own minor number, which may equal
    // XCB_SEND_EVENT by chance, hence the test of ext. The length test ensures the whole request
    // lies in the first piece before it is read as a struct.
    if (type == 0 || request->ext || request->opcode != XCB_SEND_EVENT ||
        vector[0].iov_len < sizeof(xcb_send_event_request_t)) {
        return;
    }
    const auto* sendEvent = static_cast<const xcb_send_event_request_t*>(vector[0].iov_base);
    xcb_client_message_event_t message;
    // The event is a plain char array within the request, so it is copied out rather than read
    // through a cast pointer.
    std::memcpy(&message, sendEvent->event, sizeof message);
    // The top bit of response_type flags an event as sent by a client: 0xA1 & 0x7F gives 0x21,
    // which is 33, XCB_CLIENT_MESSAGE.
    if ((message.response_type & 0x7F) == XCB_CLIENT_MESSAGE && message.type == type) {
        countedMessages.fetch_add(1, std::memory_order_relaxed);
    }
}

template <typename Send>
auto sent(const struct iovec* vector, const xcb_protocol_request_t* request, Send send) {
    if (sendDepth == 0) {
        counters().requests.fetch_add(1, std::memory_order_relaxed);
        countClientMessage(vector, request);
    }
    // Raised only around the real call, so a wrapper entered from within it sees at least 1 and
    // skips the counting.
    ++sendDepth;
    auto sequence = send();
    --sendDepth;
    return sequence;
}

// Runs `wait`, adding the time it took to `count`.
template <typename Wait>
auto timed(Counters& count, Wait wait) {
    const auto began = std::chrono::steady_clock::now();
    auto result = wait();
    const auto waited = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - began);
    count.waitedNanoseconds.fetch_add(static_cast<std::uint64_t>(waited.count()), std::memory_order_relaxed);
    return result;
}

template <typename Sequence, typename Poll, typename Wait>
void* awaited(xcb_connection_t* connection, Sequence request, xcb_generic_error_t** error, Poll* poll, Wait* wait) {
    auto& count = counters();
    count.awaitedReplies.fetch_add(1, std::memory_order_relaxed);
    // Asking without blocking first tells an answer already in from one still on its way; the
    // caller gets the same reply or error either way.
    void* reply = nullptr;
    // A nonzero result means the request is settled, even where reply is null because of an error.
    // The answer has then been taken out of the queue, so waiting for it again would be wrong.
    if (poll(connection, request, &reply, error)) return reply;
    count.blockingWaits.fetch_add(1, std::memory_order_relaxed);
    return timed(count, [&] { return wait(connection, request, error); });
}

}  // namespace

XcbTraffic XcbTraffic::on(XcbThread thread) { return perThread[static_cast<int>(thread)].read(); }
XcbTraffic XcbTraffic::onAllThreads() {
    return on(XcbThread::main) + on(XcbThread::clientReads) + on(XcbThread::other);
}
void XcbTraffic::countMainThread() { mainThreadIdentifier.store(std::this_thread::get_id()); }
// Changing the type leaves countedMessages as it is; callers compare two readings to get the count
// for one stretch.
void XcbTraffic::countClientMessagesOfType(std::uint32_t type) { countedMessageType.store(type); }
std::uint64_t XcbTraffic::clientMessagesOfType() { return countedMessages.load(); }

}  // namespace ovra::benchmarks

using ovra::benchmarks::awaited;
using ovra::benchmarks::counters;
using ovra::benchmarks::next;
using ovra::benchmarks::sent;
using ovra::benchmarks::timed;

extern "C" {

unsigned int xcb_send_request(xcb_connection_t* c, int flags, struct iovec* vector,
                              const xcb_protocol_request_t* request) {
    // The static local is looked up on the first call only, and its initialisation is safe when
    // several threads arrive together.
    static auto* real = next<decltype(xcb_send_request)>("xcb_send_request");
    return sent(vector, request, [&] { return real(c, flags, vector, request); });
}

uint64_t xcb_send_request64(xcb_connection_t* c, int flags, struct iovec* vector,
                            const xcb_protocol_request_t* request) {
    static auto* real = next<decltype(xcb_send_request64)>("xcb_send_request64");
    return sent(vector, request, [&] { return real(c, flags, vector, request); });
}

unsigned int xcb_send_request_with_fds(xcb_connection_t* c, int flags, struct iovec* vector,
                                       const xcb_protocol_request_t* request, unsigned int num_fds, int* fds) {
    static auto* real = next<decltype(xcb_send_request_with_fds)>("xcb_send_request_with_fds");
    return sent(vector, request, [&] { return real(c, flags, vector, request, num_fds, fds); });
}

uint64_t xcb_send_request_with_fds64(xcb_connection_t* c, int flags, struct iovec* vector,
                                     const xcb_protocol_request_t* request, unsigned int num_fds, int* fds) {
    static auto* real = next<decltype(xcb_send_request_with_fds64)>("xcb_send_request_with_fds64");
    return sent(vector, request, [&] { return real(c, flags, vector, request, num_fds, fds); });
}

void* xcb_wait_for_reply(xcb_connection_t* c, unsigned int request, xcb_generic_error_t** e) {
    // Polling isn't wrapped here, so a caller that polls directly adds nothing to awaitedReplies.
    static auto* poll = next<decltype(xcb_poll_for_reply)>("xcb_poll_for_reply");
    static auto* wait = next<decltype(xcb_wait_for_reply)>("xcb_wait_for_reply");
    return awaited(c, request, e, poll, wait);
}

void* xcb_wait_for_reply64(xcb_connection_t* c, uint64_t request, xcb_generic_error_t** e) {
    static auto* poll = next<decltype(xcb_poll_for_reply64)>("xcb_poll_for_reply64");
    static auto* wait = next<decltype(xcb_wait_for_reply64)>("xcb_wait_for_reply64");
    return awaited(c, request, e, poll, wait);
}

xcb_generic_error_t* xcb_request_check(xcb_connection_t* c, xcb_void_cookie_t cookie) {
    static auto* real = next<decltype(xcb_request_check)>("xcb_request_check");
    // There is no poll beforehand, so one check adds 1 to both counts even if its answer is
    // already in; only the measured time shows that it was short.
    auto& count = counters();
    count.awaitedReplies.fetch_add(1, std::memory_order_relaxed);
    count.blockingWaits.fetch_add(1, std::memory_order_relaxed);
    return timed(count, [&] { return real(c, cookie); });
}

}  // extern "C"
