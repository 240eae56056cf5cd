// What a person sees of Ovra on a real X desktop: the focus border, dimming, a tab bar, the
// minimap and the overview with live thumbnails over windows painted in known colours, with
// xcompmgr compositing; the status item in a real tray (trayer). Every step is a screenshot
// read from the X server and written as a PNG under test-output/pictures.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <map>
#include <thread>

#include "X11Application/OvraOnX11Test.hpp"

namespace ovra::test {
namespace {

constexpr std::uint32_t red = 0xCC2222, green = 0x22AA44, blue = 0x2244CC, yellow = 0xDDBB11;

int channel(std::uint32_t colour, int shift) { return static_cast<int>((colour >> shift) & 0xFF); }
// Each channel at most `share` of the original's, so a dimmed pixel counts and an untouched one does not.
bool isDarkened(std::uint32_t shown, std::uint32_t original, double share) {
    for (int shift : {0, 8, 16}) {
        if (channel(original, shift) > 40 && channel(shown, shift) > channel(original, shift) * share) return false;
    }
    return shown != 0;
}

// The smallest rectangle holding every pixel of exactly this colour; none without one.
std::optional<Rect> areaOf(const Screenshot& shot, std::uint32_t colour) {
    int left = shot.image.width(), top = shot.image.height(), right = -1, bottom = -1;
    for (int y = 0; y < shot.image.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(shot.image.constScanLine(y));
        for (int x = 0; x < shot.image.width(); ++x) {
            if ((row[x] & 0xFFFFFF) != colour) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return std::nullopt;
    return Rect(left, top, right - left + 1, bottom - top + 1);
}

class X11SurfacesTests : public OvraOnX11Test {
protected:
    // A test client painted `colour`, remembered by its title.
    xcb_window_t client(const std::string& title, std::uint32_t colour) {
        const Client started = startTestClient(title, colour);
        processes[title] = started.process;
        return started.window;
    }

    // The keyboard focus is on a window of ours: an override-redirect window, which only Ovra makes here.
    bool focusIsOurs() {
        xcb_connection_t* connection = desktop.connection();
        auto* focus = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
        const xcb_window_t window = focus ? focus->focus : xcb_window_t{XCB_WINDOW_NONE};
        std::free(focus);
        auto* attributes =
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
        const bool ours = attributes && attributes->override_redirect;
        std::free(attributes);
        return ours;
    }

    // A full-screen window of ours is shown: the overview's panel.
    bool overviewIsShown() {
        xcb_connection_t* connection = desktop.connection();
        auto* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, desktop.root()), nullptr);
        if (!tree) return false;
        bool shown = false;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int index = 0; index < xcb_query_tree_children_length(tree) && !shown; ++index) {
            auto* attributes = xcb_get_window_attributes_reply(
                connection, xcb_get_window_attributes(connection, children[index]), nullptr);
            const auto rect = rectOf(children[index]);
            shown = attributes && attributes->override_redirect && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                    rect && rect->width() == 1280 && rect->height() == 800;
            std::free(attributes);
        }
        std::free(tree);
        return shown;
    }

    bool isManaged(xcb_window_t window) {
        const auto clients = desktop.clients();
        return std::find(clients.begin(), clients.end(), window) != clients.end();
    }

    void key(const std::string& keys) { run("xdotool", {"key", keys}); }

    bool compositorRuns() {
        xcb_connection_t* connection = desktop.connection();
        auto* reply = xcb_get_selection_owner_reply(
            connection, xcb_get_selection_owner(connection, desktop.atom("_NET_WM_CM_S0")), nullptr);
        const bool owned = reply && reply->owner != XCB_NONE;
        std::free(reply);
        return owned;
    }

    // What the log says of the tray, for a failure's message.
    std::string trayLog() {
        std::string lines;
        for (const auto& line : user.logMessages()) {
            if (line.find("tray") != std::string::npos) lines += line + "\n";
        }
        return lines;
    }

