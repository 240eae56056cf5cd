#pragma once

#include <QWidget>

#include <optional>
#include <vector>

#include "Ovra/Interface/GuidedStart/GuidedStartStyle.hpp"
#include "Ovra/Interface/PracticeStrip.hpp"
#include "Ovra/Interface/PracticeWindow.hpp"

namespace ovra {

// Draws a practice strip as a miniature screen of its pretend windows, at the practice area's
// aspect ratio fitted into the space it is given, and redraws whenever the strip changes.
class PracticeStripView : public QWidget {
public:
    // One pretend window as drawn: its frame in the view, scaled from the practice area.
    struct DrawnWindow {
        std::uint32_t window = 0;
        QRectF frame;
        std::optional<PracticeWindow> label;
        bool isFocused = false;
    };

    PracticeStripView(PracticeStrip& practice, GuidedStartStyle style, QWidget* parent = nullptr);

    // The miniature screen inside `bounds`: never stretched, centred at the top.
    static QRectF fittedArea(const QRectF& bounds);
    // Every window of the strip as drawn into `area`.
    std::vector<DrawnWindow> windows(const QRectF& area) const;
    // One pretend window: title bar with its three circles and name, the symbol below.
    static void paintWindow(QPainter& painter, const DrawnWindow& window, const GuidedStartStyle& style);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PracticeStrip& practice_;
    GuidedStartStyle style_;
    std::vector<platform::Subscription> subscriptions_;
};

}  // namespace ovra
