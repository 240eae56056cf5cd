/*
 * Owns the settings window and the guided start, at most one current window of each, and decides
 * when they are destroyed. Closing the guided start sends a Close event through
 * GuidedStartObserver to guidedStartWindowWillClose(), which ends the practice and gives up both
 * the window and its observer. Objects given up go through retire() into retired_, which a single
 * posted callback empties later. The callbacks given to the guided start, the observer and the run
 * loop are made with lifetime_.guard, so they reach the presenter through that token.
 */
#include "Ovra/Interface/WindowPresenter.hpp"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include <functional>
#include <utility>

namespace ovra {
namespace {

constexpr Qt::WindowFlags titledClosableMiniaturizable =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
    Qt::WindowMinimizeButtonHint;

// The guided start's will-close observer. Its background also moves the window: a press that
// no page control took reaches the window itself.
class GuidedStartObserver final : public QObject {
public:
    GuidedStartObserver(QWidget& window, std::function<void()> willClose)
        : window_(window), willClose_(std::move(willClose)) {
        window_.installEventFilter(this);
    }
    ~GuidedStartObserver() override { stopObserving(); }

    void stopObserving() {
        // Once observing has stopped, the destructor no longer touches window_. That matters
        // because a retired observer and its window are destroyed in one batch, where the window
        // may go first.
        if (observing_) window_.removeEventFilter(this);
        observing_ = false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &window_) return false;
        if (event->type() == QEvent::Close) {
            // The callback retires this very observer. It stays alive in retired_ until a later
            // turn, so returning from here is still valid, and the event goes on to the window.
            if (willClose_) willClose_();
        } else if (event->type() == QEvent::MouseButtonPress) {
            auto* press = static_cast<QMouseEvent*>(event);
            // The native handle is null until the window has been created, and startSystemMove()
            // returns false where the platform cannot move the window; in both cases the press
            // continues on its normal way.
            if (press->button() == Qt::LeftButton && window_.windowHandle() && window_.windowHandle()->startSystemMove())
                return true;
        }
        return false;
    }

private:
    QWidget& window_;
    std::function<void()> willClose_;
    bool observing_ = true;
};

void centreOnScreen(QWidget& window) {
    QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    // On an available area of 1920 by 1040 at the origin, center() is (959, 519), so a 600 by 400
    // window is moved to (659, 319).
    window.move(available.center() - QPoint(window.width() / 2, window.height() / 2));
}

// Activates the application, whatever else is frontmost, and brings the window to the front
// as the key window.
void present(QWidget& window) {
    window.show();
    // show() alone leaves a minimized window minimized.
    if (window.isMinimized()) window.showNormal();
    // Headless there is no stacking to change, and the offscreen platform says so on every call.
    if (QGuiApplication::platformName() != "offscreen") window.raise();
    window.activateWindow();
}

}  // namespace

WindowPresenter::WindowPresenter(SettingsEnvironment settings, GuidedStartEnvironment guidedStart)
    : settingsEnvironment_(settings),
      guidedStartEnvironment_(guidedStart) {}

WindowPresenter::~WindowPresenter() {
    // Ended before any member is destroyed, since the guarded callbacks work on those members.
    lifetime_.end();
    // The observer first, so that destroying the guided start does not call back into us.
    guidedStartObservation_.reset();
    guidedStartWindow_.reset();
    settingsWindow_.reset();
    retired_.clear();
}

void WindowPresenter::showSettings() {
    if (!settingsWindow_) createSettingsWindow(SettingsView::Pane::general);
    present(*settingsWindow_);
}

void WindowPresenter::showSettings(SettingsView::Pane pane) {
    // The old window is retired, not deleted, because this call may come from its own code. The
    // move leaves settingsWindow_ null until the next step fills it again.
    if (settingsWindow_) {
        settingsWindow_->close();
        retire(std::move(settingsWindow_));
    }
    createSettingsWindow(pane);
    present(*settingsWindow_);
}

void WindowPresenter::createSettingsWindow(SettingsView::Pane pane) {
    settingsWindow_ = std::make_unique<SettingsWindow>(settingsEnvironment_, std::vector<SettingsView::Pane>{pane});
    settingsWindow_->setWindowFlags(titledClosableMiniaturizable);
    // The unique_ptr owns the window; if Qt also deleted it on close, it would be destroyed twice.
    settingsWindow_->setAttribute(Qt::WA_DeleteOnClose, false);
    centreOnScreen(*settingsWindow_);
}

void WindowPresenter::showGuidedStart() {
    if (guidedStartWindow_) {
        present(*guidedStartWindow_);
        return;
    }
    guidedStartWindow_ = std::make_unique<GuidedStartWindow>(
        guidedStartEnvironment_,
        lifetime_.guard([](WindowPresenter& presenter) {
            PreferencesStore& store = presenter.guidedStartEnvironment_.store;
            Preferences preferences = store.preferences();
            preferences.hasCompletedGuidedStart = true;
            store.setPreferences(std::move(preferences));
            // Closing runs guidedStartWindowWillClose() before close() returns, which empties
            // guidedStartWindow_. The preference is therefore stored first, and the window itself
            // lives on in retired_.
            if (presenter.guidedStartWindow_) presenter.guidedStartWindow_->close();
        }),
        lifetime_.guard([](WindowPresenter& presenter) { presenter.showSettings(SettingsView::Pane::shortcuts); }));
    guidedStartWindow_->setWindowFlags(titledClosableMiniaturizable);
    guidedStartWindow_->setAttribute(Qt::WA_DeleteOnClose, false);
    centreOnScreen(*guidedStartWindow_);
    present(*guidedStartWindow_);
    // Made once per window: showing an existing guided start returns earlier and keeps the
    // observer it has.
    guidedStartObservation_ = std::make_unique<GuidedStartObserver>(
        *guidedStartWindow_, lifetime_.guard([](WindowPresenter& presenter) { presenter.guidedStartWindowWillClose(); }));
}

void WindowPresenter::guidedStartWindowWillClose() {
    // A lesson cut short by closing the window hands the hot keys and swipes back to the engine.
    guidedStartEnvironment_.practiceHost.setPracticeStrip(nullptr);
    guidedStartEnvironment_.practiceHost.registerHotkeys();
    if (guidedStartObservation_) {
        // The cast holds because showGuidedStart() is the only place that fills this member, and
        // it puts a GuidedStartObserver there.
        static_cast<GuidedStartObserver&>(*guidedStartObservation_).stopObserving();
        retire(std::move(guidedStartObservation_));
    }
    if (guidedStartWindow_) retire(std::move(guidedStartWindow_));
}

void WindowPresenter::retire(std::unique_ptr<QObject> object) {
    retired_.push_back(std::move(object));
    // Closing the guided start retires the observer, which posts the callback, and then the
    // window, which finds two entries and returns; one callback destroys both.
    if (retired_.size() > 1) return;  // already scheduled
    guidedStartEnvironment_.runLoop.post(lifetime_.guard([](WindowPresenter& presenter) {
        // The objects are destroyed with this local at the end of the callback, so a retire() made
        // during their destruction starts with an empty list and posts again.
        auto retired = std::move(presenter.retired_);
        presenter.retired_.clear();
    }));
}

}  // namespace ovra
