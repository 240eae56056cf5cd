/*
 * Keeps a start and an end frame per window in the practice area's coordinates and paints them,
 * scaled, inside a rounded miniature screen. A strip published by the practice reaches
 * stripWillChange, which sets new motions and starts the one spring they share. The spring's
 * frames call update(), and paintEvent then fits the screen into the widget, asks windows() for
 * the frames at the present progress and hands them to paintWindow. Scaling happens only in
 * windows(), so a resize during a motion leaves the motions valid.
 */
#include "Ovra/Interface/GuidedStart/PracticeStripView.hpp"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "LayoutEngine/StripGeometry.hpp"
#include "Ovra/Interface/GuidedStart/GuidedStartSymbols.hpp"
#include "Ovra/ViewModels/Interpolation.hpp"

namespace ovra {

PracticeStripView::PracticeStripView(PracticeStrip& practice, platform::RunLoop& runLoop, GuidedStartStyle style,
                                     QWidget* parent)
    : QWidget(parent),
      practice_(practice),
      style_(style),
      animation_(runLoop, spring) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    for (const auto& placement : practice_.placements()) {
        // Start and end are equal, so the windows rest in place until the first change.
        motions_[placement.window.rawValue] = {placement.frame, placement.frame};
    }
    animation_.onFrame = [this] { update(); };
    // subscriptions_ is declared last and so destroyed first, while the motions and the animation
    // this handler uses still exist.
    subscriptions_.push_back(practice_.strip().publisher().sink([this](const Strip& strip) { stripWillChange(strip); }));
}

PracticeStripView::~PracticeStripView() = default;

Rect PracticeStripView::shownFrame(const Motion& motion) const {
    if (!animation_.isRunning()) return motion.to;
    return interpolate(motion.from, motion.to, animation_.progress());
}

// Every window starts from where it is drawn now, so a change in the middle of a motion bends
// it without a jump; a new window starts at its place.
void PracticeStripView::stripWillChange(const Strip& strip) {
    // The geometry is built from the strip handed in, so the new places do not depend on whether
    // practice_ already holds it.
    const StripGeometry geometry(strip, PracticeStrip::configuration(), PracticeStrip::displayArea());
    std::map<std::uint32_t, Motion> next;
    for (const auto& placement : geometry.placements(strip.viewOffset)) {
        const auto found = motions_.find(placement.window.rawValue);
        // shownFrame needs the old motion and the old progress, so it is read before motions_ is
        // replaced and the spring restarted. A window halfway from x 0 to x 100 starts its next
        // motion at x 50.
        const Rect from = found == motions_.end() ? placement.frame : shownFrame(found->second);
        next[placement.window.rawValue] = {from, placement.frame};
    }
    motions_ = std::move(next);
    animation_.start();
    update();
}

QRectF PracticeStripView::fittedArea(const QRectF& bounds) {
    const Rect practiceArea = PracticeStrip::displayArea();
    // The tighter side decides. For a practice area twice as wide as high, bounds of 300 by 100
    // give min(300, 200) = 200, a height of 100 and a margin of 50 on the left.
    const double width = std::min(bounds.width(), bounds.height() * practiceArea.width() / practiceArea.height());
    const double height = width * practiceArea.height() / practiceArea.width();
    return QRectF(bounds.left() + (bounds.width() - width) / 2, bounds.top(), width, height);
}

std::vector<PracticeStripView::DrawnWindow> PracticeStripView::windows(const QRectF& area) const {
    // One scale serves both directions, which is right only for an area of the practice area's
    // aspect ratio, such as fittedArea returns.
    const double scale = area.width() / PracticeStrip::displayArea().width();
    const auto focused = practice_.strip()->focusedWindow();
    std::vector<DrawnWindow> result;
    for (const auto& placement : practice_.placements()) {
        const auto motion = motions_.find(placement.window.rawValue);
        const Rect frame = motion == motions_.end() ? placement.frame : shownFrame(motion->second);
        const double width = frame.size.width * scale;
        const double height = frame.size.height * scale;
        const double midX = (frame.origin.x + frame.size.width / 2) * scale;
        const double midY = (frame.origin.y + frame.size.height / 2) * scale;
        DrawnWindow window;
        window.window = placement.window.rawValue;
        window.frame = QRectF(area.left() + midX - width / 2, area.top() + midY - height / 2, width, height);
        const auto& all = PracticeWindow::all();
        // A window missing from the table keeps an empty label; paintWindow then leaves out the
        // name and draws the "macwindow" symbol.
        if (auto found = all.find(placement.window.rawValue); found != all.end()) window.label = found->second;
        window.isFocused = focused && *focused == placement.window;
        result.push_back(window);
    }
    return result;
}

