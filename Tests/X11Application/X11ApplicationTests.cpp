// The real Ovra arranging real xterms under openbox on Xvfb. What Ovra did is read back from
// the X server (frames, the active window, desktops), not from Ovra; commands come from
// `ovra`, MCP and key presses sent through XTEST.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "Ovra/Shell/DesktopChoice.hpp"
#include "X11Application/OvraOnX11Test.hpp"

namespace ovra::test {
namespace {

// The defaults the frames are checked against.
constexpr double outerGap = 8;
constexpr double innerGap = 8;

class X11ApplicationTests : public OvraOnX11Test {
protected:
    // An xterm titled `title`: its client window, remembered by its title.
    xcb_window_t startXterm(const std::string& title) {
        const Client xterm = OvraOnX11Test::startXterm(title);
        xterms[xterm.window] = xterm.process;
        titled[title] = xterm.window;
        return xterm.window;
    }

    static std::string describe(const std::optional<Rect>& frame) {
        if (!frame) return "(none)";
        return std::to_string(int(frame->minX())) + "," + std::to_string(int(frame->minY())) + " " +
               std::to_string(int(frame->width())) + "x" + std::to_string(int(frame->height()));
    }

    // The windows (by the xterms' titles) of each column of the strips shown, display by display.
    std::vector<std::vector<std::vector<xcb_window_t>>> shownColumns() {
        std::vector<std::vector<std::vector<xcb_window_t>>> displays;
        auto layout = ApplicationUser::callTool(port, "get_layout");
        if (!layout) return displays;
        for (const auto& display : (*layout)["displays"]) {
            auto& columns = displays.emplace_back();
            for (const auto& strip : display["strips"]) {
                if (!strip["is_shown"].get<bool>()) continue;
                for (const auto& column : strip["columns"]) {
                    auto& windows = columns.emplace_back();
                    for (const auto& window : column["windows"]) windows.push_back(titled[window["title"].get<std::string>()]);
                }
            }
        }
        return displays;
    }

    // The windows lie side by side in this order, the first at the outer gap (or anywhere, when
    // the strip may have scrolled), each next one an inner gap after the last, all of them at
    // the outer gap from the top and bottom.
    enum class FirstColumn { atTheLeftEdge, anywhere };
    bool areColumns(const std::vector<xcb_window_t>& windows, const Rect& area,
                    FirstColumn first = FirstColumn::atTheLeftEdge) {
        std::optional<double> nextX;
        if (first == FirstColumn::atTheLeftEdge) nextX = area.minX() + outerGap;
        for (xcb_window_t window : windows) {
            const auto frame = frameOf(window);
            if (!frame || (nextX && frame->minX() != *nextX) || frame->minY() != area.minY() + outerGap) return false;
            // xterm takes whole character cells: up to one cell short of the height asked.
            if (frame->maxY() > area.maxY() - outerGap || frame->maxY() < area.maxY() - outerGap - 20) return false;
            nextX = frame->maxX() + innerGap;
        }
        return true;
    }

