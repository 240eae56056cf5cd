/*
 * Builds one toggle per display and one for separate displays, and renews them when the model
 * reports a change.
 */
#include "Ovra/Interface/Settings/DisplaysPaneWidget.hpp"

namespace ovra {

DisplaysPaneWidget::DisplaysPaneWidget(std::unique_ptr<DisplaysPane> pane, QWidget* parent)
    : FormHost(parent), pane_(std::move(pane)) {
    setBuild([this](FormBuilder& form) {
        QWidget* displays = form.section(std::nullopt, DisplaysPane::displaysFooter);
        for (const auto& display : pane_->displays()) form.toggle(displays, pane_->toggle(display));
        QWidget* arrangement = form.section(std::nullopt, DisplaysPane::arrangementFooter);
        form.toggle(arrangement, pane_->separatesDisplays());
    });
    // A changed preference only alters values, so a refresh is enough; the pane's own `onChange`
    // rebuilds, since the rows come from `displays()`.
    pane_->preferences().onChange = [this] { refresh(); };
    pane_->onChange = [this] { rebuild(); };
}

DisplaysPaneWidget::~DisplaysPaneWidget() {
    pane_->preferences().onChange = nullptr;
    pane_->onChange = nullptr;
    clearForm();
}

}  // namespace ovra
