/*
 * Checks how the coordinator turns one pass, an OverlayPresentation with the Preferences of that
 * moment, into panels on the simulated desktop. Each test builds a pass, calls present, and looks
 * at visibility, frames and stacking order, often with a second pass to see what is reused, moved
 * or removed. Dimming panels and tab bars live in pools that grow on demand and outlast hideAll.
 * Mouse events on the minimap travel the other way, out through the coordinator's callbacks.
 */
#include <limits>

#include "OverlayTestScene.hpp"

namespace ovra {
namespace {

class OverlayCoordinatorTests : public test::OverlayTestScene {
protected:
    // Settings with a 4-point border, the other values left at their defaults. Tests change a copy
    // to switch single overlays on or off.
    Preferences borderOn() {
        Preferences preferences;
        preferences.focusBorderEnabled = true;
        preferences.focusBorderWidth = 4;
        return preferences;
    }

    // Counts by visibility, not by pool size, because the pool may keep panels that are hidden.
    std::size_t visibleDimmingPanels() const {
        std::size_t count = 0;
        for (const auto& panel : overlays.dimmingPanels()) count += panel->isVisible() ? 1 : 0;
        return count;
    }

    // The alpha of a dimming panel's veil.
    static int veilAlpha(const OverlayPanel& panel, const sim::DesktopScene& scene) {
        for (const auto& window : scene.windows) {
            // The pixel is a 32-bit ARGB value with alpha in its top byte. The veil is one even
            // colour, so a single corner pixel stands for the whole panel.
            if (window.number == panel.windowNumber() && window.content) return window.content->pixel(0, 0) >> 24;
        }
        // Outside the range 0 to 255, so a panel without a picture cannot pass for a fully
        // transparent one.
        return -1;
    }

