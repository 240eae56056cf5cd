#pragma once

#include <QMargins>
#include <QPointer>
#include <QWidget>

#include "Ovra/ViewModels/GuidedStart/ViewAnimation.hpp"

namespace ovra {

// The guided start's page area: one page at rest inside the padding, and while the step
// changes the new page sliding and fading in from one edge as the old one leaves towards the
// other, on the spring of a step change.
class GuidedStartPageArea : public QWidget {
public:
    static constexpr SpringCurve spring{0.42, 0.9};
    static constexpr QMargins padding{44, 52, 44, 0};

    enum class Change {
        // The same step index shows another page: no transition.
        inPlace,
        // In from the trailing edge, the old page out towards the leading edge.
        forward,
        // In from the leading edge, the old page out towards the trailing edge.
        back,
    };

    explicit GuidedStartPageArea(platform::RunLoop& runLoop, QWidget* parent = nullptr);
    ~GuidedStartPageArea() override;

    // Takes `page` and shows it in place of the current one.
    void replacePage(QWidget* page, Change change);
    // Deletes every page now, also those on their way out.
    void clear();

    QWidget* page() const { return page_; }
    // The page on its way out, or none.
    QWidget* leavingPage() const { return leaving_; }
    bool isChanging() const { return animation_.isRunning(); }
    ViewAnimation& animation() { return animation_; }
    // Where a page sits once the change is over.
    QRect restingFrame() const;
    // How opaque a page of this area is drawn now.
    static double opacity(const QWidget& page);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // A page's way in units of the area's width towards the trailing edge, and its opacity.
    struct Motion {
        double fromOffset = 0;
        double toOffset = 0;
        double fromOpacity = 1;
        double toOpacity = 1;
    };

    void placePages();
    void place(QWidget& page, const Motion& motion);
    double shownOffset(const Motion& motion) const;
    double shownOpacity(const Motion& motion) const;
    void finishChange();
    static void discard(QWidget* page);

    QPointer<QWidget> page_;
    QPointer<QWidget> leaving_;
    Motion pageMotion_;
    Motion leavingMotion_;
    ViewAnimation animation_;
};

}  // namespace ovra
