#include "Ovra/Interface/GuidedStart/KeycapRowView.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ovra {
namespace {

constexpr double spacing = 4;

QFont keycapFont() { return GuidedStartStyle::monospaced(14, QFont::Medium); }

}  // namespace

KeycapRowView::KeycapRowView(KeycapRow row, GuidedStartStyle style, QWidget* parent)
    : QWidget(parent), row_(std::move(row)), style_(style) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void KeycapRowView::setRow(KeycapRow row) {
    row_ = std::move(row);
    updateGeometry();
    update();
}

QSizeF KeycapRowView::keycapSize(const std::string& name) {
    const QString text = QString::fromStdString(name);
    const double textWidth = QFontMetricsF(keycapFont()).horizontalAdvance(text);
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
    const QColor fill = row_.isLit ? style_.accent() : style_.paper();
    const QColor line = row_.isLit ? style_.accent() : style_.ink();
    const QColor text = row_.isLit ? style_.paper() : style_.ink();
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
        painter.drawRoundedRect(cap.adjusted(0.5, 0.5, -0.5, -0.5), 3.5, 3.5);
        painter.setPen(text);
        painter.drawText(cap, Qt::AlignCenter, QString::fromStdString(name));
        x += size.width() + spacing;
    }
}

}  // namespace ovra
