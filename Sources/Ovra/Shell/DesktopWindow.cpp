/*
 * Shows the simulated desktop and feeds Qt's input into the simulated services. A timer repaints
 * it, each time from a fresh scene, so input handlers change the services and never ask for a
 * repaint. Pointer positions go through the same mapping as the picture, which keeps clicks on
 * what is drawn. Wheel steps build up a swipe whose state is `swipeX_`: it has a value exactly
 * while simulated fingers are down, and `endSwipe` lifts them, called by the last step or by a
 * timer.
 */
#include "Ovra/Shell/DesktopWindow.hpp"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>

#include "Ovra/Input/HotkeyCenter.hpp"
#include "Ovra/Interface/Settings/KeyCodeTable.hpp"
#include "Ovra/Shell/QtMenuFilling.hpp"
#include "Platform/Simulated/View/DesktopPainter.hpp"

namespace ovra {

// The services are held by reference, except for the menu function, so they must outlive the
// window.
DesktopWindow::DesktopWindow(Services services) : services_(std::move(services)) {
    setWindowTitle("Ovra — simulated desktop");
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt reports moves only while a button is held, and the simulated pointer
    // would stand still in between.
    setMouseTracking(true);
    resize(1280, 520);
    // About 30 pictures a second, so animations show as they run.
    repaint_.setInterval(33);
    connect(&repaint_, &QTimer::timeout, this, [this] { update(); });
    repaint_.start();
    swipeEnd_.setSingleShot(true);
    swipeEnd_.setInterval(scrollEndMilliseconds);
    connect(&swipeEnd_, &QTimer::timeout, this, [this] { endSwipe(); });
}

DesktopPictureMapping DesktopWindow::mapping(const sim::DesktopScene& scene) const {
    std::vector<Rect> frames;
    for (const auto& display : scene.displays) frames.push_back(display.frame);
    return DesktopPictureMapping::fitting(frames, Size{static_cast<double>(width()), static_cast<double>(height())});
}

Point DesktopWindow::desktopPoint(const QPointF& widgetPoint) const {
    return mapping().desktopPoint(Point{widgetPoint.x(), widgetPoint.y()});
}

void DesktopWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(32, 32, 36));
    const sim::DesktopScene scene = services_.desktop.scene();
    const auto map = mapping(scene);
    sim::view::DesktopPainter::Options options;
    // The picture is painted in device pixels and then tagged with the ratio, so it stays sharp
    // and still covers its logical size. At a ratio of 2, a mapping scale of 0.381 paints at
    // 0.762.
    options.scale = map.scale * devicePixelRatioF();
    options.drawsPointer = true;
    QImage picture = sim::view::DesktopPainter::paint(scene, options);
    picture.setDevicePixelRatio(devicePixelRatioF());
    painter.drawImage(QPointF(0, 0), picture);
}

void DesktopWindow::keyPressEvent(QKeyEvent* event) {
    const auto keyCode = KeyCodeTable::keyCode(event->key(), event->modifiers() & Qt::KeypadModifier);
    // Unknown keys and auto-repeat go to the base class, so holding a key down triggers its hot
    // key only once.
    if (!keyCode || event->isAutoRepeat()) return QWidget::keyPressEvent(event);
    const auto modifiers = HotkeyCenter::carbonModifiers(KeyCodeTable::modifierFlags(event->modifiers()));
    // A combination that is no hot key would reach the frontmost application, which draws none.
    if (services_.hotKeys.press(*keyCode, modifiers)) services_.hotKeys.release(*keyCode, modifiers);
}

// Seconds on a monotonic clock: the samples of a swipe stay in order even when the system time is
// changed.
double DesktopWindow::timestamp() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Places the fingers side by side from `x` at half height: 0.5 gives 0.5, 0.54 and 0.58.
static std::vector<Point> fingersAt(double x) {
    std::vector<Point> fingers;
    for (int finger = 0; finger < DesktopWindow::swipeFingers; ++finger) fingers.push_back({x + 0.04 * finger, 0.5});
    return fingers;
}

void DesktopWindow::wheelEvent(QWheelEvent* event) {
    // Devices without pixel scrolling report only an angle, which then stands in for pixels.
    const QPoint pixels = event->pixelDelta().isNull() ? event->angleDelta() : event->pixelDelta();
    // Mostly vertical steps are left to the base class, but only before a swipe starts; once one
    // is running, every step belongs to it until it ends.
    if (std::abs(pixels.x()) <= std::abs(pixels.y()) && !swipeX_) return QWidget::wheelEvent(event);
    if (!swipeX_) {
        swipeX_ = 0.5;
        services_.trackpad.touch(fingersAt(*swipeX_), platform::TouchPhase::began, timestamp());
    }
    // Content follows the fingers: scrolling right moves them to the left.
    *swipeX_ = std::clamp(*swipeX_ + pixels.x() / pixelsPerTrackpadWidth, 0.0, 0.9);
    services_.trackpad.touch(fingersAt(*swipeX_), platform::TouchPhase::moved, timestamp());
    if (event->phase() == Qt::ScrollEnd) {
        endSwipe();
    } else {
        // Restarts the countdown with each step, so the swipe ends only after a pause in
        // scrolling.
        swipeEnd_.start();
    }
    event->accept();
}

// Does nothing when no swipe is running. Otherwise it reports the end at the last position, then
// an empty trackpad, and clears `swipeX_` so that the next scroll begins a new swipe from the
// middle.
void DesktopWindow::endSwipe() {
    swipeEnd_.stop();
    if (!swipeX_) return;
    services_.trackpad.touch(fingersAt(*swipeX_), platform::TouchPhase::ended, timestamp());
    services_.trackpad.touch({}, platform::TouchPhase::ended, timestamp());
    swipeX_.reset();
}

void DesktopWindow::showStatusMenu(const QPoint& at) {
    if (!services_.statusMenu) return;
    QMenu menu;
    fillMenu(menu, services_.statusMenu());
    // `exec` returns only when the menu has closed, so the menu can live on the stack.
    menu.exec(mapToGlobal(at));
}

void DesktopWindow::mousePressEvent(QMouseEvent* event) {
    // A right click opens the menu and leaves the simulated pointer and buttons as they are.
    if (event->button() == Qt::RightButton) return showStatusMenu(event->position().toPoint());
    // The pointer moves before the button goes down, so the press happens at the click and not at
    // the pointer's previous place; the release keeps the same order.
    services_.desktop.movePointer(desktopPoint(event->position()));
    if (event->button() == Qt::LeftButton) services_.desktop.setPressedButtons(1);
}

void DesktopWindow::mouseReleaseEvent(QMouseEvent* event) {
    services_.desktop.movePointer(desktopPoint(event->position()));
    if (event->button() == Qt::LeftButton) services_.desktop.setPressedButtons(0);
}

void DesktopWindow::mouseMoveEvent(QMouseEvent* event) { services_.desktop.movePointer(desktopPoint(event->position())); }

}  // namespace ovra
