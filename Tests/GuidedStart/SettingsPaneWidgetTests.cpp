/*
 * Checks that the settings widgets show what their models say and pass clicks and typed text on to
 * them. A widget is built on the fixture's store, server or monitor; the tests then change that
 * source or operate the controls and compare labels, clipboard, stored values and recorded calls.
 * Children are found by type or object name, so renaming an object in a widget breaks these
 * lookups. Pictures are taken along the way for people to look at.
 */
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GuidedStart/SettingsPanesFixture.hpp"
#include "GuidedStart/Snapshot.hpp"
#include "Ovra/Interface/Settings/FormStyle.hpp"
#include "Ovra/Interface/Settings/MacSetupPaneWidget.hpp"
#include "Ovra/Interface/Settings/ModelContextServerPaneWidget.hpp"
#include "Ovra/Interface/Settings/SettingsWindow.hpp"
#include "Settings/SettingsFixture.hpp"

namespace ovra {
namespace {

class SettingsPaneWidgetTests : public ::testing::Test, protected test::SettingsPanesFixture {
protected:
    // Qt needs its application object before the first widget is made, and this runs ahead of each
    // test body.
    SettingsPaneWidgetTests() { test::widgetApplication(); }

    // The widget owns its model, but the model refers to the fixture's store, server and tool, so
    // the widget must not outlive the fixture. Palette and background are set by hand because no
    // settings window surrounds the pane here.
    std::unique_ptr<ModelContextServerPaneWidget> serverPane(FormStyle::Appearance appearance = FormStyle::Appearance::light) {
        auto host = std::make_unique<ModelContextServerPaneWidget>(
            std::make_unique<ModelContextServerPane>(*store, server, commandLineTool));
        host->setPalette(FormStyle::make(appearance).palette());
        host->setAutoFillBackground(true);
        host->resize(600, 600);
        return host;
    }
};

TEST_F(SettingsPaneWidgetTests, TheServerPaneShowsItsStateAndCopiesExactlyTheShownTexts) {
    for (auto [appearance, name] : std::vector<std::pair<FormStyle::Appearance, std::string>>{
             {FormStyle::Appearance::light, "light"}, {FormStyle::Appearance::dark, "dark"}}) {
        auto widget = serverPane(appearance);
        test::snapshot(*widget, "mcp-server-pane-off-" + name);
    }
    auto widget = serverPane();
    EXPECT_EQ(widget->findChild<QLabel*>("status")->text(), "Off");
    EXPECT_EQ(widget->portField()->text(), "7475");
    EXPECT_EQ(widget->findChild<QLabel*>("address")->text(), "http://127.0.0.1:7475/mcp");

    // The label is read right afterwards without running the loop, so the pane has to update
    // during the call itself.
    server.applyConfiguration(true, 0);
    EXPECT_EQ(widget->findChild<QLabel*>("status")->text(), "Running");
    test::snapshot(*widget, "mcp-server-pane-running-light");

    // Puts other text on the clipboard first, so the comparison cannot succeed on something left
    // there earlier.
    QGuiApplication::clipboard()->setText("something else");
    widget->findChild<CopyButton*>("copySnippet")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), widget->model().snippet());
    widget->findChild<CopyButton*>("copyAddress")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "http://127.0.0.1:7475/mcp");

    auto* picker = widget->findChild<QComboBox*>();
    ASSERT_NE(picker, nullptr);
    picker->setCurrentIndex(1);
    // Qt emits activated only when a person chooses an entry, not for setCurrentIndex, so the
    // signal is sent by hand after the index is set.
    emit picker->activated(1);
    EXPECT_EQ(widget->findChild<QLabel*>("snippet")->text().toStdString(), widget->model().snippet());
    EXPECT_EQ(widget->findChild<QLabel*>("instruction")->text().toStdString(),
              ModelContextServerPane::instruction(ModelContextClient::claudeDesktop));
    test::snapshot(*widget, "mcp-server-pane-claude-desktop-light");
}

TEST_F(SettingsPaneWidgetTests, ThePortFieldStoresTheClampedPortAndRefusesOtherText) {
    auto widget = serverPane();
    QLineEdit* field = widget->portField();
    field->setText("80");
    // setText does not count as finished editing, so the signal that makes the widget commit the
    // text is sent explicitly.
    emit field->editingFinished();
    EXPECT_EQ(store->preferences().modelContextServerPort, 1024);
    EXPECT_EQ(field->text(), "1024");
    EXPECT_EQ(widget->findChild<QLabel*>("address")->text(), "http://127.0.0.1:1024/mcp");
    // Empty text is refused by the model. The field then goes back to the stored 1024 instead of
    // staying empty.
    field->setText("");
    emit field->editingFinished();
    EXPECT_EQ(store->preferences().modelContextServerPort, 1024);
    EXPECT_EQ(field->text(), "1024");
}

