/*
 * Edits the list of application rules, one row for each rule with an add button below. Every
 * control in a row finds its rule by id and writes the change to the pane. A preferences change
 * then comes back through onChange, which compares the rules' ids and behaviours with those last
 * built. If they differ the rows are rebuilt, otherwise the existing widgets are refreshed in
 * place, so typing in a row does not destroy the field being typed in.
 */
#include "Ovra/Interface/Settings/RulesPaneWidget.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>

#include "Ovra/Interface/Settings/SymbolImage.hpp"

namespace ovra {
namespace {

// The result points into the given vector and holds only while that vector exists and is
// unchanged. It is null when no rule has the id.
const ApplicationRule* findRule(const std::vector<ApplicationRule>& rules, const UUID& id) {
    for (const auto& rule : rules) {
        if (rule.id == id) return &rule;
    }
    return nullptr;
}

}  // namespace

RulesPaneWidget::RulesPaneWidget(std::unique_ptr<RulesPane> pane, QWidget* parent)
    : FormHost(parent), pane_(std::move(pane)) {
    setBuild([this](FormBuilder& form) {
        // Recorded with each build, so that the comparison in onChange is against the rows
        // actually on screen.
        shownShape_ = shape();
        QWidget* section = form.section(std::nullopt, RulesPane::footer);
        for (const auto& rule : pane_->rules()) buildRow(form, section, rule);
        auto* add = new QPushButton("Add a Rule");
        add->setObjectName("addRule");
        QObject::connect(add, &QPushButton::clicked, [this] { pane_->addRule(); });
        form.leadingRow(section, add);
    });
    pane_->preferences().onChange = [this] {
        // Typing a bundle identifier or changing a slot number leaves the shape equal and takes
        // the refresh path. Adding, removing or reordering rules, or switching one to or from a
        // fixed slot, changes it and rebuilds.
        if (shape() != shownShape_) {
            rebuild();
        } else {
            refresh();
        }
    };
}

// The base class outlives pane_, so the rows are cleared here, after the callback and before the
// pane goes.
RulesPaneWidget::~RulesPaneWidget() {
    pane_->preferences().onChange = nullptr;
    clearForm();
}

// Keeps the order of the rules, so the same rules in another order count as a different shape.
RulesPaneWidget::Shape RulesPaneWidget::shape() const {
    Shape result;
    for (const auto& rule : pane_->rules()) result.emplace_back(rule.id, rule.behavior);
    return result;
}

void RulesPaneWidget::buildRow(FormBuilder& form, QWidget* section, const ApplicationRule& rule) {
    // The connections keep the id by value. A reference or an index could point at nothing or at
    // another rule once the list has changed.
    const UUID id = rule.id;
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto* identifier = new QLineEdit(QString::fromStdString(rule.bundleIdentifier));
    identifier->setPlaceholderText("Bundle identifier");
    identifier->setAccessibleName("Bundle identifier");
    QObject::connect(identifier, &QLineEdit::textEdited,
                     [this, id](const QString& text) { pane_->setBundleIdentifier(id, text.toStdString()); });
    layout->addWidget(identifier, 1);

    auto* choose = new QToolButton();
    choose->setText("Choose");
    choose->setPopupMode(QToolButton::InstantPopup);
    const QPalette colours = form.style().palette();
    // The border is derived from the separator colour, lightened in the dark appearance and
    // darkened in the light one, so that it stands out from the background in both.
    choose->setStyleSheet(QString("QToolButton { background: %1; color: %2; border: 1px solid %3; border-radius: 3px;"
                                  " padding: 2px 8px; }"
                                  "QToolButton::menu-indicator { image: none; }")
                              .arg(colours.color(QPalette::Button).name(), colours.color(QPalette::ButtonText).name(),
                                   (form.style().isDark() ? form.style().separator.lighter(160)
                                                          : form.style().separator.darker(125)).name()));
    auto* menu = new QMenu(choose);
    // The running applications are read afresh each time the menu opens.
    QObject::connect(menu, &QMenu::aboutToShow, [this, menu, id] {
        // Removes the entries of the previous opening, which would otherwise pile up.
        menu->clear();
        for (const auto& entry : pane_->runningApplications()) {
            // A menu reads an ampersand in an action's text as a shortcut marker, so the
            // application's name is not passed as it is.
            QAction* action = menu->addAction(FormBuilder::withoutMnemonics(entry.name));
            const std::string bundleIdentifier = entry.bundleIdentifier;
            QObject::connect(action, &QAction::triggered,
                             [this, id, bundleIdentifier] { pane_->setBundleIdentifier(id, bundleIdentifier); });
        }
    });
    choose->setMenu(menu);
    choose->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(choose);

    auto* behavior = new QComboBox();
    behavior->setAccessibleName("Behaviour");
    for (auto value : ApplicationRule::allBehaviors) behavior->addItem(QString::fromStdString(RulesPane::behaviorTitle(value)));
    // Relies on fixedSlot being the second entry of allBehaviors, since the items were added in
    // that order.
    behavior->setCurrentIndex(rule.behavior == ApplicationRule::Behavior::fixedSlot ? 1 : 0);
    QObject::connect(behavior, QOverload<int>::of(&QComboBox::activated), [this, id](int index) {
        if (index >= 0 && static_cast<std::size_t>(index) < ApplicationRule::allBehaviors.size()) {
            pane_->setBehavior(id, ApplicationRule::allBehaviors[static_cast<std::size_t>(index)]);
        }
    });
    layout->addWidget(behavior);

    // Stays null for other behaviours, and the refresh below tests for that. A change of behaviour
    // rebuilds the row, so the box never has to be added or taken away later.
    QSpinBox* slot = nullptr;
    if (rule.behavior == ApplicationRule::Behavior::fixedSlot) {
        slot = new QSpinBox();
        slot->setRange(static_cast<int>(RulesPane::minimumSlot), static_cast<int>(RulesPane::maximumSlot));
        // Clamped as a 64-bit number before it is narrowed to int, so a huge stored slot ends at
        // the maximum instead of wrapping. The value is set before valueChanged is connected, so
        // building a row does not write the clamped slot back.
        slot->setValue(static_cast<int>(std::clamp<std::int64_t>(rule.slot, RulesPane::minimumSlot, RulesPane::maximumSlot)));
        QObject::connect(slot, QOverload<int>::of(&QSpinBox::valueChanged), [this, id](int value) { pane_->setSlot(id, value); });
        layout->addWidget(slot);
    }

    auto* remove = new QToolButton();
    remove->setAutoRaise(true);
    remove->setIcon(SymbolImage::icon("minus.circle", 18, form.style().failure));
    remove->setToolTip("Remove this rule");
    QObject::connect(remove, &QToolButton::clicked, [this, id] { pane_->removeRule(id); });
    layout->addWidget(remove);

    form.onRefresh([this, id, identifier, slot] {
        const ApplicationRule* current = findRule(pane_->rules(), id);
        // The rule may be gone from the list by the time of a refresh; its row is then left as it
        // is.
        if (!current) return;
        const QString text = QString::fromStdString(current->bundleIdentifier);
        // setText moves the cursor to the end, so it is skipped when the field already shows the
        // text, as it does while the user is typing in it.
        if (identifier->text() != text) identifier->setText(text);
        if (slot) {
            // setValue sends valueChanged, which would write the slot straight back to the pane.
            const QSignalBlocker blocker(slot);
            slot->setValue(static_cast<int>(std::clamp<std::int64_t>(current->slot, RulesPane::minimumSlot, RulesPane::maximumSlot)));
        }
    });
    form.row(section, row);
}

}  // namespace ovra
