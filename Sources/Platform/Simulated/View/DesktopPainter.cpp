/*
 * Paints a whole desktop scene into one image, or a single window into a pixel buffer. paint fits
 * the image around all displays, then works upwards: desktop pictures, windows in the order given,
 * the Dock and menu bars slipped in by layer, and the pointer last. That order has to run from the
 * lowest layer to the highest. Other applications' windows go through paintWindow in both cases,
 * so a rendered window looks as it does on the desktop.
 */
#include "Platform/Simulated/View/DesktopPainter.hpp"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "Platform/ApplicationAppearance.hpp"
#include "Platform/WindowList.hpp"

namespace ovra::sim::view {

namespace {

// These are desktop units; the painter's scale turns them into pixels.
constexpr double titleBarHeight = 28;
constexpr double windowCornerRadius = 10;

QRectF toQRect(const Rect& rect) { return QRectF(rect.minX(), rect.minY(), rect.width(), rect.height()); }

QString plain(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

void paintDesktopPicture(QPainter& painter, const SceneDisplay& display) {
    const QRectF frame = toQRect(display.frame);
    QLinearGradient gradient(frame.topLeft(), frame.bottomRight());
    gradient.setColorAt(0, QColor(0x1E, 0x2A, 0x4A));
    gradient.setColorAt(1, QColor(0x4A, 0x2F, 0x5E));
    painter.fillRect(frame, gradient);
}

void paintMenuBar(QPainter& painter, const SceneDisplay& display) {
    const QRectF bar = toQRect(display.menuBar);
    painter.fillRect(bar, QColor(245, 245, 247, 225));
    QFont font = painter.font();
    // A bar 24 high gives 13-pixel text. The lower limit keeps the size valid for a bar with no
    // height, since a font needs a pixel size above zero.
    font.setPixelSize(std::max(8, static_cast<int>(bar.height() * 0.55)));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(20, 20, 20));
    QRectF text = bar.adjusted(14, 0, -14, 0);
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("\u25CF  ") + plain(display.menuBarTitle));
    font.setBold(false);
    painter.setFont(font);
    // Measured in the regular font although the title was drawn bold; the added 60 leaves room for
    // the bullet, the wider bold letters and a gap.
    const double titleWidth = QFontMetricsF(font).horizontalAdvance(plain(display.menuBarTitle)) + 60;
    painter.drawText(text.adjusted(titleWidth, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     QStringLiteral("File   Edit   View   Window   Help"));
    // Our status item, then the clock.
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("\u25A5   9:41"));
}

void paintIcon(QPainter& painter, const QRectF& rect, std::uint32_t color, const std::string& name) {
    QPainterPath path;
    path.addRoundedRect(rect, rect.width() * 0.22, rect.height() * 0.22);
    painter.fillPath(path, QColor::fromRgba(color));
    QFont font = painter.font();
    font.setPixelSize(std::max(6, static_cast<int>(rect.height() * 0.5)));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(rect, Qt::AlignCenter, plain(platform::applicationIconLetter(name)));
}

void paintDock(QPainter& painter, const std::vector<SceneDockItem>& items) {
    // A plate behind the applications and one behind the minimised windows, each icon inside
    // its item's square.
    for (const bool minimizedWindows : {false, true}) {
        // Grows to enclose every square of its group, and stays unset when the group has no items,
        // in which case no plate is drawn.
        std::optional<QRectF> plate;
        for (const auto& entry : items) {
            if (entry.isMinimizedWindow != minimizedWindows) continue;
            plate = plate ? plate->united(toQRect(entry.frame)) : toQRect(entry.frame);
        }
        if (!plate) continue;
        QPainterPath path;
        path.addRoundedRect(plate->adjusted(2, 2, -2, -2), 16, 16);
        painter.fillPath(path, QColor(255, 255, 255, 70));
        painter.setPen(QColor(255, 255, 255, 110));
        painter.drawPath(path);
    }
    for (const auto& entry : items) {
        // A 64-wide square leaves a 52-wide icon; a square of 12 or less leaves nothing to paint.
        const QRectF rect = toQRect(entry.frame).adjusted(6, 6, -6, -6);
        if (rect.isEmpty()) continue;
        // A minimised window gets a fixed grey instead of its own colour, but still shows the
        // letter for its name.
        paintIcon(painter, rect, entry.isMinimizedWindow ? 0xFF9CA3AF : entry.color, entry.name);
    }
}

void paintOwnWindow(QPainter& painter, const SceneWindow& window) {
    if (!window.content || window.content->isEmpty() || window.alpha <= 0) return;
    painter.save();
    painter.setOpacity(window.alpha);
    // The picture is stretched to the frame, so content with more pixels than the frame has units
    // still fits it exactly.
    painter.drawImage(toQRect(window.frame), DesktopPainter::toImage(*window.content));
    painter.restore();
}

void paintPointer(QPainter& painter, Point location) {
    QPainterPath arrow;
    // The arrow's tip lies exactly on the location; the rest hangs below and to the right.
    arrow.moveTo(location.x, location.y);
    arrow.lineTo(location.x, location.y + 18);
    arrow.lineTo(location.x + 5, location.y + 14);
    arrow.lineTo(location.x + 12, location.y + 13);
    arrow.closeSubpath();
    painter.fillPath(arrow, Qt::black);
    painter.setPen(QPen(Qt::white, 1.2));
    painter.drawPath(arrow);
}

}  // namespace

