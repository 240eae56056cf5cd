#pragma once

#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "Ovra/Interface/GuidedStart/GuidedStartStyle.hpp"
#include "Ovra/ViewModels/PracticeStrip.hpp"
#include "Ovra/ViewModels/GuidedStart/ViewAnimation.hpp"
#include "Ovra/ViewModels/PracticeWindow.hpp"
#include "Platform/RunLoop.hpp"

namespace ovra {

// Draws a practice strip as a miniature screen of its pretend windows, at the practice area's
// aspect ratio fitted into the space it is given. Whenever the strip changes the windows move
// to their new frames on a spring, stepped by the run loop.
class PracticeStripView : public QWidget {
public:
    // One pretend window as drawn: its frame in the view, scaled from the practice area.
    struct DrawnWindow {
        std::uint32_t window = 0;
        QRectF frame;
        std::optional<PracticeWindow> label;
        bool isFocused = false;
    };

    static constexpr SpringCurve spring{0.38, 0.82};

    PracticeStripView(PracticeStrip& practice, platform::RunLoop& runLoop, GuidedStartStyle style,
                      QWidget* parent = nullptr);
    ~PracticeStripView() override;

    // The miniature screen inside `bounds`: never stretched, centred at the top.
    static QRectF fittedArea(const QRectF& bounds);
    // Every window of the strip as drawn into `area` now, on its way to its place.
    std::vector<DrawnWindow> windows(const QRectF& area) const;
    // One pretend window: title bar with its three circles and name, the symbol below.
    static void paintWindow(QPainter& painter, const DrawnWindow& window, const GuidedStartStyle& style);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Motion {
        Rect from;
        Rect to;
    };

    void stripWillChange(const Strip& strip);
    // Where the window is drawn now, in the practice area's coordinates.
    Rect shownFrame(const Motion& motion) const;

    PracticeStrip& practice_;
    std::map<std::uint32_t, Motion> motions_;
    GuidedStartStyle style_;
    ViewAnimation animation_;
    std::vector<platform::Subscription> subscriptions_;
};

}  // namespace ovra
