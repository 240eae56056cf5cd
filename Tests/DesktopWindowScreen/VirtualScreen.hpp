#pragma once

#include <QImage>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OvraControl/Support/ToolProcess.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace ovra::test {

// An X screen of its own: Xvfb on a display number it picks itself, its frame buffer read as
// a picture, its windows found and sent keys through xdotool. Told to quit (SIGTERM) when it
// goes.
class VirtualScreen {
public:
    static constexpr int width = 1600;
    static constexpr int height = 1200;

    struct Window {
        std::string id;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    VirtualScreen();
    ~VirtualScreen();
    VirtualScreen(const VirtualScreen&) = delete;
    VirtualScreen& operator=(const VirtualScreen&) = delete;

    bool isRunning() const { return !display_.empty(); }
    // Why the screen or the last call failed, for the test's message; empty after a success.
    const std::string& failure() const { return failure_; }
    // The value of DISPLAY for its clients, such as ":3".
    const std::string& display() const { return display_; }

    // What the screen shows now; null when the frame buffer cannot be read.
    QImage picture();
    // The mapped window whose title contains `title`, if there is one now.
    std::optional<Window> visibleWindow(const std::string& title);
    // Gives the window the keyboard focus, then presses and releases the keys, such as
    // "ctrl+alt+l", as a keyboard would.
    bool pressKeys(const Window& window, const std::string& keys);

private:
    std::optional<std::string> xdotool(std::vector<std::string> arguments);

    TemporaryDirectory frameBuffer_;
    std::unique_ptr<ToolProcess> server_;
    std::string display_;
    std::string failure_;
};

// The picture of an XWD file of 32 bits a pixel, as Xvfb keeps its frame buffer; null for
// anything else.
QImage pictureFromWindowDump(const std::string& bytes);

}  // namespace ovra::test
