/*
 * Captures windows on a thread and connection of its own. `begin` redirects a window and creates a
 * damage object for it; the thread turns damage events into `changed` marks, and once a capture's
 * interval has passed it names the window's pixmap, reads and scales the pixels, and calls
 * `onFrame`. `mutex_` guards the captures, the redirect counts and the stop flag, while
 * `deliveryMutex_` is held through a whole round of frames; where both are needed,
 * `deliveryMutex_` is taken first. A pipe wakes the thread when captures are added or it must
 * stop.
 */
#include "Platform/X11/X11WindowCapturer.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>
#include <xcb/composite.h>

#include <algorithm>
#include <cstdlib>

#include "Platform/X11/FitScaling.hpp"

namespace ovra::x11 {

namespace {

// Owns an XCB reply, which the receiver has to free, on every way out of a scope. A failed request
// gives null, so test it before using the arrow.
template <typename Reply>
struct Freed {
    Reply* reply;
    ~Freed() { std::free(reply); }
    Reply* operator->() const { return reply; }
    explicit operator bool() const { return reply != nullptr; }
};

bool hasExtension(xcb_connection_t* connection, xcb_extension_t* extension) {
    const xcb_query_extension_reply_t* data = xcb_get_extension_data(connection, extension);
    return data && data->present;
}

}  // namespace

std::unique_ptr<X11WindowCapturer> X11WindowCapturer::open(const std::string& displayName, std::string* error,
                                                           Transfer transfer) {
    auto fail = [error](std::string why) -> std::unique_ptr<X11WindowCapturer> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    // A null name lets XCB take the display from the environment. The result is never null, even
    // on failure, and has to be disconnected in that case as well.
    xcb_connection_t* connection = xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return fail("The X server does not answer.");
    }
    if (!hasExtension(connection, &xcb_composite_id) || !hasExtension(connection, &xcb_damage_id)) {
        xcb_disconnect(connection);
        return fail("The X server has no Composite or Damage extension.");
    }
    // Redirection needs Composite 0.2 (named pixmaps); Damage must be told our version first.
    Freed<xcb_composite_query_version_reply_t> composite{
        xcb_composite_query_version_reply(connection, xcb_composite_query_version(connection, 0, 4), nullptr)};
    Freed<xcb_damage_query_version_reply_t> damage{
        xcb_damage_query_version_reply(connection, xcb_damage_query_version(connection, 1, 1), nullptr)};
    if (!composite || (composite->major_version == 0 && composite->minor_version < 2) || !damage) {
        xcb_disconnect(connection);
        return fail("The X server's Composite extension is too old.");
    }
    int pipeEnds[2];
    // Non-blocking at both ends: the draining loop in `run` stops when the pipe is empty, and
    // `wake` cannot hang when it is full.
    if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        xcb_disconnect(connection);
        return fail("No pipe for the capture thread.");
    }
    return std::unique_ptr<X11WindowCapturer>(new X11WindowCapturer(connection, pipeEnds[0], pipeEnds[1], transfer));
}

X11WindowCapturer::X11WindowCapturer(xcb_connection_t* connection, int wakeRead, int wakeWrite, Transfer transfer)
    : connection_(connection), wakeRead_(wakeRead), wakeWrite_(wakeWrite) {
    // A server on another machine offers the extension too, but cannot attach our memory: the
    // attachment is tried here, before any picture depends on it.
    if (transfer == Transfer::sharedMemoryWhereOffered && hasExtension(connection_, &xcb_shm_id)) {
        std::free(xcb_shm_query_version_reply(connection_, xcb_shm_query_version(connection_), nullptr));
        // Tries 1,920,000 bytes. If that fails, `segment_` stays empty and `readPixels` uses
        // ordinary replies from then on.
        holdSegment(static_cast<std::size_t>(800) * 600 * 4);
    }
    // Started last, when the members it uses are ready. From here until the join only the thread
    // touches `segment_`, which is why it needs no lock.
    thread_ = std::thread([this] { run(); });
}

X11WindowCapturer::~X11WindowCapturer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // Without this the thread could sleep in `poll` with no timeout, and the join would not
    // return. The flag is set first, so the woken thread finds it.
    wake();
    thread_.join();
    releaseSegment();
    // Closing the connection ends its redirections and damage objects on the server.
    xcb_disconnect(connection_);
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