TEST_F(SettingsPaneWidgetTests, APortInUseShowsTheFailureInRed) {
    ModelContextServer first(mac.loop, tools, log, "1.0");
    // The first server takes a free port of the system's choice, and the pane's server is then
    // told to use the same one, which makes it fail without relying on a fixed port.
    first.applyConfiguration(true, 0);
    auto widget = serverPane();
    server.applyConfiguration(true, first.state().port);
    QLabel* status = widget->findChild<QLabel*>("status");
    EXPECT_EQ(status->text().toStdString(), server.state().message);
    // The colour is compared with the light style because serverPane() uses the light appearance
    // unless told otherwise.
    EXPECT_EQ(status->palette().color(QPalette::WindowText), FormStyle::make(FormStyle::Appearance::light).failure);
    test::snapshot(*widget, "mcp-server-pane-failed-light");
}

TEST_F(SettingsPaneWidgetTests, TheSetupPaneListsTheChecksWithButtonsOnlyWhereThereIsAnAddress) {
    mac.desktop.setTrusted(false);
    mac.desktop.launchApplication({"com.knollsoft.Rectangle", "Rectangle"});
    // The launch reaches the monitor through the loop, so it has to run before a widget is built
    // from the monitor's findings.
    mac.loop.runUntilIdle();
    for (auto [appearance, name] : std::vector<std::pair<FormStyle::Appearance, std::string>>{
             {FormStyle::Appearance::light, "light"}, {FormStyle::Appearance::dark, "dark"}}) {
        MacSetupPaneWidget widget(std::make_unique<MacSetupPane>(monitor, actions));
        widget.setPalette(FormStyle::make(appearance).palette());
        widget.setAutoFillBackground(true);
        // Comes after setPalette, so the rows in the picture are made under the palette just set.
        widget.rebuild();
        widget.resize(600, 560);
        test::snapshot(widget, "mac-setup-pane-" + name);
    }
    MacSetupPaneWidget widget(std::make_unique<MacSetupPane>(monitor, actions));
    const auto buttons = widget.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1u);  // Accessibility only: the other failing check has no address
    EXPECT_EQ(buttons[0]->text(), "Open Settings");
    buttons[0]->click();
    EXPECT_EQ(actions.calls, (std::vector<std::string>{
                                 "open x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"}));

    mac.desktop.setTrusted(true);
    monitor.refresh();
    mac.loop.runUntilIdle();
    // Rows removed with deleteLater remain children until their delete events are handled. No Qt
    // event loop runs here, so those events are sent by hand; otherwise the old button could still
    // be found.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the old rows
    EXPECT_TRUE(widget.findChildren<QPushButton*>().empty());
}

TEST_F(SettingsPaneWidgetTests, TheSettingsWindowShowsBothPanesInItsList) {
    test::SettingsFixture settings;
    // The values are matched by position, so their order must be that of the struct. Store, tool,
    // server, monitor and actions come from this test's fixture, the rest from the second one,
    // which must live as long as the window.
    SettingsEnvironment environment{*store,
                                    settings.updater,
                                    settings.loginItem,
                                    commandLineTool,
                                    "1.4.2",
                                    *settings.desktop.displayList(),
                                    *settings.desktop.workspace(),
                                    settings.recordingHost,
                                    &server,
                                    &monitor,
                                    &actions};
    SettingsWindow window(environment, {SettingsView::Pane::modelContextServer});
    EXPECT_NE(dynamic_cast<ModelContextServerPaneWidget*>(window.paneWidget()), nullptr);
    EXPECT_EQ(window.headerTitle()->text(), "MCP Server");
    test::snapshot(window, "settings-window-mcp-server-light");
    window.view().select(SettingsView::Pane::setup);
    // The pane widget is fetched again after the selection, since another pane is shown now and
    // the earlier pointer may no longer be valid.
    EXPECT_NE(dynamic_cast<MacSetupPaneWidget*>(window.paneWidget()), nullptr);
    test::snapshot(window, "settings-window-mac-setup-light");
}

}  // namespace
}  // namespace ovra
