/*
 * Drives X11OwnWindows on a test X server managed by openbox and judges the result from the
 * server's side: stacking order, screen pixels, the window under the pointer, focus and desktop.
 * The fixture opens the display first and then builds the windows object on its connection, with a
 * callback that collects log lines. Tests put panels over white xterms, change them, and run the
 * display's loop before reading back, since the server and the window manager act with a delay.
 * Positions are written from the top left, as the server counts them, and flipped into the
 * windows' bottom-left coordinates.
 */
#include "Platform/X11/X11OwnWindows.hpp"

#include <gtest/gtest.h>
#include <xcb/shape.h>

#include <algorithm>
#include <vector>

#include "Platform/X11/X11HotKeyService.hpp"
#include "X11/InputSupport/InputTestDisplay.hpp"

namespace ovra::x11 {
namespace {

using platform::OwnWindowConfiguration;
using platform::OwnWindowKeyEvent;
using platform::OwnWindowMouseEvent;
using test::InputTestDisplay;

// Xvfb's screen is the one display; screen coordinates flip against its 800 pixels.
constexpr double screenHeight = 800;

// Takes the top left corner in root coordinates and turns it into a frame whose y is the bottom
// edge: panelAt(90, 90, 300, 200) gets y = 800 - 90 - 200 = 510.
OwnWindowConfiguration panelAt(double x, double y, double width, double height, bool ignoresMouse = true,
                               std::int64_t level = 0) {
    OwnWindowConfiguration configuration;
    configuration.frame = Rect(x, screenHeight - y - height, width, height);
    configuration.joinsAllSpaces = true;
    configuration.ignoresMouseEvents = ignoresMouse;
    configuration.level = level;
    return configuration;
}

// Index in a list that runs from the bottom window to the top one, so a larger number is nearer
// the viewer. A window that is not listed gives the list's size, one past the last index.
std::ptrdiff_t position(const std::vector<xcb_window_t>& stacking, xcb_window_t window) {
    return std::find(stacking.begin(), stacking.end(), window) - stacking.begin();
}

class X11OwnWindowsTests : public ::testing::Test {
protected:
    X11OwnWindowsTests() : display(InputTestDisplay::WindowManager::openbox) {}

    // The display is opened in the constructor, where ASSERT cannot be used, so its failure is
    // reported here; a fatal failure in SetUp keeps the test body from running.
    void SetUp() override {
        ASSERT_EQ(display.failure(), "");
        windows = std::make_unique<X11OwnWindows>(
            display.connection(), [] { return Rect(0, 0, 1280, screenHeight); },
            [this](const std::string& line) { log.push_back(line); });
    }

    // An xterm at (x, y) in root coordinates, managed by openbox.
    xcb_window_t terminal(const std::string& title, int x, int y) {
        // The size 40x10 is in characters, the position in pixels. The white background is what
        // the pixel checks compare with, and the sleep keeps the xterm open for up to a minute.
        display.start("xterm", {"-T", title, "-geometry", "40x10+" + std::to_string(x) + "+" + std::to_string(y), "-bg",
                                "white", "-e", "sleep", "60"});
        auto client = display.waitForClient(title);
        EXPECT_TRUE(client) << title;
        // Mapped and drawn before anything is put above it.
        display.runUntil([&] {
            // Replies from xcb are allocated with malloc and belong to the caller, hence the free
            // on each turn; free accepts the null of a failed request.
            auto* attributes = xcb_get_window_attributes_reply(
                display.connection()->raw(), xcb_get_window_attributes(display.connection()->raw(), *client), nullptr);
            const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attributes);
            return viewable;
        });
        // A viewable window is mapped but may not have painted yet, so it gets a little more time
        // before pixels are read.
        display.runFor(0.2);
        return client.value_or(XCB_NONE);
    }