std::optional<std::string> X11WindowCapturer::begin(std::uint64_t identifier, Capture capture) {
    Freed<xcb_get_window_attributes_reply_t> attributes{xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, capture.window), nullptr)};
    if (!attributes) return std::string("The window is not available.");
    Running running{std::move(capture)};
    running.damage = xcb_generate_id(connection_);
    {
        std::lock_guard lock(mutex_);
        // Counted per window: two captures of one window take the count to 2, but only the first
        // redirects it.
        if (redirects_[running.capture.window]++ == 0) {
            xcb_composite_redirect_window(connection_, running.capture.window, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        }
        // Created under the lock that `readEvents` takes to look up a damage object, so the thread
        // cannot handle the first notification before the capture is in the map.
        xcb_damage_create(connection_, running.damage, running.capture.window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        captures_[identifier] = std::move(running);
    }
    xcb_flush(connection_);
    wake();
    return std::nullopt;
}

void X11WindowCapturer::end(std::uint64_t identifier) {
    // Waits for a frame being handed out, so none arrives after this returns.
    std::lock_guard delivery(deliveryMutex_);
    std::lock_guard lock(mutex_);
    // An unknown or already ended identifier does nothing.
    auto found = captures_.find(identifier);
    if (found == captures_.end()) return;
    release(found->second.capture.window, found->second.damage);
    captures_.erase(found);
    xcb_flush(connection_);
}

std::size_t X11WindowCapturer::redirectedWindowCount() const {
    std::lock_guard lock(mutex_);
    return redirects_.size();
}

// Call with `mutex_` held. The window stays redirected until its last capture ends: a count of 2
// drops to 1 and returns, and the next call drops it to 0 and undoes the redirection.
void X11WindowCapturer::release(xcb_window_t window, xcb_damage_damage_t damage) {
    // Errors of a window that is gone arrive as events and are ignored.
    xcb_damage_destroy(connection_, damage);
    auto redirect = redirects_.find(window);
    if (redirect == redirects_.end() || --redirect->second > 0) return;
    xcb_composite_unredirect_window(connection_, window, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    redirects_.erase(redirect);
}

void X11WindowCapturer::wake() {
    const char byte = 1;
    // The result does not matter: if the pipe is full, it is already readable and the thread wakes
    // anyway.
    [[maybe_unused]] auto written = ::write(wakeWrite_, &byte, 1);
}

void X11WindowCapturer::run() {
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
        }
        readEvents();
        // Milliseconds until the next capture is due, or -1 to sleep until something happens.
        const int timeout = captureDueWindows();
        // Reading the pictures reads replies, and the events that came with them wait in
        // XCB's queue without the descriptor turning readable: they are taken first.
        if (readEvents()) continue;
        pollfd watched[2] = {{xcb_get_file_descriptor(connection_), POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        // Replies read by `begin` on another thread may have queued events without the
        // descriptor turning readable again: events are read after every wake-up as well.
        if (::poll(watched, 2, timeout) < 0) continue;
        char drained[64];
        // Empties the pipe, so several wake-ups become one pass; a byte left behind would make the
        // next `poll` return at once.
        while (::read(wakeRead_, drained, sizeof drained) > 0) {
        }
        if (xcb_connection_has_error(connection_)) return;
    }
}

// Returns true only if a capture was marked as changed. Other events, and damage of a capture that
// has ended, are freed and ignored.
bool X11WindowCapturer::readEvents() {
    bool changed = false;
    const std::uint8_t damageNotify = xcb_get_extension_data(connection_, &xcb_damage_id)->first_event +
                                      XCB_DAMAGE_NOTIFY;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        // The top bit only tells that another client sent the event, so it is masked off.
        if ((event->response_type & 0x7F) == damageNotify) {
            const auto* notify = reinterpret_cast<const xcb_damage_notify_event_t*>(event);
            std::lock_guard lock(mutex_);
            for (auto& [identifier, running] : captures_) {
                if (running.damage == notify->damage) changed = running.changed = true;
            }
        }
        std::free(event);
    }
    return changed;
}

int X11WindowCapturer::captureDueWindows() {
    using namespace std::chrono;
    // Held until the last `onFrame` has returned, which is what makes `end` wait.
    std::unique_lock delivery(deliveryMutex_);
    const auto now = steady_clock::now();
    std::vector<std::pair<std::uint64_t, Capture>> due;
    int timeout = -1;
    {
        std::lock_guard lock(mutex_);
        for (auto& [identifier, running] : captures_) {
            if (!running.changed) continue;
            const auto next = running.lastFrame + duration_cast<steady_clock::duration>(
                                                      duration<double>(running.capture.interval));
            if (next > now) {
                // The conversion cuts off fractions, so 1 is added to avoid waking too early: 16.7
                // ms left becomes 17. With several captures waiting, the shortest wait wins.
                const int wait = static_cast<int>(duration_cast<milliseconds>(next - now).count()) + 1;
                timeout = timeout < 0 ? wait : std::min(timeout, wait);
                continue;
            }
            // Cleared, and the damage taken away, before the picture is read: a change during the
            // read is reported anew and brings another frame, where the reverse order could lose
            // it.
            running.changed = false;
            running.lastFrame = now;
            // Later changes report again only once this one is taken away.
            xcb_damage_subtract(connection_, running.damage, XCB_NONE, XCB_NONE);
            // Copied, so that the slow reading and the callbacks run without `mutex_` and `begin`
            // is not held up.
            due.emplace_back(identifier, running.capture);
        }
    }
    // A window that cannot be read now (unmapped, gone) gives no frame; a change brings it back.
    for (const auto& [identifier, capture] : due) {
        if (auto frame = read(capture); frame && capture.onFrame) capture.onFrame(std::move(frame));
    }
    return timeout;
}

bool X11WindowCapturer::holdSegment(std::size_t bytes) {
    // The segment is reused while it is big enough and does not shrink: an 800 by 600 picture fits
    // the first one, 1920 by 1080 needs 8,294,400 bytes and replaces it.
    if (segment_.attached && segment_.size >= bytes) return true;
    // The old segment goes before the new one is made, so a failure below leaves none and shared
    // memory is not tried again.
    releaseSegment();
    const int identifier = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (identifier < 0) return false;
    void* memory = ::shmat(identifier, nullptr, 0);
    const xcb_shm_seg_t attached = xcb_generate_id(connection_);
    xcb_generic_error_t* error = nullptr;
    if (memory != reinterpret_cast<void*>(-1)) {
        // The check waits for the server's answer, so the server has attached, or refused, before
        // the segment is marked for removal.
        error = xcb_request_check(connection_,
                                  xcb_shm_attach_checked(connection_, attached, static_cast<std::uint32_t>(identifier), 0));
    }
    // Marked for removal at once: it goes when both sides have let go, also if we crash.
    ::shmctl(identifier, IPC_RMID, nullptr);
    if (memory == reinterpret_cast<void*>(-1)) return false;
    if (error) {
        std::free(error);
        ::shmdt(memory);
        return false;
    }
    segment_ = {attached, memory, bytes};
    return true;
}

void X11WindowCapturer::releaseSegment() {
    // An attachment of 0 means that no segment is held.
    if (!segment_.attached) return;
    xcb_shm_detach(connection_, segment_.attached);
    xcb_flush(connection_);
    ::shmdt(segment_.memory);
    segment_ = {};
}

// Gives 4 bytes per pixel, rows without gaps, or null. The pixels are in the shared segment, valid
// until it is next written or released, or in a reply that lives as long as `keeper`.
std::uint32_t* X11WindowCapturer::readPixels(xcb_pixmap_t pixmap, std::uint16_t width, std::uint16_t height,
                                                   std::shared_ptr<void>& keeper) {
    const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
    // Grown only while shared memory works; a segment that cannot be had leaves the replies.
    if (segment_.attached && holdSegment(bytes)) {
        Freed<xcb_shm_get_image_reply_t> reply{xcb_shm_get_image_reply(
            connection_,
            xcb_shm_get_image(connection_, pixmap, 0, 0, width, height, ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                              segment_.attached, 0),
            nullptr)};
        // A failed or short read gives up this frame only; the segment is kept for the next.
        return reply && reply->size >= bytes ? static_cast<std::uint32_t*>(segment_.memory) : nullptr;
    }
    auto* image = xcb_get_image_reply(
        connection_, xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, 0, 0, width, height, ~0u), nullptr);
    keeper.reset(image, std::free);
    if (!image || static_cast<std::size_t>(xcb_get_image_data_length(image)) < bytes) return nullptr;
    return reinterpret_cast<std::uint32_t*>(xcb_get_image_data(image));
}

