/*
 * Drives the appearance pane's controls against a temporary store and checks both what they show
 * and what ends up in the preferences. Controls are taken from the pane once and then used for
 * several writes and reads, so they must follow the store and not keep a value of their own.
 * Direct changes to the store set up values that the controls themselves would not write.
 */
#include <gtest/gtest.h>

#include "Ovra/ViewModels/Settings/AppearancePane.hpp"
#include "Settings/SettingsFixture.hpp"

namespace ovra {
namespace {

class AppearancePaneTests : public ::testing::Test, protected test::SettingsFixture {};

TEST_F(AppearancePaneTests, FocusBorderControls) {
    AppearancePane pane(*store);
    const auto draws = pane.drawsBorder();
    const auto width = pane.borderWidth();
    EXPECT_EQ(draws.title, "Draw a border around the focused window");
    EXPECT_EQ(width.title, "Width");
    EXPECT_EQ(width.readout(), "3 pt");
    EXPECT_EQ(pane.borderColor(), platform::Color::sRGB(0x3B / 255.0, 0x82 / 255.0, 0xF6 / 255.0));

    // Widths become whole points from 1 to 10: 7.6 is stored as 8, 0 as 1 and 25 as 10.
    width.setValue(7.6);
    EXPECT_EQ(store->preferences().focusBorderWidth, 8);
    width.setValue(0);
    EXPECT_EQ(store->preferences().focusBorderWidth, 1);
    width.setValue(25);
    EXPECT_EQ(store->preferences().focusBorderWidth, 10);

    // Switching the border on and off must leave its width and colour alone; 10 is the width from
    // the last write above.
    draws.setOn(true);
    draws.setOn(false);
    draws.setOn(true);
    EXPECT_TRUE(store->preferences().focusBorderEnabled);
    EXPECT_EQ(store->preferences().focusBorderWidth, 10);
    EXPECT_EQ(store->preferences().focusBorderColor, "#3B82F6");
}

TEST_F(AppearancePaneTests, TheColourReadsLooseTextAndStoresStrictText) {
    AppearancePane pane(*store);
    store.change([](Preferences& preferences) { preferences.focusBorderColor = "ff8000"; });
    EXPECT_EQ(pane.borderColor(), platform::Color::sRGB(1, 128 / 255.0, 0));

    // Unreadable text shows the accent colour, but reading must not replace what is stored.
    store.change([](Preferences& preferences) { preferences.focusBorderColor = "orange"; });
    EXPECT_EQ(pane.borderColor(), AppearancePane::accentColor());
    EXPECT_EQ(store->preferences().focusBorderColor, "orange");

    // The opacity of 0.3 is dropped, as the stored text holds only red, green and blue.
    pane.setBorderColor(platform::Color::sRGB(0x12 / 255.0, 0xAB / 255.0, 0xEF / 255.0, 0.3));
    EXPECT_EQ(store->preferences().focusBorderColor, "#12ABEF");
}

TEST_F(AppearancePaneTests, DimmingControls) {
    AppearancePane pane(*store);
    const auto dims = pane.dimsUnfocused();
    const auto amount = pane.dimmingAmount();
    EXPECT_EQ(dims.title, "Dim the windows that are not focused");
    EXPECT_EQ(amount.title, "Amount");
    // A step of 0 means no snapping, so 0.333 is stored as it is, while 0.01 and 0.9 are still
    // pulled to 0.05 and 0.7.
    EXPECT_EQ(amount.step, 0);
    EXPECT_EQ(amount.readout(), "25 %");
    amount.setValue(0.01);
    EXPECT_EQ(amount.readout(), "5 %");
    amount.setValue(0.9);
    EXPECT_EQ(store->preferences().dimmingOpacity, 0.7);
    EXPECT_EQ(amount.readout(), "70 %");
    amount.setValue(0.333);
    EXPECT_EQ(store->preferences().dimmingOpacity, 0.333);
    dims.setOn(true);
    EXPECT_TRUE(store->preferences().dimmingEnabled);
}

}  // namespace
}  // namespace ovra
