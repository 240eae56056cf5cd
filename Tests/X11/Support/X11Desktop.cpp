/*
 * Runs an X server with an optional window manager and test clients, and reads window properties
 * from it. Startup goes in strict order: the server tells its display number, a connection is
 * made, then the window manager must prove that it manages windows; the first step to fail leaves
 * its reason in the failure text. Nearly all waiting is one polling loop with a deadline. The
 * property readers build on one raw reader, and the client searches on the window manager's client
 * list. Shutdown runs the other way: clients, connection, server.
 */
#include "X11/Support/X11Desktop.hpp"

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace ovra::test {

namespace {

// Each limit covers one wait, not the whole startup: server and window manager each have two
// waits, so either may take about twice its limit.
constexpr double serverStartSeconds = 20;
constexpr double windowManagerStartSeconds = 20;
constexpr double endingSeconds = 3;

template <typename Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

// xcb replies are malloc'ed and belong to the caller. A null reply is fine here, as unique_ptr
// doesn't call its deleter on null.
template <typename Reply>
ReplyPointer<Reply> owned(Reply* reply) {
    return ReplyPointer<Reply>(reply, &std::free);
}

void askToEnd(ToolProcess& process) {
    // Without a started process there is no pid to signal, and kill() with zero or a negative
    // number can reach a whole group of processes.
    if (!process.started()) return;
    ::kill(process.pid(), SIGTERM);
    // A stopped process keeps SIGTERM pending until it runs again.
    ::kill(process.pid(), SIGCONT);
}

// Lets several waits share one deadline: of 3 seconds, a first wait that takes 2 leaves 1 for the
// next. Never negative once the deadline has passed.
double secondsLeft(X11Desktop::Deadline deadline) {
    const std::chrono::duration<double> left = deadline - std::chrono::steady_clock::now();
    return left.count() > 0 ? left.count() : 0;
}

}  // namespace

X11Desktop::X11Desktop(Options options) {
    if (!startServer(options)) return;
    if (options.startsWindowManager) startWindowManager();
}

X11Desktop::~X11Desktop() {
    // All are signalled before any is waited for, so they end side by side. The newest goes first,
    // which puts the window manager, started before any client, last.
    for (auto process = processes_.rbegin(); process != processes_.rend(); ++process) askToEnd(**process);
    const auto deadline = deadlineAfter(endingSeconds);
    // finish() waits for the exit; whatever still runs afterwards is killed by its destructor.
    for (auto& process : processes_) process->finish(secondsLeft(deadline));
    // Clients are destroyed while the server still runs.
    processes_.clear();
    if (connection_) xcb_disconnect(connection_);
    if (server_) {
        askToEnd(*server_);
        server_->finish(endingSeconds);
    }
}

bool X11Desktop::startServer(const Options& options) {
    const std::string screen = std::to_string(options.width) + "x" + std::to_string(options.height) + "x24";
    // -displayfd: the server takes the first free display number and tells it on standard
    // output, so no number is guessed and tests running at once never meet.
    // setpriv ties the server's life to ours: should the test process die without running a
    // destructor (a sanitizer's abort), the server goes, and with it every client of it.
    server_ = ToolProcess::program("setpriv", {"--pdeathsig", "KILL", "Xvfb", "-displayfd", "1", "-screen", "0",
                                               screen, "-nolisten", "tcp"});
    if (!server_->started()) {
        failure_ = "Xvfb could not be started; scripts/install-dependencies installs it (Debian's xvfb, util-linux)";
        return false;
    }
    const auto number = server_->readLine(serverStartSeconds);
    // The empty case needs its own test, because find_first_not_of finds nothing wrong in an empty
    // string. Digits alone pass, so "3" becomes the display ":3".
    if (!number || number->empty() || number->find_first_not_of("0123456789") != std::string::npos) {
        failure_ = "Xvfb did not tell its display number: " + server_->errors;
        return false;
    }
    display_ = ":" + *number;
    // The server has told its number; a first connection may still come too early.
    const bool connected = waitUntil(deadlineAfter(serverStartSeconds), [this] {
        // xcb_connect returns an object even when it fails, and that one must be disconnected too.
        // Each retry drops the previous attempt; the last one is left to the destructor.
        if (connection_) xcb_disconnect(connection_);
        connection_ = xcb_connect(display_.c_str(), nullptr);
        return xcb_connection_has_error(connection_) == 0;
    });
    if (!connected) {
        failure_ = "cannot connect to Xvfb at " + display_ + ": " + server_->errors;
        return false;
    }
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    return true;
}

bool X11Desktop::startWindowManager() {
    if (!start("openbox", {"--sm-disable"})) {
        failure_ = "openbox could not be started; scripts/install-dependencies installs it";
        return false;
    }
    // The manager owns the screen once the root names its check window (and it names itself).
    const bool owns = waitUntil(deadlineAfter(windowManagerStartSeconds), [this] {
        // The root's property could outlive the manager that set it. The window it names must
        // therefore exist and name itself: if the root says 0x200001, window 0x200001 must say
        // 0x200001 too.
        const auto check = cardinals(root_, "_NET_SUPPORTING_WM_CHECK");
        if (!check || check->empty()) return false;
        const auto own = cardinals((*check)[0], "_NET_SUPPORTING_WM_CHECK");
        return own && !own->empty() && (*own)[0] == (*check)[0];
    });
    // Openbox names itself a little before it manages new windows: one mapped in between stays
    // unmanaged. It is ready once a probe window of ours is in its client list.
    const bool manages = owns && waitUntil(deadlineAfter(windowManagerStartSeconds), [this] { return managesProbe(); });
    if (!manages) failure_ = "openbox did not take over the screen " + display_;
    return manages;
}

// Each call maps a fresh window, since one mapped too early stays unmanaged however long it is
// watched. The short wait per probe leaves time for many tries within the caller's deadline.
bool X11Desktop::managesProbe() {
    const xcb_window_t probe = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, probe, root_, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(connection_, probe);
    xcb_flush(connection_);
    const bool managed = waitUntil(deadlineAfter(0.5), [&] {
        const auto list = clients();
        return std::find(list.begin(), list.end(), probe) != list.end();
    });
    // No flush is needed: the property queries that follow wait for replies, which sends the
    // queued request first.
    xcb_destroy_window(connection_, probe);
    // Gone from the list again before any test looks at it.
    waitUntil(deadlineAfter(2), [&] {
        const auto list = clients();
        return std::find(list.begin(), list.end(), probe) == list.end();
    });
    return managed;
}

ToolProcess* X11Desktop::start(const std::string& program, std::vector<std::string> arguments) {
    if (display_.empty()) return nullptr;
    auto process = ToolProcess::program(program, std::move(arguments), {{"DISPLAY", display_}});
    if (!process->started()) return nullptr;
    // The vector holds pointers, so the returned address survives its growth. It is valid until
    // stop() or the desktop's end.
    processes_.push_back(std::move(process));
    return processes_.back().get();
}

ToolProcess* X11Desktop::startTestClient(std::vector<std::string> arguments) {
    return start(OVRA_X11_TEST_CLIENT, std::move(arguments));
}

void X11Desktop::stop(ToolProcess* process, double seconds) {
    for (auto entry = processes_.begin(); entry != processes_.end(); ++entry) {
        // A pointer that is not in the list, null included, is ignored.
        if (entry->get() != process) continue;
        askToEnd(*process);
        process->finish(seconds);
        // Destroys the process object, so the caller's pointer is dead from here on. The iterator
        // is invalid as well, hence the return at once.
        processes_.erase(entry);
        return;
    }
}

X11Desktop::Deadline X11Desktop::deadlineAfter(double seconds) {
    // The steady clock keeps deadlines right when the system time is changed. The cast is needed
    // because fractional seconds don't convert implicitly to the clock's whole ticks.
    return std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

bool X11Desktop::waitUntil(Deadline deadline, const std::function<bool()>& predicate,
                           const std::function<void()>& step) {
    for (;;) {
        // Asked before the clock is read, so the predicate runs at least once, and once more after
        // the last step. The deadline doesn't interrupt a running predicate or step, so the wait
        // can overrun by their length.
        if (predicate()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        if (step) step();
        else std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

xcb_atom_t X11Desktop::atom(const std::string& name) {
    // The zero lets the server create an atom for a name it doesn't know yet, so XCB_ATOM_NONE
    // means that the request failed.
    auto reply = owned(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
        nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::optional<std::vector<std::uint8_t>> X11Desktop::property(xcb_window_t window, const std::string& name,
                                                              std::uint8_t* format) {
    if (!connection_) return std::nullopt;
    // The length counts 4-byte units, so up to 4 MiB are read and anything beyond is cut off.
    auto reply = owned(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20),
        nullptr));
    // A type of none means that the window lacks the property. One that exists but is empty gives
    // an empty vector instead.
    if (!reply || reply->type == XCB_ATOM_NONE) return std::nullopt;
    if (format) *format = reply->format;
    const auto* bytes = static_cast<const std::uint8_t*>(xcb_get_property_value(reply.get()));
    const auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply.get()));
    return std::vector<std::uint8_t>(bytes, bytes + length);
}

std::optional<std::vector<std::uint32_t>> X11Desktop::cardinals(xcb_window_t window, const std::string& name) {
    std::uint8_t format = 0;
    auto bytes = property(window, name, &format);
    // Only the format is checked, not the type, so this also reads window lists and single window
    // ids.
    if (!bytes || format != 32) return std::nullopt;
    std::vector<std::uint32_t> values(bytes->size() / 4);
    if (!values.empty()) std::memcpy(values.data(), bytes->data(), values.size() * 4);
    return values;
}

std::optional<std::string> X11Desktop::text(xcb_window_t window, const std::string& name) {
    auto bytes = property(window, name);
    if (!bytes) return std::nullopt;
    // Built from the full length, so NULs inside survive; clientOfClass() relies on that.
    return std::string(bytes->begin(), bytes->end());
}

std::vector<xcb_window_t> X11Desktop::clients() {
    auto list = cardinals(root_, "_NET_CLIENT_LIST");
    return list ? std::vector<xcb_window_t>(list->begin(), list->end()) : std::vector<xcb_window_t>{};
}

std::optional<xcb_window_t> X11Desktop::clientOfClass(const std::string& name) {
    for (xcb_window_t window : clients()) {
        const auto wmClass = text(window, "WM_CLASS");
        if (!wmClass) continue;
        // Two strings, each ended by a NUL: the instance, then the class.
        const std::string instance = wmClass->c_str();
        // For "xterm", NUL, "XTerm", NUL the size is 12 and the instance has 5 characters, so the
        // class starts at offset 6. Without a NUL both sizes are equal and the class stays empty,
        // which avoids reading past the end.
        const std::string className = wmClass->size() > instance.size() ? wmClass->c_str() + instance.size() + 1 : "";
        if (instance == name || className == name) return window;
    }
    return std::nullopt;
}

std::optional<xcb_window_t> X11Desktop::clientOfProcess(pid_t pid) {
    for (xcb_window_t window : clients()) {
        const auto value = cardinals(window, "_NET_WM_PID");
        // Clients that don't set the property are passed over. With several windows of one
        // process, the first in list order is taken.
        if (value && !value->empty() && static_cast<pid_t>((*value)[0]) == pid) return window;
    }
    return std::nullopt;
}

}  // namespace ovra::test

namespace ovra::test {

void X11Desktop::askWindowManager(xcb_window_t window, const std::string& type, std::vector<std::uint32_t> data) {
    xcb_client_message_event_t message;
    // The whole event goes over the wire, so fields not set below are sent as zero.
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom(type);
    // The message carries exactly five values: {1, 2} becomes {1, 2, 0, 0, 0}, and any beyond the
    // fifth are dropped. The copy below relies on this size.
    data.resize(5);
    std::memcpy(message.data.data32, data.data(), 5 * sizeof(std::uint32_t));
    // With these masks the event reaches the clients that selected substructure events on the
    // root, which a window manager does.
    xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    // No reply is awaited, so without the flush the message could stay in the buffer. The effect
    // comes later, and a caller has to wait for it.
    xcb_flush(connection_);
}

}  // namespace ovra::test
