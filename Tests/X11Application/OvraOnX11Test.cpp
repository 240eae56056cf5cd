/*
 * Runs Ovra as a separate process on a private X desktop and gives tests the means to drive it and
 * observe the result. SetUp points the user's environment at that desktop, startOvra launches the
 * program with it, and TearDown ends the process while the desktop still exists. Clients are
 * handed out once the window manager lists them. Most readings come straight from the X server,
 * while column titles come from Ovra's own server through the port startOvra stores. Since
 * everything happens in other processes, tests poll with waitFor.
 */
#include "X11Application/OvraOnX11Test.hpp"

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

namespace ovra::test {

// Needs 32-bit pixels, which screenshot() provides. The top byte is masked off because it holds no
// colour in that format: 0xFF336699 counts as 0x336699.
int Screenshot::count(std::uint32_t colour) const {
    int found = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) found += (row[x] & 0xFFFFFF) == colour;
    }
    return found;
}

void OvraOnX11Test::SetUp() {
    ASSERT_TRUE(desktop.isReady()) << desktop.failure();
    user.environment["DISPLAY"] = desktop.display();
    user.environment["WAYLAND_DISPLAY"] = "";
    user.environment["XDG_SESSION_TYPE"] = "x11";
}

// Does nothing when the test never started Ovra. SIGTERM lets it shut down by itself, and finish
// waits for that before the fixture's members are destroyed.
void OvraOnX11Test::TearDown() {
    if (ovra && ovra->started()) {
        ::kill(ovra->pid(), SIGTERM);
        ovra->finish(20);
    }
}

// Fills in only the settings the caller left out. The server has to be enabled before the launch,
// and the log line is awaited so that commands find a running engine; windows may still be moving
// then.
void OvraOnX11Test::startOvra(Json settings) {
    if (!settings.contains("hasCompletedGuidedStart")) settings["hasCompletedGuidedStart"] = true;
    if (!settings.contains("animationsEnabled")) settings["animationsEnabled"] = false;
    port = user.enableModelContextServer(settings);
    ovra = ToolProcess::program(OVRA_APPLICATION, {"--desktop=x11"}, user.environment);
    ASSERT_TRUE(ovra->started());
    ASSERT_TRUE(user.waitForLog("Engine started")) << ovra->errors;
}

// Finds the window by process id, polling because the manager lists a client only some time after
// its process starts. On failure the test is marked failed but goes on, with XCB_WINDOW_NONE as
// the window.
OvraOnX11Test::Client OvraOnX11Test::managed(ToolProcess* process, const std::string& title) {
    EXPECT_TRUE(process) << title;
    if (!process) return {};
    std::optional<xcb_window_t> window;
    waitFor([&] { return (window = desktop.clientOfProcess(process->pid())).has_value(); });
    EXPECT_TRUE(window) << title;
    return {process, window.value_or(xcb_window_t{XCB_WINDOW_NONE})};
}

OvraOnX11Test::Client OvraOnX11Test::startXterm(const std::string& title) {
    // cat waits for input, which keeps the xterm open, and no shell runs that could change the
    // title.
    return managed(desktop.start("xterm", {"-T", title, "-e", "cat"}), title);
}

OvraOnX11Test::Client OvraOnX11Test::startTestClient(const std::string& title, std::uint32_t colour,
                                                     const std::string& size) {
    // Room for six digits and the terminator: 0x0000FF becomes "0000ff". Colours must not exceed
    // 0xFFFFFF.
    char hex[8];
    std::snprintf(hex, sizeof hex, "%06x", colour);
    return managed(
        desktop.startTestClient({"--title", title, "--colour", hex, "--size", size, "--position", "100,100"}), title);
}

void OvraOnX11Test::run(const std::string& program, std::vector<std::string> arguments) {
    ToolProcess* process = desktop.start(program, std::move(arguments));
    ASSERT_TRUE(process) << program;
    EXPECT_EQ(process->finish(10), 0) << program << ": " << process->errors;
}

void OvraOnX11Test::command(const std::string& name) { EXPECT_EQ(user.runTool(name), 0) << name; }

