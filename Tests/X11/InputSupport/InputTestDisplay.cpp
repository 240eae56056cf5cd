#include "X11/InputSupport/InputTestDisplay.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <thread>

extern char** environ;

namespace ovra::test {
namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point deadlineAfter(double seconds) {
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

int millisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

ChildProgram::ChildProgram(std::vector<std::string> arguments, const std::string& display, bool captureOutput) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        if (std::string_view(*entry).rfind("DISPLAY=", 0) != 0) variables.emplace_back(*entry);
    }
    if (!display.empty()) variables.push_back("DISPLAY=" + display);
    std::vector<char*> argv, envp;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    for (auto& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    int output[2] = {-1, -1};
    if (captureOutput && ::pipe2(output, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (captureOutput) {
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (captureOutput) {
        ::close(output[1]);
        output_ = output[0];
    }
}

ChildProgram::~ChildProgram() {
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, SIGTERM);
        if (!wait(2)) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    if (output_ >= 0) ::close(output_);
}

std::optional<std::string> ChildProgram::readLine(double seconds) {
    const auto deadline = deadlineAfter(seconds);
    std::string line;
    while (output_ >= 0) {
        pollfd descriptor{output_, POLLIN, 0};
        if (::poll(&descriptor, 1, millisecondsLeft(deadline)) <= 0) return std::nullopt;
        char character = 0;
        if (::read(output_, &character, 1) != 1) return std::nullopt;
        if (character == '\n') return line;
        line += character;
    }
    return std::nullopt;
}

std::optional<int> ChildProgram::exitStatus() {
    if (pid_ <= 0 || reaped_) return std::nullopt;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return std::nullopt;
    reaped_ = true;
    // A program killed by a signal did not succeed.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

std::optional<int> ChildProgram::wait(double seconds) {
    if (pid_ <= 0 || reaped_) return std::nullopt;
    const auto deadline = deadlineAfter(seconds);
    while (Clock::now() < deadline) {
        if (auto status = exitStatus()) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    reaped_ = true;
    return std::nullopt;
}

InputTestDisplay::InputTestDisplay(WindowManager windowManager, int desktops) {
    // -displayfd: the server picks a free display number and tells it, so runs never meet.
    server_ = std::make_unique<ChildProgram>(
        std::vector<std::string>{"Xvfb", "-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"}, "",
        true);
    const auto number = server_->started() ? server_->readLine(20) : std::nullopt;
    if (!number || number->empty()) {
        failure_ = "Xvfb did not start";
        return;
    }
    display_ = ":" + *number;
    std::string error;
    connection_ = x11::X11Connection::open(display_, &error);
    if (!connection_) {
        failure_ = error;
        return;
    }
    connection_->attach(runLoop_);
    if (windowManager == WindowManager::openbox && !startWindowManager(desktops)) failure_ = "openbox did not start";
}

InputTestDisplay::~InputTestDisplay() {
    programs_.clear();
    windowManager_.reset();
    connection_.reset();
    server_.reset();
    if (!configurationFolder_.empty()) std::filesystem::remove_all(configurationFolder_);
}

bool InputTestDisplay::startWindowManager(int desktops) {
    // A configuration of its own, so the number of desktops is the test's and not the machine's.
    char folder[] = "/tmp/ovra-openbox-XXXXXX";
    if (!::mkdtemp(folder)) return false;
    configurationFolder_ = folder;
    const std::string configuration = configurationFolder_ + "/rc.xml";
    std::ofstream(configuration) << "<?xml version=\"1.0\"?>\n<openbox_config xmlns=\"http://openbox.org/3.4/rc\">"
                                 << "<desktops><number>" << desktops << "</number></desktops></openbox_config>\n";
    windowManager_ = std::make_unique<ChildProgram>(
        std::vector<std::string>{"openbox", "--sm-disable", "--config-file", configuration}, display_);
    // openbox announces itself with the supporting-check window on the root.
    const xcb_atom_t supporting = connection_->atom("_NET_SUPPORTING_WM_CHECK");
    const bool ready = runUntil([&] {
        auto cookie = xcb_get_property(connection_->raw(), 0, connection_->root(), supporting, XCB_ATOM_WINDOW, 0, 1);
        auto* reply = xcb_get_property_reply(connection_->raw(), cookie, nullptr);
        const bool found = reply && xcb_get_property_value_length(reply) == 4;
        std::free(reply);
        return found;
    }, 10);
    return ready && runUntil([&] {
        return cardinal(connection_->root(), "_NET_NUMBER_OF_DESKTOPS") == static_cast<std::uint32_t>(desktops);
    });
}

std::optional<std::uint32_t> InputTestDisplay::cardinal(xcb_window_t window, std::string_view name) {
    auto cookie = xcb_get_property(connection_->raw(), 0, window, connection_->atom(name), XCB_ATOM_CARDINAL, 0, 1);
    auto* reply = xcb_get_property_reply(connection_->raw(), cookie, nullptr);
    std::optional<std::uint32_t> value;
    if (reply && xcb_get_property_value_length(reply) == 4) {
        value = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    }
    std::free(reply);
    return value;
}

std::optional<xcb_window_t> InputTestDisplay::waitForClient(const std::string& title, double seconds) {
    xcb_connection_t* raw = connection_->raw();
    std::optional<xcb_window_t> found;
    runUntil([&] {
        auto cookie = xcb_get_property(raw, 0, connection_->root(), connection_->atom("_NET_CLIENT_LIST"),
                                       XCB_ATOM_WINDOW, 0, 1024);
        auto* reply = xcb_get_property_reply(raw, cookie, nullptr);
        if (!reply) return false;
        const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / 4;
        for (int index = 0; index < count && !found; ++index) {
            auto* name = xcb_get_property_reply(
                raw, xcb_get_property(raw, 0, windows[index], XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                nullptr);
            if (name && std::string(static_cast<const char*>(xcb_get_property_value(name)),
                                    static_cast<std::size_t>(xcb_get_property_value_length(name))) == title) {
                found = windows[index];
            }
            std::free(name);
        }
        std::free(reply);
        return found.has_value();
    }, seconds);
    return found;
}

std::vector<xcb_window_t> InputTestDisplay::stacking() {
    auto* reply = xcb_query_tree_reply(connection_->raw(), xcb_query_tree(connection_->raw(), connection_->root()),
                                       nullptr);
    std::vector<xcb_window_t> children;
    if (!reply) return children;
    const auto* windows = xcb_query_tree_children(reply);
    children.assign(windows, windows + xcb_query_tree_children_length(reply));
    std::free(reply);
    return children;
}

xcb_window_t InputTestDisplay::topLevel(xcb_window_t window) {
    for (;;) {
        auto* reply = xcb_query_tree_reply(connection_->raw(), xcb_query_tree(connection_->raw(), window), nullptr);
        if (!reply) return XCB_NONE;
        const bool atRoot = reply->parent == reply->root;
        const xcb_window_t parent = reply->parent;
        std::free(reply);
        if (atRoot) return window;
        window = parent;
    }
}

std::uint32_t InputTestDisplay::pixel(int x, int y) {
    auto cookie = xcb_get_image(connection_->raw(), XCB_IMAGE_FORMAT_Z_PIXMAP, connection_->root(),
                                static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 1, 1, 0xFFFFFFFF);
    auto* reply = xcb_get_image_reply(connection_->raw(), cookie, nullptr);
    std::uint32_t value = 0xFFFFFFFF;
    if (reply && xcb_get_image_data_length(reply) >= 4) {
        std::memcpy(&value, xcb_get_image_data(reply), 4);
        value &= 0xFFFFFF;
    }
    std::free(reply);
    return value;
}

bool InputTestDisplay::runUntil(const std::function<bool()>& done, double seconds) {
    const auto deadline = deadlineAfter(seconds);
    for (;;) {
        runLoop_.runUntilIdle();
        if (done()) return true;
        if (Clock::now() >= deadline) return false;
        pollfd descriptor{xcb_get_file_descriptor(connection_->raw()), POLLIN, 0};
        ::poll(&descriptor, 1, std::min(20, millisecondsLeft(deadline)));
    }
}

void InputTestDisplay::runFor(double seconds) {
    runUntil([] { return false; }, seconds);
}

bool InputTestDisplay::run(std::vector<std::string> arguments, double seconds) {
    ChildProgram program(std::move(arguments), display_);
    if (!program.started()) return false;
    // Events keep flowing while the program runs, as they would in the application.
    const auto deadline = deadlineAfter(seconds);
    std::optional<int> status;
    while (!status && Clock::now() < deadline) {
        runLoop_.runUntilIdle();
        status = program.exitStatus();
        if (!status) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status == 0;
}

ChildProgram& InputTestDisplay::start(std::vector<std::string> arguments) {
    programs_.push_back(std::make_unique<ChildProgram>(std::move(arguments), display_));
    return *programs_.back();
}

}  // namespace ovra::test
