#pragma once

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QImage>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Geometry.hpp"
#include "Support/ApplicationUser.hpp"
#include "X11/Support/X11Desktop.hpp"

namespace ovra::test {

// A screenshot of the whole screen, read from the X server.
struct Screenshot {
    QImage image;

    std::uint32_t at(int x, int y) const { return image.pixel(x, y) & 0xFFFFFF; }
    // How many pixels show exactly this colour.
    int count(std::uint32_t colour) const;
};

// The real Ovra on a desktop of its own (Xvfb and openbox), with a user of its own, and what
// the tests read back from the X server. Ovra is ended when the test ends.
class OvraOnX11Test : public testing::Test {
protected:
    struct Client {
        ToolProcess* process = nullptr;
        xcb_window_t window = XCB_WINDOW_NONE;
    };

    void SetUp() override;
    void TearDown() override;

    // Starts Ovra on the desktop with these stored settings and its MCP server on; unless the
    // settings say otherwise, the guided start is done and nothing is animated.
    void startOvra(Json settings = Json::object());
    // An xterm titled `title` running cat, once openbox manages it.
    Client startXterm(const std::string& title);
    // Our test client, painted `colour` (0xRRGGBB), once openbox manages it.
    Client startTestClient(const std::string& title, std::uint32_t colour, const std::string& size = "500x400");

    // Runs a program on the desktop to its end and expects it to succeed.
    void run(const std::string& program, std::vector<std::string> arguments);
    // `ovra` sends the command.
    void command(const std::string& name);
    bool waitFor(const std::function<bool()>& condition, double seconds = 15);
    static void pause(double seconds);

    // The screen now, also written as test-output/pictures/`name`.png for people to look at.
    Screenshot screenshot(const std::string& name);
    xcb_window_t activeWindow();
    // The titles of the shown strip's columns, left to right (the first window of each), as
    // Ovra's MCP server tells them.
    std::vector<std::string> columnTitles();
    // The mapped windows below `parent` (the root: none) carrying `property`, depth first.
    std::vector<xcb_window_t> windowsWith(const std::string& property, xcb_window_t parent = XCB_WINDOW_NONE);
    // The client window's rectangle in root coordinates.
    std::optional<Rect> rectOf(xcb_window_t window);
    // The same with the window manager's decorations around it.
    std::optional<Rect> frameOf(xcb_window_t window);

    X11Desktop desktop{{.width = 1280, .height = 800}};
    ApplicationUser user;
    std::uint16_t port = 0;
    std::unique_ptr<ToolProcess> ovra;

private:
    Client managed(ToolProcess* process, const std::string& title);
};

}  // namespace ovra::test