    // Made afresh for each test, so pools, timers and window numbers do not carry over.
    OverlayCoordinator overlays{services};
    std::uint32_t notes = window(editor, "notes", Rect(100, 100, 800, 600));
    std::uint32_t page = window(browser, "page", Rect(908, 100, 500, 600));
};

TEST_F(OverlayCoordinatorTests, NothingIsShownBeforeTheFirstPass) {
    // The border and minimap panels can be asked for from the start, while the two pools stay
    // empty until a pass needs them.
    EXPECT_FALSE(overlays.borderPanel().isVisible());
    EXPECT_TRUE(overlays.dimmingPanels().empty());
    EXPECT_TRUE(overlays.tabBarPanels().empty());
    EXPECT_FALSE(overlays.minimap().panel().isVisible());
}

TEST_F(OverlayCoordinatorTests, FocusBorderFollowsTheSettingAndTheWindow) {
    OverlayPresentation pass;
    pass.focus = WindowOutline{notes, Rect(100, 100, 800, 600)};
    overlays.present(pass, borderOn());
    EXPECT_TRUE(overlays.borderPanel().isVisible());
    EXPECT_EQ(overlays.borderPanel().frame(), screen(Rect(96, 96, 808, 608)));
    EXPECT_TRUE(isJustAbove(overlays.borderPanel().windowNumber(), notes));

    Preferences off = borderOn();
    off.focusBorderEnabled = false;
    overlays.present(pass, off);
    EXPECT_FALSE(overlays.borderPanel().isVisible());

    // The desktop's focus goes to the other window while the pass still names notes. The border
    // must follow the pass and sit directly above notes, not above the window that has the focus.
    desktop.focusWindow(page);
    overlays.present(pass, borderOn());
    EXPECT_TRUE(overlays.borderPanel().isVisible());
    EXPECT_TRUE(isJustAbove(overlays.borderPanel().windowNumber(), notes));
}

TEST_F(OverlayCoordinatorTests, BorderOfUnknownWindowComesToTheFrontUntilItsNumberIsKnown) {
    OverlayPresentation pass;
    pass.focus = WindowOutline{std::nullopt, Rect(100, 100, 800, 600)};
    overlays.present(pass, borderOn());
    EXPECT_TRUE(isFrontmost(overlays.borderPanel().windowNumber()));
    // Only the number changes and the frame stays the same, so an unchanged frame must not be a
    // reason to skip the restacking.
    pass.focus->windowNumber = notes;
    overlays.present(pass, borderOn());
    EXPECT_TRUE(isJustAbove(overlays.borderPanel().windowNumber(), notes));
}

TEST_F(OverlayCoordinatorTests, BorderOfNoWidthIsHidden) {
    OverlayPresentation pass;
    pass.focus = WindowOutline{notes, Rect(100, 100, 800, 600)};
    overlays.present(pass, borderOn());
    // The setting stays enabled and only the width drops to 0, for which there is no border to
    // draw. The panel shown by the first pass has to go, or the old border would stay on the
    // screen.
    Preferences zero = borderOn();
    zero.focusBorderWidth = 0;
    overlays.present(pass, zero);
    EXPECT_FALSE(overlays.borderPanel().isVisible());
}

TEST_F(OverlayCoordinatorTests, DimmingPoolGrowsAndShrinksFromTheEnd) {
    Preferences preferences;
    preferences.dimmingEnabled = true;
    const std::uint32_t third = window(editor, "third", Rect(10, 40, 50, 50));
    OverlayPresentation pass;
    pass.dimmed = {{notes, Rect(100, 100, 800, 600)}, {page, Rect(908, 100, 500, 600)}, {third, Rect(10, 40, 50, 50)}};
    overlays.present(pass, preferences);
    ASSERT_EQ(overlays.dimmingPanels().size(), 3u);
    const std::uint32_t firstPanel = overlays.dimmingPanels()[0]->windowNumber();
    const std::uint32_t removed = overlays.dimmingPanels()[2]->windowNumber();
    // Panel and list entry belong together by position, and each panel is stacked directly above
    // its own window so that it dims no window in front of that one.
    for (std::size_t index = 0; index < 3; ++index) {
        EXPECT_EQ(overlays.dimmingPanels()[index]->frame(), screen(pass.dimmed[index].frame));
        EXPECT_TRUE(isJustAbove(overlays.dimmingPanels()[index]->windowNumber(), *pass.dimmed[index].windowNumber));
    }

    // page was second in the list and is now first, so the panel that covered notes is moved over
    // page. Panels belong to positions in the list, not to windows.
    pass.dimmed = {{page, Rect(908, 100, 500, 600)}};
    overlays.present(pass, preferences);
    ASSERT_EQ(overlays.dimmingPanels().size(), 1u);
    EXPECT_EQ(overlays.dimmingPanels()[0]->windowNumber(), firstPanel);
    EXPECT_TRUE(isJustAbove(firstPanel, page));
    // A surplus panel is not just hidden: its number disappears from the desktop's window list.
    const auto listed = desktop.windowNumbersFrontToBack();
    EXPECT_EQ(std::count(listed.begin(), listed.end(), removed), 0);
}

TEST_F(OverlayCoordinatorTests, ChangedOpacityReachesExistingPanelsAtTheNextPass) {
    Preferences preferences;
    preferences.dimmingEnabled = true;
    preferences.dimmingOpacity = 0.25;
    OverlayPresentation pass;
    pass.dimmed = {{page, Rect(908, 100, 500, 600)}};
    overlays.present(pass, preferences);
    // 0.25 * 255 = 63.75, rounded to 64. With 0.6 below it is 153, on the same panel with the same
    // frame, so the opacity alone has to trigger a redraw.
    EXPECT_EQ(veilAlpha(*overlays.dimmingPanels()[0], desktop.scene()), 64);
    preferences.dimmingOpacity = 0.6;
    overlays.present(pass, preferences);
    EXPECT_EQ(veilAlpha(*overlays.dimmingPanels()[0], desktop.scene()), 153);
}

TEST_F(OverlayCoordinatorTests, HandOverAppliesTheSettingsOfTheMoment) {
    OverlayPresentation pass;
    pass.focus = WindowOutline{notes, Rect(100, 100, 800, 600)};
    pass.dimmed = {{page, Rect(908, 100, 500, 600)}};
    MinimapPresentation minimap;
    minimap.displayFrame = Rect(0, 24, 1440, 812);
    minimap.columns = {{WindowIdentifier(1), 0, 800, {{editor, 1}}}, {WindowIdentifier(2), 808, 500, {{browser, 1}}}};
    minimap.viewportWidth = 1424;
    pass.minimap = minimap;
    pass.revealsMinimap = true;

    Preferences everything = borderOn();
    everything.dimmingEnabled = true;
    overlays.present(pass, everything);
    EXPECT_TRUE(overlays.borderPanel().isVisible());
    EXPECT_EQ(visibleDimmingPanels(), 1u);
    EXPECT_TRUE(overlays.minimap().panel().isVisible());

    // Dimming off hides every dimming panel although the list is full; border off hides it.
    Preferences fewer = everything;
    fewer.dimmingEnabled = false;
    fewer.focusBorderEnabled = false;
    fewer.minimapEnabled = false;
    // Differs from the content on show, so the comparison below can tell whether a disabled
    // minimap still took the new one.
    MinimapPresentation scrolled = minimap;
    scrolled.viewOffset = 300;
    pass.minimap = scrolled;
    overlays.present(pass, fewer);
    EXPECT_FALSE(overlays.borderPanel().isVisible());
    EXPECT_EQ(visibleDimmingPanels(), 0u);
    // The minimap is left alone: it keeps its content and goes by its own timer.
    EXPECT_EQ(overlays.minimap().view().presentation(), minimap);
    EXPECT_TRUE(overlays.minimap().panel().isVisible());
    // Uses the panel's own constants, with a little extra to step past the end of the fade.
    loop.advance(MinimapPanel::hideDelay + MinimapPanel::fadeDuration + 0.05);
    EXPECT_FALSE(overlays.minimap().panel().isVisible());
    // The pass still asks for a reveal, but with the minimap disabled it must not come back.
    overlays.present(pass, fewer);
    EXPECT_FALSE(overlays.minimap().panel().isVisible());
}

TEST_F(OverlayCoordinatorTests, HidingEverythingKeepsThePoolsForTheNextStart) {
    Preferences preferences = borderOn();
    preferences.dimmingEnabled = true;
    OverlayPresentation pass;
    pass.focus = WindowOutline{notes, Rect(100, 100, 800, 600)};
    pass.dimmed = {{page, Rect(908, 100, 500, 600)}};
    pass.tabBars = {{Rect(100, 30, 800, 26), Rect(100, 30, 800, 26), {{WindowIdentifier(1), "notes"}}, WindowIdentifier(1)}};
    overlays.present(pass, preferences);
    // The window numbers identify the panels, so equal numbers after the next pass prove that the
    // same panels were used again.
    const std::uint32_t dimming = overlays.dimmingPanels()[0]->windowNumber();
    const std::uint32_t tabBar = overlays.tabBarPanels()[0]->panel().windowNumber();

    // Unlike a pass with a shorter list, which removes surplus panels, this only hides them; the
    // accesses by index below rely on the pools still being filled.
    overlays.hideAll();
    EXPECT_FALSE(overlays.borderPanel().isVisible());
    EXPECT_EQ(visibleDimmingPanels(), 0u);
    EXPECT_FALSE(overlays.tabBarPanels()[0]->panel().isVisible());
    EXPECT_FALSE(overlays.minimap().panel().isVisible());
    EXPECT_FALSE(overlays.minimap().hasHideTimer());

    overlays.present(pass, preferences);
    EXPECT_EQ(overlays.dimmingPanels()[0]->windowNumber(), dimming);
    EXPECT_EQ(overlays.tabBarPanels()[0]->panel().windowNumber(), tabBar);
    EXPECT_TRUE(overlays.borderPanel().isVisible());
    // Showing a panel again must also put it back in its place directly above the window.
    EXPECT_TRUE(isJustAbove(dimming, page));
}

TEST_F(OverlayCoordinatorTests, MinimapClicksAndDragsReachTheEngineCallbacks) {
    std::vector<WindowIdentifier> selected;
    std::vector<std::pair<WindowIdentifier, int>> moved;
    // Set after the coordinator and its minimap exist, so the callbacks have to be looked up when
    // an event arrives, not when the coordinator is built.
    overlays.onMinimapColumnSelection = [&](WindowIdentifier window) { selected.push_back(window); };
    overlays.onMinimapColumnMove = [&](WindowIdentifier window, int index) { moved.emplace_back(window, index); };
    OverlayPresentation pass;
    MinimapPresentation minimap;
    minimap.displayFrame = Rect(0, 24, 1440, 812);
    minimap.columns = {{WindowIdentifier(1), 0, 700, {{editor, 1}}}, {WindowIdentifier(2), 700, 700, {{browser, 1}}}};
    minimap.viewportWidth = 1400;
    pass.minimap = minimap;
    pass.revealsMinimap = true;
    overlays.present(pass, Preferences());
    // 400 points of view for 1,400 of strip: the columns meet at x 210 of the view.
    const Rect frame = overlays.minimap().panel().topLeftFrame();
    const Point second{frame.minX() + 300, frame.minY() + 30};
    desktop.sendMouseEvent(platform::OwnWindowMouseEvent::Kind::down, second);
    desktop.sendMouseEvent(platform::OwnWindowMouseEvent::Kind::up, second);
    EXPECT_EQ(selected, std::vector<WindowIdentifier>{WindowIdentifier(2)});
    const Point first{frame.minX() + 100, frame.minY() + 30};
    desktop.sendMouseEvent(platform::OwnWindowMouseEvent::Kind::down, first);
    // The second column's middle is at 10 + 1050 * 400 / 1400 = 310. One jump from 100 to 330 both
    // starts the drag and passes that middle, which gives exactly one move to index 1.
    desktop.sendMouseEvent(platform::OwnWindowMouseEvent::Kind::dragged, {frame.minX() + 330, frame.minY() + 30});
    desktop.sendMouseEvent(platform::OwnWindowMouseEvent::Kind::up, {frame.minX() + 330, frame.minY() + 30});
    EXPECT_EQ(moved, (std::vector<std::pair<WindowIdentifier, int>>{{WindowIdentifier(1), 1}}));
}

// Puts broken numbers into every kind of overlay at once: border frame, dimming frame and opacity,
// tab bar, and the minimap's columns, shares and offset. Apart from the border, which must be
// hidden, the test only asks that presenting and painting get through.
TEST_F(OverlayCoordinatorTests, FramesThatAreNotFiniteDrawNothingAndBreakNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    Preferences preferences;
    preferences.focusBorderEnabled = true;
    preferences.dimmingEnabled = true;
    preferences.dimmingOpacity = nan;
    OverlayPresentation pass;
    pass.focus = WindowOutline{notes, Rect(nan, 0, 100, 100)};
    pass.dimmed = {{page, Rect(0, 0, infinity, 100)}};
    pass.tabBars = {{Rect(nan, 24, infinity, 26), Rect(0, 24, nan, 26), {{WindowIdentifier(1), ""}}, WindowIdentifier(1)}};
    MinimapPresentation minimap;
    minimap.columns = {{WindowIdentifier(1), nan, 700, {{editor, nan}}}, {WindowIdentifier(2), 0, infinity, {}}};
    minimap.viewOffset = nan;
    pass.minimap = minimap;
    pass.revealsMinimap = true;
    overlays.present(pass, preferences);
    EXPECT_FALSE(overlays.borderPanel().isVisible());
    // The picture is not kept. Painting draws whatever the panels hold, so content that cannot be
    // drawn would show up here.
    sim::view::DesktopPainter::paint(desktop.scene());
}

}  // namespace
}  // namespace ovra
