/*
 * Builds the form for the focus border and dimming and binds its controls to the view model. Edits
 * go from a control to the model, and a change of the preferences comes back through `onChange`,
 * which refreshes the controls. The destructor cuts that path before the model goes away.
 */
#include "Ovra/Interface/Settings/AppearancePaneWidget.hpp"

#include <QColorDialog>
#include <QPushButton>

namespace ovra {
namespace {

// A colour that has no sRGB form is shown as the default RGBA value.
QColor qColor(const platform::Color& color) {
    const auto rgb = color.usingSRGB().value_or(platform::Color::RGBA{});
    return QColor::fromRgbF(static_cast<float>(rgb.red), static_cast<float>(rgb.green), static_cast<float>(rgb.blue));
}

}  // namespace

AppearancePaneWidget::AppearancePaneWidget(std::unique_ptr<AppearancePane> pane, QWidget* parent)
    : QWidget(parent), pane_(std::move(pane)), form_(this) {
    AppearancePane& model = *pane_;

    QWidget* border = form_.section("Focus border");
    form_.toggle(border, model.drawsBorder());
    form_.slider(border, model.borderWidth());
    auto* swatch = new QPushButton();
    swatch->setObjectName("borderColour");
    swatch->setAccessibleName(AppearancePane::colourTitle);
    swatch->setFixedSize(44, 24);
    QObject::connect(swatch, &QPushButton::clicked, [this] {
        // Opaque colours only: the dialog offers no alpha channel.
        const QColor picked = QColorDialog::getColor(qColor(pane_->borderColor()), this, AppearancePane::colourTitle);
        // A cancelled dialog returns an invalid colour, and the model then keeps its old one.
        if (!picked.isValid()) return;
        pane_->setBorderColor(platform::Color::sRGB(picked.redF(), picked.greenF(), picked.blueF()));
    });
    // The swatch gets its colour only here, so the refresh at the end of the constructor is what
    // first paints it.
    form_.onRefresh([this, swatch] {
        const QColor color = qColor(pane_->borderColor());
        swatch->setStyleSheet(QString("QPushButton { background: %1; border: 1px solid %2; border-radius: 5px; }")
                                  .arg(color.name(), form_.style().separator.darker(120).name()));
    });
    form_.labelledRow(border, AppearancePane::colourTitle, swatch);

    QWidget* dimming = form_.section("Dimming");
    form_.toggle(dimming, model.dimsUnfocused());
    form_.slider(dimming, model.dimmingAmount());
    form_.finish();

    model.preferences().onChange = [this] { form_.refresh(); };
    form_.refresh();
}

AppearancePaneWidget::~AppearancePaneWidget() {
    // The callback captures `this`, so it is removed first. The children go next because the base
    // class would delete them only after `pane_` is destroyed.
    pane_->preferences().onChange = nullptr;
    deleteChildWidgets(this);
}

}  // namespace ovra
