#include "Ovra/Shell/QtRunLoop.hpp"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <vector>

#include "Platform/RunLoopSchedule.hpp"

namespace ovra {

using platform::Cancellable;
using platform::FdEvent;
using platform::RunLoopMode;
using platform::TimerModes;

namespace {

// A descriptor source: its notifier lives on the loop's thread and is disabled as soon as the
// source is cancelled, so a descriptor nobody drains any more cannot keep waking the loop.
struct NotifierWatch final : Cancellable {
    std::function<void()> handler;
    QPointer<QSocketNotifier> notifier;
    std::atomic<bool> cancelled{false};

    void cancel() override {
        if (cancelled.exchange(true)) return;
        QSocketNotifier* target = notifier.data();
        if (!target) return;
        if (QThread::currentThread() == target->thread()) {
            target->setEnabled(false);
        } else {
            QMetaObject::invokeMethod(target, [target] { target->setEnabled(false); }, Qt::QueuedConnection);
        }
    }
    bool isCancelled() const override { return cancelled; }
};

}  // namespace

struct QtRunLoop::State {
    State() : clock(platform::SystemClock::shared()), schedule(*clock) {
        timer = new QTimer(&context);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, &context, [this] { turn(); });
    }

    ~State() {
        for (const auto& watch : watches) watch->cancelled = true;
    }

    // Runs what is posted and due, forgets what is finished and arms the timer again.
    void turn() {
        schedule.runPosted();
        schedule.runDue(clock->monotonicTime());
        afterWork();
    }

    void afterWork() {
        schedule.purge();
        std::erase_if(watches, [](const std::shared_ptr<NotifierWatch>& watch) {
            if (!watch->cancelled) return false;
            // Later: this may run inside the notifier's own signal.
            if (watch->notifier) watch->notifier->deleteLater();
            watch->handler = nullptr;
            return true;
        });
        arm();
    }

    void arm() {
        const auto next = schedule.nextDeadline();
        if (!next) {
            timer->stop();
            return;
        }
        const double milliseconds = std::ceil((*next - clock->monotonicTime()) * 1000.0);
        const int wait = milliseconds <= 0 ? 0 : milliseconds >= INT_MAX ? INT_MAX : static_cast<int>(milliseconds);
        timer->start(wait);
    }

    void wakeUp() {
        QMetaObject::invokeMethod(&context, [this] { turn(); }, Qt::QueuedConnection);
    }

    std::shared_ptr<platform::SystemClock> clock;
    platform::RunLoopSchedule schedule;
    std::vector<std::shared_ptr<NotifierWatch>> watches;
    QEventLoop* running = nullptr;
    std::atomic<bool> stopRequested{false};
    // Receives the queued calls, the timer and the notifiers; declared last so that it goes
    // first, and with it every call still queued for it.
    QObject context;
    QTimer* timer = nullptr;
};

QtRunLoop::QtRunLoop() : state_(std::make_shared<State>()) {}

QtRunLoop::~QtRunLoop() = default;

const platform::Clock& QtRunLoop::clock() const { return *state_->clock; }

void QtRunLoop::post(std::function<void()> work) {
    if (state_->schedule.post(std::move(work))) state_->wakeUp();
}

std::shared_ptr<Cancellable> QtRunLoop::postAfter(double delay, std::function<void()> work) {
    auto item = state_->schedule.postAfter(delay, std::move(work));
    state_->arm();
    return item;
}

std::shared_ptr<Cancellable> QtRunLoop::scheduleTimer(double interval, bool repeats, TimerModes modes,
                                                      std::function<void()> handler) {
    auto item = state_->schedule.scheduleTimer(interval, repeats, modes, std::move(handler));
    state_->arm();
    return item;
}

std::shared_ptr<Cancellable> QtRunLoop::watch(int fd, FdEvent event, std::function<void()> handler) {
    auto watch = std::make_shared<NotifierWatch>();
    if (fd < 0 || !handler) {
        watch->cancelled = true;
        return watch;
    }
    watch->handler = std::move(handler);
    const auto type = event == FdEvent::readable ? QSocketNotifier::Read : QSocketNotifier::Write;
    auto* notifier = new QSocketNotifier(fd, type, &state_->context);
    watch->notifier = notifier;
    State* state = state_.get();
    std::weak_ptr<NotifierWatch> weakWatch = watch;
    QObject::connect(notifier, &QSocketNotifier::activated, &state_->context, [state, weakWatch] {
        auto live = weakWatch.lock();
        if (!live || live->cancelled) return;
        // A copy: the handler may cancel its own source.
        auto handler = live->handler;
        handler();
        state->afterWork();
    });
    state_->watches.push_back(watch);
    return watch;
}

RunLoopMode QtRunLoop::currentMode() const { return state_->schedule.mode(); }

void QtRunLoop::setMode(RunLoopMode mode) {
    state_->schedule.setMode(mode);
    // Timers of the default mode count again, or no longer.
    state_->arm();
}

void QtRunLoop::run() {
    State& state = *state_;
    if (state.stopRequested.exchange(false)) {
        QCoreApplication::processEvents();
        return;
    }
    QEventLoop loop;
    state.running = &loop;
    loop.exec();
    state.running = nullptr;
}

void QtRunLoop::stop() {
    state_->stopRequested = true;
    State* state = state_.get();
    QMetaObject::invokeMethod(&state_->context, [state] {
        if (state->running && state->stopRequested.exchange(false)) state->running->exit();
    }, Qt::QueuedConnection);
}

}  // namespace ovra
