/*
 * Checks the two readings of the window server's list: the ordinary windows from front to back,
 * and the set of numbers on screen, which may come from a short-lived cache. A simulated desktop
 * supplies the windows and counts the queries, which shows whether an answer came from the cache.
 * A virtual clock is moved by hand to age that cache. Entries the desktop would not produce come
 * from a made-up list at the end.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "Ovra/WindowSystem/WindowServer.hpp"
#include "Platform/ManualRunLoop.hpp"
#include "Platform/Simulated/Desktop.hpp"

namespace ovra {
namespace {

using platform::WindowListEntry;

struct WindowServerTests : ::testing::Test {
    // Shared by the run loop and the server, so one advance moves time for both.
    std::shared_ptr<platform::VirtualClock> clock = std::make_shared<platform::VirtualClock>();
    platform::ManualRunLoop mainLoop{clock};
    sim::Desktop desktop{mainLoop};
    std::uint32_t display = desktop.addDisplay({"Built-in Display", Rect(0, 0, 1920, 1080), std::nullopt});
    std::int32_t editor = desktop.launchApplication({"com.example.editor", "Editor", platform::ActivationPolicy::regular});
    std::shared_ptr<platform::WindowList> windowList = desktop.windowList();
    // Comes last because it is built from the window list and the clock, which must exist by then.
    WindowServer server{*windowList, *clock};

    // Creates a window of the editor. The layer matters because only normal ones count as ordinary
    // windows.
    std::uint32_t createWindow(std::optional<std::string> title, Rect frame,
                               std::int64_t layer = platform::WindowLayer::normal) {
        sim::WindowSpec spec;
        spec.title = std::move(title);
        spec.frame = frame;
        spec.layer = layer;
        return desktop.createWindow(editor, spec);
    }
};

TEST_F(WindowServerTests, ListsOrdinaryWindowsFrontToBack) {
    // A new window opens in front of the earlier ones, so the order expected below is the reverse
    // of the order of creation.
    const auto back = createWindow("Back", Rect(0, 30, 500, 400));
    const auto minimized = createWindow("Minimized", Rect(10, 30, 500, 400));
    const auto front = createWindow(std::nullopt, Rect(20, 30, 500, 400));
    const auto panel = createWindow("Panel", Rect(40, 40, 200, 200), platform::WindowLayer::floating);
    desktop.setMinimized(minimized, true);

    const auto windows = server.windows();
    std::vector<std::uint32_t> numbers;
    for (const auto& window : windows) numbers.push_back(window.number);
    // Layer 0 only: no menu bar, Dock, desktop or floating panel.
    EXPECT_EQ(numbers, (std::vector<std::uint32_t>{front, minimized, back}));
    ASSERT_EQ(windows.size(), 3u);
    EXPECT_EQ(windows[0], (WindowServerWindow{front, editor, Rect(20, 30, 500, 400), true, std::nullopt}));
    // The minimised window keeps its place in the list and is only marked as off screen.
    EXPECT_FALSE(windows[1].isOnScreen);
    EXPECT_EQ(windows[2].title, "Back");

    // Every layer is on screen except the desktop; minimised windows are not.
    const auto onScreen = server.onScreenWindowNumbers(WindowServer::Reading::fresh);
    EXPECT_TRUE(onScreen.count(panel));
    EXPECT_TRUE(onScreen.count(front));
    EXPECT_FALSE(onScreen.count(minimized));
    // Counts what is on screen besides the windows made here. At least one is enough, so the test
    // does not depend on how many windows the desktop uses for its own elements.
    std::size_t otherLayers = 0;
    for (auto number : desktop.windowNumbersFrontToBack()) {
        if (number != front && number != back && number != minimized && number != panel && onScreen.count(number)) {
            ++otherLayers;
        }
    }
    EXPECT_GE(otherLayers, 1u);  // the menu bar and the Dock
    std::size_t desktopElements = 0;
    // Reads the raw list, because the server's own list leaves out the desktop layer that is
    // looked for here.
    const auto everything = windowList->copyWindowInfo(platform::WindowListOption::all);
    ASSERT_TRUE(everything);
    for (const auto& entry : *everything) {
        if (entry.layer != platform::WindowLayer::desktop) continue;
        ++desktopElements;
        EXPECT_FALSE(onScreen.count(static_cast<std::uint32_t>(*entry.number)));
    }
    EXPECT_GE(desktopElements, 1u);
}

TEST_F(WindowServerTests, OnScreenNumbersAreCachedForFiftyMillisecondsOfMonotonicTime) {
    const auto window = createWindow("Notes", Rect(0, 30, 500, 400));
    // Each real read of the list raises this count by one, and an answer from the cache leaves it
    // alone.
    const auto queries = [&] { return desktop.windowListQueryCount(); };
    const auto start = queries();
    EXPECT_TRUE(server.onScreenWindowNumbers(WindowServer::Reading::cachedIfRecent).count(window));
    EXPECT_EQ(queries(), start + 1);

    clock->advance(0.02);
    // The window is closed behind the cache's back, so finding it in the next answer proves that
    // the answer is the old one.
    desktop.closeWindow(window);
    EXPECT_TRUE(server.onScreenWindowNumbers(WindowServer::Reading::cachedIfRecent).count(window));  // served from the cache
    EXPECT_EQ(queries(), start + 1);

    // 0.02 + 0.04 = 0.06 s is past the limit of 0.05 s, so the list is read again and the closed
    // window disappears.
    clock->advance(0.04);  // 0.06 s after the read
    EXPECT_FALSE(server.onScreenWindowNumbers(WindowServer::Reading::cachedIfRecent).count(window));
    EXPECT_EQ(queries(), start + 2);

    // Without the cache the list is read again, and the fresh read refreshes the cache.
    server.onScreenWindowNumbers(WindowServer::Reading::fresh);
    EXPECT_EQ(queries(), start + 3);
    // No time has passed since the fresh read, so its result is served and the count stays at 3.
    server.onScreenWindowNumbers(WindowServer::Reading::cachedIfRecent);
    EXPECT_EQ(queries(), start + 3);
}

TEST_F(WindowServerTests, AWallClockStepDoesNotKeepAStaleSet) {
    server.onScreenWindowNumbers(WindowServer::Reading::cachedIfRecent);
    const auto afterFirst = desktop.windowListQueryCount();
    // Measured by the wall clock, the age of the set would now be negative and would stay below
    // the limit for an hour. The monotonic clock counts only the 0.06 s that follow, which is
    // enough for a new read.
    clock->setWallTime(clock->wallTime() - 3600);  // the user sets the clock back an hour
    clock->advance(0.06);
    server.onScreenWindowNumbers(WindowServer::Reading::cachedIfRecent);
    EXPECT_EQ(desktop.windowListQueryCount(), afterFirst + 1);

    // By the wall clock the set would now look an hour old and be read again for nothing.
    clock->setWallTime(clock->wallTime() + 3600);  // and forward again: still fresh by the monotonic clock
    server.onScreenWindowNumbers(WindowServer::Reading::cachedIfRecent);
    EXPECT_EQ(desktop.windowListQueryCount(), afterFirst + 1);
}

// The window server's entries are loosely typed; these come from a list made up for the test.
struct FixedWindowList : platform::WindowList {
    // Without a value the window server gave no answer at all, which differs from an empty list.
    std::optional<std::vector<WindowListEntry>> entries;
    // Ignores the option, so both of the server's readings see the same entries.
    std::optional<std::vector<WindowListEntry>> copyWindowInfo(std::uint32_t) const override { return entries; }
};

TEST(WindowServerEntriesTests, SkipsEntriesThatLackWhatMatchingNeeds) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Rect bounds(0, 0, 100, 100);
    // A complete entry that would be listed as it stands, so whatever is changed in it below is
    // the reason it is skipped.
    auto entry = [&](std::int64_t number) {
        return WindowListEntry{number, 501, 0, bounds, true, "Title", "Editor"};
    };
    FixedWindowList list;
    list.entries = std::vector<WindowListEntry>{entry(1)};
    auto add = [&](std::function<void(WindowListEntry&)> change) {
        // Numbers follow the length of the list, 100 + 1 = 101 for the first, so no entry is
        // mistaken for another or for window 1.
        auto e = entry(100 + static_cast<std::int64_t>(list.entries->size()));
        change(e);
        list.entries->push_back(e);
    };
    add([](auto& e) { e.layer.reset(); });
    add([](auto& e) { e.layer = 3; });
    add([](auto& e) { e.number.reset(); });
    // Cast to 32 bits without a check, -1 would become 0xFFFFFFFF, the number of the valid entry
    // added last.
    add([](auto& e) { e.number = -1; });
    // 4294967296 is one more than 32 bits can hold and would be cut down to 0.
    add([](auto& e) { e.number = std::int64_t(1) << 32; });
    add([](auto& e) { e.ownerProcessIdentifier.reset(); });
    // 2147483648 is one more than a signed 32-bit process identifier can hold.
    add([](auto& e) { e.ownerProcessIdentifier = std::int64_t(1) << 31; });
    add([](auto& e) { e.bounds.reset(); });
    add([&](auto& e) { e.bounds = Rect(nan, 0, 100, 100); });
    add([](auto& e) { e.bounds = Rect(0, 0, std::numeric_limits<double>::infinity(), 100); });
    // The largest number that fits is still accepted. A missing title stays missing and a missing
    // on-screen flag counts as false; neither causes the entry to be skipped.
    list.entries->push_back(WindowListEntry{std::int64_t(0xFFFFFFFF), 7, 0, bounds, std::nullopt, std::nullopt, {}});

    platform::VirtualClock clock;
    WindowServer server(list, clock);
    // Just the first and the last entry survive, still in list order.
    EXPECT_EQ(server.windows(), (std::vector<WindowServerWindow>{{1, 501, bounds, true, "Title"},
                                                                 {0xFFFFFFFF, 7, bounds, false, std::nullopt}}));

    list.entries.reset();  // the window server answered nothing
    EXPECT_TRUE(server.windows().empty());
    // A fresh reading is asked for, so the empty set comes from the missing answer and not from a
    // cache.
    EXPECT_TRUE(server.onScreenWindowNumbers(WindowServer::Reading::fresh).empty());
}

}  // namespace
}  // namespace ovra
