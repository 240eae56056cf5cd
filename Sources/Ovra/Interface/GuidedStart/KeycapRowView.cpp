/*
 * Measures and paints a row of key caps, and fades them between unlit and lit. A single number,
 * the light from 0 to 1, drives the fill, outline and text colours. It is computed on demand from
 * the row's state, the light at which the last fade began and the animation's progress, whose
 * frames merely ask for a repaint. The size hint and the painting use the same cap measurements,
 * so the caps fit the widget.
 */
#include "Ovra/Interface/GuidedStart/KeycapRowView.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ovra {
namespace {

// The gap between neighbouring caps, used for both measuring and painting.
constexpr double spacing = 4;

QFont keycapFont() { return GuidedStartStyle::monospaced(14, QFont::Medium); }

// Blends channel by channel and rounds: 200 towards 100 by 0.25 gives 175. The result is opaque,
// as alpha is not carried over, and `amount` has to lie in 0 to 1 to keep the channels valid.
QColor mix(const QColor& from, const QColor& to, double amount) {
    const auto channel = [amount](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * amount)); };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()), channel(from.blue(), to.blue()));
}

}  // namespace

KeycapRowView::KeycapRowView(KeycapRow row, GuidedStartStyle style, platform::RunLoop* runLoop, QWidget* parent)
    : QWidget(parent), row_(std::move(row)), style_(style) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (runLoop) {
        fade_ = std::make_unique<ViewAnimation>(*runLoop, EaseOutCurve{fadeDuration});
        fade_->onFrame = [this] { update(); };
    }
}

KeycapRowView::~KeycapRowView() = default;

void KeycapRowView::setRow(KeycapRow row) {
    const bool wasLit = row_.isLit;
    // Read before row_ is replaced, since light() takes its target from row_. A row unlit when the
    // light stands at 0.4 then fades from 0.4 to 0. If isLit stays the same, a running fade
    // carries on.
    const double shown = light();
    row_ = std::move(row);
    if (fade_ && wasLit != row_.isLit) {
        // From the light shown now, so a change in the middle of a fade does not jump.
        fadeFrom_ = shown;
        fade_->start();
    }
    // Other key names can change the size hint, and with a fixed size policy the layout has to ask
    // for it again.
    updateGeometry();
    update();
}

double KeycapRowView::light() const {
    const double target = row_.isLit ? 1 : 0;
    if (!fade_) return target;
    return interpolate(fadeFrom_, target, fade_->progress());
}

QColor KeycapRowView::fill(double light) const { return mix(style_.paper(), style_.accent(), light); }

QSizeF KeycapRowView::keycapSize(const std::string& name) {
    const QString text = QString::fromStdString(name);
    const double textWidth = QFontMetricsF(keycapFont()).horizontalAdvance(text);
    // The padding is added after the minimum: one character 9 wide gives 28, a longer name of 40
    // gives 52, and two characters 20 wide give 28 + 12 = 40.
    double width = std::max(28.0, textWidth);
    if (text.size() > 1) width += 12;
    return QSizeF(width, 28);
}

QSize KeycapRowView::sizeHint() const {
    const auto names = row_.keyNames();
    if (!row_.combination) {
        const QFontMetrics metrics(GuidedStartStyle::callout());
        return QSize(metrics.horizontalAdvance(KeycapRow::noShortcut) + 2, 29);
    }
    double width = 0;
    for (const auto& name : names) width += keycapSize(name).width();
    // Raising the count to at least 1 before subtracting keeps an empty list from wrapping around
    // as an unsigned number. Three caps of 28 make 84 + 2 × 4 = 92, and 93 with the spare pixel
    // below.
    width += spacing * static_cast<double>(std::max<std::size_t>(1, names.size()) - 1);
    return QSize(static_cast<int>(std::ceil(width)) + 1, 29);
}

void KeycapRowView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (!row_.combination) {
        painter.setFont(GuidedStartStyle::callout());
        painter.setPen(style_.secondary());
        painter.drawText(rect(), Qt::AlignCenter, KeycapRow::noShortcut);
        return;
    }
    // Read once, so that the colours of one frame belong to the same moment.
    const double lit = light();
    // `this->` is needed because the local variable already hides the method of that name.
    const QColor fill = this->fill(lit);
    // Outline and fill both end at the accent, so a lit cap shows no separate border, while the
    // text turns from ink to paper to stay readable on it.
    const QColor line = mix(style_.ink(), style_.accent(), lit);
    const QColor text = mix(style_.ink(), style_.paper(), lit);
    painter.setFont(keycapFont());
    double x = 0;
    for (const auto& name : row_.keyNames()) {
        const QSizeF size = keycapSize(name);
        const QRectF cap(x, (height() - size.height()) / 2, size.width(), size.height());
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(cap, 4, 4);
        painter.setPen(QPen(line, 1));
        painter.setBrush(Qt::NoBrush);
        // A one-pixel pen straddles its path; moving in by half a pixel keeps the outline within
        // the cap, and the radius shrinks by the same half.
        painter.drawRoundedRect(cap.adjusted(0.5, 0.5, -0.5, -0.5), 3.5, 3.5);
        painter.setPen(text);
        painter.drawText(cap, Qt::AlignCenter, QString::fromStdString(name));
        x += size.width() + spacing;
    }
}

}  // namespace ovra
