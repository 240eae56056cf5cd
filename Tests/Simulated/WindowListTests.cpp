/*
 * Checks the window list that the simulated desktop hands out: the order and content of its
 * entries, what the options leave out, and the counting of queries. The tests arrange windows,
 * spaces and applications through the desktop and then read a copy of the list, taking a new copy
 * after a change. Entries run from the highest layer to the lowest and, among ordinary windows,
 * from front to back. Helpers reduce entries to their numbers or layers so that whole lists can be
 * compared.
 */
#include <algorithm>

#include "DesktopTestSupport.hpp"
#include "Platform/WindowList.hpp"

namespace ovra::sim::testing {
namespace {

namespace WindowLayer = platform::WindowLayer;
using platform::WindowListEntry;
namespace Option = platform::WindowListOption;

class WindowListTests : public DesktopTests {
protected:
    std::vector<WindowListEntry> list(std::uint32_t options) const {
        return desktop.windowList()->copyWindowInfo(options).value();
    }
    // Dereferences number without a check, so it needs a list whose entries all carry one; layers
    // below has the same precondition.
    static std::vector<std::int64_t> numbers(const std::vector<WindowListEntry>& entries) {
        std::vector<std::int64_t> result;
        for (const auto& entry : entries) result.push_back(*entry.number);
        return result;
    }
    static std::vector<std::int64_t> layers(const std::vector<WindowListEntry>& entries) {
        std::vector<std::int64_t> result;
        for (const auto& entry : entries) result.push_back(*entry.layer);
        return result;
    }
};

TEST_F(WindowListTests, EntriesDescribeTheWindowFrontToBackWithHigherLayersFirst) {
    const auto back = addWindow("Back", Rect(0, 30, 400, 300));
    const auto front = addWindow("Front", Rect(100, 130, 400, 300));
    const auto entries = list(Option::all);

    auto layerOrder = layers(entries);
    // With std::greater the check is for an order that does not increase, so neighbours may share
    // a layer, as the two windows here do.
    EXPECT_TRUE(std::is_sorted(layerOrder.begin(), layerOrder.end(), std::greater<>()));
    EXPECT_EQ(layerOrder.front(), WindowLayer::mainMenu);
    EXPECT_EQ(layerOrder.back(), WindowLayer::desktop);

    // The list also holds the menu bar and the desktop picture, so the test's own windows are
    // picked out by their layer.
    std::vector<WindowListEntry> ordinary;
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(ordinary),
                 [](const WindowListEntry& entry) { return entry.layer == WindowLayer::normal; });
    // The window created last stands in front.
    ASSERT_EQ(numbers(ordinary), (std::vector<std::int64_t>{front, back}));
    EXPECT_EQ(ordinary[0].ownerProcessIdentifier, application);
    EXPECT_EQ(ordinary[0].ownerName, "Editor");
    EXPECT_EQ(ordinary[0].name, "Front");
    EXPECT_EQ(ordinary[0].bounds, Rect(100, 130, 400, 300));
    EXPECT_EQ(ordinary[0].isOnScreen, true);

