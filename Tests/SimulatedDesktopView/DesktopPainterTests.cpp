#include <gtest/gtest.h>

#include <QColor>

#include "Platform/ManualRunLoop.hpp"
#include "Platform/OwnWindows.hpp"
#include "Platform/Simulated/Desktop.hpp"
#include "Platform/Simulated/View/DesktopPainter.hpp"
#include "Support/GuiApplication.hpp"

namespace ovra::sim::view {
namespace {

class DesktopPainterTests : public ::testing::Test {
protected:
    void SetUp() override { test::ensureGuiApplication(); }

    std::uint32_t window(std::int32_t application, const std::string& title, Rect frame) {
        WindowSpec spec;
        spec.title = title;
        spec.frame = frame;
        return desktop.createWindow(application, spec);
    }

    std::unique_ptr<platform::OwnWindow> panel(Rect topLeftFrame, std::int64_t level, std::uint32_t fill) {
        platform::OwnWindowConfiguration configuration;
        // Screen coordinates: flipped against the primary display's height.
        configuration.frame = Rect(topLeftFrame.minX(), 900 - topLeftFrame.maxY(), topLeftFrame.width(),
                                   topLeftFrame.height());
        configuration.level = level;
        configuration.joinsAllSpaces = true;
        auto made = desktop.ownWindows()->makeWindow(configuration);
        made->setContent(std::make_shared<platform::PixelImage>(static_cast<int>(topLeftFrame.width()),
                                                                static_cast<int>(topLeftFrame.height()), fill));
        return made;
    }

