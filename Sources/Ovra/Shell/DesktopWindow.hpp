#pragma once

#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

#include "Foundation/Geometry.hpp"
#include "Ovra/ViewModels/Menu.hpp"
#include "Ovra/Shell/DesktopPictureMapping.hpp"
#include "Platform/Simulated/Desktop.hpp"
#include "Platform/Simulated/SimulatedHotKeyService.hpp"
#include "Platform/Simulated/SimulatedTrackpad.hpp"

namespace ovra {

// The simulated desktop in a window of its own, drawn live: key presses become presses on the
// simulated hot-key service, horizontal two-finger scrolling becomes three-finger trackpad
// samples, clicks and drags become pointer events. Keys that are no hot key go to our key window
// (the overview). A right click opens the status item's menu.
class DesktopWindow final : public QWidget {
public:
    // Fingers of the trackpad swipe a horizontal scroll stands for.
    static constexpr int swipeFingers = 3;
    // Scroll pixels that make one trackpad width.
    static constexpr double pixelsPerTrackpadWidth = 1200;
    // A scroll without its end phase is over after this long without a step.
    static constexpr int scrollEndMilliseconds = 150;

    struct Services {
        sim::Desktop& desktop;
        sim::SimulatedHotKeyService& hotKeys;
        sim::SimulatedTrackpad& trackpad;
        // The status menu, rebuilt for each opening.
        std::function<const Menu&()> statusMenu;
    };

    explicit DesktopWindow(Services services);

    // Where a point of the widget lies on the desktop, in global top-left coordinates.
    Point desktopPoint(const QPointF& widgetPoint) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    DesktopPictureMapping mapping() const { return mapping(services_.desktop.scene()); }
    // The mapping of the scene about to be painted, so it is built only once.
    DesktopPictureMapping mapping(const sim::DesktopScene& scene) const;
    void endSwipe();
    double timestamp() const;
    void showStatusMenu(const QPoint& at);
    // Most of the screen's available area, in the displays' proportions, centred on it.
    void openFillingTheScreen();

    Services services_;
    QTimer repaint_;
    QTimer swipeEnd_;
    std::optional<double> swipeX_;
};

}  // namespace ovra
