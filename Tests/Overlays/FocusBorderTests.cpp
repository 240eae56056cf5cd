/*
 * Checks the geometry, colour and drawing of the focus border. FocusBorder::around turns a window
 * frame, a width and a colour text into a panel frame, a stroke path in panel coordinates and a
 * corner radius, or into nothing when the numbers cannot be drawn. Its draw method then renders
 * the border into an image the size of the panel.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Ovra/Interface/FocusBorder.hpp"
#include "Ovra/Interface/InterfaceColors.hpp"
#include "Support/GuiApplication.hpp"

namespace ovra {
namespace {

TEST(FocusBorderTests, StrokeLiesOutsideTheWindowWithTenPointInnerCorners) {
    auto border = FocusBorder::around(Rect(100, 100, 800, 600), 4, "#FF0000");
    ASSERT_TRUE(border);
    // The panel is the window grown by 4 on each side. The stroke is centred on its path, so the
    // path lies 2 inside the panel, and radius 12 less half the width leaves 10 at the window's
    // corner.
    EXPECT_EQ(border->panelFrame, Rect(96, 96, 808, 608));
    EXPECT_EQ(border->path, Rect(2, 2, 804, 604));
    EXPECT_EQ(border->cornerRadius, 12);
    EXPECT_EQ(border->lineWidth, 4);
    EXPECT_EQ(border->color, QColor(255, 0, 0));
}

TEST(FocusBorderTests, ColourTextThatDoesNotParseDrawsTheAccentColour) {
    for (const char* text : {"", "#12345", "blue", "#GGGGGG"}) {
        SCOPED_TRACE(text);
        auto border = FocusBorder::around(Rect(0, 0, 100, 100), 3, text);
        ASSERT_TRUE(border);
        EXPECT_EQ(border->color, InterfaceColors::accent());
    }
}

TEST(FocusBorderTests, CornerRadiusNeverExceedsHalfTheShorterSide) {
    // A 10 x 4 window with a 3-point border: the path is 13 x 7, so at most 3.5.
    auto border = FocusBorder::around(Rect(0, 0, 10, 4), 3, "#3B82F6");
    ASSERT_TRUE(border);
    EXPECT_EQ(border->path, Rect(1.5, 1.5, 13, 7));
    // Without the limit the radius would be 10 + 1.5 = 11.5.
    EXPECT_EQ(border->cornerRadius, 3.5);
}

TEST(FocusBorderTests, NoWidthOrBrokenNumbersDrawNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(FocusBorder::around(Rect(0, 0, 100, 100), 0, "#3B82F6"));
    EXPECT_FALSE(FocusBorder::around(Rect(0, 0, 100, 100), -2, "#3B82F6"));
    EXPECT_FALSE(FocusBorder::around(Rect(0, 0, 100, 100), nan, "#3B82F6"));
    EXPECT_FALSE(FocusBorder::around(Rect(0, 0, 100, 100), infinity, "#3B82F6"));
    // A broken origin alone is enough, even with a valid size and width.
    EXPECT_FALSE(FocusBorder::around(Rect(nan, 0, 100, 100), 3, "#3B82F6"));
}

TEST(FocusBorderTests, DrawsTheBandBetweenPanelEdgeAndWindow) {
    test::ensureGuiApplication();
    auto border = FocusBorder::around(Rect(0, 0, 200, 100), 6, "#00FF00");
    ASSERT_TRUE(border);
    const QImage image = border->draw();
    // 200 + 2 * 6 by 100 + 2 * 6. Row 3 below is the middle of the 6-pixel band.
    ASSERT_EQ(image.size(), QSize(212, 112));
    EXPECT_EQ(image.pixelColor(106, 3), QColor(0, 255, 0));     // inside the band, top edge
    EXPECT_EQ(image.pixelColor(106, 56).alpha(), 0);            // the window shows through
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);               // outside the rounded corner
}

}  // namespace
}  // namespace ovra