    std::map<xcb_window_t, ToolProcess*> xterms;
    std::map<std::string, xcb_window_t> titled;
};

TEST_F(X11ApplicationTests, XtermsBecomeColumnsThatCommandsAndHotKeysDrive) {
    const xcb_window_t one = startXterm("one"), two = startXterm("two");
    startOvra();
    const Rect screen(0, 0, 1280, 800);
    std::vector<xcb_window_t> order;
    ASSERT_TRUE(waitFor([&] {
        const auto displays = shownColumns();
        if (displays.size() != 1 || displays[0].size() != 2) return false;
        order = {displays[0][0][0], displays[0][1][0]};
        return areColumns(order, screen);
    })) << "frames: " << describe(frameOf(one)) << " " << describe(frameOf(two));
    EXPECT_EQ(std::set<xcb_window_t>(order.begin(), order.end()), (std::set<xcb_window_t>{one, two}));

    // MCP lists the real titles.
    const auto layout = ApplicationUser::callTool(port, "get_layout");
    ASSERT_TRUE(layout);
    std::set<std::string> titles;
    for (const auto& strip : (*layout)["displays"][0]["strips"]) {
        for (const auto& column : strip["columns"]) titles.insert(column["windows"][0]["title"].get<std::string>());
    }
    EXPECT_EQ(titles, (std::set<std::string>{"one", "two"}));

    // `ovra` and a hot key pressed through XTEST move the active window.
    ASSERT_EQ(user.runTool("focus-first"), 0);
    EXPECT_TRUE(waitFor([&] { return activeWindow() == order[0]; }));
    ASSERT_EQ(user.runTool("focus-right"), 0);
    EXPECT_TRUE(waitFor([&] { return activeWindow() == order[1]; }));
    run("xdotool", {"key", "ctrl+alt+h"});
    EXPECT_TRUE(waitFor([&] { return activeWindow() == order[0]; })) << "the focus-left hot key";

    // Cycling the width settles on xterm's resize increment.
    const auto widthBefore = frameOf(order[0])->width();
    ASSERT_EQ(user.runTool("cycle-width"), 0);
    EXPECT_TRUE(waitFor([&] { return frameOf(order[0])->width() != widthBefore && areColumns(order, screen); }));
    xcb_size_hints_t hints{};
    ASSERT_TRUE(xcb_icccm_get_wm_normal_hints_reply(desktop.connection(),
                                                    xcb_icccm_get_wm_normal_hints(desktop.connection(), order[0]),
                                                    &hints, nullptr));
    auto* geometry = xcb_get_geometry_reply(desktop.connection(), xcb_get_geometry(desktop.connection(), order[0]), nullptr);
    ASSERT_TRUE(geometry && hints.width_inc > 1);
    EXPECT_EQ((geometry->width - hints.base_width) % hints.width_inc, 0) << geometry->width;
    std::free(geometry);

    // A new xterm is admitted into the strip; closing it leaves no gap.
    const xcb_window_t three = startXterm("three");
    EXPECT_TRUE(waitFor([&] {
        const auto displays = shownColumns();
        return displays.size() == 1 && displays[0].size() == 3;
    }));
    desktop.stop(xterms[three]);
    EXPECT_TRUE(waitFor([&] {
        const auto displays = shownColumns();
        return displays.size() == 1 && displays[0].size() == 2 && areColumns(order, screen, FirstColumn::anywhere);
    })) << describe(frameOf(order[0])) << " " << describe(frameOf(order[1]));
}

TEST_F(X11ApplicationTests, MinimisingKeepsThePlaceAndDesktopsAreSpaces) {
    startXterm("one");
    startXterm("two");
    startXterm("three");
    startOvra();
    const Rect screen(0, 0, 1280, 800);
    std::vector<std::vector<xcb_window_t>> columns;
    ASSERT_TRUE(waitFor([&] {
        const auto displays = shownColumns();
        if (displays.size() != 1 || displays[0].size() != 3) return false;
        columns = displays[0];
        return true;
    }));
    const xcb_window_t middle = columns[1][0];

    run("xdotool", {"windowminimize", std::to_string(middle)});
    EXPECT_TRUE(waitFor([&] { return shownColumns().at(0).size() == 2; })) << "the minimised window leaves the strip";
    run("xdotool", {"windowactivate", std::to_string(middle)});
    EXPECT_TRUE(waitFor([&] { return shownColumns().at(0) == columns; })) << "and comes back to its column";

    // Another desktop is another Space: its strip is empty, and coming back shows the windows.
    const auto spaceOf = [&] {
        const auto layout = ApplicationUser::callTool(port, "get_layout");
        for (const auto& strip : (*layout)["displays"][0]["strips"]) {
            if (strip["is_shown"].get<bool>()) return strip["space"].get<std::uint64_t>();
        }
        return std::uint64_t{0};
    };
    const auto firstSpace = spaceOf();
    run("xdotool", {"set_desktop", "1"});
    EXPECT_TRUE(waitFor([&] { return spaceOf() != firstSpace && shownColumns().at(0).empty(); }));
    run("xdotool", {"set_desktop", "0"});
    EXPECT_TRUE(waitFor([&] {
        // Two half-width columns fill the screen; the third waits beside it.
        return spaceOf() == firstSpace && shownColumns().at(0) == columns &&
               areColumns({columns[0][0], columns[1][0]}, screen);
    })) << describe(frameOf(columns[0][0])) << " " << describe(frameOf(columns[1][0]));
}

TEST_F(X11ApplicationTests, TwoMonitorsGiveTwoStrips) {
    run("xrandr", {"--setmonitor", "left", "640/169x800/212+0+0", "screen"});
    run("xrandr", {"--setmonitor", "right", "640/169x800/212+640+0", "none"});
    const xcb_window_t one = startXterm("one"), two = startXterm("two");
    run("xdotool", {"windowmove", std::to_string(two), "700", "100"});
    startOvra();
    EXPECT_TRUE(waitFor([&] {
        const auto displays = shownColumns();
        return displays.size() == 2 && displays[0] == std::vector<std::vector<xcb_window_t>>{{one}} &&
               displays[1] == std::vector<std::vector<xcb_window_t>>{{two}} && areColumns({one}, Rect(0, 0, 640, 800)) &&
               areColumns({two}, Rect(640, 0, 640, 800));
    })) << describe(frameOf(one)) << " " << describe(frameOf(two));
}

TEST_F(X11ApplicationTests, KeepsTheArrangementWhenTheWindowManagerIsReplaced) {
    startXterm("one");
    startXterm("two");
    startOvra();
    const Rect screen(0, 0, 1280, 800);
    std::vector<std::vector<xcb_window_t>> columns;
    ASSERT_TRUE(waitFor([&] {
        const auto displays = shownColumns();
        if (displays.size() != 1 || displays[0].size() != 2) return false;
        columns = displays[0];
        return areColumns({columns[0][0], columns[1][0]}, screen);
    }));
    ASSERT_TRUE(desktop.start("openbox", {"--replace", "--sm-disable"}));
    // The new manager reparents every window into frames of its own and places them anew.
    EXPECT_TRUE(waitFor([&] {
        return shownColumns() == std::vector<std::vector<std::vector<xcb_window_t>>>{columns} &&
               areColumns({columns[0][0], columns[1][0]}, screen);
    }, 30)) << describe(frameOf(columns[0][0])) << " " << describe(frameOf(columns[1][0]));
}

TEST_F(X11ApplicationTests, QuitsInOrderWhenTheXServerGoes) {
    // Qt's own connection breaks too, and Qt ends the process with exit(1) while fontconfig
    // still holds its caches, which the leak checker would report as ours.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    user.environment["ASAN_OPTIONS"] = std::string(sanitizer ? sanitizer : "") + ":detect_leaks=0";
    startXterm("one");
    startOvra();
    ASSERT_TRUE(waitFor([&] { return shownColumns().size() == 1; }));
    // The server at the other end of the desktop's own connection.
    ucred peer{};
    socklen_t length = sizeof peer;
    ASSERT_EQ(::getsockopt(xcb_get_file_descriptor(desktop.connection()), SOL_SOCKET, SO_PEERCRED, &peer, &length), 0);
    ASSERT_GT(peer.pid, 0);
    ::kill(peer.pid, SIGKILL);

    const auto status = ovra->finish(20);
    ASSERT_TRUE(status) << "Ovra did not exit: " << ovra->errors;
    EXPECT_NE(*status, 0);
    EXPECT_NE(ovra->errors.find("The connection to the X server was lost; Ovra quits"), std::string::npos) << ovra->errors;
    const auto messages = user.logMessages();
    const auto lost = std::find(messages.begin(), messages.end(), "The connection to the X server was lost; Ovra quits");
    ASSERT_NE(lost, messages.end());
    // Stopping the engine archives the layout.
    EXPECT_NE(std::find(lost, messages.end(), "Engine stopped"), messages.end());
    EXPECT_TRUE(std::filesystem::exists(user.home.path() / "data" / "Ovra" / "layout.json"));
}

TEST(X11DesktopChoiceTests, FindsTheWindowManagerOrItsAbsenceOnARealServer) {
    using Outcome = DesktopChoice::X11Probe::Outcome;
    X11Desktop managed;
    ASSERT_TRUE(managed.isReady()) << managed.failure();
    const auto found = DesktopChoice::probeX11(managed.display());
    EXPECT_EQ(found.outcome, Outcome::windowManager);
    EXPECT_EQ(found.windowManagerName, "Openbox");

    X11Desktop bare({.startsWindowManager = false});
    ASSERT_TRUE(bare.isReady()) << bare.failure();
    EXPECT_EQ(DesktopChoice::probeX11(bare.display()).outcome, Outcome::noWindowManager);
    EXPECT_EQ(DesktopChoice::probeX11(":9999").outcome, Outcome::noServer);

    // Without a window manager Ovra runs the simulated desktop and says why.
    ApplicationUser user;
    user.environment["DISPLAY"] = bare.display();
    user.environment["WAYLAND_DISPLAY"] = "";
    auto ovra = ToolProcess::program(OVRA_APPLICATION, {}, user.environment);
    ASSERT_TRUE(user.waitForLog("Engine started"));
    ::kill(ovra->pid(), SIGTERM);
    EXPECT_EQ(ovra->finish(20), 0);
    EXPECT_NE(ovra->errors.find("Ovra runs the simulated desktop: no EWMH window manager runs on DISPLAY " +
                                bare.display() + ", so nothing keeps window frames and focus"),
              std::string::npos)
        << ovra->errors;
}

}  // namespace
}  // namespace ovra::test