    static QColor at(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

    platform::ManualRunLoop loop;
    Desktop desktop{loop};
    std::uint32_t display = desktop.addDisplay({"Built-in Display", Rect(0, 0, 1440, 900), std::nullopt});
    std::int32_t editor = desktop.launchApplication({"com.example.Editor", "Editor"});
    std::int32_t browser = desktop.launchApplication({"com.example.Browser", "Browser"});
};

TEST_F(DesktopPainterTests, DrawsWindowsInZOrderWithMenuBarAndDock) {
    window(editor, "notes.txt", Rect(100, 100, 600, 400));
    const std::uint32_t front = window(browser, "Start Page", Rect(400, 200, 600, 400));
    desktop.activateApplication(browser);
    const DesktopScene scene = desktop.scene();
    ASSERT_EQ(scene.windows.size(), 2u);
    EXPECT_EQ(scene.windows.back().number, front);
    EXPECT_TRUE(scene.windows.back().isFocused);

    const QImage image = DesktopPainter::paint(scene);
    test::writePicture(image, "desktop-two-windows");
    ASSERT_EQ(image.size(), QSize(1440, 900));
    // Where the two overlap, the front window's title bar shows in its application's colour.
    const QColor browserColour = QColor::fromRgba(scene.windows.back().color);
    EXPECT_EQ(at(image, 650, 210), browserColour);
    // The menu bar is light, the Dock's plate lighter than the desktop picture around it.
    EXPECT_GT(at(image, 700, 10).lightness(), 200);
    EXPECT_GT(at(image, 720, 870).lightness(), at(image, 20, 870).lightness());
}

TEST_F(DesktopPainterTests, OwnPanelsAppearAtTheirLevelAndAlpha) {
    const std::uint32_t below = window(editor, "notes.txt", Rect(100, 100, 600, 400));
    window(browser, "Start Page", Rect(800, 100, 500, 400));
    auto veil = panel(Rect(100, 100, 600, 400), platform::WindowLayer::normal, 0xFF000000);
    veil->orderAbove(below);
    veil->setAlpha(0.5);
    auto status = panel(Rect(600, 0, 40, 24), platform::WindowLayer::status, 0xFFFF0000);
    status->orderFrontRegardless();
    auto hidden = panel(Rect(900, 300, 50, 50), platform::WindowLayer::status, 0xFF00FF00);

    const QImage image = DesktopPainter::paint(desktop.scene());
    test::writePicture(image, "desktop-own-panels");
    // Half-black over the editor's body darkens it to about half.
    const QColor veiled = at(image, 400, 350);
    EXPECT_NEAR(veiled.red(), 125, 6);
    // A status-level panel stands above the menu bar; an ordered-out one shows nothing.
    EXPECT_EQ(at(image, 620, 12), QColor(255, 0, 0));
    EXPECT_NE(at(image, 925, 325), QColor(0, 255, 0));
}

TEST_F(DesktopPainterTests, AWindowShowsOnlyOnTheDisplayThatHoldsMostOfIt) {
    desktop.addDisplay({"External Display", Rect(1440, 0, 1440, 900), std::nullopt});
    const std::uint32_t external = window(browser, "Start Page", Rect(1500, 100, 600, 500));
    // Mostly on the built-in display, its right 300 points reach over the external one.
    const std::uint32_t reaching = window(editor, "notes.txt", Rect(840, 100, 900, 500));
    desktop.activateApplication(editor);
    const DesktopScene scene = desktop.scene();
    ASSERT_EQ(scene.windows.back().number, reaching);
    EXPECT_EQ(scene.windows.back().shownOn, std::vector<Rect>{Rect(0, 0, 1440, 900)});

    const QImage image = DesktopPainter::paint(scene);
    test::writePicture(image, "desktop-window-past-its-display");
    // Past the edge the external display's window shows its own title bar, not the editor's.
    const QColor browserColour = QColor::fromRgba(scene.windows.front().color);
    EXPECT_EQ(scene.windows.front().number, external);
    EXPECT_EQ(at(image, 1650, 110).rgb(), browserColour.lighter(135).rgb());
    // On its own display the editor is drawn up to the edge.
    EXPECT_EQ(at(image, 1430, 110).rgb(), scene.windows.back().color);

    // Without separate Spaces the window shows on both displays.
    desktop.setDisplaysHaveSeparateSpaces(false);
    EXPECT_EQ(DesktopPainter::paint(desktop.scene()).pixelColor(1650, 110).rgb(), scene.windows.back().color);
}

TEST_F(DesktopPainterTests, TitlesWithMarkupAreDrawnAsTheyStand) {
    // A title that looks like markup must not change how it is drawn: the same width of ink
    // as a title of the same characters would need, never a bold or a coloured run.
    SceneWindow plainWindow;
    plainWindow.title = "<b>bold</b>";
    plainWindow.applicationName = "Editor";
    plainWindow.color = 0xFF4C7EDB;
    plainWindow.frame = Rect(0, 0, 400, 200);
    const platform::PixelImage picture = DesktopPainter::renderWindow(plainWindow, 400, 200);
    QImage drawn = DesktopPainter::toImage(picture);
    test::writePicture(drawn, "window-markup-title");
    int inkColumns = 0;
    for (int x = 0; x < 400; ++x) {
        for (int y = 4; y < 24; ++y) {
            if (drawn.pixelColor(x, y).lightness() > 240) {
                ++inkColumns;
                break;
            }
        }
    }
    // "<b>bold</b>" in 13-pixel type spans far more than the four letters "bold" would.
    EXPECT_GT(inkColumns, 50);
}

TEST_F(DesktopPainterTests, RenderedWindowFitsThePictureKeepingItsShape) {
    SceneWindow wide;
    wide.applicationName = "Editor";
    wide.color = 0xFF3FA45B;
    wide.frame = Rect(0, 0, 800, 200);
    const platform::PixelImage picture = DesktopPainter::renderWindow(wide, 200, 200);
    ASSERT_EQ(picture.width, 200);
    ASSERT_EQ(picture.height, 200);
    // 800 x 200 scaled into 200 x 200 is 200 x 50 in the middle; above and below stay clear.
    EXPECT_EQ(picture.pixel(100, 10) >> 24, 0u);
    EXPECT_EQ(picture.pixel(100, 80) >> 24, 0xFFu);
}

}  // namespace
}  // namespace ovra::sim::view