std::shared_ptr<const platform::PixelImage> X11WindowCapturer::read(const Capture& capture) {
    const xcb_pixmap_t pixmap = xcb_generate_id(connection_);
    // Named afresh each frame: a window's pixmap is replaced when it is resized or mapped again.
    xcb_void_cookie_t named = xcb_composite_name_window_pixmap_checked(connection_, capture.window, pixmap);
    if (xcb_generic_error_t* error = xcb_request_check(connection_, named)) {
        std::free(error);
        return nullptr;
    }
    std::shared_ptr<const platform::PixelImage> frame;
    Freed<xcb_get_geometry_reply_t> geometry{
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, pixmap), nullptr)};
    // Only these depths are taken, as the code below treats each pixel as one 32-bit word.
    if (geometry && (geometry->depth == 24 || geometry->depth == 32) && geometry->width > 0 && geometry->height > 0) {
        std::shared_ptr<void> keeper;
        const std::size_t pixels = static_cast<std::size_t>(geometry->width) * geometry->height;
        if (std::uint32_t* data = readPixels(pixmap, geometry->width, geometry->height, keeper)) {
            // A window without alpha leaves the top byte undefined: it is opaque.
            if (geometry->depth == 24) {
                // 0x00336699 becomes 0xFF336699.
                for (std::size_t i = 0; i < pixels; ++i) data[i] |= 0xFF000000u;
            }
            frame = std::make_shared<const platform::PixelImage>(
                scaledToFit(data, geometry->width, geometry->height, geometry->width, capture.width, capture.height));
        }
    }
    // Reached with or without a frame; otherwise each attempt would leave a pixmap behind on the
    // server.
    xcb_free_pixmap(connection_, pixmap);
    xcb_flush(connection_);
    return frame;
}

}  // namespace ovra::x11
