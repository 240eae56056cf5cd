/*
 * Builds the general settings form and keeps it in step with its view model. Controls write to the
 * pane when the user acts on them, and the callbacks registered with form_.onRefresh read the pane
 * back into the widgets. A refresh follows a preferences change, a click on the login switch and a
 * click on the command line button. The form is built in full before the first refresh, which
 * fills the labels that start out empty.
 */
#include "Ovra/Interface/Settings/GeneralPaneWidget.hpp"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>

#include "Ovra/Interface/Settings/SwitchButton.hpp"

namespace ovra {

// The parameter is null once it has been moved into pane_, so the body works through model
// instead.
GeneralPaneWidget::GeneralPaneWidget(std::unique_ptr<GeneralPane> pane, QWidget* parent)
    : QWidget(parent), pane_(std::move(pane)), form_(this) {
    GeneralPane& model = *pane_;

    QWidget* login = form_.section();
    auto* loginSwitch = new SwitchButton();
    loginSwitch->setAccessibleName(GeneralPane::startAtLoginTitle);
    loginSwitch->setChecked(model.startsAtLogin());
    form_.labelledRow(login, GeneralPane::startAtLoginTitle, loginSwitch);
    QLabel* loginFailure = form_.text("", FormBuilder::TextRole::failure);
    loginFailure->setObjectName("loginItemFailure");
    form_.row(login, loginFailure);
    // clicked comes from the user and not from setChecked, so the refresh below cannot call
    // setStartsAtLogin. The state is read back at once, which puts the switch where the pane says
    // it is even if the change failed.
    QObject::connect(loginSwitch, &QAbstractButton::clicked, [this](bool on) {
        pane_->setStartsAtLogin(on);
        showState();
    });
    form_.onRefresh([this, loginSwitch, loginFailure] {
        const QSignalBlocker blocker(loginSwitch);
        loginSwitch->setChecked(pane_->startsAtLogin());
        const auto& failure = pane_->loginItemFailure();
        loginFailure->setText(QString::fromStdString(failure.value_or("")));
        // Hides the widget around the label, not just the label, so the label has to be placed
        // with form_.row before the first refresh.
        loginFailure->parentWidget()->setVisible(failure.has_value());
    });

    QWidget* updates = form_.section("Updates", GeneralPane::updatesFooter);
    form_.picker(updates, model.updateChannel());
    auto* check = new QPushButton("Check for Updates");
    QObject::connect(check, &QPushButton::clicked, [this] { pane_->checkForUpdates(); });
    form_.labelledRow(updates, model.versionLabel(), check);

    QWidget* navigation = form_.section("Navigation");
    form_.toggle(navigation, model.animateScrolling());
    form_.picker(navigation, model.centreFocusedColumn());
    form_.toggle(navigation, model.keepClearOfDock());
    form_.toggle(navigation, model.showMinimap());
    form_.toggle(navigation, model.keepFloatingAbove());

    QWidget* commandLine = form_.section("Command line", model.commandLineTool().footer());
    buildCommandLineRow(commandLine);

    QWidget* pointer = form_.section("Pointer");
    form_.toggle(pointer, model.focusFollowsMouse());
    form_.toggle(pointer, model.mouseFollowsFocus());
    form_.picker(pointer, model.swipeFingers());
    form_.finish();

    // The callback holds a bare this, so the destructor has to take it away again.
    model.preferences().onChange = [this] { form_.refresh(); };
    showState();
}

// Child widgets would otherwise be deleted by the QWidget destructor, after pane_ and form_ are
// gone. Deleting them here keeps both alive while the children and their connections go.
GeneralPaneWidget::~GeneralPaneWidget() {
    pane_->preferences().onChange = nullptr;
    deleteChildWidgets(this);
}

void GeneralPaneWidget::buildCommandLineRow(QWidget* section) {
    auto* content = new QWidget();
    auto* layout = new QHBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    QLabel* status = form_.text("", FormBuilder::TextRole::secondary);
    status->setObjectName("commandLineStatus");
    auto* action = new QPushButton();
    action->setObjectName("commandLineAction");
    layout->addWidget(status);
    layout->addWidget(action);
    form_.labelledRow(section, "ovra command", content);
    QLabel* failure = form_.text("", FormBuilder::TextRole::failure);
    failure->setObjectName("commandLineFailure");
    form_.row(section, failure);

    // The tool's status, button title and failure are read again straight after the action,
    // without waiting for a preferences change.
    QObject::connect(action, &QPushButton::clicked, [this] {
        pane_->commandLineTool().performAction();
        showState();
    });
    // Status and failure are both optional: without a status the label is hidden, and without a
    // failure the widget around its label is.
    form_.onRefresh([this, status, action, failure] {
        const auto& tool = pane_->commandLineTool();
        const auto text = tool.statusText();
        status->setText(QString::fromStdString(text.value_or("")));
        status->setVisible(text.has_value());
        action->setText(QString::fromStdString(tool.actionTitle()));
        failure->setText(QString::fromStdString(tool.failure().value_or("")));
        failure->parentWidget()->setVisible(tool.failure().has_value());
    });
}

void GeneralPaneWidget::showState() { form_.refresh(); }

}  // namespace ovra
