/*
 * Drives a DesktopWindow in-process over a simulated desktop and checks what comes out at the far
 * end. The fixture puts two windows side by side with the left one focused, launches the
 * application scene and only then builds the desktop window on the scene's services. Tests send Qt
 * key and mouse events straight to that window, advance the scene so their effects can play out,
 * and then read the simulated desktop, the engine, the overview or a snapshot's pixels. The status
 * menu test stands apart and compares a filled QMenu's texts and drawn pixels with its model.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QScreen>

#include "Application/ApplicationScene.hpp"
#include "Ovra/Interface/Settings/KeyCodeTable.hpp"
#include "Ovra/Interface/StatusMenuView.hpp"
#include "Ovra/Overview/OverviewController.hpp"
#include "Ovra/Shell/DesktopWindow.hpp"
#include "Settings/WidgetTesting.hpp"
#include "Support/GuiApplication.hpp"

// Fontconfig keeps a buffer of its configuration parse for the life of the process when a
// widget window first lays out text; that is the library's, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace ovra::test {
namespace {

// Widgets need the widget application, made before anything makes a plain GUI one.
struct WidgetApplication {
    WidgetApplication() { widgetApplication(); }
};

// Base classes are constructed before members, so the widget application exists before `scene` is
// built.
class DesktopWindowTests : public ::testing::Test, public WidgetApplication {
protected:
    struct Scene : ApplicationScene {
        // GoogleTest leaves TestBody pure virtual; the empty body lets the scene be an ordinary
        // member.
        void TestBody() override {}
    };

    void SetUp() override {
        // The left window has the focus before the launch, so a test that expects `right` in front
        // sees a real change.
        left = scene.openWindow("Window A", Rect(0, 30, 700, 800));
        right = scene.openWindow("Window B", Rect(700, 30, 700, 800));
        scene.desktop.focusWindow(left);
        scene.changeSettings([](Preferences& p) { p.focusBorderEnabled = true; });
        scene.launch();
        scene.advance(2.0);
        window = std::make_unique<DesktopWindow>(
            DesktopWindow::Services{scene.desktop, *scene.hotKeys, *scene.trackpad, nullptr});
        // The same size as the simulated display, so one desktop unit is one window unit. click()
        // and the border test repeat 1440 and 900 and must change with it.
        window->resize(1440, 900);
    }

    // The Qt key event of the command's binding on the letter key.
    void pressBinding(const Command& command, int qtKey) {
        // Bindings store the application's own key codes, so the Qt key is translated before
        // comparing.
        const auto code = KeyCodeTable::keyCode(qtKey);
        const auto bindings = scene.controller().store.preferences().commandBindings();
        for (const auto& combination : bindings.at(command)) {
            // A command may have several combinations; the first on this key is pressed, with
            // exactly its modifiers. Control and option, for example, become Qt's Control and Alt.
            if (combination.keyCode != code) continue;
            Qt::KeyboardModifiers modifiers;
            if (combination.modifiers & ModifierFlags::control) modifiers |= Qt::ControlModifier;
            if (combination.modifiers & ModifierFlags::option) modifiers |= Qt::AltModifier;
            if (combination.modifiers & ModifierFlags::shift) modifiers |= Qt::ShiftModifier;
            if (combination.modifiers & ModifierFlags::command) modifiers |= Qt::MetaModifier;
            pressKey(window.get(), qtKey, modifiers);
            return;
        }
        // Reached when no combination uses the key. Nothing has been sent then, and the test fails
        // without stopping here.
        ADD_FAILURE() << "no binding on that key";
    }

    // Takes a point on the desktop and sends a press and a release at the matching window point.
    // The mapping is built here from the fixture's sizes, not asked of the window.
    void click(Point desktopPoint) {
        const auto mapping = DesktopPictureMapping::fitting({Rect(0, 0, 1440, 900)}, Size{1440, 900});
        const Point at = mapping.windowPoint(desktopPoint);
        const QPointF point(at.x, at.y);
        QMouseEvent press(QEvent::MouseButtonPress, point, point, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &press);
        // Qt's `buttons` gives the state after the event, so the release names the left button as
        // its cause but holds none.
        QMouseEvent release(QEvent::MouseButtonRelease, point, point, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &release);
    }

    // The cast to a reference throws std::bad_cast if the engine holds another kind of overview.
    OverviewController& overview() { return dynamic_cast<OverviewController&>(*scene.controller().engine().overview); }
    void openOverview() {
        scene.controller().engine().perform(Command::toggleOverview);
        scene.advance(0.5);
        ASSERT_TRUE(overview().isVisible());
    }

    Scene scene;
    // Declared after `scene` and so destroyed before it, because the window is built on the
    // scene's desktop, hot keys and trackpad.
    std::unique_ptr<DesktopWindow> window;
    std::uint32_t left = 0;
    std::uint32_t right = 0;
};

TEST_F(DesktopWindowTests, KeysMoveTheFocusAndThePictureShowsTheBorderThere) {
    pressBinding(Command::focusRight, Qt::Key_L);
    scene.advance(2.0);
    EXPECT_EQ(scene.frontmostWindowNumber(), right);
    const QImage picture = snapshot(*window, "desktop-window-after-focus-right");
    ASSERT_FALSE(picture.isNull());
    // The focus border (the setting's blue) runs just outside the focused window's left edge.
    const auto frame = scene.desktop.window(right)->frame;
    // Picture pixels for each desktop unit: a snapshot 2880 pixels wide gives 2. The sample then
    // lies one unit left of the frame, halfway down.
    const double scale = picture.width() / 1440.0;
    const QColor edge = picture.pixelColor(static_cast<int>((frame.minX() - 1) * scale),
                                           static_cast<int>(frame.midY() * scale));
    EXPECT_GT(edge.blue(), edge.red() + 60) << edge.name().toStdString();
}

TEST_F(DesktopWindowTests, ClicksBecomePointerEvents) {
    const QPointF at(300, 400);
    QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &press);
    // Read between press and release, so the press alone must have moved the pointer.
    const auto pointer = scene.desktop.scene().pointer;
    const auto expected = window->desktopPoint(at);
    EXPECT_DOUBLE_EQ(pointer.x, expected.x);
    EXPECT_DOUBLE_EQ(pointer.y, expected.y);
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &release);
}

TEST_F(DesktopWindowTests, AClickOnAWindowActivatesItsApplicationAndTheEngineFollows) {
    // Read back from the desktop, since the launched application may have moved the window from
    // where SetUp opened it.
    const auto frame = scene.desktop.window(right)->frame;
    click({frame.midX(), frame.midY()});
    scene.advance(2.0);
    EXPECT_EQ(scene.frontmostWindowNumber(), right);
    EXPECT_EQ(scene.desktop.workspace()->frontmostApplication()->processIdentifier,
              scene.desktop.window(right)->processIdentifier);
    // The engine followed the activation.
    auto& engine = scene.controller().engine();
    // The engine's focus holds its own window identifier, which managedWindow turns into the
    // desktop's window number.
    const auto focused = engine.session->focus.focusedWindow;
    ASSERT_TRUE(focused.has_value());
    EXPECT_EQ(engine.managedWindow(*focused)->windowNumber, right);
}

TEST_F(DesktopWindowTests, KeysThatAreNoHotKeyReachTheOpenOverview) {
    openOverview();
    auto& engine = scene.controller().engine();
    // Looks the selection up afresh at each call. It dereferences the selected tile, so it is for
    // use while the overview is open with a selection.
    const auto selected = [&] {
        return engine.managedWindow(overview().view().selectedTile()->tile().window)->windowNumber;
    };
    ASSERT_EQ(selected(), left);
    // Letters count as typed without Control, Option and Command; Shift makes them capitals,
    // which select nothing. The arrows act whatever is held.
    struct Step {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::uint32_t expected;
    };
    // The steps share one overview, each starting from the selection the last one left: Shift+L
    // stays left, Control+L goes right, Shift+Left returns and plain L goes right again.
    for (const Step& step : {Step{Qt::Key_L, Qt::ShiftModifier, left}, Step{Qt::Key_L, Qt::ControlModifier, right},
                             Step{Qt::Key_Left, Qt::ShiftModifier, left}, Step{Qt::Key_L, Qt::NoModifier, right}}) {
        pressKey(window.get(), step.key, step.modifiers);
        EXPECT_EQ(selected(), step.expected) << step.key << " with " << step.modifiers.toInt();
    }
    // Return chooses the selected window.
    pressKey(window.get(), Qt::Key_Return);
    scene.advance(2.0);
    EXPECT_FALSE(overview().isVisible());
    EXPECT_EQ(scene.frontmostWindowNumber(), right);

    openOverview();
    pressKey(window.get(), Qt::Key_Escape);
    scene.advance(0.5);
    EXPECT_FALSE(overview().isVisible());
    EXPECT_EQ(scene.frontmostWindowNumber(), right) << "dismissed, nothing chosen";
}

TEST_F(DesktopWindowTests, OpensOnMostOfTheScreenInTheDisplaysProportions) {
    // A second window, never resized, so its geometry is still what it opened with.
    DesktopWindow opened(DesktopWindow::Services{scene.desktop, *scene.hotKeys, *scene.trackpad, nullptr});
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(available.contains(opened.geometry())) << opened.width() << " x " << opened.height();
    // With fixed proportions one side reaches the limit first, so the larger ratio is the share.
    // On 1600 by 1200, a window of 800 by 500 gives 0.5 and 0.42, hence 0.5.
    const double share =
        std::max(opened.width() / double(available.width()), opened.height() / double(available.height()));
    EXPECT_NEAR(share, DesktopPictureMapping::openingShare, 0.01);
    EXPECT_NEAR(opened.width() / double(opened.height()), 1440.0 / 900.0, 0.01);
}

TEST(StatusMenuViewTests, EachItemShowsItsShortcutAtTheRightEdge) {
    // This test has no fixture, so it makes the widget application itself before the QMenu.
    widgetApplication();
    Menu model;
    MenuItem focusRight;
    focusRight.title = "Focus Right Column";
    focusRight.keyEquivalent = "l";
    focusRight.keyEquivalentModifierMask = ModifierFlags::control | ModifierFlags::option;
    MenuItem plain;
    plain.title = "Guided Start…";
    MenuItem quit;
    quit.title = "Quit Ovra";
    quit.keyEquivalent = "q";
    model.items = {focusRight, plain, MenuItem::separator(), quit};
    QMenu menu;
    StatusMenuView::fill(menu, model);
    const auto actions = menu.actions();
    // The separator is an action too, which puts the quit item at index 3.
    ASSERT_EQ(actions.size(), 4);
    // QMenu draws the text after a tab as the shortcut column. The quit item sets no modifiers yet
    // is expected to show ⌘, so that is the model's default.
    EXPECT_EQ(actions[0]->text().toStdString(), "Focus Right Column\t⌃⌥L");
    EXPECT_EQ(actions[1]->text().toStdString(), "Guided Start…");
    EXPECT_EQ(actions[3]->text().toStdString(), "Quit Ovra\t⌘Q");

    // Style and size must be settled before the rows are measured and the menu is grabbed.
    menu.ensurePolished();
    menu.adjustSize();
    const QImage picture = menu.grab().toImage();
    writePicture(picture, "status-menu-shortcuts");
    // Ink in the right quarter of a row with a shortcut, none in that of a row without.
    const auto inkInRightQuarter = [&](QAction* action) {
        const QRect row = menu.actionGeometry(action);
        // Row geometry is in widget units and the picture in device pixels, so each coordinate is
        // multiplied by this ratio.
        const double ratio = picture.devicePixelRatio();
        const QColor background = picture.pixelColor(int((row.right() - 2) * ratio), int(row.center().y() * ratio));
        // For a row 200 wide starting at 0, columns 150 to 194 are scanned. The margins keep the
        // row's edges out.
        for (int x = row.left() + row.width() * 3 / 4; x < row.right() - 4; ++x) {
            for (int y = row.top() + 2; y < row.bottom() - 2; ++y) {
                const QColor colour = picture.pixelColor(int(x * ratio), int(y * ratio));
                // Lightness runs from 0 to 255; the wide threshold lets text count but not slight
                // shading.
                if (std::abs(colour.lightness() - background.lightness()) > 80) return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(inkInRightQuarter(actions[0]));
    EXPECT_FALSE(inkInRightQuarter(actions[1]));
    EXPECT_TRUE(inkInRightQuarter(actions[3]));
}

}  // namespace
}  // namespace ovra::test
