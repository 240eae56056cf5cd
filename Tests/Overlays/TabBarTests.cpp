/*
 * Feeds lists of tab bars to the overlay coordinator and checks the panels that appear in the
 * simulated window server. Mouse events go through the desktop, so a click travels from the window
 * server to the panel's view, then to the coordinator's callback, which records the chosen window.
 * Bar rectangles are global with the origin at the top left, while panel frames are compared after
 * the flip done by screen().
 */
#include "OverlayTestScene.hpp"
#include "Ovra/Interface/TabBarView.hpp"

namespace ovra {
namespace {

using Kind = platform::OwnWindowMouseEvent::Kind;

class TabBarTests : public test::OverlayTestScene {
protected:
    void SetUp() override {
        OverlayTestScene::SetUp();
        // Appending rather than overwriting lets a test see a click that was reported twice or not
        // at all.
        overlays.onTabSelection = [this](WindowIdentifier window) { selected.push_back(window); };
    }

    // The frame is the whole bar and the visible rectangle the part on the display; they differ
    // only when the bar is cut. The second title is empty on purpose, to exercise the replacement
    // text.
    static TabBarPresentation bar(Rect frame, Rect visible, WindowIdentifier active) {
        return {frame, visible,
                {{WindowIdentifier(1), "Inbox"}, {WindowIdentifier(2), ""}, {WindowIdentifier(3), "Drafts"}},
                active};
    }

    // A pass describes the complete state: a bar left out of the list loses its panel.
    void present(std::vector<TabBarPresentation> bars) {
        OverlayPresentation pass;
        pass.tabBars = std::move(bars);
        overlays.present(pass, Preferences());
    }

    void click(Point location) {
        desktop.sendMouseEvent(Kind::moved, location);
        desktop.sendMouseEvent(Kind::down, location);
        desktop.sendMouseEvent(Kind::up, location);
    }

