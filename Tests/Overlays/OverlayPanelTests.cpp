#include "OverlayTestScene.hpp"

namespace ovra {
namespace {

class OverlayPanelTests : public test::OverlayTestScene {};

TEST_F(OverlayPanelTests, OrdersAboveTheAnchorOrInFront) {
    const std::uint32_t back = window(editor, "back", Rect(0, 30, 500, 400));
    const std::uint32_t front = window(browser, "front", Rect(600, 30, 500, 400));
    OverlayPanel panel(panelServices, platform::WindowLayer::normal, true);
    EXPECT_FALSE(panel.isVisible());

    panel.place(Rect(0, 30, 500, 400), back);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(isJustAbove(panel.windowNumber(), back));
    EXPECT_EQ(panel.anchorWindowNumber(), back);
    EXPECT_EQ(panel.frame(), screen(Rect(0, 30, 500, 400)));

    // Without an anchor it comes to the front and forgets the anchor.
    panel.place(Rect(0, 30, 500, 400), std::nullopt);
    EXPECT_TRUE(isFrontmost(panel.windowNumber()));
    EXPECT_EQ(panel.anchorWindowNumber(), std::nullopt);

    // Once a number is known it goes just above that window.
    panel.place(Rect(600, 30, 500, 400), front);
    EXPECT_TRUE(isJustAbove(panel.windowNumber(), front));
}

TEST_F(OverlayPanelTests, AnimationPassesOnlyMoveTheFrame) {
    const std::uint32_t anchor = window(editor, "notes", Rect(0, 30, 500, 400));
    OverlayPanel panel(panelServices, platform::WindowLayer::normal, true);
    panel.place(Rect(0, 30, 500, 400), anchor);
    const std::size_t orderings = panel.orderingCount();
    const std::size_t framings = panel.framingCount();

    for (int step = 1; step <= 10; ++step) panel.place(Rect(step * 10.0, 30, 500, 400), anchor);
    EXPECT_EQ(panel.orderingCount(), orderings);
    EXPECT_EQ(panel.framingCount(), framings + 10);
    // An equal frame is not set again.
    panel.place(Rect(100, 30, 500, 400), anchor);
    EXPECT_EQ(panel.framingCount(), framings + 10);

    // A hidden panel is always ordered again, above its anchor.
    panel.orderOut();
    window(browser, "raised", Rect(0, 30, 500, 400));
    panel.place(Rect(100, 30, 500, 400), anchor);
    EXPECT_EQ(panel.orderingCount(), orderings + 1);
    EXPECT_TRUE(isJustAbove(panel.windowNumber(), anchor));
}

}  // namespace
}  // namespace ovra
