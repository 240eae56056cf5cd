// Ovra's own windows on a real X desktop: the guided start and the settings window open as
// ordinary windows that openbox manages beside the xterms, Ovra does not tile them, and a
// lesson of the guided start takes the hot keys while real windows are there.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "X11Application/OvraOnX11Test.hpp"

namespace ovra::test {
namespace {

class X11ApplicationWindowsTests : public OvraOnX11Test {
protected:
    // The managed client titled `title`, once openbox lists it.
    std::optional<xcb_window_t> windowTitled(const std::string& title, double seconds = 15) {
        std::optional<xcb_window_t> found;
        waitFor([&] {
            for (xcb_window_t window : desktop.clients()) {
                if (desktop.text(window, "_NET_WM_NAME") == title) found = window;
            }
            return found.has_value();
        }, seconds);
        return found;
    }

    // Managed by the window manager as an ordinary window: listed, framed and decorated.
    void expectOrdinaryWindow(xcb_window_t window) {
        const auto extents = desktop.cardinals(window, "_NET_FRAME_EXTENTS");
        ASSERT_TRUE(extents && extents->size() == 4);
        EXPECT_GT((*extents)[2], 0u) << "openbox gives it a title bar";
        const auto types = desktop.cardinals(window, "_NET_WM_WINDOW_TYPE");
        ASSERT_TRUE(types && !types->empty());
        EXPECT_EQ((*types)[0], desktop.atom("_NET_WM_WINDOW_TYPE_NORMAL"));
    }

    // How many pixels of `area` differ between two screenshots.
    static int changedPixels(const Screenshot& before, const Screenshot& after, const Rect& area) {
        int changed = 0;
        for (int y = int(area.minY()); y < int(area.maxY()); ++y) {
            for (int x = int(area.minX()); x < int(area.maxX()); ++x) changed += before.at(x, y) != after.at(x, y);
        }
        return changed;
    }
};

TEST_F(X11ApplicationWindowsTests, TheGuidedStartIsAnOrdinaryWindowWhoseLessonTakesTheHotKeys) {
    const Client one = startXterm("one");
    const Client two = startXterm("two");
    startOvra({{"hasCompletedGuidedStart", false}});
    ASSERT_TRUE(waitFor([&] { return columnTitles().size() == 2; }));
    const auto guidedStart = windowTitled("Welcome to Ovra");
    ASSERT_TRUE(guidedStart) << "the guided start did not open";
    expectOrdinaryWindow(*guidedStart);
    pause(1);
    const std::map<xcb_window_t, std::optional<Rect>> framesBefore = {{one.window, frameOf(one.window)},
                                                                      {two.window, frameOf(two.window)}};
    EXPECT_EQ(columnTitles().size(), 2u) << "Ovra tiles its own window";
    const Rect area = *frameOf(*guidedStart);
    Screenshot welcome = screenshot("x11-guided-start-welcome");

    // Return takes the welcome page's default button; the set-up page's is Skip here (not every
    // check can pass on this system), which is no default: it is clicked.
    run("xdotool", {"key", "Return"});
    pause(1);
    const Rect content = *rectOf(*guidedStart);
    const auto at = [](double value) { return std::to_string(static_cast<int>(value)); };
    screenshot("x11-guided-start-setup");
    run("xdotool", {"mousemove", at(content.maxX() - 62), at(content.maxY() - 36), "click", "1"});
    pause(1);
    const Screenshot lesson = screenshot("x11-guided-start-lesson");
    const xcb_window_t active = activeWindow();

    // The first lesson: focus the last of five pretend windows. The hot keys move the
    // practice strip, not the xterms.
    run("xdotool", {"key", "ctrl+alt+l"});
    pause(0.5);
    const Screenshot practised = screenshot("x11-guided-start-lesson-practised");
    EXPECT_GT(changedPixels(lesson, practised, area), 500) << "the practice strip did not move";
    for (int press = 0; press < 3; ++press) run("xdotool", {"key", "ctrl+alt+l"});
    pause(0.5);
    const Screenshot done = screenshot("x11-guided-start-lesson-done");
    EXPECT_EQ(activeWindow(), active);
    for (const auto& [window, frame] : framesBefore) EXPECT_EQ(frameOf(window), frame) << "a real window moved";
    EXPECT_EQ(columnTitles().size(), 2u);

    // Done, the lesson's default button is Continue: Return shows the next lesson.
    run("xdotool", {"key", "Return"});
    pause(1);
    const Screenshot next = screenshot("x11-guided-start-next-lesson");
    EXPECT_GT(changedPixels(done, next, area), 5000) << "the lesson was not done";

    // Once the guided start is closed, the hot keys act on the xterms again.
    run("xdotool", {"key", "alt+F4"});
    EXPECT_TRUE(waitFor([&] { return !windowTitled("Welcome to Ovra", 0.1); }, 5));
    command("focus-first");
    // The window manager may have focused the other xterm as the guided start went: the first
    // column's window is the one to wait for.
    const auto titles = columnTitles();
    ASSERT_EQ(titles.size(), 2u);
    const xcb_window_t first = titles.front() == "one" ? one.window : two.window;
    ASSERT_TRUE(waitFor([&] { return activeWindow() == first; }));
    // Pressed again while the window's closing is still on its way to Ovra.
    EXPECT_TRUE(waitFor([&] {
        run("xdotool", {"key", "ctrl+alt+l"});
        return waitFor([&] { return activeWindow() != first; }, 0.5);
    }, 5)) << "the engine did not get the hot key back";
    (void)welcome;
}

TEST_F(X11ApplicationWindowsTests, TheSettingsWindowOpensFromTheTrayAsAnOrdinaryWindow) {
    ASSERT_TRUE(desktop.start("trayer", {"--edge", "top", "--align", "right", "--widthtype", "request"}));
    const Client one = startXterm("one");
    const Client two = startXterm("two");
    startOvra();
    ASSERT_TRUE(user.waitForLog("The status item is shown in the system tray")) << ovra->errors;
    ASSERT_TRUE(waitFor([&] { return columnTitles().size() == 2; }));
    pause(1);
    const std::map<xcb_window_t, std::optional<Rect>> framesBefore = {{one.window, frameOf(one.window)},
                                                                      {two.window, frameOf(two.window)}};

    // The status menu, opened from the tray icon and walked with the keyboard from its end:
    // Quit, Check for Updates, Open Engine Log, Guided Start, Settings.
    std::vector<xcb_window_t> icons;
    ASSERT_TRUE(waitFor([&] { return !(icons = windowsWith("_XEMBED_INFO")).empty(); }));
    const Rect tray = *rectOf(icons.front());
    const auto at = [](double value) { return std::to_string(static_cast<int>(value)); };
    run("xdotool", {"mousemove", at(tray.midX()), at(tray.midY()), "click", "1"});
    pause(1);
    run("xdotool", {"key", "Up", "Up", "Up", "Up", "Up", "Return"});
    const auto settings = windowTitled("General");
    ASSERT_TRUE(settings) << "the settings window did not open";
    expectOrdinaryWindow(*settings);
    pause(1);
    screenshot("x11-settings-beside-xterms");
    EXPECT_EQ(columnTitles().size(), 2u) << "Ovra tiles its own window";
    for (const auto& [window, frame] : framesBefore) EXPECT_EQ(frameOf(window), frame) << "a real window moved";
    EXPECT_EQ(activeWindow(), *settings) << "the settings window is not in front";
}

}  // namespace
}  // namespace ovra::test
