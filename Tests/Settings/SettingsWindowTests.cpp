/*
 * Drives a real settings window with row changes, clicks and key events, then checks both what the
 * widgets show and what reaches the preferences store. The fixture owns the store, the desktop and
 * the host that is told when shortcut recording runs; makeWindow builds a window over them, so a
 * test can change that shared state before or after the window exists. Pane widgets are reached
 * through paneWidget() and a cast, and are fetched again once the window has changed pane. The
 * last test draws the panes in both appearances and compares sampled pixels with FormStyle.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMenu>
#include <QScrollArea>
#include <QToolButton>

#include "Ovra/ViewModels/Settings/GeneralPane.hpp"
#include "Ovra/Interface/Settings/LayoutPaneWidget.hpp"
#include "Ovra/Interface/Settings/SettingsWindow.hpp"
#include "Ovra/Interface/Settings/ShortcutsPaneWidget.hpp"
#include "Settings/SettingsFixture.hpp"
#include "Settings/WidgetTesting.hpp"

namespace ovra {
namespace {

using Pane = SettingsView::Pane;
using Appearance = FormStyle::Appearance;

// GoogleTest constructs this class anew for each test, and the fixture base with it, so
// preferences and desktop changes do not carry over from one test to the next.
class SettingsWindowTests : public ::testing::Test, protected test::SettingsFixture {
protected:
    // Qt requires an application object before the first widget is constructed, so it is asked for
    // here, ahead of any makeWindow call.
    SettingsWindowTests() { test::widgetApplication(); }

    SettingsEnvironment environment() {
        return SettingsEnvironment{*store,         updater, loginItem, commandLineTool, "1.4.2", *desktop.displayList(),
                                   *desktop.workspace(), recordingHost};
    }
    // The list holds a single pane, so the history starts with one entry and neither back nor
    // forward has anywhere to go. The caller owns the window; dropping the pointer destroys it
    // with its child widgets.
    std::unique_ptr<SettingsWindow> makeWindow(Pane pane, Appearance appearance = Appearance::light) {
        auto window = std::make_unique<SettingsWindow>(environment(), std::vector<Pane>{pane}, appearance);
        window->show();
        return window;
    }

    // Returns the first label with exactly this text, or null. isVisibleTo skips labels hidden
    // somewhere below root, but does not depend on root itself being on screen.
    static QLabel* labelWithText(QWidget& root, const QString& text) {
        for (QLabel* label : root.findChildren<QLabel*>()) {
            if (label->text() == text && label->isVisibleTo(&root)) return label;
        }
        return nullptr;
    }
};

TEST_F(SettingsWindowTests, TheSidebarAndTheHeaderFollowTheHistory) {
    auto window = makeWindow(Pane::general);
    EXPECT_EQ(window->size(), QSize(800, 580));
    EXPECT_EQ(window->sidebar()->count(), 8);
    EXPECT_EQ(window->sidebar()->item(6)->text(), "MCP Server");
    EXPECT_FALSE(window->backButton()->isEnabled());
    EXPECT_FALSE(window->forwardButton()->isEnabled());
    EXPECT_EQ(window->headerTitle()->text(), "General");

    window->sidebar()->setCurrentRow(1);
    window->sidebar()->setCurrentRow(2);
    EXPECT_EQ(window->view().history(), (std::vector<Pane>{Pane::general, Pane::layout, Pane::appearance}));
    EXPECT_EQ(window->windowTitle(), "Appearance");
    // Two steps back from the third entry reach the first. The sidebar row and the title must
    // follow, though neither was touched directly.
    window->backButton()->click();
    window->backButton()->click();
    EXPECT_EQ(window->sidebar()->currentRow(), 0);
    EXPECT_EQ(window->headerTitle()->text(), "General");
    EXPECT_TRUE(window->forwardButton()->isEnabled());
    EXPECT_FALSE(window->backButton()->isEnabled());
    // Choosing a row after going back cuts off what lay ahead: with general, layout, appearance
    // and the position on general, row 5 leaves general, rules.
    window->sidebar()->setCurrentRow(5);
    EXPECT_EQ(window->view().history(), (std::vector<Pane>{Pane::general, Pane::rules}));
    EXPECT_FALSE(window->forwardButton()->isEnabled());
    // A list can lose its current item, but the window must keep a pane selected: the row returns
    // to 5 and no history entry is added.
    window->sidebar()->setCurrentItem(nullptr);
    EXPECT_EQ(window->sidebar()->currentRow(), 5);
    EXPECT_EQ(window->view().history().size(), 2u);
}

TEST_F(SettingsWindowTests, APaneStartsAfreshEachTimeItIsShown) {
    auto window = makeWindow(Pane::layout);
    auto* layout = dynamic_cast<LayoutPaneWidget*>(window->paneWidget());
    ASSERT_NE(layout, nullptr);
    layout->presetField()->setFocus();
    layout->presetField()->selectAll();
    // Without Return the text reaches the pane's model but not the store, which is why the preset
    // list is still the default one after the pane has been left.
    test::type(layout->presetField(), "40, 60");
    EXPECT_EQ(layout->model().presetText(), "40, 60");
    window->sidebar()->setCurrentRow(0);
    window->backButton()->click();
    // Coming back yields a pane in its starting state, so the widget is fetched again instead of
    // using the pointer from before the change.
    layout = dynamic_cast<LayoutPaneWidget*>(window->paneWidget());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->presetField()->text(), "25, 33, 50, 66, 75");
    EXPECT_EQ(store->preferences().widthPresets, Preferences().widthPresets);

    layout->presetField()->selectAll();
    test::type(layout->presetField(), "75, 25, 50");
    // Return commits the field: the percentages are sorted, shown again in that order and stored
    // as fractions, so 75, 25, 50 becomes 0.25, 0.5, 0.75.
    test::pressKey(layout->presetField(), Qt::Key_Return);
    EXPECT_EQ(layout->presetField()->text(), "25, 50, 75");
    EXPECT_EQ(store->preferences().widthPresets, (std::vector<double>{0.25, 0.5, 0.75}));
    // The default width picker follows the presets just committed, with one entry for each of the
    // three.
    auto* picker = layout->findChild<QComboBox*>("defaultWidth");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->count(), 3);
    EXPECT_EQ(picker->currentText(), "50 %");
}

TEST_F(SettingsWindowTests, RecordingTakesTheNextKeyPressOfTheWindowAndLeavingThePaneEndsIt) {
    auto window = makeWindow(Pane::shortcuts);
    auto* shortcuts = dynamic_cast<ShortcutsPaneWidget*>(window->paneWidget());
    ASSERT_NE(shortcuts, nullptr);
    // Emptying the binding first makes the recorded combination the single one expected in the
    // list below.
    store.change([](Preferences& preferences) { preferences.bindings["focus-left"] = {}; });
    shortcuts->model().startRecording(Command::focusLeft);
    // Modifier keys alone end nothing.
    test::pressKey(window.get(), Qt::Key_Control, Qt::ControlModifier);
    EXPECT_TRUE(shortcuts->model().recordingCommand());
    // The event goes to the sidebar, where a plain list would use a letter to search its rows. The
    // window has to take it first while recording, and the selection check below shows that it
    // did. Key J is stored as key code 38.
    test::pressKey(window->sidebar(), Qt::Key_J, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier, "j");
    EXPECT_FALSE(shortcuts->model().recordingCommand());
    EXPECT_EQ(store->preferences().bindings.at("focus-left"),
              (std::vector<KeyCombination>{{38, ModifierFlags::control | ModifierFlags::option | ModifierFlags::command}}));
    EXPECT_EQ(window->view().selection(), Pane::shortcuts);  // the key did not reach the sidebar

    auto* row = shortcuts->body()->findChild<QWidget*>("focus-left");
    ASSERT_NE(row, nullptr);
    // The row was rebuilt after the recording: its first button now carries the new combination,
    // and its tooltip says that pressing it removes the shortcut.
    const auto buttons = row->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->text(), "⌃⌥⌘J");
    EXPECT_EQ(buttons[0]->toolTip(), "Remove this shortcut");

    // A conflict in red under the title, and another row waiting for keys.
    shortcuts->model().startRecording(Command::moveLeft);
    // The combination now belongs to focus-left, so recording it for another command must produce
    // a message instead of a second binding.
    test::pressKey(window.get(), Qt::Key_J, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier, "j");
    auto* conflict = shortcuts->body()->findChild<QLabel*>("conflict");
    ASSERT_NE(conflict, nullptr);
    EXPECT_EQ(conflict->text(), "⌃⌥⌘J is already the shortcut to focus the column on the left.");
    EXPECT_EQ(conflict->palette().color(QPalette::WindowText), FormStyle::make(Appearance::light).failure);
    shortcuts->model().startRecording(Command::focusRight);
    // Recording was started on the model and not by a click, so the rows are rebuilt before the
    // button is looked up. A button found earlier could belong to the old rows.
    shortcuts->rebuild();
    auto* add = shortcuts->body()->findChild<QWidget*>("focus-right")->findChild<QPushButton*>("add");
    EXPECT_EQ(add->text(), "Press keys…");
    EXPECT_TRUE(recordingHost.isRecording());
    QWidget* pane = window->paneWidget();
    pane->resize(600, 700);
    test::snapshot(*pane, "shortcuts-recording-light");
    // Changing pane in the middle of a recording must release the host; otherwise it would go on
    // believing that keys are being recorded.
    window->sidebar()->setCurrentRow(0);
    EXPECT_FALSE(recordingHost.isRecording());

    // Row 3 shows the shortcuts pane again, and its widget is fetched anew for a second recording.
    window->sidebar()->setCurrentRow(3);
    shortcuts = dynamic_cast<ShortcutsPaneWidget*>(window->paneWidget());
    shortcuts->model().startRecording(Command::focusRight);
    // Closing the window is the other way out of a recording, and it has to clear the host's flag
    // without any change of pane.
    window->close();
    EXPECT_FALSE(recordingHost.isRecording());
}

TEST_F(SettingsWindowTests, NamesFromOutsideAreShownAsPlainText) {
    // The name holds both a tag and an entity. Read as rich text it would lose the tags and turn
    // the entity into a bare ampersand, so finding the label by its exact text is not enough; the
    // format is checked too.
    desktop.addDisplay({"<b>Studio</b> &amp; Co", Rect{1512, 0, 2560, 1440}, std::string("9A1C3E55-0000-4000-8000-00000000BEEF")});
    desktop.launchApplication({"com.example.tools", "<i>Tools</i> & More", platform::ActivationPolicy::regular});
    auto window = makeWindow(Pane::displays);
    EXPECT_NE(labelWithText(*window, "<b>Studio</b> &amp; Co"), nullptr);
    // QLabel's default format guesses from the text whether it is rich, so each label must be set
    // to plain text explicitly, even where today's text is harmless.
    for (QLabel* label : window->findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);

    // Menu items take "&" for a mnemonic, so it is doubled to show as it stands.
    store.change([](Preferences& preferences) { preferences.applicationRules = {ApplicationRule()}; });
    // Row 5 is the rules pane. It is opened after the rule was added, so that the rule's tool
    // button is there to be found.
    window->sidebar()->setCurrentRow(5);
    auto* choose = window->paneWidget()->findChild<QToolButton*>();
    ASSERT_NE(choose, nullptr);
    ASSERT_NE(choose->menu(), nullptr);
    // Emitting the signal takes the place of opening the menu, so entries that are filled in at
    // that moment can be checked without a popup.
    emit choose->menu()->aboutToShow();
    ASSERT_EQ(choose->menu()->actions().size(), 1);
    EXPECT_EQ(choose->menu()->actions()[0]->text(), "<i>Tools</i> && More");
    // Triggering the entry writes the application's identifier, not its displayed name, into the
    // rule that was empty until now.
    choose->menu()->actions()[0]->trigger();
    EXPECT_EQ(store->preferences().applicationRules.at(0).bundleIdentifier, "com.example.tools");
}

TEST_F(SettingsWindowTests, FailuresOfTheGeneralPaneShowInRed) {
    // A folder sits where the command would be installed, which makes the installation fail with a
    // predictable message.
    std::filesystem::create_directories(directory.path() / "bin" / "ovra");
    // Set before the click on the switch, so that the service turns the request down.
    loginService->refusal = "The login item is not permitted.";
    auto window = makeWindow(Pane::general);
    auto* action = window->findChild<QPushButton*>("commandLineAction");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), "Install");
    action->click();
    const QString message = QString::fromStdString("The command was not installed: " +
                                                   (directory.path() / "bin" / "ovra").string() + " is a folder.");
    QLabel* failure = labelWithText(*window, message);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->palette().color(QPalette::WindowText), FormStyle::make(Appearance::light).failure);

    QAbstractButton* loginSwitch = nullptr;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        // The switch is found by its accessible name, which also ties the test to the title that
        // assistive tools read out.
        if (button->accessibleName() == GeneralPane::startAtLoginTitle) loginSwitch = button;
    }
    ASSERT_NE(loginSwitch, nullptr);
    loginSwitch->click();
    // A click toggles the button by itself, so it must be set back to off once the service has
    // refused.
    EXPECT_FALSE(loginSwitch->isChecked());
    EXPECT_NE(labelWithText(*window, "The login item is not permitted."), nullptr);
    test::snapshot(*window, "general-failures");
}

// Every pane in both appearances, for people to look at.
TEST_F(SettingsWindowTests, EveryPaneIsDrawnInTheLightAndTheDarkAppearance) {
    desktop.addDisplay({"Studio Display", Rect{1512, 0, 2560, 1440}, std::string("9A1C3E55-0000-4000-8000-00000000BEEF")});
    desktop.launchApplication({"com.apple.Safari", "Safari", platform::ActivationPolicy::regular});
    store.change([](Preferences& preferences) {
        ApplicationRule floating;
        floating.bundleIdentifier = "com.apple.Safari";
        ApplicationRule slotted;
        slotted.bundleIdentifier = "com.microsoft.VSCode";
        slotted.behavior = ApplicationRule::Behavior::fixedSlot;
        slotted.slot = 2;
        preferences.applicationRules = {floating, slotted};
        // This is the identifier of the display added above, so the pictures include a display
        // that is switched off.
        preferences.disabledDisplays = {"9A1C3E55-0000-4000-8000-00000000BEEF"};
    });
    store->applicationWidths().record(ColumnWidth::proportion(0.5), std::string("com.apple.Safari"));
    for (auto appearance : {Appearance::light, Appearance::dark}) {
        const std::string suffix = appearance == Appearance::dark ? "-dark" : "-light";
        const FormStyle style = FormStyle::make(appearance);
        for (auto pane : SettingsView::allPanes) {
            auto window = makeWindow(pane, appearance);
            const QImage image = test::snapshot(*window, SettingsView::rawValue(pane) + suffix);
            // The image is measured in device pixels: at a ratio of 2, the 800 by 580 window gives
            // 1600 by 1160.
            ASSERT_EQ(image.size(), QSize(800, 580) * image.devicePixelRatio());
            // The window's own background right of the title, and the selected sidebar row.
            EXPECT_EQ(image.pixelColor(780, 20), style.windowBackground) << SettingsView::rawValue(pane) << suffix;
            if (pane == Pane::general) {
                // Inside the first section's box, between its text and its switch.
                EXPECT_EQ(image.pixelColor(600, 88), style.groupBackground) << suffix;
            }
            const QRect selected = window->sidebar()->visualItemRect(window->sidebar()->currentItem());
            // The row's rectangle is in the list viewport's coordinates while the image shows the
            // whole window, so the point is mapped before it is sampled.
            const QPoint inRow = window->sidebar()->viewport()->mapTo(window.get(), selected.center() + QPoint(60, 0));
            const QColor row = image.pixelColor(inRow);
            // The accent is matched within 24 steps per channel rather than exactly, so small
            // differences in how the row is painted do not fail the test.
            EXPECT_NEAR(row.red(), style.accent.red(), 24) << SettingsView::rawValue(pane) << suffix;
            EXPECT_NEAR(row.green(), style.accent.green(), 24) << SettingsView::rawValue(pane) << suffix;
            EXPECT_NEAR(row.blue(), style.accent.blue(), 24) << SettingsView::rawValue(pane) << suffix;
        }
        // The long Shortcuts pane whole.
        auto window = makeWindow(Pane::shortcuts, appearance);
        QWidget* pane = window->paneWidget();
        // Stretching the pane to its own preferred height brings the rows below the window's
        // scroll area into the picture.
        pane->resize(600, pane->sizeHint().height());
        test::snapshot(*pane, "shortcuts-whole" + suffix);
    }
}

}  // namespace
}  // namespace ovra