    // Declared before windows, so it is destroyed after them: the connection they were built on
    // outlives them.
    InputTestDisplay display;
    std::unique_ptr<X11OwnWindows> windows;
    std::vector<std::string> log;
};

// Expects, from bottom to top, the lower frame, the border, the upper frame and the tab bar, then
// moves the border up to just below the tab bar.
TEST_F(X11OwnWindowsTests, PanelsStackJustAboveTheFrameOfTheGivenWindowAndKeepTheirLevels) {
    const xcb_window_t lower = terminal("lower", 100, 100);
    const xcb_window_t upper = terminal("upper", 400, 100);
    auto border = windows->makeWindow(panelAt(90, 90, 300, 200));
    auto tabBar = windows->makeWindow(panelAt(90, 60, 300, 30, false, 3));
    EXPECT_FALSE(border->isVisible());

    // The tab bar has level 3 and goes up first, so the border, of level 0, is placed later and
    // must still end up below it.
    tabBar->orderFrontRegardless();
    border->orderAbove(lower);
    display.runFor(0.1);
    auto stacking = display.stacking();
    const xcb_window_t lowerFrame = display.topLevel(lower);
    // The client sits inside openbox's frame, and only the frame is in the root's stacking list.
    // orderAbove is given the client, so it has to find the frame to place the border correctly.
    ASSERT_NE(lowerFrame, lower) << "openbox frames its clients";
    // Exactly one place above the frame, not merely somewhere above it; the next check keeps the
    // border below the other xterm too.
    EXPECT_EQ(position(stacking, border->windowNumber()), position(stacking, lowerFrame) + 1);
    EXPECT_LT(position(stacking, border->windowNumber()), position(stacking, display.topLevel(upper)));
    EXPECT_EQ(stacking.back(), tabBar->windowNumber());

    // In front of everything of its level, still behind the higher level.
    border->orderFrontRegardless();
    display.runFor(0.1);
    stacking = display.stacking();
    EXPECT_EQ(stacking.back(), tabBar->windowNumber());
    // Second from the top: above both xterms, with only the higher level over it.
    EXPECT_EQ(stacking[stacking.size() - 2], border->windowNumber());

    // A window that does not exist leaves it in front.
    border->orderAbove(0x7ffffff);
    EXPECT_TRUE(border->isVisible());
    border->orderOut();
    EXPECT_FALSE(border->isVisible());
    EXPECT_FALSE(border->isOnActiveSpace());
}

// Without a compositing manager, clear pixels are removed from the window's shape instead of being
// blended, so the window below shows there.
TEST_F(X11OwnWindowsTests, ShowsItsContentAtItsSizeAndCutsAwayWhatIsClear) {
    terminal("below", 100, 100);
    auto panel = windows->makeWindow(panelAt(120, 120, 60, 40));
    // Left half opaque red, right half clear: without a compositor the right half is cut away.
    platform::PixelImage picture(60, 40);
    for (int y = 0; y < 40; ++y) {
        // Pixels are stored row by row, 60 to a row. Columns 0 to 29 become red, which is x 120 to
        // 149 on the screen.
        for (int x = 0; x < 30; ++x) picture.pixels[y * 60 + x] = 0xFFFF0000;
    }
    panel->setContent(std::make_shared<platform::PixelImage>(picture));
    panel->orderFrontRegardless();
    display.runFor(0.2);
    // x 125 is column 5, in the red half; x 170 below is column 50, in the clear half.
    EXPECT_EQ(display.pixel(125, 125), 0xFF0000u);
    EXPECT_EQ(display.pixel(170, 125), 0xFFFFFFu) << "the white xterm shows through";

    // A small picture fills the window, as drawn at the window's size; a larger frame too.
    panel->setContent(std::make_shared<platform::PixelImage>(4, 4, 0xFF0000FF));
    // The panel now covers x 120 to 419 and y 120 to 319. So (410, 310) lies inside, beyond the
    // old 60 by 40 size, and (430, 330) lies outside.
    panel->setFrame(panelAt(120, 120, 300, 200).frame);
    display.runFor(0.2);
    EXPECT_EQ(display.pixel(121, 121), 0x0000FFu);
    EXPECT_EQ(display.pixel(410, 310), 0x0000FFu);
    EXPECT_NE(display.pixel(430, 330), 0x0000FFu);

    // Said once why nothing is translucent here.
    windows->makeWindow(panelAt(0, 0, 10, 10));
    // Two windows have been made by now, yet there is one line: the message comes once for each
    // X11OwnWindows, not for each window.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("no compositing manager"), std::string::npos);
}

TEST_F(X11OwnWindowsTests, IsTranslucentUnderACompositingManager) {
    terminal("below", 100, 100);
    display.start("xcompmgr", {});
    ASSERT_TRUE(display.runUntil([&] {
        // A compositing manager announces itself by owning this selection. Waiting for an owner
        // makes sure the veil is created with compositing already running.
        auto* reply = xcb_get_selection_owner_reply(
            display.connection()->raw(),
            xcb_get_selection_owner(display.connection()->raw(), display.connection()->atom("_NET_WM_CM_S0")), nullptr);
        const bool owned = reply && reply->owner != XCB_NONE;
        std::free(reply);
        return owned;
    }));
    // Half-opaque black (premultiplied) over the white xterm.
    auto veil = windows->makeWindow(panelAt(120, 120, 60, 40));
    veil->setContent(std::make_shared<platform::PixelImage>(4, 4, 0x80000000));
    veil->orderFrontRegardless();
    EXPECT_TRUE(display.runUntil([&] {
        // Black at alpha 0x80 lets through 127 of the white's 255, so red should be near 0x7F; the
        // range 0x60 to 0xA0 leaves room for rounding. The pixel is 0xRRGGBB, so shifting by 16
        // leaves red alone.
        const std::uint32_t shown = display.pixel(130, 130);
        const int red = static_cast<int>(shown >> 16);
        return red > 0x60 && red < 0xA0;
    }));
    // The line about the lacking compositing manager must not appear when there is one.
    EXPECT_TRUE(log.empty());
}

// The veil is made, filled and shown before xcompmgr runs, and the test does not touch it
// afterwards. The change to translucency must therefore happen without a new setContent call.
TEST_F(X11OwnWindowsTests, AWindowMadeWithoutACompositingManagerIsTranslucentOnceOneStarts) {
    terminal("below", 100, 100);
    int changes = 0;
    windows->setOnTranslucencyChange([&] { ++changes; });
    auto veil = windows->makeWindow(panelAt(120, 120, 60, 40));
    veil->setContent(std::make_shared<platform::PixelImage>(4, 4, 0x80000000));
    veil->orderFrontRegardless();
    display.runFor(0.2);
    EXPECT_FALSE(windows->showsTranslucency());
    // Alpha is not applied here, so the half-opaque black shows as plain black, 0.
    EXPECT_EQ(display.pixel(130, 130), 0u) << "without a compositing manager the veil is opaque";

    ASSERT_TRUE(display.start("xcompmgr", {}));
    // Waits for the callback, not just for the selection owner, because showsTranslucency is
    // expected to be true by the time the callback has run.
    ASSERT_TRUE(display.runUntil([&] { return changes == 1; }));
    EXPECT_TRUE(windows->showsTranslucency());
    // The screen is composited some time after the callback, so the pixel is polled.
    EXPECT_TRUE(display.runUntil([&] {
        const int red = static_cast<int>(display.pixel(130, 130) >> 16);
        return red > 0x60 && red < 0xA0;
    })) << std::hex << display.pixel(130, 130);
}

// The same click at the same place is made twice, first with the panel ignoring the mouse and then
// with it listening. Only the second may reach the handler.
TEST_F(X11OwnWindowsTests, LetsClicksThroughWhileItIgnoresTheMouse) {
    const xcb_window_t below = terminal("below", 100, 100);
    auto panel = windows->makeWindow(panelAt(110, 110, 100, 60, true));
    std::vector<OwnWindowMouseEvent::Kind> kinds;
    std::vector<Point> locations;
    panel->setMouseHandler([&](const OwnWindowMouseEvent& event) {
        // Other kinds of mouse event are left out, so that the counts below depend on the clicks
        // alone.
        if (event.kind == OwnWindowMouseEvent::Kind::down || event.kind == OwnWindowMouseEvent::Kind::up) {
            kinds.push_back(event.kind);
            locations.push_back(event.location);
        }
    });
    panel->setContent(std::make_shared<platform::PixelImage>(1, 1, 0xFF00FF00));
    panel->orderAbove(below);
    ASSERT_TRUE(display.run({"xdotool", "mousemove", "130", "140"}));
    display.runFor(0.1);

    auto childUnderPointer = [&] {
        // Asked of the root, the query names the top-level window that would get the pointer. A
        // window that lets the mouse through is passed over, even though it is stacked on top.
        auto* reply = xcb_query_pointer_reply(display.connection()->raw(),
                                              xcb_query_pointer(display.connection()->raw(), display.connection()->root()),
                                              nullptr);
        const xcb_window_t child = reply ? reply->child : XCB_NONE;
        std::free(reply);
        return child;
    };
    // The panel covers (130, 140), but the answer is the xterm's frame; the client itself is one
    // level further down and is not named here.
    EXPECT_EQ(childUnderPointer(), display.topLevel(below));
    ASSERT_TRUE(display.run({"xdotool", "click", "1"}));
    display.runFor(0.2);
    EXPECT_TRUE(kinds.empty());

    panel->setIgnoresMouseEvents(false);
    // The click raised the xterm, as a click does; the panel goes back above it.
    panel->orderAbove(below);
    display.runFor(0.1);
    EXPECT_EQ(childUnderPointer(), panel->windowNumber());
    ASSERT_TRUE(display.run({"xdotool", "click", "1"}));
    // One click makes a down and an up, so two entries mean that both have arrived.
    ASSERT_TRUE(display.runUntil([&] { return kinds.size() == 2; }));
    EXPECT_EQ(kinds, (std::vector{OwnWindowMouseEvent::Kind::down, OwnWindowMouseEvent::Kind::up}));
    // Relative to the panel: 130 - 110 = 20 and 140 - 110 = 30. The panel is 60 high, so 30 is the
    // same from its top and its bottom edge.
    EXPECT_EQ(locations[0], (Point{20, 30}));
}

// Follows one list of keys through four situations: shown and key, focus taken by another window,
// a hot key pressed, and ordered out. The list is not cleared, so the expected count grows from 6
// to 7 to 8 and then stays.
TEST_F(X11OwnWindowsTests, TheKeyWindowGetsTheKeysWhileItIsShown) {
    const xcb_window_t below = terminal("below", 100, 100);
    auto overview = windows->makeWindow(panelAt(0, 0, 1280, 800, false, 0));
    std::vector<OwnWindowKeyEvent> keys;
    overview->setKeyHandler([&](const OwnWindowKeyEvent& event) { keys.push_back(event); });
    overview->setContent(std::make_shared<platform::PixelImage>(1, 1, 0xFF202020));
    // Becoming key is asked for before the window is shown, and must still hold once it is.
    overview->makeKey();
    overview->orderFrontRegardless();
    EXPECT_TRUE(overview->isKey());

    ASSERT_TRUE(display.run({"xdotool", "key", "h", "shift+l", "Return", "Escape", "space", "Left"}));
    ASSERT_TRUE(display.runUntil([&] { return keys.size() == 6; }));
    std::vector<std::string> typed;
    for (const auto& key : keys) typed.push_back(key.charactersIgnoringModifiers);
    // Six entries for six keys: the Shift press adds none of its own but makes "l" an "L". The
    // arrow has no character and is told apart only by its special key.
    EXPECT_EQ(typed, (std::vector<std::string>{"h", "L", "\r", "\x1b", " ", ""}));
    EXPECT_EQ(keys[2].specialKey, OwnWindowKeyEvent::SpecialKey::carriageReturn);
    EXPECT_EQ(keys[5].specialKey, OwnWindowKeyEvent::SpecialKey::leftArrow);
    // An ordinary letter has no special key at all, rather than some neutral value.
    EXPECT_FALSE(keys[0].specialKey);

    // The window manager gives the focus to a window of its own (as openbox does when a window
    // closes): the keys still come here.
    ASSERT_TRUE(display.run({"xdotool", "windowfocus", "--sync", std::to_string(below)}));
    ASSERT_TRUE(display.run({"xdotool", "key", "j"}));
    ASSERT_TRUE(display.runUntil([&] { return keys.size() == 7; }));
    EXPECT_EQ(keys.back().charactersIgnoringModifiers, "j");

    // A hot key pressed meanwhile is the hot-key service's, not the window's.
    X11HotKeyService hotKeys(display.connection());
    // The window receives keys whatever has the focus, so it needs this test to tell which presses
    // belong to the hot-key service and must be left out.
    windows->setHotKeyTest([&](xcb_keycode_t keycode, std::uint16_t state) { return hotKeys.isHotKey(keycode, state); });
    int hotKeyPresses = 0;
    auto subscription = hotKeys.installEventHandler(platform::HotKeyEventKind::pressed, [&](const platform::HotKeyEvent&) {
        ++hotKeyPresses;
        return platform::HotKeyStatus::noError;
    });
    // Key code 4 with control and option is what xdotool presses below as ctrl+alt+h.
    ASSERT_EQ(hotKeys.registerHotKey(4, platform::CarbonModifiers::control | platform::CarbonModifiers::option, {1, 1})
                  .status,
              platform::HotKeyStatus::noError);
    // The "k" follows the hot key on purpose: once it has arrived the hot key has been dealt with,
    // so a count of 8, not 9, shows that the window did not get the "h".
    ASSERT_TRUE(display.run({"xdotool", "key", "ctrl+alt+h", "k"}));
    ASSERT_TRUE(display.runUntil([&] { return keys.size() == 8; }));
    EXPECT_EQ(hotKeyPresses, 1);
    EXPECT_EQ(keys.back().charactersIgnoringModifiers, "k");

    // Ordered out, it is no longer key, and the keys go back where they went before.
    overview->orderOut();
    EXPECT_FALSE(overview->isKey());
    auto* focus = xcb_get_input_focus_reply(display.connection()->raw(),
                                            xcb_get_input_focus(display.connection()->raw()), nullptr);
    ASSERT_TRUE(focus);
    // Hiding the window must also give up the focus on the server, not just change the answer of
    // isKey.
    EXPECT_NE(focus->focus, overview->windowNumber());
    std::free(focus);
    ASSERT_TRUE(display.run({"xdotool", "key", "j"}));
    display.runFor(0.2);
    // Absence cannot be waited for, so the loop runs for a fixed time and the count must still be
    // 8.
    EXPECT_EQ(keys.size(), 8u);
}

// The beacon belongs to one desktop and is managed by openbox, while the panel joins all of them.
// Switching desktops must hide the first and leave the second.
TEST_F(X11OwnWindowsTests, ABeaconIsOnTheActiveSpaceOnlyWhileItsDesktopIsShown) {
    ASSERT_GE(display.cardinal(display.connection()->root(), "_NET_NUMBER_OF_DESKTOPS").value_or(0), 2u)
        << "openbox gives the screen several desktops";
    OwnWindowConfiguration configuration;
    // One pixel at y 799 counted from the bottom, which is the top left corner of the screen.
    configuration.frame = Rect(0, screenHeight - 1, 1, 1);
    configuration.joinsAllSpaces = false;
    configuration.ignoresMouseEvents = true;
    auto beacon = windows->makeWindow(configuration);
    auto panel = windows->makeWindow(panelAt(0, 0, 10, 10));
    beacon->orderFrontRegardless();
    panel->orderFrontRegardless();
    const xcb_window_t number = beacon->windowNumber();
    // openbox manages it: it gets a frame and is listed, on desktop 0, off the taskbar.
    ASSERT_TRUE(display.runUntil([&] { return display.topLevel(number) != number; }));
    // The property is set on the client window, so it is read from the beacon's own number and not
    // from its frame.
    EXPECT_EQ(display.cardinal(number, "_NET_WM_DESKTOP"), 0u);
    EXPECT_TRUE(beacon->isOnActiveSpace());
    EXPECT_NE(display.cardinal(display.connection()->root(), "_NET_ACTIVE_WINDOW").value_or(0), number)
        << "a beacon never takes the focus";

    ASSERT_TRUE(display.run({"xdotool", "set_desktop", "1"}));
    ASSERT_TRUE(display.runUntil([&] { return !beacon->isOnActiveSpace(); }));
    // The panel joins all spaces, so the change of desktop makes no difference to it.
    EXPECT_TRUE(panel->isOnActiveSpace());
    // openbox unmaps the desktop's windows just after it announces the new desktop.
    const auto isViewable = [&] {
        auto* attributes = xcb_get_window_attributes_reply(
            display.connection()->raw(), xcb_get_window_attributes(display.connection()->raw(), number), nullptr);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        return viewable;
    };
    EXPECT_TRUE(display.runUntil([&] { return !isViewable(); })) << "openbox hides it with its desktop";

    ASSERT_TRUE(display.run({"xdotool", "set_desktop", "0"}));
    EXPECT_TRUE(display.runUntil([&] { return beacon->isOnActiveSpace(); }));
    beacon->close();
    // Desktop 0 is shown again here, so the answer is false because the window is closed, not
    // because of its desktop.
    EXPECT_FALSE(beacon->isOnActiveSpace());
}

}  // namespace
}  // namespace ovra::x11