// Draws into the given target rather than the window's own frame, which lets one caller place it
// on the desktop and another at the origin. The painter's state is restored before returning.
void DesktopPainter::paintWindow(QPainter& painter, const SceneWindow& window, const QRectF& target) {
    if (target.isEmpty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Limited to half of each side, so a target 12 wide gets a radius of 6 and the corners never
    // overlap.
    const double radius = std::min({windowCornerRadius, target.width() / 2, target.height() / 2});
    QPainterPath outline;
    outline.addRoundedRect(target, radius, radius);
    painter.fillPath(outline, QColor(250, 250, 252));
    // This inner save limits the clip to the contents. The border is stroked after its restore,
    // because the outline clip would cut off the outer half of that line.
    painter.save();
    // Within whatever clip the caller set (the displays the window shows on).
    painter.setClipPath(outline, Qt::IntersectClip);

    const QColor color = QColor::fromRgba(window.color);
    const double barHeight = std::min(titleBarHeight, target.height());
    const QRectF bar(target.left(), target.top(), target.width(), barHeight);
    painter.fillRect(bar, window.isFocused ? color : color.lighter(135));

    // The close, minimise and zoom buttons.
    const QColor buttons[] = {QColor(0xFF, 0x5F, 0x57), QColor(0xFE, 0xBC, 0x2E), QColor(0x28, 0xC8, 0x40)};
    for (int index = 0; index < 3; ++index) {
        // The centres lie 14, 34 and 54 from the left; with a radius of 6 the last button ends at
        // 60, clear of the title, which starts at 76.
        const QPointF centre(target.left() + 14 + 20 * index, target.top() + barHeight / 2);
        painter.setBrush(buttons[index]);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(centre, 6, 6);
    }

    QFont font = painter.font();
    font.setPixelSize(13);
    font.setBold(window.isFocused);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const QRectF titleArea = bar.adjusted(76, 0, -12, 0);
    // Only an absent title falls back to the application's name; an empty one stays empty.
    const QString title = plain(window.title.value_or(window.applicationName));
    // A window narrower than 88 would give the title a negative width, so it is held at zero.
    painter.drawText(titleArea, Qt::AlignCenter,
                     QFontMetricsF(font).elidedText(title, Qt::ElideRight, std::max(0.0, titleArea.width())));

    // A hint of content: the application's name and a few lines of text.
    painter.setPen(QColor(120, 120, 130));
    font.setBold(false);
    font.setPixelSize(12);
    painter.setFont(font);
    const QRectF body = target.adjusted(16, barHeight + 12, -16, -12);
    painter.drawText(body, Qt::AlignTop | Qt::AlignLeft, plain(window.applicationName));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(225, 226, 232));
    for (int line = 0; line < 8; ++line) {
        const double y = body.top() + 26 + line * 18;
        // Stops at the first line that would cross the bottom. In a target 200 high starting at 0,
        // the body runs from 40 to 188, which leaves room for seven lines, the last at 174.
        if (y + 8 > body.bottom()) break;
        // Every third line is shorter, like the end of a paragraph.
        const double width = body.width() * (line % 3 == 2 ? 0.55 : 0.9);
        painter.drawRoundedRect(QRectF(body.left(), y, width, 8), 4, 4);
    }
    painter.restore();
    painter.setPen(QPen(QColor(0, 0, 0, 60), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
    painter.restore();
}

QImage DesktopPainter::paint(const DesktopScene& scene, const Options& options) {
    if (scene.displays.empty()) return {};
    // Starts from a real display, so the origin is not pulled into the bounds when no display
    // covers it.
    Rect bounds = scene.displays.front().frame;
    for (const auto& display : scene.displays) bounds = bounds.unionWith(display.frame);
    const double scale = std::isfinite(options.scale) && options.scale > 0 ? options.scale : 1;
    if (!bounds.isFinite()) return {};
    // The limit is applied before the cast because converting a double too large for an int is
    // undefined. Partial pixels round up: 1001 units at a scale of 0.3 make 301 pixels. Past 16384
    // the picture is cropped rather than shrunk, as the scale stays the same.
    const int width = std::clamp(static_cast<int>(std::ceil(std::min(bounds.width() * scale, 16384.0))), 1, 16384);
    const int height = std::clamp(static_cast<int>(std::ceil(std::min(bounds.height() * scale, 16384.0))), 1, 16384);
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // Where no display is there is nothing to see; whoever shows the picture decides the colour.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.scale(scale, scale);
    // Given after the scale, so the shift is in desktop units: a display starting at -1440 lands
    // on the image's left edge at any scale.
    painter.translate(-bounds.minX(), -bounds.minY());

    for (const auto& display : scene.displays) paintDesktopPicture(painter, display);
    // A scene without a Dock counts as already drawn, so it is passed over below.
    bool dockDrawn = !scene.dock;
    bool menuBarsDrawn = false;
    // Draws the Dock and the menu bars once each, just before the first window above their layer.
    // The comparison is strict, so a window on the Dock's own layer is painted before the Dock and
    // ends up beneath it.
    auto drawLayersBelow = [&](std::int64_t layer) {
        if (!dockDrawn && layer > platform::WindowLayer::dock) {
            paintDock(painter, scene.dockItems);
            dockDrawn = true;
        }
        if (!menuBarsDrawn && layer > platform::WindowLayer::mainMenu) {
            for (const auto& display : scene.displays) paintMenuBar(painter, display);
            menuBarsDrawn = true;
        }
    };
    for (const auto& window : scene.windows) {
        drawLayersBelow(window.layer);
        if (window.shownOn.empty()) continue;
        // A window is drawn only on the displays that show it; the rest of it is not seen.
        QPainterPath shown;
        // Under the default odd-even rule, an area covered by two overlapping displays would count
        // as outside and leave a hole in the window.
        shown.setFillRule(Qt::WindingFill);
        for (const auto& display : window.shownOn) shown.addRect(toQRect(display));
        painter.save();
        painter.setClipPath(shown);
        if (window.isOwn) {
            paintOwnWindow(painter, window);
        } else {
            paintWindow(painter, window, toQRect(window.frame));
        }
        painter.restore();
    }
    // When no window lies above them, the Dock and menu bars are still due; a layer just above the
    // menu bar brings out whatever is left.
    drawLayersBelow(platform::WindowLayer::mainMenu + 1);
    if (options.drawsPointer) paintPointer(painter, scene.pointer);
    return image;
}

platform::PixelImage DesktopPainter::renderWindow(const SceneWindow& window, int width, int height) {
    // An image with no width or height cannot be painted on, so each side is at least one pixel.
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const double frameWidth = std::max(window.frame.width(), 1.0);
    const double frameHeight = std::max(window.frame.height(), 1.0);
    // The smaller ratio keeps the window's proportions and centres it between transparent margins.
    // An 800 by 600 window in a 1000 by 600 picture is drawn at scale 1 with 100 pixels free on
    // either side.
    const double scale = std::min(image.width() / frameWidth, image.height() / frameHeight);
    if (std::isfinite(scale) && scale > 0) {
        QPainter painter(&image);
        // Given before the scale, so this offset is in image pixels.
        painter.translate((image.width() - frameWidth * scale) / 2, (image.height() - frameHeight * scale) / 2);
        painter.scale(scale, scale);
        paintWindow(painter, window, QRectF(0, 0, frameWidth, frameHeight));
    }
    return toPixelImage(image);
}

QImage DesktopPainter::toImage(const platform::PixelImage& image) {
    QImage result(image.width, image.height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height; ++y) {
        // Copies row by row through scanLine, so nothing depends on how the image spaces its rows.
        // The pixels must already be premultiplied and fill width times height, and the result
        // shares no memory with them.
        std::memcpy(result.scanLine(y), image.pixels.data() + static_cast<std::size_t>(y) * image.width,
                    static_cast<std::size_t>(image.width) * sizeof(std::uint32_t));
    }
    return result;
}

platform::PixelImage DesktopPainter::toPixelImage(const QImage& source) {
    // The row copy below counts on four bytes per pixel, which a source in another format need not
    // have.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    platform::PixelImage result(image.width(), image.height());
    for (int y = 0; y < result.height; ++y) {
        std::memcpy(result.pixels.data() + static_cast<std::size_t>(y) * result.width, image.constScanLine(y),
                    static_cast<std::size_t>(result.width) * sizeof(std::uint32_t));
    }
    return result;
}

}  // namespace ovra::sim::view
