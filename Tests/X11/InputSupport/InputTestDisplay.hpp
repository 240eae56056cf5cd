#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/ManualRunLoop.hpp"
#include "Platform/X11/X11Connection.hpp"

namespace ovra::test {

// A child program, killed and reaped when it goes, whatever the test did.
class ChildProgram {
public:
    // Standard output goes to a pipe when `captureOutput`, else to /dev/null.
    ChildProgram(std::vector<std::string> arguments, const std::string& display, bool captureOutput = false);
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    bool started() const { return pid_ > 0; }
    // The first line of its output; none after `seconds`.
    std::optional<std::string> readLine(double seconds);
    // Its exit status once it has ended; none while it runs.
    std::optional<int> exitStatus();
    // Its exit status; none when it runs longer than `seconds` (it is then killed).
    std::optional<int> wait(double seconds);

private:
    pid_t pid_ = -1;
    int output_ = -1;
    bool reaped_ = false;
};

// An X server of the test's own (Xvfb on a display number it picks), optionally with openbox
// managing it, and the connection the classes under test use, read on a manual run loop.
class InputTestDisplay {
public:
    enum class WindowManager { none, openbox };

    explicit InputTestDisplay(WindowManager windowManager = WindowManager::none, int desktops = 1);
    ~InputTestDisplay();

    // Empty when everything started; else why not.
    const std::string& failure() const { return failure_; }
    const std::string& display() const { return display_; }
    const std::shared_ptr<x11::X11Connection>& connection() const { return connection_; }
    platform::ManualRunLoop& runLoop() { return runLoop_; }

    // Hands out the X events that arrived until `done` holds; false after `seconds`.
    bool runUntil(const std::function<bool()>& done, double seconds = 5);
    // Hands out the events that arrive within `seconds`.
    void runFor(double seconds);
    // Runs a program against the display to its end; true when it exits with 0.
    bool run(std::vector<std::string> arguments, double seconds = 10);
    // A CARDINAL property's first value.
    std::optional<std::uint32_t> cardinal(xcb_window_t window, std::string_view name);
    // The managed client whose WM_NAME is `title`, once the window manager lists it.
    std::optional<xcb_window_t> waitForClient(const std::string& title, double seconds = 10);
    // The root's children, bottom to top.
    std::vector<xcb_window_t> stacking();
    // The top-level window (the frame) holding `window`.
    xcb_window_t topLevel(xcb_window_t window);
    // The colour on the screen there, 0xRRGGBB.
    std::uint32_t pixel(int x, int y);
    // A program that keeps running until the test ends.
    ChildProgram& start(std::vector<std::string> arguments);

private:
    bool startWindowManager(int desktops);

    std::string display_;
    std::string failure_;
    std::string configurationFolder_;
    std::unique_ptr<ChildProgram> server_;
    std::unique_ptr<ChildProgram> windowManager_;
    std::vector<std::unique_ptr<ChildProgram>> programs_;
    platform::ManualRunLoop runLoop_;
    std::shared_ptr<x11::X11Connection> connection_;
};

}  // namespace ovra::test
