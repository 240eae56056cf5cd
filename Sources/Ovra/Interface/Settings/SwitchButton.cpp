/*
 * Paints a checkable button as a rounded track with a round knob. QAbstractButton keeps the
 * checked state and handles clicks and keys, so painting only reads the state.
 */
#include "Ovra/Interface/Settings/SwitchButton.hpp"

#include <QPainter>

#include "Ovra/Interface/Settings/FormStyle.hpp"

namespace ovra {

SwitchButton::SwitchButton(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

QSize SwitchButton::sizeHint() const { return QSize(38, 22); }

void SwitchButton::paintEvent(QPaintEvent*) {
    // Read from the palette on every paint, so a change between light and dark shows at the next
    // one.
    const FormStyle style = FormStyle::of(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(1, 1, 36, 20);
    const QColor off = style.isDark() ? QColor(0x48, 0x48, 0x4A) : QColor(0xD1, 0xD1, 0xD6);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? style.accent : off);
    painter.drawRoundedRect(track, 10, 10);
    // The 18-point knob keeps 1 point of track around it: the track runs from 1 to 37, so the knob
    // starts at 2 when off and at 18 when on.
    const qreal knobX = isChecked() ? track.right() - 19 : track.left() + 1;
    painter.setBrush(Qt::white);
    painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter.drawEllipse(QRectF(knobX, track.top() + 1, 18, 18));
    if (hasFocus()) {
        painter.setPen(QPen(style.accent.lighter(130), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track.adjusted(-1, -1, 1, 1), 11, 11);
    }
}

}  // namespace ovra
