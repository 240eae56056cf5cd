// What a person sees of Ovra on a real X desktop: the focus border, dimming, a tab bar, the
// minimap and the overview with live thumbnails over windows painted in known colours, with
// xcompmgr compositing; the status item in a real tray (trayer). Every step is a screenshot
// read from the X server and written as a PNG under test-output/pictures.
#include <gtest/gtest.h>
#include <signal.h>

#include <QImage>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>

#include "Foundation/Geometry.hpp"
#include "Support/ApplicationUser.hpp"
#include "X11/Support/X11Desktop.hpp"

namespace ovra::test {
namespace {

constexpr std::uint32_t red = 0xCC2222, green = 0x22AA44, blue = 0x2244CC, yellow = 0xDDBB11;

// A screenshot of the whole screen, read with GetImage.
struct Screenshot {
    QImage image;

    std::uint32_t at(int x, int y) const { return image.pixel(x, y) & 0xFFFFFF; }
    // How many pixels show exactly this colour.
    int count(std::uint32_t colour) const {
        int found = 0;
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) found += (row[x] & 0xFFFFFF) == colour;
        }
        return found;
    }
};

int channel(std::uint32_t colour, int shift) { return static_cast<int>((colour >> shift) & 0xFF); }
// Each channel at most `share` of the original's, so a dimmed pixel counts and an untouched one does not.
bool isDarkened(std::uint32_t shown, std::uint32_t original, double share) {
    for (int shift : {0, 8, 16}) {
        if (channel(original, shift) > 40 && channel(shown, shift) > channel(original, shift) * share) return false;
    }
    return shown != 0;
}

class X11SurfacesTests : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(desktop.isReady()) << desktop.failure();
        user.environment["DISPLAY"] = desktop.display();
        user.environment["WAYLAND_DISPLAY"] = "";
        user.environment["XDG_SESSION_TYPE"] = "x11";
    }

    void TearDown() override {
        if (ovra && ovra->started()) {
            ::kill(ovra->pid(), SIGTERM);
            ovra->finish(20);
        }
    }

    void startOvra(Json settings) {
        settings["hasCompletedGuidedStart"] = true;
        settings["animationsEnabled"] = false;
        port = user.enableModelContextServer(settings);
        ovra = ToolProcess::program(OVRA_APPLICATION, {"--desktop=x11"}, user.environment);
        ASSERT_TRUE(ovra->started());
        ASSERT_TRUE(user.waitForLog("Engine started")) << ovra->errors;
    }

    // A test client painted `colour`, once openbox manages it.
    xcb_window_t client(const std::string& title, std::uint32_t colour) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%06x", colour);
        ToolProcess* process =
            desktop.startTestClient({"--title", title, "--colour", hex, "--size", "500x400", "--position", "100,100"});
        EXPECT_TRUE(process);
        std::optional<xcb_window_t> window;
        waitFor([&] { return process && (window = desktop.clientOfProcess(process->pid())).has_value(); });
        EXPECT_TRUE(window) << title;
        processes[title] = process;
        return window.value_or(xcb_window_t{XCB_WINDOW_NONE});
    }

    void command(const std::string& name) { EXPECT_EQ(user.runTool(name), 0) << name; }

    bool waitFor(const std::function<bool()>& condition, double seconds = 15) {
        return X11Desktop::waitUntil(X11Desktop::deadlineAfter(seconds), condition,
                                     [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    }
    static void pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

    Screenshot screenshot(const std::string& name) {
        xcb_connection_t* connection = desktop.connection();
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        auto* reply = xcb_get_image_reply(connection,
                                          xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, desktop.root(), 0, 0,
                                                        screen->width_in_pixels, screen->height_in_pixels, ~0u),
                                          nullptr);
        Screenshot shot{QImage(screen->width_in_pixels, screen->height_in_pixels, QImage::Format_RGB32)};
        if (reply && xcb_get_image_data_length(reply) >= int(shot.image.sizeInBytes())) {
            std::memcpy(shot.image.bits(), xcb_get_image_data(reply), shot.image.sizeInBytes());
        }
        std::free(reply);
        const auto folder = std::filesystem::path(OVRA_TEST_OUTPUT_DIR) / "pictures";
        std::filesystem::create_directories(folder);
        shot.image.save(QString::fromStdString((folder / (name + ".png")).string()), "PNG");
        return shot;
    }

    // The client's rectangle in root coordinates.
    std::optional<Rect> rectOf(xcb_window_t window) {
        xcb_connection_t* connection = desktop.connection();
        auto* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
        auto* origin = xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, window, desktop.root(), 0, 0), nullptr);
        std::optional<Rect> rect;
        if (geometry && origin) rect = Rect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        std::free(geometry);
        std::free(origin);
        return rect;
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

    bool compositorRuns() {
        xcb_connection_t* connection = desktop.connection();
        auto* reply = xcb_get_selection_owner_reply(
            connection, xcb_get_selection_owner(connection, desktop.atom("_NET_WM_CM_S0")), nullptr);
        const bool owned = reply && reply->owner != XCB_NONE;
        std::free(reply);
        return owned;
    }

    xcb_window_t activeWindow() {
        const auto active = desktop.cardinals(desktop.root(), "_NET_ACTIVE_WINDOW");
        return active && !active->empty() ? (*active)[0] : xcb_window_t{XCB_WINDOW_NONE};
    }

    // The mapped windows below the root carrying `property`, depth first.
    std::vector<xcb_window_t> windowsWith(const std::string& property, xcb_window_t parent = XCB_WINDOW_NONE) {
        xcb_connection_t* connection = desktop.connection();
        if (parent == XCB_WINDOW_NONE) parent = desktop.root();
        std::vector<xcb_window_t> found;
        auto* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, parent), nullptr);
        if (!tree) return found;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int index = 0; index < xcb_query_tree_children_length(tree); ++index) {
            auto* attributes = xcb_get_window_attributes_reply(
                connection, xcb_get_window_attributes(connection, children[index]), nullptr);
            const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attributes);
            if (!viewable) continue;
            if (desktop.cardinals(children[index], property)) found.push_back(children[index]);
            for (xcb_window_t inner : windowsWith(property, children[index])) found.push_back(inner);
        }
        std::free(tree);
        return found;
    }

    // What the log says of the tray, for a failure's message.
    std::string trayLog() {
        std::string lines;
        for (const auto& line : user.logMessages()) {
            if (line.find("tray") != std::string::npos) lines += line + "\n";
        }
        return lines;
    }

    X11Desktop desktop{{.width = 1280, .height = 800}};
    ApplicationUser user;
    std::uint16_t port = 0;
    std::unique_ptr<ToolProcess> ovra;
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
    ToolProcess* escape = desktop.start("xdotool", {"key", "Escape"});
    ASSERT_TRUE(escape);
    escape->finish(5);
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