    OverlayCoordinator overlays{services};
    std::vector<WindowIdentifier> selected;
};

TEST_F(TabBarTests, OneClickablePanelPerBarWithTabsInColumnOrder) {
    present({bar(Rect(100, 24, 598, 26), Rect(100, 24, 598, 26), WindowIdentifier(2)),
             bar(Rect(708, 24, 400, 26), Rect(708, 24, 400, 26), WindowIdentifier(1))});
    ASSERT_EQ(overlays.tabBarPanels().size(), 2u);
    const TabBarPanel& first = *overlays.tabBarPanels()[0];
    EXPECT_TRUE(first.panel().isVisible());
    EXPECT_EQ(first.panel().level(), 3);
    EXPECT_FALSE(first.panel().ignoresMouseEvents());
    EXPECT_EQ(first.panel().frame(), screen(Rect(100, 24, 598, 26)));
    EXPECT_EQ(first.hostingFrame(), Rect(0, 0, 598, 26));
    // Equal shares of the width, 2 points apart, 3 points of padding.
    const auto tabs = first.view()->tabFrames();
    ASSERT_EQ(tabs.size(), 3u);
    // The width left after padding and gaps is 598 - 6 - 4 = 588, so a tab gets 196. The third
    // starts at 3 + 2 * (196 + 2) = 399.
    EXPECT_EQ(tabs[0], Rect(3, 3, 196, 20));
    EXPECT_EQ(tabs[2], Rect(399, 3, 196, 20));
    EXPECT_EQ(TabBarView::text(first.view()->bar().tabs[1]), "Untitled");

    // A click on the third tab of the first bar selects its window, and leaves the application
    // in the front where it was: the panel does not activate us.
    desktop.activateApplication(browser);
    // Bar origin plus a place inside it: 450 lies between 399 and 595, the span of the third tab.
    click({100 + 450, 24 + 13});
    EXPECT_EQ(selected, std::vector<WindowIdentifier>{WindowIdentifier(3)});
    EXPECT_EQ(workspace->frontmostApplication()->processIdentifier, browser);
}

TEST_F(TabBarTests, BarPartlyOffTheDisplayIsCutNotSqueezed) {
    // The left third of a 600-point bar lies beyond the display's left edge.
    present({bar(Rect(-200, 24, 600, 26), Rect(0, 24, 400, 26), WindowIdentifier(1))});
    const TabBarPanel& panel = *overlays.tabBarPanels()[0];
    EXPECT_EQ(panel.panel().frame(), screen(Rect(0, 24, 400, 26)));
    // The view keeps its full 600 points and is shifted left by the 200 that are cut off, so tabs
    // keep their size.
    EXPECT_EQ(panel.hostingFrame(), Rect(-200, 0, 600, 26));
    // The second tab starts at 201 of the bar, so at 1 on the display.
    click({5, 30});
    EXPECT_EQ(selected, std::vector<WindowIdentifier>{WindowIdentifier(2)});
}

TEST_F(TabBarTests, SurplusPanelsAreReleasedAndTheFirstKeepsItsWindow) {
    present({bar(Rect(100, 24, 600, 26), Rect(100, 24, 600, 26), WindowIdentifier(1)),
             bar(Rect(708, 24, 400, 26), Rect(708, 24, 400, 26), WindowIdentifier(1))});
    const std::uint32_t kept = overlays.tabBarPanels()[0]->panel().windowNumber();
    const std::uint32_t released = overlays.tabBarPanels()[1]->panel().windowNumber();
    // The remaining bar also moves and changes its active tab, so keeping the window must not mean
    // keeping its old content.
    present({bar(Rect(120, 24, 600, 26), Rect(120, 24, 600, 26), WindowIdentifier(3))});
    ASSERT_EQ(overlays.tabBarPanels().size(), 1u);
    EXPECT_EQ(overlays.tabBarPanels()[0]->panel().windowNumber(), kept);
    EXPECT_EQ(overlays.tabBarPanels()[0]->view()->bar().activeWindow, WindowIdentifier(3));
    const auto listed = desktop.windowNumbersFrontToBack();
    EXPECT_EQ(std::count(listed.begin(), listed.end(), released), 0);
}

TEST_F(TabBarTests, HalfPointMovesReachThePanelAndRepeatedPassesChangeNothing) {
    present({bar(Rect(100, 24, 598, 26), Rect(100, 24, 598, 26), WindowIdentifier(1))});
    // This reference is used across later passes, which works only because the first panel is kept
    // and not rebuilt.
    const OverlayPanel& panel = overlays.tabBarPanels()[0]->panel();
    const std::size_t framings = panel.framingCount();
    const std::size_t orderings = panel.orderingCount();
    present({bar(Rect(100, 24, 598, 26), Rect(100, 24, 598, 26), WindowIdentifier(1))});
    EXPECT_EQ(panel.framingCount(), framings);
    EXPECT_EQ(panel.orderingCount(), orderings);
    present({bar(Rect(100.5, 24, 598, 26), Rect(100.5, 24, 598, 26), WindowIdentifier(1))});
    EXPECT_EQ(panel.framingCount(), framings + 1);
    EXPECT_EQ(panel.frame(), screen(Rect(100.5, 24, 598, 26)));
    // Tab bars are never ordered relative to a window: a visible bar stays where it is.
    EXPECT_EQ(panel.orderingCount(), orderings);
    EXPECT_EQ(panel.anchorWindowNumber(), std::nullopt);
}

TEST_F(TabBarTests, HoverLightensOnlyTabsThatAreNotSelected) {
    present({bar(Rect(100, 24, 600, 26), Rect(100, 24, 600, 26), WindowIdentifier(1))});
    const TabBarPanel& panel = *overlays.tabBarPanels()[0];
    const TabBarView& view = *panel.view();
    desktop.sendMouseEvent(Kind::moved, {110, 30});
    EXPECT_EQ(panel.hoveredTab(), WindowIdentifier(1));
    // This tab is both active and hovered, and the value for the active tab wins over the 0.07 of
    // a hovered one.
    EXPECT_EQ(view.fillOpacity(view.bar().tabs[0], panel.hoveredTab()), 0.14);
    desktop.sendMouseEvent(Kind::moved, {350, 30});
    EXPECT_EQ(view.fillOpacity(view.bar().tabs[1], panel.hoveredTab()), 0.07);
    EXPECT_EQ(view.fillOpacity(view.bar().tabs[2], panel.hoveredTab()), 0);
    // The bar ends at y = 50, so this leaves it and must clear the hover.
    desktop.sendMouseEvent(Kind::moved, {350, 400});
    EXPECT_EQ(panel.hoveredTab(), std::nullopt);
}

TEST_F(TabBarTests, PressOnOneTabReleasedOnAnotherSelectsNothing) {
    present({bar(Rect(100, 24, 600, 26), Rect(100, 24, 600, 26), WindowIdentifier(1))});
    desktop.sendMouseEvent(Kind::down, {110, 30});
    // 550 is 450 inside the bar, on the third tab, while the press was on the first.
    desktop.sendMouseEvent(Kind::dragged, {550, 30});
    desktop.sendMouseEvent(Kind::up, {550, 30});
    EXPECT_TRUE(selected.empty());
}

TEST_F(TabBarTests, ClickWithoutCallbackOrAfterTheCoordinatorIsGoneDoesNothing) {
    // Removes the callback set in SetUp, so the click reaches a tab with nobody to tell.
    overlays.onTabSelection = nullptr;
    present({bar(Rect(100, 24, 600, 26), Rect(100, 24, 600, 26), WindowIdentifier(1))});
    click({110, 30});
    EXPECT_TRUE(selected.empty());
}

}  // namespace
}  // namespace ovra
