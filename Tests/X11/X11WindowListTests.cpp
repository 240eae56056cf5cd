// The window list on a real X server: stacking order, numbers the engine's resolver finds,
// what is on screen across minimising and desktops, and the layers of docks and windows
// kept above.
#include <gtest/gtest.h>

#include "Ovra/Accessibility/AccessibilityElement.hpp"
#include "Ovra/WindowSystem/WindowNumberResolver.hpp"
#include "Ovra/WindowSystem/WindowServer.hpp"
#include "X11/Support/X11Platform.hpp"

namespace ovra::test {
namespace {

using platform::WindowListEntry;
namespace Option = platform::WindowListOption;

// Fixture whose helpers copy the window list afresh on each call. Requests to the window manager
// are only messages it handles later, so the tests poll these helpers through waitUntil before
// checking fixed values.
class X11WindowListTests : public testing::Test {
protected:
    // A fatal failure here makes googletest skip the test body, so the tests can use the window
    // list without checking that it exists.
    void SetUp() override {
        ASSERT_TRUE(x11.isReady()) << x11.failure();
        ASSERT_TRUE(x11.start());
    }

    // Keeps the order of the copied list, so comparing the result with a vector checks the
    // stacking as well as the members. A failed copy reads as an empty list. Each entry must carry
    // a number, since it is dereferenced unchecked.
    std::vector<std::int64_t> numbers(std::uint32_t options) {
        std::vector<std::int64_t> result;
        for (const auto& entry : x11.windowList->copyWindowInfo(options).value_or(std::vector<WindowListEntry>{})) {
            result.push_back(*entry.number);
        }
        return result;
    }

    // Searches with the option for all windows, so a minimised window or one on another desktop is
    // still found. The tests dereference the result directly and therefore ask only for clients
    // they have started.
    std::optional<WindowListEntry> entry(xcb_window_t window) {
        const auto list = x11.windowList->copyWindowInfo(Option::all).value_or(std::vector<WindowListEntry>{});
        for (const auto& entry : list) {
            if (entry.number == window) return entry;
        }
        return std::nullopt;
    }

    bool isListedOnScreen(xcb_window_t window) {
        const auto onScreen = numbers(Option::onScreenOnly);
        return std::find(onScreen.begin(), onScreen.end(), window) != onScreen.end();
    }

    // In EWMH the 2 marks a request from a pager, standing for a direct user action, which window
    // managers honour more readily than one from an ordinary application.
    void activate(xcb_window_t window) { x11.desktop.askWindowManager(window, "_NET_ACTIVE_WINDOW", {2}); }

