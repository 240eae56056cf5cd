/*
 * Stacks the application's icon, a greeting and a practice strip in one column. The strip view is
 * built on the model's demo, so it follows the demo's changes by itself and nothing here passes
 * them on.
 */
#include "Ovra/Interface/GuidedStart/WelcomeStepView.hpp"

#include <QPainter>
#include <QVBoxLayout>

#include "Ovra/Interface/GuidedStart/GuidedStartSymbols.hpp"
#include "Ovra/Interface/SoftShadow.hpp"

namespace ovra {
namespace {

// The application's icon, 88 points, with its soft shadow.
class ApplicationIcon : public QWidget {
public:
    // The extra 24 leaves room for the shadow around the icon at (12, 8): 12 on the left and
    // right, 8 above and 16 below, more below because the shadow falls downwards.
    explicit ApplicationIcon(GuidedStartStyle style) : style_(style) { setFixedSize(88 + 24, 88 + 24); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF icon(12, 8, 88, 88);
        QPainterPath shape;
        shape.addRoundedRect(icon, 20, 20);
        shadow_.draw(painter, shape);
        GuidedStartSymbols::drawApplicationIcon(painter, icon, style_.accent(), QColor(0xF2, 0xEE, 0xE3));
    }

private:
    GuidedStartStyle style_;
    // Black at 20 %, radius 10, 4 points down.
    SoftShadow shadow_{QColor(0, 0, 0, 51), 10, QPointF(0, 4)};
};

}  // namespace

WelcomeStepView::WelcomeStepView(platform::RunLoop& runLoop, GuidedStartStyle style, QWidget* parent)
    : QWidget(parent), model_(std::make_unique<WelcomeStep>(runLoop)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(22 - 16);  // the icon brings room for its shadow
    layout->addWidget(new ApplicationIcon(style), 0, Qt::AlignHCenter);

    auto* greeting = new QWidget();
    auto* greetingLayout = new QVBoxLayout(greeting);
    greetingLayout->setContentsMargins(0, 0, 0, 0);
    greetingLayout->setSpacing(8);
    QLabel* title = GuidedStartStyle::label(WelcomeStep::title, GuidedStartStyle::serif(38), style.ink());
    title->setAlignment(Qt::AlignHCenter);
    QLabel* subtitle = GuidedStartStyle::label(WelcomeStep::subtitle, GuidedStartStyle::title3(), style.secondary());
    subtitle->setAlignment(Qt::AlignHCenter);
    greetingLayout->addWidget(title);
    greetingLayout->addWidget(subtitle);
    layout->addWidget(greeting);
    // The 6 taken off is the layout's own spacing, which comes on top of this, so the greeting and
    // the strip are 22 + 8 = 30 apart.
    layout->addSpacing(22 + 8 - 6);

    strip_ = new PracticeStripView(model_->demo(), runLoop, style);
    // With the height fixed, a wide page leaves space beside the miniature screen instead of
    // enlarging it.
    strip_->setFixedHeight(240);
    layout->addWidget(strip_);
    layout->addStretch(1);
}

}  // namespace ovra
