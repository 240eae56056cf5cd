#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/ManualRunLoop.hpp"
#include "Platform/X11/X11Connection.hpp"
#include "X11/Support/X11Desktop.hpp"

namespace ovra::test {

// The test desktop (Xvfb, openbox if asked for) with the connection the classes under test
// use, read on a manual run loop, and what the input tests look at on the screen.
class InputTestDisplay {
public:
    enum class WindowManager { none, openbox };

    explicit InputTestDisplay(WindowManager windowManager = WindowManager::none);
    ~InputTestDisplay();

    // Empty when everything started; else why not.
    const std::string& failure() const { return failure_; }
    const std::string& display() const { return desktop_.display(); }
    const std::shared_ptr<x11::X11Connection>& connection() const { return connection_; }
    platform::ManualRunLoop& runLoop() { return runLoop_; }

    // Hands out the X events that arrived until `done` holds; false after `seconds`.
    bool runUntil(const std::function<bool()>& done, double seconds = 5);
    // Hands out the events that arrive within `seconds`.
    void runFor(double seconds);
    // Runs a program against the display to its end; true when it exits with 0.
    bool run(std::vector<std::string> arguments, double seconds = 10);
    // A program that keeps running until the test ends.
    bool start(const std::string& program, std::vector<std::string> arguments);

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

private:
    X11Desktop desktop_;
    std::string failure_;
    platform::ManualRunLoop runLoop_;
    std::shared_ptr<x11::X11Connection> connection_;
};

}  // namespace ovra::test
