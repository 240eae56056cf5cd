/*
 * Lays out the commands as rows grouped into sections, and feeds the keyboard to the pane while a
 * command is recording. The pane holds the state; rows are made from it and not updated in place.
 * Pressing add hands the command to the pane, and while the pane reports a recording command,
 * eventFilter() turns the next usable key press into a combination and asks for a rebuild.
 */
#include "Ovra/Interface/Settings/ShortcutsPaneWidget.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "Ovra/Interface/Settings/KeyCodeTable.hpp"
#include "Ovra/Interface/Settings/SymbolImage.hpp"

namespace ovra {

ShortcutsPaneWidget::ShortcutsPaneWidget(std::unique_ptr<ShortcutsPane> pane, QWidget* parent)
    : FormHost(parent), pane_(std::move(pane)) {
    setBuild([this](FormBuilder& form) {
        for (const auto& group : ShortcutsPane::groups()) {
            QWidget* section = form.section(group.title);
            for (const auto& command : ShortcutsPane::rows(group)) buildRow(form, section, command);
        }
        QWidget* restore = form.section();
        auto* button = new QPushButton(ShortcutsPane::restoreTitle);
        button->setObjectName("restoreDefaults");
        QObject::connect(button, &QPushButton::clicked, [this] { pane_->restoreDefaults(); });
        form.leadingRow(restore, button);
    });
    // The remove and restore buttons do not call rebuild() themselves; they count on this callback
    // to bring their changes to the form.
    pane_->preferences().onChange = [this] { rebuild(); };
    qApp->installEventFilter(this);
}

// The callback captures this widget, so it is taken back before the widget goes. The form is
// cleared here because its buttons' closures use pane_, and members are destroyed before the
// FormHost base.
ShortcutsPaneWidget::~ShortcutsPaneWidget() {
    qApp->removeEventFilter(this);
    pane_->preferences().onChange = nullptr;
    clearForm();
}

bool ShortcutsPaneWidget::eventFilter(QObject* watched, QEvent* event) {
    if (!pane_->recordingCommand()) return FormHost::eventFilter(watched, event);
    // Shortcut overrides would let a menu or button take the key first.
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting the override tells Qt that the key is wanted as plain input, so an ordinary
        // KeyPress follows and is recorded below.
        event->accept();
        return true;
    }
    if (event->type() != QEvent::KeyPress) return FormHost::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // A modifier alone is swallowed and leaves the recording on: with Ctrl held and then K
    // pressed, only K reaches handleKeyDown(), with Ctrl in its flags.
    if (KeyCodeTable::isModifierKey(key->key())) return true;
    // Qt gives a keypad digit the same key() as the one in the main row, so the keypad flag is
    // needed to tell their codes apart.
    const auto code = KeyCodeTable::keyCode(key->key(), key->modifiers() & Qt::KeypadModifier);
    if (code) {
        pane_->handleKeyDown(*code, KeyCodeTable::modifierFlags(key->modifiers()));
    } else {
        // A key without a code of its own records nothing but still ends the recording.
        pane_->stopRecording();
    }
    // A recording can end without any change to the preferences, so this does not wait for
    // onChange.
    rebuild();
    return true;
}

void ShortcutsPaneWidget::buildRow(FormBuilder& form, QWidget* section, const Command& command) {
    auto* row = new QWidget();
    row->setObjectName(QString::fromStdString(command.identifier()));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    auto* labels = new QVBoxLayout();
    labels->setSpacing(2);
    QLabel* title = form.text(command.title());
    title->setWordWrap(true);
    labels->addWidget(title);
    if (const auto conflict = pane_->conflict(command)) {
        QLabel* message = form.text(*conflict, FormBuilder::TextRole::failure);
        message->setObjectName("conflict");
        labels->addWidget(message);
    }
    layout->addLayout(labels, 1);

    const QIcon remove = SymbolImage::icon("xmark", 10, form.style().secondaryText);
    for (const auto& combination : pane_->combinations(command)) {
        auto* button = new QPushButton(remove, FormBuilder::withoutMnemonics(ShortcutsPane::label(combination)));
        button->setToolTip(ShortcutsPane::removeHelp);
        button->setLayoutDirection(Qt::RightToLeft);  // the symbol after the keys
        QObject::connect(button, &QPushButton::clicked,
                         [this, command, combination] { pane_->removeCombination(command, combination); });
        layout->addWidget(button);
    }
    auto* add = new QPushButton(QString::fromStdString(pane_->addTitle(command)));
    add->setObjectName("add");
    // `command` is a reference parameter; the closure keeps a copy, since the click comes after
    // this method has returned.
    QObject::connect(add, &QPushButton::clicked, [this, command] {
        pane_->pressAdd(command);
        rebuild();
    });
    layout->addWidget(add);
    form.row(section, row);
}

}  // namespace ovra