// Sleeps 20 ms between checks instead of waiting for X events, since conditions may also depend on
// Ovra's answers.
bool OvraOnX11Test::waitFor(const std::function<bool()>& condition, double seconds) {
    return X11Desktop::waitUntil(X11Desktop::deadlineAfter(seconds), condition,
                                 [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
}

void OvraOnX11Test::pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

Screenshot OvraOnX11Test::screenshot(const std::string& name) {
    xcb_connection_t* connection = desktop.connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    auto* reply = xcb_get_image_reply(connection,
                                      xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, desktop.root(), 0, 0,
                                                    screen->width_in_pixels, screen->height_in_pixels, ~0u),
                                      nullptr);
    Screenshot shot{QImage(screen->width_in_pixels, screen->height_in_pixels, QImage::Format_RGB32)};
    // Guards the copy against a reply shorter than the image: 1280 by 800 pixels at 4 bytes need
    // 4096000 bytes.
    if (reply && xcb_get_image_data_length(reply) >= int(shot.image.sizeInBytes())) {
        std::memcpy(shot.image.bits(), xcb_get_image_data(reply), shot.image.sizeInBytes());
    }
    // xcb allocates replies with malloc and leaves freeing them to the caller; a null reply is
    // harmless here.
    std::free(reply);
    const auto folder = std::filesystem::path(OVRA_TEST_OUTPUT_DIR) / "pictures";
    std::filesystem::create_directories(folder);
    shot.image.save(QString::fromStdString((folder / (name + ".png")).string()), "PNG");
    return shot;
}

xcb_window_t OvraOnX11Test::activeWindow() {
    const auto active = desktop.cardinals(desktop.root(), "_NET_ACTIVE_WINDOW");
    return active && !active->empty() ? (*active)[0] : xcb_window_t{XCB_WINDOW_NONE};
}

// Calls itself for each viewable child, adding a window before those inside it. A window that
// vanishes during the walk yields a null reply and is skipped.
std::vector<xcb_window_t> OvraOnX11Test::windowsWith(const std::string& property, xcb_window_t parent) {
    xcb_connection_t* connection = desktop.connection();
    if (parent == XCB_WINDOW_NONE) parent = desktop.root();
    std::vector<xcb_window_t> found;
    auto* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, parent), nullptr);
    if (!tree) return found;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int index = 0; index < xcb_query_tree_children_length(tree); ++index) {
        auto* attributes = xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, children[index]), nullptr);
        // Viewable means that the window and all its ancestors are mapped, so skipping one that is
        // not loses no viewable descendants.
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        if (!viewable) continue;
        if (desktop.cardinals(children[index], property)) found.push_back(children[index]);
        for (xcb_window_t inner : windowsWith(property, children[index])) found.push_back(inner);
    }
    std::free(tree);
    return found;
}

// Looks at the first display only. A failed call gives an empty list, so a polling caller simply
// tries again.
std::vector<std::string> OvraOnX11Test::columnTitles() {
    std::vector<std::string> titles;
    const auto layout = ApplicationUser::callTool(port, "get_layout");
    if (!layout) return titles;
    for (const auto& strip : (*layout)["displays"][0]["strips"]) {
        if (!strip["is_shown"].get<bool>()) continue;
        for (const auto& column : strip["columns"]) titles.push_back(column["windows"][0]["title"].get<std::string>());
    }
    return titles;
}

// A window's geometry is relative to its parent, which is the manager's frame once reparented, so
// the position comes from translating its corner to the root. A client at 1,20 inside a frame at
// 100,100 gives 101,120.
std::optional<Rect> OvraOnX11Test::rectOf(xcb_window_t window) {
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

// The extents come as left, right, top, bottom. With 1, 1, 20, 5, a client of 500x400 at 101,120
// has a frame of 502x425 at 100,100. Without the property the client's own rectangle is returned.
std::optional<Rect> OvraOnX11Test::frameOf(xcb_window_t window) {
    const auto rect = rectOf(window);
    if (!rect) return std::nullopt;
    const auto extents = desktop.cardinals(window, "_NET_FRAME_EXTENTS").value_or(std::vector<std::uint32_t>(4, 0));
    if (extents.size() < 4) return rect;
    return Rect(rect->minX() - double(extents[0]), rect->minY() - double(extents[2]),
                rect->width() + double(extents[0] + extents[1]), rect->height() + double(extents[2] + extents[3]));
}

}  // namespace ovra::test
