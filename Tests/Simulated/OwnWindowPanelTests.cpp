/*
 * Checks the program's own panels on the simulated desktop: how they are framed and stacked, and
 * which one gets a mouse or key event. Two coordinate systems meet here. Window frames are
 * measured from the bottom left of the display, while the scene, application windows and mouse
 * positions are measured from the top left. The fixture's helper converts between them and records
 * mouse events in one shared list, with the panel's number. A panel has to be ordered in before it
 * is drawn or receives input.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "DesktopTestSupport.hpp"
#include "Platform/OwnWindows.hpp"

namespace ovra::sim::testing {
namespace {

using Kind = platform::OwnWindowMouseEvent::Kind;

class OwnWindowPanelTests : public DesktopTests {
protected:
    // A panel on a global top-left rectangle of the 1440 x 900 display.
    std::unique_ptr<platform::OwnWindow> panel(Rect rect, std::int64_t level, bool ignoresMouse) {
        platform::OwnWindowConfiguration configuration;
        // Turns the top-left rectangle upside down. For y 30 and height 300 the lower edge is at
        // 330, so the origin becomes 900 - 330 = 570.
        configuration.frame = Rect(rect.minX(), 900 - rect.maxY(), rect.width(), rect.height());
        configuration.level = level;
        configuration.joinsAllSpaces = true;
        configuration.ignoresMouseEvents = ignoresMouse;
        auto made = desktop.ownWindows()->makeWindow(configuration);
        // The number is copied into the handler, so it stays usable after the panel has moved to
        // the caller. The fixture outlives the panels because they are locals of the test bodies.
        made->setMouseHandler([this, number = made->windowNumber()](const platform::OwnWindowMouseEvent& event) {
            events.push_back({number, event.kind, event.location});
        });
        return made;
    }

    std::vector<std::uint32_t> shownFrontToBack() const {
        std::vector<std::uint32_t> order;
        // The scene lists windows from back to front, as they are drawn. Inserting at the
        // beginning reverses that.
        for (const auto& window : desktop.scene().windows) order.insert(order.begin(), window.number);
        return order;
    }

    struct Event {
        std::uint32_t window;
        Kind kind;
        Point location;
        // Lets whole lists of events be compared at once, which checks their number and order
        // along with their contents.
        friend bool operator==(const Event&, const Event&) = default;
    };
    std::vector<Event> events;
};

TEST_F(OwnWindowPanelTests, PanelsAreFramedOrderedAndShownWithTheirContent) {
    const std::uint32_t back = addWindow("back", Rect(0, 30, 400, 300));
    addWindow("front", Rect(500, 30, 400, 300));
    // Made but not ordered in, so it has a frame already while the scene does not show it.
    auto veil = panel(Rect(0, 30, 400, 300), platform::WindowLayer::normal, true);
    EXPECT_EQ(veil->frame(), Rect(0, 570, 400, 300));
    const auto hidden = desktop.scene();
    EXPECT_TRUE(std::none_of(hidden.windows.begin(), hidden.windows.end(),
                             [&](const SceneWindow& window) { return window.number == veil->windowNumber(); }));

    // Goes directly above the given window and not to the front of its level. The order becomes
    // front, veil, back.
    veil->orderAbove(back);
    auto order = shownFrontToBack();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[1], veil->windowNumber());
    EXPECT_EQ(order[2], back);

    veil->setFrame(Rect(10, 570, 400, 300));
    // Deliberately out of range. The scene reports it limited to 1.
    veil->setAlpha(7);
    auto content = std::make_shared<platform::PixelImage>(2, 2, 0x80000000);
    veil->setContent(content);
    const auto scene = desktop.scene();
    auto shown = std::find_if(scene.windows.begin(), scene.windows.end(),
                              [&](const SceneWindow& window) { return window.number == veil->windowNumber(); });
    ASSERT_NE(shown, scene.windows.end());
    EXPECT_TRUE(shown->isOwn);
    // The frame set above has y 570 from the bottom, which is 900 - 870 = 30 from the top.
    EXPECT_EQ(shown->frame, Rect(10, 30, 400, 300));
    EXPECT_EQ(shown->alpha, 1);
    // Compares the shared pointer, so the scene must show this very image and not an equal copy.
    EXPECT_EQ(shown->content, content);

    veil->orderOut();
    EXPECT_FALSE(veil->isVisible());
    EXPECT_EQ(shownFrontToBack().size(), 2u);
}

TEST_F(OwnWindowPanelTests, MouseGoesToTheFrontmostPanelThatTakesIt) {
    addWindow("document", Rect(0, 30, 600, 400));
    auto clickable = panel(Rect(100, 100, 200, 100), platform::WindowLayer::floating, false);
    // Same rectangle on a higher level but ignoring the mouse, so it covers the clickable panel
    // without taking its events.
    auto through = panel(Rect(100, 100, 200, 100), platform::WindowLayer::status, true);
    clickable->orderFrontRegardless();
    through->orderFrontRegardless();

    // The click-through panel in front lets the press reach the clickable one; drags and the
    // release follow the press even outside it.
    EXPECT_TRUE(desktop.sendMouseEvent(Kind::down, {150, 120}));
    desktop.sendMouseEvent(Kind::dragged, {500, 300});
    desktop.sendMouseEvent(Kind::up, {500, 300});
    const std::uint32_t number = clickable->windowNumber();
    // Locations are relative to the panel's top left at 100, 100: the press at 150, 120 becomes
    // 50, 20. The drag at 500, 300 becomes 400, 200, which lies outside the 200 x 100 panel.
    EXPECT_EQ(events, (std::vector<Event>{{number, Kind::down, {50, 20}},
                                          {number, Kind::dragged, {400, 200}},
                                          {number, Kind::up, {400, 200}}}));
    // A press on an application's window reaches none of ours.
    events.clear();
    // The point is inside the document and outside both panels. The earlier release ended the
    // previous press, so this one is not sent to the clickable panel.
    EXPECT_FALSE(desktop.sendMouseEvent(Kind::down, {500, 300}));
    desktop.sendMouseEvent(Kind::up, {500, 300});
    EXPECT_TRUE(events.empty());
}

TEST_F(OwnWindowPanelTests, MovesReportEnteringAndLeaving) {
    auto clickable = panel(Rect(100, 100, 200, 100), platform::WindowLayer::floating, false);
    clickable->orderFrontRegardless();
    const std::uint32_t number = clickable->windowNumber();
    desktop.sendMouseEvent(Kind::moved, {150, 150});
    desktop.sendMouseEvent(Kind::moved, {160, 150});
    desktop.sendMouseEvent(Kind::moved, {600, 600});
    // Three moves make four events, since the first one reports entering and then moving. The last
    // reports only leaving, with a location outside the panel: 600 - 100 = 500.
    EXPECT_EQ(events, (std::vector<Event>{{number, Kind::entered, {50, 50}},
                                          {number, Kind::moved, {50, 50}},
                                          {number, Kind::moved, {60, 50}},
                                          {number, Kind::exited, {500, 500}}}));
}

TEST_F(OwnWindowPanelTests, MenuBarStandsAboveNormalPanels) {
    auto low = panel(Rect(0, 0, 300, 100), platform::WindowLayer::normal, false);
    auto high = panel(Rect(400, 0, 300, 100), platform::WindowLayer::popUpMenu, false);
    low->orderFrontRegardless();
    high->orderFrontRegardless();
    // The point is inside the lower panel, yet the menu bar lies over it and takes the press. At
    // the same height the panel on the pop-up menu level gets its press.
    EXPECT_FALSE(desktop.sendMouseEvent(Kind::down, {100, 10}));
    desktop.sendMouseEvent(Kind::up, {100, 10});
    EXPECT_TRUE(desktop.sendMouseEvent(Kind::down, {500, 10}));
}

TEST_F(OwnWindowPanelTests, ClosedPanelReceivesNothingMore) {
    auto clickable = panel(Rect(100, 100, 200, 100), platform::WindowLayer::floating, false);
    clickable->orderFrontRegardless();
    desktop.sendMouseEvent(Kind::down, {150, 150});
    // Destroying the panel in the middle of a press also ends its claim to the release, so only
    // the press is recorded.
    clickable.reset();
    desktop.sendMouseEvent(Kind::up, {150, 150});
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(OwnWindowPanelTests, KeysGoToTheKeyPanelWhileItShows) {
    auto overview = panel(Rect(0, 0, 1440, 900), platform::WindowLayer::popUpMenu, false);
    std::vector<std::string> keys;
    overview->setKeyHandler([&](const platform::OwnWindowKeyEvent& event) {
        keys.push_back(event.charactersIgnoringModifiers);
    });
    EXPECT_FALSE(desktop.sendKeyEvent({std::nullopt, "a"}));
    // A panel may be made key before it is shown. It then counts as key, but keys reach it only
    // once it is on screen.
    overview->makeKey();
    EXPECT_TRUE(overview->isKey());
    EXPECT_FALSE(desktop.sendKeyEvent({std::nullopt, "b"}));  // not shown yet
    overview->orderFrontRegardless();
    EXPECT_TRUE(desktop.sendKeyEvent({std::nullopt, "c"}));
    // Ordering out also gives up the key status. Showing the panel again would not be enough to
    // assume it gets keys.
    overview->orderOut();
    EXPECT_FALSE(overview->isKey());
    EXPECT_FALSE(desktop.sendKeyEvent({std::nullopt, "d"}));
    EXPECT_EQ(keys, std::vector<std::string>{"c"});
}

}  // namespace
}  // namespace ovra::sim::testing
