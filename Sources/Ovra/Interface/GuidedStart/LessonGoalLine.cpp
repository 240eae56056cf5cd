/*
 * Draws a lesson's goal line and animates it between open and complete. The sentence is a child
 * label, while the band and the symbol are painted behind and beside it from two separate
 * animations, whose frames request a repaint. A change of state starts both together.
 */
#include "Ovra/Interface/GuidedStart/LessonGoalLine.hpp"

#include <QHBoxLayout>
#include <QPainter>

namespace ovra {
namespace {

constexpr double symbolSize = 20;

}  // namespace

// Band and symbol start out in the given state, so a lesson already complete opens without an
// animation. symbolColor() reads style_, which is declared, and so initialised, before symbol_.
LessonGoalLine::LessonGoalLine(platform::RunLoop& runLoop, GuidedStartStyle style, bool complete, QWidget* parent)
    : QWidget(parent),
      style_(style),
      complete_(complete),
      bandAnimation_(runLoop, spring),
      symbol_(runLoop, spring, symbolName(complete), symbolColor(complete)) {
    auto* layout = new QHBoxLayout(this);
    // The left margin of 12 + 20 + 10 = 42 keeps the label clear of the symbol painted at 12 to
    // 32.
    layout->setContentsMargins(12 + static_cast<int>(symbolSize) + 10, 12, 12, 12);
    label_ = GuidedStartStyle::label("", GuidedStartStyle::headline(), style.ink());
    layout->addWidget(label_, 1);
    bandFrom_ = tint(complete);
    bandAnimation_.onFrame = [this] { update(); };
    symbol_.animation().onFrame = [this] { update(); };
}

std::string LessonGoalLine::symbolName(bool complete) { return complete ? "checkmark.circle.fill" : "target"; }

QColor LessonGoalLine::symbolColor(bool complete) const { return complete ? style_.success() : style_.accent(); }

QColor LessonGoalLine::tint(bool complete) const {
    QColor color = complete ? style_.success() : style_.accent();
    color.setAlphaF(0.1f);
    return color;
}

void LessonGoalLine::setComplete(bool complete) {
    // Repeated calls with the same state must not restart the animations.
    if (complete == complete_) return;
    // Taken before complete_ changes, as band() mixes towards the tint of the current state; a
    // reversal midway then starts from the colour on screen.
    bandFrom_ = band();
    complete_ = complete;
    bandAnimation_.start();
    symbol_.set(symbolName(complete), symbolColor(complete));
    update();
}

QColor LessonGoalLine::band() const {
    // A spring can run past its end, and a colour mixed beyond its target could leave the valid
    // range, hence the clamped progress.
    return GuidedStartStyle::mix(bandFrom_, tint(complete_), bandAnimation_.clampedProgress());
}

void LessonGoalLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(band());
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
    symbol_.draw(painter, QRectF(12, (height() - symbolSize) / 2.0, symbolSize, symbolSize));
}

}  // namespace ovra
