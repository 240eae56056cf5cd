/*
 * Builds the closing page from top to bottom: header, a two-column grid of feature cards, and a
 * link button. Each card lets its layout place the texts and keycaps but paints its background,
 * outline and symbol itself. The preferences are read while the page is built and neither class
 * keeps them.
 */
#include "Ovra/Interface/GuidedStart/FinishStepView.hpp"

#include <QGridLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "Ovra/Interface/GuidedStart/GuidedStartSymbols.hpp"
#include "Ovra/Interface/GuidedStart/KeycapRowView.hpp"
#include "Ovra/Interface/GuidedStart/StepHeader.hpp"

namespace ovra {
namespace {

// A card on paper, outlined in the rule colour; its symbol at the top.
class FeatureCard : public QWidget {
public:
    FeatureCard(const FinishStep::Feature& feature, const Preferences& preferences, GuidedStartStyle style)
        : symbol_(feature.symbol), style_(style) {
        setObjectName(QString::fromStdString(feature.title));
        setMinimumHeight(150);
        auto* layout = new QVBoxLayout(this);
        // The symbol is painted, not laid out, so the top margin reserves its room: 16 above it,
        // 20 for it and 10 below. Change it together with the symbol's rectangle in paintEvent.
        layout->setContentsMargins(16, 16 + 20 + 10, 16, 16);
        layout->setSpacing(10);
        layout->addWidget(GuidedStartStyle::label(feature.title, GuidedStartStyle::headline(), style.ink()));
        layout->addWidget(GuidedStartStyle::label(feature.text, GuidedStartStyle::callout(), style.secondary(), true));
        // Takes up spare height, which keeps the keycaps at the bottom however long the text is.
        layout->addStretch(1);
        layout->addWidget(new KeycapRowView(KeycapRow{KeycapRow::shownCombination(preferences, feature.command), false}, style),
                          0, Qt::AlignLeft);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(style_.paper());
        painter.drawRoundedRect(QRectF(rect()), 14, 14);
        painter.setPen(QPen(style_.rule(), 1));
        painter.setBrush(Qt::NoBrush);
        // Inset by half the pen's width so the one-pixel line falls inside the widget instead of
        // being cut at its edge; the radius shrinks by the same half pixel.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 13.5, 13.5);
        GuidedStartSymbols::draw(painter, symbol_, QRectF(16, 16, 20, 20), style_.accent(), 1.8);
    }

private:
    std::string symbol_;
    GuidedStartStyle style_;
};

}  // namespace

FinishStepView::FinishStepView(const Preferences& preferences, std::function<void()> showShortcuts,
                               GuidedStartStyle style, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(24);
    layout->addWidget(StepHeader{std::nullopt, FinishStep::title, FinishStep::text}.make(style));

    auto* grid = new QWidget();
    auto* gridLayout = new QGridLayout(grid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setHorizontalSpacing(14);
    gridLayout->setVerticalSpacing(14);
    const auto& features = FinishStep::features();
    for (std::size_t index = 0; index < features.size(); ++index) {
        // Fills row by row: index 3 lands in row 1, column 1.
        gridLayout->addWidget(new FeatureCard(features[index], preferences, style), static_cast<int>(index / 2),
                              static_cast<int>(index % 2));
    }
    // Equal stretch shares spare width evenly between the columns.
    gridLayout->setColumnStretch(0, 1);
    gridLayout->setColumnStretch(1, 1);
    layout->addWidget(grid);

    // A single & in a button's text marks a mnemonic and is not drawn; a doubled one shows as one.
    link_ = new QPushButton(QString(FinishStep::shortcutsLink).replace('&', "&&"));
    style.styleLink(*link_, style.accent());
    // The lambda holds its own copy of the callback, so it outlives the constructor's argument. An
    // empty callback makes the click do nothing.
    QObject::connect(link_, &QPushButton::clicked, [showShortcuts] {
        if (showShortcuts) showShortcuts();
    });
    layout->addWidget(link_, 0, Qt::AlignLeft);
    layout->addStretch(1);
}

}  // namespace ovra
