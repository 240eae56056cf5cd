/*
 * Draws a centred row of capsules whose widths and colours both follow one emphasis per step.
 * setSteps stores where the emphases start and where they end, and the spring's frames repaint the
 * widget. paintEvent takes widths() and colors(), which interpolate at the present progress, so
 * the drawn state is computed and not stored.
 */
#include "Ovra/Interface/GuidedStart/StepCapsulesView.hpp"

#include <QPainter>

#include <algorithm>
#include <numeric>

namespace ovra {

StepCapsulesView::StepCapsulesView(platform::RunLoop& runLoop, GuidedStartStyle style, QWidget* parent)
    : QWidget(parent), style_(style), animation_(runLoop, spring) {
    setFixedHeight(static_cast<int>(capsuleHeight));
    // Clicks on the row go through to whatever lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    animation_.onFrame = [this] { update(); };
}

void StepCapsulesView::setSteps(int count, int current) {
    std::vector<double> target(static_cast<std::size_t>(std::max(count, 0)), 0.0);
    // An index out of range leaves all targets at 0, so no capsule is marked.
    if (current >= 0 && current < count) target[static_cast<std::size_t>(current)] = 1;
    if (target == to_ && current == current_) return;
    const bool animated = target.size() == to_.size() && current != current_;
    if (animated) {
        // From where they are drawn now, so a quick second step does not jump.
        std::vector<double> shown(target.size());
        // emphasis() reads from_, to_ and the progress, so the copy is complete before any of them
        // changes.
        for (std::size_t index = 0; index < shown.size(); ++index) shown[index] = emphasis(index);
        from_ = std::move(shown);
        to_ = std::move(target);
        animation_.start();
    } else {
        from_ = target;
        to_ = std::move(target);
        // Ends a motion still running, which belonged to the previous row of capsules.
        animation_.finish();
    }
    current_ = current;
    update();
}

double StepCapsulesView::emphasis(std::size_t index) const {
    if (index >= to_.size()) return 0;
    const double from = index < from_.size() ? from_[index] : to_[index];
    return interpolate(from, to_[index], animation_.progress());
}

std::vector<double> StepCapsulesView::widths() const {
    std::vector<double> result;
    for (std::size_t index = 0; index < to_.size(); ++index) {
        result.push_back(interpolate(otherWidth, currentWidth, emphasis(index)));
    }
    return result;
}

std::vector<QColor> StepCapsulesView::colors() const {
    std::vector<QColor> result;
    for (std::size_t index = 0; index < to_.size(); ++index) {
        // Widths may follow an overshooting spring, but the colour stays between its two ends.
        result.push_back(GuidedStartStyle::mix(style_.rule(), style_.accent(), std::clamp(emphasis(index), 0.0, 1.0)));
    }
    return result;
}

void StepCapsulesView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const auto widths = this->widths();
    const auto colors = this->colors();
    // There is one gap fewer than capsules: five take 20 + 4 * 7 + 4 * 6 = 72. The max keeps the
    // unsigned subtraction from wrapping when there are none.
    const double total = std::accumulate(widths.begin(), widths.end(), 0.0) +
                         spacing * static_cast<double>(std::max<std::size_t>(widths.size(), 1) - 1);
    double x = (width() - total) / 2;
    for (std::size_t index = 0; index < widths.size(); ++index) {
        painter.setBrush(colors[index]);
        painter.drawRoundedRect(QRectF(x, 0, widths[index], capsuleHeight), capsuleHeight / 2, capsuleHeight / 2);
        x += widths[index] + spacing;
    }
}

}  // namespace ovra
