/*
 * Computes one layout for the tabs of a bar and uses it for both hit testing and painting, so the
 * rectangle that answers a point is the one that is drawn. Nothing is cached: tabFrames() works
 * the layout out afresh from bar_ on each call, and a frame's index is also its tab's index in
 * bar_.tabs. Frames are in the bar's own coordinates; only draw() applies the offset, so a point
 * given to tab() must already have it taken off.
 */
#include "Ovra/Interface/TabBarView.hpp"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "Ovra/Interface/InterfaceColors.hpp"
#include "Ovra/ViewModels/PixelCount.hpp"
#include "Ovra/Interface/QtGeometry.hpp"

namespace ovra {

std::vector<Rect> TabBarView::tabFrames() const {
    std::vector<Rect> frames;
    const std::size_t count = bar_.tabs.size();
    // Guards the lines below, where count - 1 would wrap round as an unsigned value and the width
    // would be divided by zero.
    if (count == 0) return frames;
    const double width = bar_.frame.width();
    const double height = std::max(bar_.frame.height() - 2 * padding, 0.0);
    // With a width of 310 and three tabs: 310 - 6 - 4 = 300, so each tab is 100 wide and they
    // start at 3, 105 and 207. A bar too narrow for its gaps gives tabs of width 0, still one per
    // tab.
    const double tabWidth =
        std::max((width - 2 * padding - spacing * static_cast<double>(count - 1)) / static_cast<double>(count), 0.0);
    for (std::size_t index = 0; index < count; ++index) {
        frames.emplace_back(padding + static_cast<double>(index) * (tabWidth + spacing), padding, tabWidth, height);
    }
    return frames;
}

std::optional<WindowIdentifier> TabBarView::tab(Point location) const {
    const auto frames = tabFrames();
    for (std::size_t index = 0; index < frames.size(); ++index) {
        // A point in the padding or in a gap between two tabs lies in no frame and falls through
        // to nullopt.
        if (frames[index].contains(location)) return bar_.tabs[index].window;
    }
    return std::nullopt;
}

double TabBarView::fillOpacity(const TabPresentation& tab, std::optional<WindowIdentifier> hovered) const {
    // Tested before the hover, so pointing at the selected tab does not lighten it.
    if (tab.window == bar_.activeWindow) return 0.14;
    if (hovered && *hovered == tab.window) return 0.07;
    return 0;
}

std::string TabBarView::text(const TabPresentation& tab) { return tab.title.empty() ? "Untitled" : tab.title; }

QImage TabBarView::draw(Size size, double offset, std::optional<WindowIdentifier> hovered) const {
    QImage image(pixelCount(size.width), pixelCount(size.height), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(std::isfinite(offset) ? offset : 0, 0);

    QPainterPath background;
    background.addRoundedRect(QRectF(0, 0, bar_.frame.width(), bar_.frame.height()), cornerRadius, cornerRadius);
    painter.fillPath(background, InterfaceColors::glass());
    painter.setPen(QPen(InterfaceColors::glassEdge(), 1));
    painter.drawPath(background);

    const auto frames = tabFrames();
    for (std::size_t index = 0; index < frames.size(); ++index) {
        const TabPresentation& tab = bar_.tabs[index];
        const QRectF frame = toQRect(frames[index]);
        const bool isSelected = tab.window == bar_.activeWindow;
        if (const double opacity = fillOpacity(tab, hovered); opacity > 0) {
            QPainterPath fill;
            fill.addRoundedRect(frame, tabCornerRadius, tabCornerRadius);
            painter.fillPath(fill, QColor::fromRgbF(0, 0, 0, static_cast<float>(opacity)));
        }
        QFont font = painter.font();
        font.setPixelSize(static_cast<int>(fontSize));
        font.setWeight(isSelected ? QFont::Medium : QFont::Normal);
        painter.setFont(font);
        painter.setPen(isSelected ? InterfaceColors::label() : InterfaceColors::secondaryLabel());
        // Ten points are kept free on each side. A tab narrower than 20 gets a negative width
        // here, which is why the width is held at 0 before the title is elided.
        const QRectF textArea = frame.adjusted(10, 0, -10, 0);
        // Titles come from other applications: drawn as plain text, never as markup.
        const QString title = QString::fromStdString(text(tab));
        painter.drawText(textArea, Qt::AlignCenter | Qt::TextSingleLine,
                         QFontMetricsF(font).elidedText(title, Qt::ElideRight, std::max(0.0, textArea.width())));
    }
    return image;
}

}  // namespace ovra