    X11Platform x11;
};

TEST_F(X11WindowListTests, ListsClientsFrontToBackWithTheNumbersTheResolverFinds) {
    auto back = x11.startClient({"--title", "Back"});
    auto front = x11.startClient({"--title", "Front"});
    ASSERT_TRUE(back && front);
    const xcb_window_t backWindow = back->windows[0];
    const xcb_window_t frontWindow = front->windows[0];
    // Each window is brought to the front in turn, so an order fixed by creation or by number
    // could not satisfy both waits.
    activate(frontWindow);
    ASSERT_TRUE(x11.waitUntil(5, [&] { return numbers(Option::all) == std::vector<std::int64_t>{frontWindow, backWindow}; }));
    activate(backWindow);
    ASSERT_TRUE(x11.waitUntil(5, [&] { return numbers(Option::all) == std::vector<std::int64_t>{backWindow, frontWindow}; }));

    const auto listed = *entry(frontWindow);
    const AccessibilityElement element{x11.element(frontWindow)};
    EXPECT_EQ(listed.ownerProcessIdentifier, front->process->pid());
    EXPECT_EQ(listed.layer, platform::WindowLayer::normal);
    // The resolver below is given the element's frame, title and process, so the list has to agree
    // with the element on these for a match.
    EXPECT_EQ(listed.bounds, element.frame());
    EXPECT_EQ(listed.name, "Front");
    EXPECT_EQ(listed.isOnScreen, true);

    // The engine's own matching of an element to its number.
    const WindowServer server(*x11.windowList, *platform::SystemClock::shared());
    EXPECT_EQ(WindowNumberResolver::windowNumber(*element.frame(), element.title(), element.element.processIdentifier(),
                                                 server.windows(), {}),
              frontWindow);
}

TEST_F(X11WindowListTests, OnScreenMeansMappedAndOnTheCurrentDesktop) {
    auto here = x11.startClient({"--title", "Here"});
    auto everywhere = x11.startClient({"--title", "Everywhere"});
    auto minimised = x11.startClient({"--title", "Minimised"});
    ASSERT_TRUE(here && everywhere && minimised);
    constexpr std::uint32_t allDesktops = 0xFFFFFFFF;
    x11.desktop.askWindowManager(everywhere->windows[0], "_NET_WM_DESKTOP", {allDesktops, 2});
    // The 3 is IconicState in ICCCM, the state a client asks for to be minimised.
    x11.desktop.askWindowManager(minimised->windows[0], "WM_CHANGE_STATE", {3});
    ASSERT_TRUE(x11.waitUntil(5, [&] {
        return !isListedOnScreen(minimised->windows[0]) && x11.client(everywhere->windows[0])->isOnAllDesktops();
    }));
    // Minimising takes the window off the screen but not out of the full list: entry() still finds
    // it.
    EXPECT_EQ(entry(minimised->windows[0])->isOnScreen, false);
    EXPECT_TRUE(isListedOnScreen(here->windows[0]));

    // Desktops count from 0, so this shows the second one, while the client started first stays
    // behind on the desktop it was opened on.
    x11.desktop.askWindowManager(x11.desktop.root(), "_NET_CURRENT_DESKTOP", {1});
    ASSERT_TRUE(x11.waitUntil(5, [&] { return x11.registry->rootState().currentDesktop == 1; }));
    // Waited for separately, because the root's new desktop number can arrive before the windows'
    // own changes do.
    EXPECT_TRUE(x11.waitUntil(5, [&] { return !isListedOnScreen(here->windows[0]); }));
    EXPECT_TRUE(isListedOnScreen(everywhere->windows[0]));
    EXPECT_EQ(entry(here->windows[0])->isOnScreen, false);
}

TEST_F(X11WindowListTests, DocksAndWindowsKeptAboveStandInHigherLayers) {
    auto dock = x11.startClient({"--type", "dock", "--size", "1280x30"});
    auto above = x11.startClient({"--title", "Above"});
    auto normal = x11.startClient({"--title", "Normal"});
    ASSERT_TRUE(dock && above && normal);
    // The EWMH action that adds a state. The message carries the action, up to two states (0 for
    // no second one) and the source.
    constexpr std::uint32_t add = 1;
    x11.desktop.askWindowManager(above->windows[0], "_NET_WM_STATE", {add, x11.desktop.atom("_NET_WM_STATE_ABOVE"), 0, 2});
    // Activation would raise the normal window over the others if layers did not count, so finding
    // it last below shows that they do.
    activate(normal->windows[0]);
    ASSERT_TRUE(x11.waitUntil(5, [&] { return x11.client(above->windows[0])->isAbove; }));
    EXPECT_EQ(entry(dock->windows[0])->layer, platform::WindowLayer::dock);
    EXPECT_EQ(entry(above->windows[0])->layer, platform::WindowLayer::floating);
    EXPECT_TRUE(x11.waitUntil(5, [&] {
        return numbers(Option::all) ==
               std::vector<std::int64_t>{dock->windows[0], above->windows[0], normal->windows[0]};
    }));
    // What the engine takes as ordinary windows: layer 0 only.
    const WindowServer server(*x11.windowList, *platform::SystemClock::shared());
    const auto windows = server.windows();
    // Of the three clients, the dock and the window kept above are left out, which leaves one.
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].number, normal->windows[0]);
}

}  // namespace
}  // namespace ovra::test