    std::map<std::string, ToolProcess*> processes;
};

TEST_F(X11SurfacesTests, OverlaysAndTheOverviewOverRealWindows) {
    ToolProcess* compositor = desktop.start("xcompmgr");
    ASSERT_TRUE(compositor);
    ASSERT_TRUE(waitFor([&] { return compositorRuns(); }, 5));
    const std::map<std::string, std::uint32_t> colours = {
        {"red", red}, {"green", green}, {"blue", blue}, {"yellow", yellow}};
    std::map<std::string, xcb_window_t> windows;
    for (const auto& [title, colour] : colours) windows[title] = client(title, colour);
    startOvra({{"focusBorderEnabled", true}, {"focusBorderWidth", 6}, {"dimmingEnabled", true},
               {"dimmingOpacity", 0.5}});
    ASSERT_TRUE(user.layoutWhen(port, [](const Json& layout) {
        std::size_t columns = 0;
        for (const auto& display : layout["displays"]) {
            for (const auto& strip : display["strips"]) columns += strip["columns"].size();
        }
        return columns == 4;
    })) << ovra->errors;
    command("focus-first");
    pause(1);

    // The focused window keeps its colour with the border just outside it; its neighbours are dimmed.
    const xcb_window_t focused = activeWindow();
    std::string focusedTitle, neighbourTitle;
    for (const auto& [title, window] : windows) {
        if (window == focused) focusedTitle = title;
        else if (auto rect = rectOf(window); rect && rect->minX() > 0 && rect->maxX() < 1280) neighbourTitle = title;
    }
    ASSERT_FALSE(focusedTitle.empty());
    ASSERT_FALSE(neighbourTitle.empty());
    const Rect focusedRect = *rectOf(focused);
    const Rect neighbourRect = *rectOf(windows[neighbourTitle]);
    const Screenshot dimmed = screenshot("x11-focus-border-and-dimming");
    EXPECT_EQ(dimmed.at(focusedRect.midX(), focusedRect.midY()), colours.at(focusedTitle));
    EXPECT_TRUE(isDarkened(dimmed.at(neighbourRect.midX(), neighbourRect.midY()), colours.at(neighbourTitle), 0.7))
        << std::hex << dimmed.at(neighbourRect.midX(), neighbourRect.midY());
    EXPECT_EQ(user.count("No system tray runs: the status item is not shown; ovra, MCP and the hot keys still work"), 1u)
        << trayLog();

    // A tabbed column gets a tab bar above its window.
    command("stack-into-right-column");
    command("toggle-tabbed-column");
    pause(1);
    const Screenshot tabbed = screenshot("x11-tab-bar");
    const Rect tabbedRect = *rectOf(activeWindow());
    const std::uint32_t aboveTabbed = tabbed.at(tabbedRect.midX(), tabbedRect.minY() - 12);
    for (const auto& [title, colour] : colours) EXPECT_NE(aboveTabbed, colour) << title;
    EXPECT_NE(aboveTabbed, dimmed.at(tabbedRect.midX(), tabbedRect.minY() - 12));

    // Scrolling the strip shows the minimap for a moment.
    command("focus-last");
    pause(0.3);
    screenshot("x11-minimap");

    // The overview covers the screen; the windows' colours it shows come from their thumbnails.
    command("toggle-overview");
    pause(1.5);
    const Screenshot overview = screenshot("x11-overview");
    EXPECT_TRUE(focusIsOurs()) << "the overview does not have the keyboard focus";
    // Three tiles: the tabbed column shows its selected tab only.
    int shownColours = 0;
    for (const auto& [title, colour] : colours) shownColours += overview.count(colour) > 400;
    EXPECT_EQ(shownColours, 3);
    EXPECT_LT(overview.count(colours.at(focusedTitle)), dimmed.count(colours.at(focusedTitle)) / 2);

    // Escape closes it, taken by the overview's keyboard focus.
    key("Escape");
    pause(1);
    const Screenshot closed = screenshot("x11-overview-closed");
    EXPECT_FALSE(focusIsOurs());
    EXPECT_NE(closed.at(640, 400), overview.at(640, 400));

    // The compositing manager goes while dimming is shown: dimming turns off, no black veils stay.
    desktop.stop(compositor);
    pause(1.5);
    const Screenshot opaque = screenshot("x11-dimming-without-compositor");
    const Rect shownNeighbour = *rectOf(windows[neighbourTitle]);
    if (shownNeighbour.minX() >= 0 && shownNeighbour.maxX() <= 1280) {
        EXPECT_EQ(opaque.at(shownNeighbour.midX(), shownNeighbour.midY()), colours.at(neighbourTitle));
    }
    EXPECT_EQ(user.count("Dimming is off: no compositing manager runs to show translucent windows"), 1u);

    // A window that goes while the overview shows it: the other thumbnails stay, Ovra runs on.
    command("toggle-overview");
    pause(1.5);
    desktop.stop(processes["green"]);
    pause(1);
    const Screenshot gone = screenshot("x11-overview-window-gone");
    int stillShown = 0;
    for (const auto& [title, colour] : colours) stillShown += title != "green" && gone.count(colour) > 400;
    EXPECT_GE(stillShown, 2);
    EXPECT_TRUE(ApplicationUser::callTool(port, "get_layout")) << "Ovra no longer answers";
}

TEST_F(X11SurfacesTests, DimmingComesWhenACompositingManagerStartsAfterOvra) {
    const std::map<std::string, std::uint32_t> colours = {{"red", red}, {"green", green}, {"blue", blue}};
    std::map<std::string, xcb_window_t> windows;
    for (const auto& [title, colour] : colours) windows[title] = client(title, colour);
    startOvra({{"dimmingEnabled", true}, {"dimmingOpacity", 0.5}});
    ASSERT_TRUE(waitFor([&] { return columnTitles().size() == 3; }));
    command("focus-first");
    pause(1);
    // A neighbour on the screen, beside the focused window.
    std::string neighbour;
    for (const auto& [title, window] : windows) {
        auto rect = rectOf(window);
        if (window != activeWindow() && rect && rect->minX() > 0 && rect->maxX() < 1280) neighbour = title;
    }
    ASSERT_FALSE(neighbour.empty());
    const Rect shown = *rectOf(windows[neighbour]);
    EXPECT_EQ(screenshot("x11-dimming-before-the-compositor").at(shown.midX(), shown.midY()), colours.at(neighbour));
    EXPECT_TRUE(user.waitForLog("Dimming is off: no compositing manager runs to show translucent windows"));

    // The veils made meanwhile become translucent: the neighbour is dimmed, not hidden.
    ToolProcess* compositor = desktop.start("xcompmgr");
    ASSERT_TRUE(compositor);
    Screenshot dimmed;
    EXPECT_TRUE(waitFor([&] {
        dimmed = screenshot("x11-dimming-after-the-compositor-came");
        return isDarkened(dimmed.at(shown.midX(), shown.midY()), colours.at(neighbour), 0.7);
    }, 5)) << std::hex << dimmed.at(shown.midX(), shown.midY());
    EXPECT_NE(dimmed.at(shown.midX(), shown.midY()), 0u) << "a black veil";
    const Rect focused = *rectOf(activeWindow());
    for (const auto& [title, window] : windows) {
        if (window != activeWindow()) continue;
        EXPECT_EQ(dimmed.at(focused.midX(), focused.midY()), colours.at(title)) << "the focused window is dimmed";
    }
}

TEST_F(X11SurfacesTests, TheOverviewKeepsTheKeyboardWhenAWindowClosesUnderIt) {
    std::map<std::string, Client> xterms;
    for (const std::string title : {"one", "two", "three"}) xterms[title] = startXterm(title);
    startOvra();
    std::vector<xcb_window_t> columns;
    ASSERT_TRUE(waitFor([&] {
        columns.clear();
        const auto layout = ApplicationUser::callTool(port, "get_layout");
        if (!layout) return false;
        for (const auto& strip : (*layout)["displays"][0]["strips"]) {
            for (const auto& column : strip["columns"]) {
                columns.push_back(xterms[column["windows"][0]["title"].get<std::string>()].window);
            }
        }
        return columns.size() == 3;
    }));
    command("focus-first");
    ASSERT_TRUE(waitFor([&] { return activeWindow() == columns[0]; }));

    command("toggle-overview");
    ASSERT_TRUE(waitFor([&] { return overviewIsShown(); }));
    // The active xterm is killed: openbox gives the focus to another of its windows.
    for (auto& [title, xterm] : xterms) {
        if (xterm.window == columns[0]) desktop.stop(xterm.process);
    }
    ASSERT_TRUE(waitFor([&] { return !isManaged(columns[0]); }));
    pause(0.5);
    screenshot("x11-overview-after-a-window-closed");
    EXPECT_FALSE(focusIsOurs()) << "openbox no longer moves the focus when a window closes";

    // The overview still takes the keys: "l" selects the next column, Return chooses it. The
    // column chosen is the one openbox did not give the focus to.
    const bool fellBackOnSecond = activeWindow() == columns[1];
    if (fellBackOnSecond) {
        run("xdotool", {"key", "l", "l", "Return"});
    } else {
        run("xdotool", {"key", "l", "Return"});
    }
    EXPECT_TRUE(waitFor([&] { return !overviewIsShown(); }, 5)) << "Return did not reach the overview";
    const xcb_window_t chosen = fellBackOnSecond ? columns[2] : columns[1];
    EXPECT_TRUE(waitFor([&] { return activeWindow() == chosen; }, 5)) << "the chosen window is not active";

    // Opened by its hot key: after the active window closed under it, the hot key still closes
    // it and Escape still reaches it.
    key("ctrl+alt+o");
    ASSERT_TRUE(waitFor([&] { return overviewIsShown(); }));
    for (auto& [title, xterm] : xterms) {
        if (xterm.window == chosen) desktop.stop(xterm.process);
    }
    ASSERT_TRUE(waitFor([&] { return !isManaged(chosen); }));
    pause(0.5);
    key("ctrl+alt+o");
    EXPECT_TRUE(waitFor([&] { return !overviewIsShown(); }, 5)) << "the hot key did not reach Ovra";
    key("ctrl+alt+o");
    ASSERT_TRUE(waitFor([&] { return overviewIsShown(); }));
    key("Escape");
    EXPECT_TRUE(waitFor([&] { return !overviewIsShown(); }, 5)) << "Escape did not reach the overview";
    EXPECT_FALSE(focusIsOurs());
}

TEST_F(X11SurfacesTests, AColumnDraggedInTheOverviewMovesInTheStrip) {
    const std::map<std::string, std::uint32_t> colours = {{"red", red}, {"green", green}, {"blue", blue}};
    for (const auto& [title, colour] : colours) client(title, colour);
    startOvra();
    std::vector<std::string> before;
    ASSERT_TRUE(waitFor([&] { return (before = columnTitles()).size() == 3; }));
    command("toggle-overview");
    ASSERT_TRUE(waitFor([&] { return overviewIsShown(); }));
    // The thumbnails have come (each column's colour is shown, smaller than the window) and
    // the overview has settled: two screenshots in a row are the same.
    Screenshot shown, previous;
    ASSERT_TRUE(waitFor([&] {
        previous = shown;
        shown = screenshot("x11-overview-before-drag");
        return shown.image == previous.image && std::all_of(colours.begin(), colours.end(), [&](const auto& entry) {
                   const auto area = areaOf(shown, entry.second);
                   return area && area->width() > 100 && area->height() < 600;
               });
    }, 10));
    const Rect first = *areaOf(shown, colours.at(before[0]));
    const Rect last = *areaOf(shown, colours.at(before[2]));

    // The first column's thumbnail is pressed, dragged past the last column and let go there.
    const auto at = [](double value) { return std::to_string(static_cast<int>(value)); };
    run("xdotool", {"mousemove", at(first.midX()), at(first.midY()), "mousedown", "1"});
    for (double x = first.midX(); x < last.maxX() + 20; x += 40) {
        run("xdotool", {"mousemove", at(x), at(first.midY())});
    }
    run("xdotool", {"mousemove", at(last.maxX() + 20), at(first.midY()), "mouseup", "1"});

    const std::vector<std::string> expected = {before[1], before[2], before[0]};
    EXPECT_TRUE(waitFor([&] { return columnTitles() == expected; }, 10))
        << "the strip's order did not change; the log:\n" << [&] {
               std::string lines;
               for (const auto& line : user.logMessages()) lines += line + "\n";
               return lines;
           }();
    pause(0.5);
    const Screenshot dropped = screenshot("x11-overview-after-drag");
    EXPECT_TRUE(overviewIsShown()) << "the overview stays open after a drop";
    // The picture shows the new order too: the dragged column's thumbnail is now the last.
    const auto draggedArea = areaOf(dropped, colours.at(before[0]));
    const auto secondArea = areaOf(dropped, colours.at(before[1]));
    const auto thirdArea = areaOf(dropped, colours.at(before[2]));
    ASSERT_TRUE(draggedArea && secondArea && thirdArea);
    EXPECT_LT(secondArea->midX(), thirdArea->midX());
    EXPECT_LT(thirdArea->midX(), draggedArea->midX());
    // Within a selection border.
    EXPECT_LE(std::abs(secondArea->minX() - first.minX()), 4) << "the other columns are packed from the row's start";
    key("Escape");
    EXPECT_TRUE(waitFor([&] { return !overviewIsShown(); }, 5));
}

TEST_F(X11SurfacesTests, TheStatusItemLivesInTheTrayAndComesBackWithIt) {
    ToolProcess* tray = desktop.start("trayer", {"--edge", "top", "--align", "right", "--widthtype", "request"});
    ASSERT_TRUE(tray);
    startOvra(Json::object());
    const std::string shown = "The status item is shown in the system tray";
    ASSERT_TRUE(user.waitForLog(shown)) << ovra->errors;
    std::vector<xcb_window_t> icons;
    ASSERT_TRUE(waitFor([&] { return !(icons = windowsWith("_XEMBED_INFO")).empty(); }));
    const Rect icon = *rectOf(icons.front());

    ToolProcess* click = desktop.start("xdotool", {"mousemove", std::to_string(int(icon.midX())),
                                                   std::to_string(int(icon.midY())), "click", "1"});
    ASSERT_TRUE(click);
    click->finish(5);
    std::vector<xcb_window_t> menus;
    EXPECT_TRUE(waitFor([&] {
        for (xcb_window_t window : windowsWith("_NET_WM_WINDOW_TYPE")) {
            auto rect = rectOf(window);
            // The status menu: tall, with every group of window actions.
            if (rect && rect->height() > 400 && rect->width() > 150 && desktop.text(window, "WM_CLASS")) {
                menus.push_back(window);
            }
        }
        return !menus.empty();
    }, 5));
    screenshot("x11-status-menu");
    desktop.start("xdotool", {"key", "Escape"})->finish(5);

    // The tray goes and comes back: the icon comes back with it.
    desktop.stop(tray);
    EXPECT_TRUE(waitFor([&] { return windowsWith("_XEMBED_INFO").empty(); }, 5));
    EXPECT_TRUE(user.waitForLog("No system tray runs: the status item is not shown; ovra, MCP and the hot keys still work"))
        << trayLog();
    ASSERT_TRUE(desktop.start("trayer", {"--edge", "top", "--align", "right", "--widthtype", "request"}));
    EXPECT_TRUE(user.waitForLog(shown, 2)) << trayLog();
    EXPECT_TRUE(waitFor([&] { return !windowsWith("_XEMBED_INFO").empty(); }, 10));
    screenshot("x11-status-item-back");
    EXPECT_TRUE(ApplicationUser::callTool(port, "get_layout")) << "Ovra no longer answers";
}

}  // namespace
}  // namespace ovra::test
