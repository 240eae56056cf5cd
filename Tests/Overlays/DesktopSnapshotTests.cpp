#include "OverlayTestScene.hpp"
#include "Ovra/Overview/OverviewController.hpp"
#include "Platform/SerialQueue.hpp"
#include "Platform/Simulated/SimulatedScreenCapture.hpp"
#include "Support/DiscardedLog.hpp"

namespace ovra {
namespace {

// The pictures people look at: a strip of an editor (focused), a tabbed browser column and a
// terminal reaching off the display, with border, dimming, tab bar and minimap, then the
// overview opened over it. Written under the test output's pictures/ folder.
class DesktopSnapshotTests : public test::OverlayTestScene {
protected:
    void SetUp() override {
        OverlayTestScene::SetUp();
        desktop.screenCapture()->setRenderer(sim::view::DesktopPainter::renderWindow);
        editorWindow = window(editor, "notes.txt — Editor", Rect(8, 32, 700, 796));
        inbox = window(browser, "Inbox", Rect(716, 66, 600, 762));
        terminalWindow = window(terminal, "~ — zsh", Rect(1324, 32, 700, 796));
        desktop.focusWindow(editorWindow);
        preferences.focusBorderEnabled = true;
        preferences.focusBorderWidth = 4;
        preferences.focusBorderColor = "#FF8800";
        preferences.dimmingEnabled = true;
        preferences.dimmingOpacity = 0.4;
    }

    OverlayPresentation pass() const {
        OverlayPresentation presentation;
        presentation.focus = WindowOutline{editorWindow, Rect(8, 32, 700, 796)};
        presentation.dimmed = {{inbox, Rect(716, 66, 600, 762)}, {terminalWindow, Rect(1324, 32, 116, 796)}};
        presentation.tabBars = {{Rect(716, 32, 600, 26), Rect(716, 32, 600, 26),
                                 {{WindowIdentifier(2), "Inbox"}, {WindowIdentifier(3), "Calendar <b>today</b>"}},
                                 WindowIdentifier(2)}};
        MinimapPresentation minimap;
        minimap.key = {"display", 1, 0};
        minimap.displayFrame = Rect(0, 24, 1440, 812);
        minimap.columns = {{WindowIdentifier(1), 0, 700, {{editor, 1}}},
                           {WindowIdentifier(2), 708, 600, {{browser, 0.5}, {browser, 0.5}}},
                           {WindowIdentifier(4), 1316, 700, {{terminal, 1}}}};
        minimap.viewportWidth = 1424;
        presentation.minimap = minimap;
        presentation.revealsMinimap = true;
        return presentation;
    }

    OverviewPresentation overviewOfTheStrip() const {
        OverviewPresentation presentation;
        presentation.frame = Rect(0, 0, 1440, 900);
        presentation.columnGap = 8;
        OverviewRow row;
        row.key = {"display", 1, 0};
        row.contentSize = {2016, 796};
        auto tile = [&](std::uint32_t id, int column, std::uint32_t number, std::int32_t process, Rect strip,
                        Rect shown) {
            OverviewTile value;
            value.window = WindowIdentifier(id);
            value.key = row.key;
            value.columnIndex = column;
            value.windowNumber = number;
            value.processIdentifier = process;
            value.stripFrame = strip;
            value.displayFrame = shown;
            value.isFocused = id == 1;
            return value;
        };
        row.tiles = {tile(1, 0, editorWindow, editor, Rect(0, 0, 700, 796), Rect(8, 32, 700, 796)),
                     tile(2, 1, inbox, browser, Rect(708, 34, 600, 762), Rect(716, 66, 600, 762)),
                     tile(4, 2, terminalWindow, terminal, Rect(1316, 0, 700, 796), Rect(1324, 32, 700, 796))};
        OverviewRow other;
        other.key = {"display", 1, 1};
        other.contentSize = {700, 796};
        OverviewTile hidden = tile(5, 0, 0, editor, Rect(0, 0, 700, 796), Rect());
        hidden.key = other.key;
        hidden.windowNumber.reset();
        hidden.displayFrame.reset();
        other.tiles = {hidden};
        presentation.rows = {row, other};
        return presentation;
    }

    std::int32_t terminal = desktop.launchApplication({"com.example.Terminal", "Terminal"});
    std::uint32_t editorWindow = 0;
    std::uint32_t inbox = 0;
    std::uint32_t terminalWindow = 0;
    Preferences preferences;
    OverlayCoordinator overlays{services};
};

TEST_F(DesktopSnapshotTests, OverlaysOverTheStrip) {
    const QImage before = picture("overlays-before");
    overlays.present(pass(), preferences);
    const QImage after = picture("overlays-scene");

    // The border's band lies just outside the focused window, in the border's colour.
    EXPECT_EQ(after.pixelColor(5, 400), QColor(0xFF, 0x88, 0x00));
    EXPECT_EQ(after.pixelColor(400, 29), QColor(0xFF, 0x88, 0x00));
    // The focused window itself is not dimmed.
    EXPECT_EQ(after.pixelColor(400, 500), before.pixelColor(400, 500));
    // The dimmed window's body is darkened to 60 %, the terminal's visible part as well.
    for (const QPoint point : {QPoint(1000, 500), QPoint(1400, 500)}) {
        const QColor original = before.pixelColor(point);
        const QColor dimmed = after.pixelColor(point);
        EXPECT_NEAR(dimmed.red(), original.red() * 0.6, 2);
        EXPECT_NEAR(dimmed.green(), original.green() * 0.6, 2);
    }
    // The tab bar sits above its column on glass; the minimap near the bottom, on glass too.
    EXPECT_GT(after.pixelColor(1000, 35).lightness(), before.pixelColor(1000, 35).lightness() + 80);
    EXPECT_GT(after.pixelColor(720, 748).lightness(), 150);
    EXPECT_NE(after.pixelColor(720, 748), before.pixelColor(720, 748));
}

TEST_F(DesktopSnapshotTests, OverviewOverTheDesktop) {
    overlays.present(pass(), preferences);
    auto thumbnails = std::make_shared<platform::ManualSerialQueue>();
    OverviewController overview{
        {*ownWindows, *displays, *workspace, loop, *desktop.screenCapture(), thumbnails, test::discardedLog()}};
    overview.show(overviewOfTheStrip());
    loop.advance(0.1);
    picture("overview-opening");
    loop.advance(0.3);
    thumbnails->runAll();
    loop.runUntilIdle();
    const QImage image = picture("overview-open");

    // The backdrop covers the menu bar too; the focused window's card is selected (white).
    EXPECT_LT(image.pixelColor(700, 10).lightness(), 140);
    const Rect card = overview.view().tileView(WindowIdentifier(1))->frame();
    EXPECT_EQ(image.pixelColor(static_cast<int>(card.midX()), static_cast<int>(card.minY() + 1)), QColor(Qt::white));
    // The cards of the strip show their windows' thumbnails; the hidden workspace's an icon.
    EXPECT_TRUE(overview.view().tileView(WindowIdentifier(2))->isIconHidden());
    EXPECT_FALSE(overview.view().tileView(WindowIdentifier(5))->isIconHidden());
}

}  // namespace
}  // namespace ovra