void PracticeStripView::paintWindow(QPainter& painter, const DrawnWindow& window, const GuidedStartStyle& style) {
    const QRectF frame = window.frame;
    painter.save();
    QPainterPath shape;
    shape.addRoundedRect(frame, 9, 9);
    // Intersecting keeps the screen's clip that paintEvent has set; replacing it would let a
    // window near the edge paint outside the miniature screen.
    painter.setClipPath(shape, Qt::IntersectClip);
    painter.fillPath(shape, style.paper());

    // Title bar: three circles, the name centred on the window, a rule below.
    constexpr double barHeight = 22;
    painter.setPen(QPen(style.inkMuted(), 1));
    painter.setBrush(Qt::NoBrush);
    for (int circle = 0; circle < 3; ++circle) {
        painter.drawEllipse(QRectF(frame.left() + 8 + circle * 10 + 0.5, frame.top() + 8 + 0.5, 5, 5));
    }
    if (window.label) {
        painter.setPen(style.ink());
        painter.setFont(GuidedStartStyle::font(10, QFont::DemiBold));
        // The last circle ends 34 from the left, its line included (8 + 20 + 0.5 + 5 + 0.5).
        // Taking 34 off the right as well centres the name on the window, and a window narrower
        // than 68 gets width 0 instead of a negative one.
        const QRectF nameArea(frame.left() + 34, frame.top(), std::max(0.0, frame.width() - 68), barHeight);
        const QString name = painter.fontMetrics().elidedText(QString::fromStdString(window.label->name), Qt::ElideRight,
                                                              static_cast<int>(nameArea.width()));
        painter.drawText(nameArea, Qt::AlignCenter | Qt::TextSingleLine, name);
    }
    painter.setPen(QPen(style.rule(), 1));
    painter.drawLine(QPointF(frame.left(), frame.top() + barHeight - 0.5), QPointF(frame.right(), frame.top() + barHeight - 0.5));

    // Body: the window's symbol.
    const QRectF body(frame.left(), frame.top() + barHeight, frame.width(), frame.height() - barHeight);
    const std::string symbol = window.label ? window.label->symbolName : "macwindow";
    const QRectF symbolArea(body.center().x() - 13, body.center().y() - 13, 26, 26);
    GuidedStartSymbols::draw(painter, symbol, symbolArea, window.isFocused ? style.accent() : style.inkMuted(), 1.2);

    // The outline lies inside the shape.
    painter.restore();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    if (window.isFocused) {
        painter.setPen(QPen(style.accent(), 2));
        // The inset is half the pen's width, so the stroke's outer edge falls on the frame, and
        // radius 8 plus 1 matches the shape's 9. The thinner outline below does the same with 0.5
        // and 8.5.
        painter.drawRoundedRect(frame.adjusted(1, 1, -1, -1), 8, 8);
    } else {
        QColor outline = style.ink();
        outline.setAlphaF(0.7);
        painter.setPen(QPen(outline, 1));
        painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 8.5, 8.5);
    }
    painter.restore();
}

int PracticeStripView::heightForWidth(int width) const {
    const Rect practiceArea = PracticeStrip::displayArea();
    return static_cast<int>(std::lround(width * practiceArea.height() / practiceArea.width()));
}

QSize PracticeStripView::sizeHint() const { return QSize(512, 240); }

void PracticeStripView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF area = fittedArea(QRectF(rect()));
    QPainterPath screen;
    screen.addRoundedRect(area, 12, 12);
    painter.fillPath(screen, style_.paperDim());
    painter.save();
    painter.setClipPath(screen);
    // Windows are painted in the order of the placements, so where two overlap the later one
    // covers the earlier.
    for (const auto& window : windows(area)) paintWindow(painter, window, style_);
    painter.restore();
    QColor outline = style_.ink();
    outline.setAlphaF(0.8);
    painter.setPen(QPen(outline, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
}

}  // namespace ovra
