/*
 * Builds the layout form: gap sliders, the width of a new window, the width presets and the
 * remembered widths. Edits go to the LayoutPane at once, except that typed presets are held there
 * as text until Return applies them. Changes come back through two callbacks, one on the
 * preferences and one on the pane, and both refresh the whole form.
 */
#include "Ovra/Interface/Settings/LayoutPaneWidget.hpp"

#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>

namespace ovra {

LayoutPaneWidget::LayoutPaneWidget(std::unique_ptr<LayoutPane> pane, QWidget* parent)
    : QWidget(parent), pane_(std::move(pane)), form_(this) {
    LayoutPane& model = *pane_;

    QWidget* gaps = form_.section("Gaps");
    form_.slider(gaps, model.innerGap());
    form_.slider(gaps, model.outerGap());

    QWidget* widths = form_.section("Widths");
    auto* widthPicker = new QComboBox();
    widthPicker->setObjectName("defaultWidth");
    widthPicker->setAccessibleName("Width of a new window");
    form_.labelledRow(widths, "Width of a new window", widthPicker);
    // The options follow the presets, so they are rebuilt whenever the settings change.
    const auto showWidths = [this, widthPicker] {
        // Clearing and refilling the box changes its current index, and those signals should not
        // look like a choice.
        const QSignalBlocker blocker(widthPicker);
        const PickerControl picker = pane_->defaultWidth();
        widthPicker->clear();
        for (const auto& option : picker.options) widthPicker->addItem(QString::fromStdString(option));
        const auto selected = picker.selectedIndex();
        // With no selected option the index is -1, which leaves the box showing no choice.
        widthPicker->setCurrentIndex(selected ? static_cast<int>(*selected) : -1);
    };
    showWidths();
    form_.onRefresh(showWidths);
    // activated is sent for a user's choice and not for setCurrentIndex, so rebuilding the options
    // cannot select a width.
    QObject::connect(widthPicker, QOverload<int>::of(&QComboBox::activated), [this](int index) {
        if (index >= 0) pane_->defaultWidth().select(static_cast<std::size_t>(index));
    });

    presetField_ = new QLineEdit(QString::fromStdString(model.presetText()));
    presetField_->setAccessibleName(LayoutPane::presetFieldTitle);
    presetField_->setFixedWidth(220);
    form_.labelledRow(widths, LayoutPane::presetFieldTitle, presetField_);
    QObject::connect(presetField_, &QLineEdit::textEdited,
                     [this](const QString& text) { pane_->setPresetText(text.toStdString()); });
    // After applying, the field is reloaded with the pane's own text. The refresh callbacks here
    // leave the field alone, so a change elsewhere does not disturb half-typed presets.
    QObject::connect(presetField_, &QLineEdit::returnPressed, [this] {
        pane_->applyPresets();
        presetField_->setText(QString::fromStdString(pane_->presetText()));
    });
    form_.row(widths, form_.text(LayoutPane::presetHint, FormBuilder::TextRole::footnote));

    QWidget* remembered = form_.section(std::nullopt, LayoutPane::widthsFooter);
    form_.toggle(remembered, model.remembersWidths());
    auto* forget = new QPushButton();
    forget->setObjectName("forgetWidths");
    QObject::connect(forget, &QPushButton::clicked, [this] { pane_->forgetWidths(); });
    form_.leadingRow(remembered, forget);
    form_.onRefresh([this, forget] {
        forget->setText(QString::fromStdString(pane_->forgetTitle()));
        forget->setEnabled(pane_->canForget());
    });
    form_.finish();

    model.preferences().onChange = [this] { form_.refresh(); };
    model.onChange = [this] { form_.refresh(); };
    form_.refresh();
}

// Both callbacks capture this and are cleared first. The children go next, while pane_ and form_
// still exist for their connections.
LayoutPaneWidget::~LayoutPaneWidget() {
    pane_->preferences().onChange = nullptr;
    pane_->onChange = nullptr;
    deleteChildWidgets(this);
}

}  // namespace ovra
