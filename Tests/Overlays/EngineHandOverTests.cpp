/*
 * Runs the engine against the simulated desktop and checks what its frame passes leave on the
 * screen. SetUp switches border and dimming on, opens two overlapping windows of one application
 * and hands the engine a coordinator. The test then starts the engine, lets time pass and compares
 * the panels' frames with the windows' frames. Stopping the engine must take the panels off the
 * screen again.
 */
#include <gtest/gtest.h>

#include "Ovra/Interface/OverlayCoordinator.hpp"
#include "Platform/Simulated/View/DesktopPainter.hpp"
#include "Support/EngineFixture.hpp"
#include "Support/GuiApplication.hpp"

namespace ovra {
namespace {

// The engine's frame passes drawn by the real panels: what the engine hands over lands on the
// simulated desktop around and over the right windows.
class EngineHandOverTests : public ::testing::Test, public test::EngineScene {
protected:
    void SetUp() override {
        test::ensureGuiApplication();
        changePreferences([](Preferences& preferences) {
            preferences.focusBorderEnabled = true;
            preferences.focusBorderWidth = 4;
            preferences.dimmingEnabled = true;
        });
        editor = launch("com.example.Editor");
        left = open(editor, "left", Rect(100, 100, 600, 500));
        right = open(editor, "right", Rect(300, 150, 600, 500));
        desktop.focusWindow(right);
        // The engine takes ownership, so the raw pointer has to be fetched before the move. It is
        // valid only while the engine keeps this coordinator.
        auto coordinator = std::make_unique<OverlayCoordinator>(
            OverlayCoordinator::Services{*ownWindows, *displays, *workspace, mainLoop, log});
        overlays = coordinator.get();
        engine().useOverlays(std::move(coordinator));
    }

    std::shared_ptr<platform::OwnWindows> ownWindows = desktop.ownWindows();
    std::shared_ptr<platform::DisplayList> displays = desktop.displayList();
    std::shared_ptr<platform::Workspace> workspace = desktop.workspace();
    OverlayCoordinator* overlays = nullptr;
    std::int32_t editor = 0;
    std::uint32_t left = 0;
    std::uint32_t right = 0;
};

TEST_F(EngineHandOverTests, BorderSurroundsTheFocusedWindowAndDimmingCoversTheOther) {
    start();
    advance(2);
    // Read back from the desktop, because the engine may have moved the windows from where SetUp
    // opened them.
    const auto focused = desktop.window(right);
    const auto other = desktop.window(left);
    ASSERT_TRUE(focused && other);
    ASSERT_TRUE(overlays->border());
    EXPECT_TRUE(overlays->borderPanel().isVisible());
    // A negative inset grows the frame, here by the border width of 4 on each side.
    EXPECT_EQ(overlays->borderPanel().topLeftFrame(), focused->frame.insetBy(-4, -4));
    ASSERT_EQ(overlays->dimmingPanels().size(), 1u);
    EXPECT_TRUE(overlays->dimmingPanels()[0]->isVisible());
    EXPECT_EQ(overlays->dimmingPanels()[0]->topLeftFrame(), other->frame);
    test::writePicture(sim::view::DesktopPainter::paint(desktop.scene()), "engine-hand-over");

    engine().stop();
    settle();
    EXPECT_FALSE(overlays->borderPanel().isVisible());
    EXPECT_FALSE(overlays->dimmingPanels()[0]->isVisible());
}

}  // namespace
}  // namespace ovra
