#include "Ovra/Interface/GuidedStart/GuidedStartPageArea.hpp"

#include <QGraphicsOpacityEffect>

#include <algorithm>
#include <cmath>

namespace ovra {

GuidedStartPageArea::GuidedStartPageArea(platform::RunLoop& runLoop, QWidget* parent)
    : QWidget(parent), animation_(runLoop, spring) {
    animation_.onFrame = [this] { placePages(); };
    animation_.onFinish = [this] { finishChange(); };
}

GuidedStartPageArea::~GuidedStartPageArea() {
    animation_.onFrame = nullptr;
    animation_.onFinish = nullptr;
}

void GuidedStartPageArea::replacePage(QWidget* page, Change change) {
    page->setParent(this);
    if (change == Change::inPlace) {
        // The new page takes the old one's place, also in the middle of a change.
        discard(page_);
        page_ = page;
        placePages();
        page->show();
        return;
    }
    // A change in the middle of another: the page that was leaving goes at once, the page that
    // was coming in leaves from where it is drawn now.
    discard(leaving_);
    leaving_ = page_;
    // A page on its way out takes no more clicks.
    if (leaving_) leaving_->setAttribute(Qt::WA_TransparentForMouseEvents);
    const double trailing = change == Change::forward ? 1 : -1;
    leavingMotion_ = {shownOffset(pageMotion_), -trailing, shownOpacity(pageMotion_), 0};
    pageMotion_ = {trailing, 0, 0, 1};
    page_ = page;
    animation_.start();
    placePages();
    page->show();
}

void GuidedStartPageArea::clear() {
    animation_.onFinish = nullptr;
    animation_.finish();
    // Pages replaced earlier may still wait for their deletion.
    for (QWidget* page : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete page;
    animation_.onFinish = [this] { finishChange(); };
}

QRect GuidedStartPageArea::restingFrame() const {
    QRect frame = rect().marginsRemoved(padding);
    frame.setSize(frame.size().expandedTo(QSize(0, 0)));
    return frame;
}

double GuidedStartPageArea::opacity(const QWidget& page) {
    const auto* effect = dynamic_cast<const QGraphicsOpacityEffect*>(page.graphicsEffect());
    return effect ? effect->opacity() : 1;
}

void GuidedStartPageArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placePages();
}

double GuidedStartPageArea::shownOffset(const Motion& motion) const {
    return interpolate(motion.fromOffset, motion.toOffset, animation_.progress());
}

double GuidedStartPageArea::shownOpacity(const Motion& motion) const {
    return std::clamp(interpolate(motion.fromOpacity, motion.toOpacity, animation_.progress()), 0.0, 1.0);
}

void GuidedStartPageArea::placePages() {
    if (page_) place(*page_, pageMotion_);
    if (leaving_) place(*leaving_, leavingMotion_);
}

void GuidedStartPageArea::place(QWidget& page, const Motion& motion) {
    // The trailing edge is the right one, unless the text runs from right to left.
    const double trailing = isRightToLeft() ? -1 : 1;
    const int shift = static_cast<int>(std::lround(trailing * shownOffset(motion) * width()));
    page.setGeometry(restingFrame().translated(shift, 0));
    const double opacity = shownOpacity(motion);
    auto* effect = dynamic_cast<QGraphicsOpacityEffect*>(page.graphicsEffect());
    if (opacity >= 1) {
        // Drawn directly once opaque: an effect draws the page through an offscreen picture.
        if (effect) page.setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new QGraphicsOpacityEffect(&page);
        page.setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

void GuidedStartPageArea::finishChange() {
    discard(leaving_);
    leaving_ = nullptr;
    pageMotion_ = {};
    placePages();
}

// Deleted on a later turn: the event that replaced the page may still run inside it.
void GuidedStartPageArea::discard(QWidget* page) {
    if (!page) return;
    page->hide();
    page->deleteLater();
}

}  // namespace ovra
