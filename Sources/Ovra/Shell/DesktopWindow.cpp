#include "Ovra/Shell/DesktopWindow.hpp"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

#include "Ovra/Input/HotkeyCenter.hpp"
#include "Ovra/Interface/Settings/KeyCodeTable.hpp"
#include "Ovra/Interface/StatusMenuView.hpp"
#include "Platform/Simulated/View/DesktopPainter.hpp"

namespace ovra {

namespace {

using SpecialKey = platform::OwnWindowKeyEvent::SpecialKey;

// The key as the key window of the simulated desktop receives it; none for a key that types
// nothing and is none of the special keys.
std::optional<platform::OwnWindowKeyEvent> ownWindowKeyEvent(const QKeyEvent& event) {
    platform::OwnWindowKeyEvent key;
    switch (event.key()) {
    case Qt::Key_Left: key.specialKey = SpecialKey::leftArrow; return key;
    case Qt::Key_Right: key.specialKey = SpecialKey::rightArrow; return key;
    case Qt::Key_Up: key.specialKey = SpecialKey::upArrow; return key;
    case Qt::Key_Down: key.specialKey = SpecialKey::downArrow; return key;
    case Qt::Key_Return: key.specialKey = SpecialKey::carriageReturn; return key;
    case Qt::Key_Enter: key.specialKey = SpecialKey::enter; return key;
    case Qt::Key_Escape: key.charactersIgnoringModifiers = "\x1B"; return key;
    case Qt::Key_Space: key.charactersIgnoringModifiers = " "; return key;
    default: break;
    }
    // What the key types without Control, Option and Command; Shift still counts.
    if (event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z) {
        const char first = event.modifiers() & Qt::ShiftModifier ? 'A' : 'a';
        const char letter = static_cast<char>(first + event.key() - Qt::Key_A);
        key.charactersIgnoringModifiers = std::string(1, letter);
        return key;
    }
    const QString text = event.text();
    if (text.isEmpty() || !text.front().isPrint()) return std::nullopt;
    key.charactersIgnoringModifiers = text.toStdString();
    return key;
}

}  // namespace

DesktopWindow::DesktopWindow(Services services) : services_(std::move(services)) {
    setWindowTitle("Ovra — simulated desktop");
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    openFillingTheScreen();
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
    options.scale = map.scale * devicePixelRatioF();
    options.drawsPointer = true;
    QImage picture = sim::view::DesktopPainter::paint(scene, options);
    picture.setDevicePixelRatio(devicePixelRatioF());
    painter.drawImage(QPointF(0, 0), picture);
}

void DesktopWindow::openFillingTheScreen() {
    const QScreen* shownOn = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!shownOn) return resize(1280, 800);
    std::vector<Rect> frames;
    for (const auto& display : services_.desktop.scene().displays) frames.push_back(display.frame);
    const QRect available = shownOn->availableGeometry();
    const Size size = DesktopPictureMapping::openingSize(
        frames, Size{static_cast<double>(available.width()), static_cast<double>(available.height())});
    resize(std::max(1, static_cast<int>(size.width)), std::max(1, static_cast<int>(size.height)));
    move(available.center() - rect().center());
}

void DesktopWindow::keyPressEvent(QKeyEvent* event) {
    // A held hot key does not repeat, and its repeats reach no window either.
    if (event->isAutoRepeat()) return QWidget::keyPressEvent(event);
    const auto keyCode = KeyCodeTable::keyCode(event->key(), event->modifiers() & Qt::KeypadModifier);
    if (keyCode) {
        const auto modifiers = HotkeyCenter::carbonModifiers(KeyCodeTable::modifierFlags(event->modifiers()));
        if (services_.hotKeys.press(*keyCode, modifiers)) {
            services_.hotKeys.release(*keyCode, modifiers);
            return;
        }
    }
    // No hot key: the key goes to our key window (the overview) while one is shown, else to
    // the frontmost application, which draws none.
    if (const auto key = ownWindowKeyEvent(*event); key && services_.desktop.sendKeyEvent(*key)) return;
    QWidget::keyPressEvent(event);
}

double DesktopWindow::timestamp() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

static std::vector<Point> fingersAt(double x) {
    std::vector<Point> fingers;
    for (int finger = 0; finger < DesktopWindow::swipeFingers; ++finger) fingers.push_back({x + 0.04 * finger, 0.5});
    return fingers;
}

void DesktopWindow::wheelEvent(QWheelEvent* event) {
    const QPoint pixels = event->pixelDelta().isNull() ? event->angleDelta() : event->pixelDelta();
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
        swipeEnd_.start();
    }
    event->accept();
}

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
    StatusMenuView::fill(menu, services_.statusMenu());
    menu.exec(mapToGlobal(at));
}

// The window server routes the press, drags and release: to our windows under the pointer
// (the overview, the tab bars), else to the application whose window or Dock item is there.
void DesktopWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) return showStatusMenu(event->position().toPoint());
    const Point location = desktopPoint(event->position());
    if (event->button() != Qt::LeftButton) return services_.desktop.movePointer(location);
    services_.desktop.sendMouseEvent(platform::OwnWindowMouseEvent::Kind::down, location);
}

void DesktopWindow::mouseReleaseEvent(QMouseEvent* event) {
    const Point location = desktopPoint(event->position());
    if (event->button() != Qt::LeftButton) return services_.desktop.movePointer(location);
    services_.desktop.sendMouseEvent(platform::OwnWindowMouseEvent::Kind::up, location);
}

void DesktopWindow::mouseMoveEvent(QMouseEvent* event) {
    using Kind = platform::OwnWindowMouseEvent::Kind;
    const Kind kind = event->buttons() & Qt::LeftButton ? Kind::dragged : Kind::moved;
    services_.desktop.sendMouseEvent(kind, desktopPoint(event->position()));
}

}  // namespace ovra