    // Raising the back window brings it to the front of its layer.
    element(back).performAction("AXRaise");
    std::vector<std::int64_t> raised;
    for (const auto& entry : list(Option::all)) {
        if (entry.layer == WindowLayer::normal) raised.push_back(*entry.number);
    }
    EXPECT_EQ(raised, (std::vector<std::int64_t>{back, front}));
    // The desktop's own order must agree with the list across its layers, not just for ordinary
    // windows. The numbers are copied into the list's signed 64-bit type because vectors of
    // different element types cannot be compared.
    const auto all = numbers(list(Option::all));
    const auto frontToBack = desktop.windowNumbersFrontToBack();
    EXPECT_EQ(std::vector<std::int64_t>(frontToBack.begin(), frontToBack.end()), all);
}

TEST_F(WindowListTests, OnScreenOnlyLeavesOutWindowsThatAreNotShownAndTheOptionLeavesOutTheDesktop) {
    const auto shown = addWindow("Shown", Rect(0, 30, 400, 300));
    const auto minimized = addWindow("Minimised", Rect(0, 30, 400, 300));
    desktop.setMinimized(minimized, true);
    // Despite its title this window is not moved to the other space, and it is expected on screen
    // below.
    const auto elsewhere = addWindow("Other Space", Rect(0, 30, 400, 300));
    const auto otherSpace = desktop.addSpace(display);
    const auto hiddenApplication = desktop.launchApplication({"com.example.Hidden", "Hidden"});
    WindowSpec spec;
    spec.frame = Rect(0, 30, 300, 300);
    spec.space = otherSpace;
    const auto onOtherSpace = desktop.createWindow(application, spec);
    // Without the reset this window would be on the other space too, and its absence from the
    // screen would not show that hiding the application caused it.
    spec.space.reset();
    const auto ofHidden = desktop.createWindow(hiddenApplication, spec);
    desktop.setApplicationHidden(hiddenApplication, true);

    const auto all = numbers(list(Option::all));
    const auto onScreen = numbers(list(Option::onScreenOnly));
    const auto ordinaryOnScreen = numbers(list(Option::onScreenOnly | Option::excludeDesktopElements));
    auto has = [](const std::vector<std::int64_t>& list, std::int64_t number) {
        return std::find(list.begin(), list.end(), number) != list.end();
    };
    // The full list keeps windows whatever takes them off the screen: being minimised, on another
    // space, or owned by a hidden application.
    for (auto number : {shown, minimized, elsewhere, onOtherSpace, ofHidden}) EXPECT_TRUE(has(all, number));
    EXPECT_TRUE(has(onScreen, shown));
    EXPECT_TRUE(has(onScreen, elsewhere));
    EXPECT_FALSE(has(onScreen, minimized));
    EXPECT_FALSE(has(onScreen, onOtherSpace));
    EXPECT_FALSE(has(onScreen, ofHidden));
    // There is a single display here, so leaving out the desktop layer must shorten the list by
    // exactly one entry.
    EXPECT_EQ(onScreen.size(), ordinaryOnScreen.size() + 1) << "one desktop picture per display";
    for (const auto& entry : list(Option::onScreenOnly | Option::excludeDesktopElements)) {
        EXPECT_NE(entry.layer, WindowLayer::desktop);
    }
}

TEST_F(WindowListTests, TheMenuBarAndTheDockAreListedInTheirOwnLayers) {
    const auto entries = list(Option::onScreenOnly | Option::excludeDesktopElements);
    const auto menuBar = std::find_if(entries.begin(), entries.end(),
                                      [](const WindowListEntry& e) { return e.layer == WindowLayer::mainMenu; });
    const auto dock = std::find_if(entries.begin(), entries.end(),
                                   [](const WindowListEntry& e) { return e.layer == WindowLayer::dock; });
    // These stop the test before an end iterator could be dereferenced below.
    ASSERT_NE(menuBar, entries.end());
    ASSERT_NE(dock, entries.end());
    EXPECT_EQ(menuBar->bounds, Rect(0, 0, 1440, 24));
    // 836 + 64 = 900, so the Dock's strip ends at the bottom edge of the display.
    EXPECT_EQ(dock->bounds, Rect(0, 836, 1440, 64));
    EXPECT_EQ(dock->ownerName, "Dock");
}

TEST_F(WindowListTests, EveryQueryIsCounted) {
    // Comparing with an earlier count keeps the test independent of queries made during setup.
    const auto before = desktop.windowListQueryCount();
    desktop.windowList()->copyWindowInfo(Option::all);
    desktop.windowList()->copyWindowInfo(Option::onScreenOnly);
    EXPECT_EQ(desktop.windowListQueryCount(), before + 2);
}

}  // namespace
}  // namespace ovra::sim::testing
