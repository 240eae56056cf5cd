#include "Platform/ManualRunLoop.hpp"

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "Platform/RunLoopTiming.hpp"

namespace ovra::platform {

namespace {

struct ScheduledItem final : Cancellable {
    double deadline = 0;
    std::uint64_t sequence = 0;
    double interval = 0;
    bool repeats = false;
    TimerModes modes = TimerModes::common;
    std::function<void()> handler;
    bool finished = false;
    std::atomic<bool> cancelled{false};

    void cancel() override { cancelled = true; }
    bool isCancelled() const override { return cancelled; }
    bool isLive() const { return !finished && !cancelled; }
};

struct WatchItem final : Cancellable {
    int fd = -1;
    FdEvent event = FdEvent::readable;
    std::function<void()> handler;
    std::atomic<bool> cancelled{false};

    void cancel() override { cancelled = true; }
    bool isCancelled() const override { return cancelled; }
};

// A descriptor that stays ready because its handler does not drain it would keep the loop
// busy forever; after this many turns in a row in which only descriptors were ready, the
// loop counts as idle.
constexpr int maximumDescriptorOnlyTurns = 1000;

}  // namespace

struct ManualRunLoop::State {
    std::shared_ptr<VirtualClock> clock;
    RunLoopMode mode = RunLoopMode::defaultMode;
    std::uint64_t nextSequence = 0;
    std::vector<std::shared_ptr<ScheduledItem>> scheduled;
    std::vector<std::shared_ptr<WatchItem>> watches;

    // `post` may come from any thread.
    std::mutex postedMutex;
    std::deque<std::function<void()>> posted;

    bool runsIn(const ScheduledItem& item) const {
        return item.modes == TimerModes::common || mode == RunLoopMode::defaultMode;
    }

    // Drops cancelled and finished work, and with it what its handlers captured. Handlers
    // run on copies, so this is safe even when a handler runs the loop itself.
    void purge() {
        std::erase_if(scheduled, [](const auto& item) {
            if (item->isLive()) return false;
            item->handler = nullptr;
            return true;
        });
        std::erase_if(watches, [](const auto& item) {
            if (!item->cancelled) return false;
            item->handler = nullptr;
            return true;
        });
    }

    std::shared_ptr<ScheduledItem> schedule(double delay, double interval, bool repeats, TimerModes modes,
                                            std::function<void()> handler) {
        auto item = std::make_shared<ScheduledItem>();
        item->deadline = clock->monotonicTime() + delay;
        item->sequence = nextSequence++;
        item->interval = interval;
        item->repeats = repeats;
        item->modes = modes;
        item->handler = std::move(handler);
        if (!item->handler) item->finished = true;
        else scheduled.push_back(item);
        return item;
    }

    std::size_t runPosted() {
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard lock(postedMutex);
            batch.swap(posted);
        }
        for (auto& work : batch) work();
        return batch.size();
    }

    // Runs every item due at `threshold` that was scheduled before this turn began.
    std::size_t runDue(double threshold) {
        std::vector<std::shared_ptr<ScheduledItem>> due;
        for (const auto& item : scheduled) {
            if (item->isLive() && item->deadline <= threshold && runsIn(*item)) due.push_back(item);
        }
        std::sort(due.begin(), due.end(), [](const auto& a, const auto& b) {
            return a->deadline != b->deadline ? a->deadline < b->deadline : a->sequence < b->sequence;
        });
        std::size_t count = 0;
        for (const auto& item : due) {
            // An earlier handler may have cancelled this one, or changed the mode.
            if (!item->isLive() || !runsIn(*item)) continue;
            ++count;
            if (!item->repeats) {
                item->finished = true;
                // Moved out, so what the work captured is released once it has run.
                auto work = std::move(item->handler);
                work();
                continue;
            }
            auto handler = item->handler;
            handler();
            if (item->isLive()) {
                const double now = std::max(clock->monotonicTime(), threshold);
                item->deadline = nextRepeatDeadline(item->deadline, item->interval, now);
                item->sequence = nextSequence++;
            }
        }
        return count;
    }

    std::size_t pollDescriptors() {
        std::vector<std::shared_ptr<WatchItem>> live;
        std::vector<pollfd> descriptors;
        for (const auto& watch : watches) {
            if (watch->cancelled) continue;
            live.push_back(watch);
            const short events = watch->event == FdEvent::readable ? POLLIN : POLLOUT;
            descriptors.push_back(pollfd{watch->fd, events, 0});
        }
        if (descriptors.empty()) return 0;
        if (::poll(descriptors.data(), descriptors.size(), 0) <= 0) return 0;
        std::size_t count = 0;
        for (std::size_t index = 0; index < live.size(); ++index) {
            const short ready = descriptors[index].revents;
            // A closed descriptor (POLLNVAL) is never ready; hang-up and error are, so the
            // handler learns of them from its next read or write.
            if (!(ready & (descriptors[index].events | POLLHUP | POLLERR))) continue;
            if (live[index]->cancelled) continue;
            auto handler = live[index]->handler;
            handler();
            ++count;
        }
        return count;
    }

    std::size_t runUntilIdle(double threshold) {
        std::size_t total = 0;
        int descriptorOnlyTurns = 0;
        for (;;) {
            const std::size_t work = runPosted() + runDue(std::max(threshold, clock->monotonicTime()));
            const std::size_t ready = pollDescriptors();
            total += work + ready;
            if (work == 0 && ready == 0) break;
            descriptorOnlyTurns = work == 0 ? descriptorOnlyTurns + 1 : 0;
            if (descriptorOnlyTurns >= maximumDescriptorOnlyTurns) break;
        }
        purge();
        return total;
    }

    std::optional<double> nextDeadline() const {
        std::optional<double> next;
        for (const auto& item : scheduled) {
            if (!item->isLive() || !runsIn(*item)) continue;
            if (!next || item->deadline < *next) next = item->deadline;
        }
        return next;
    }
};

ManualRunLoop::ManualRunLoop(std::shared_ptr<VirtualClock> clock) : state_(std::make_unique<State>()) {
    state_->clock = clock ? std::move(clock) : std::make_shared<VirtualClock>();
}

ManualRunLoop::~ManualRunLoop() = default;

const Clock& ManualRunLoop::clock() const { return *state_->clock; }

VirtualClock& ManualRunLoop::virtualClock() { return *state_->clock; }

void ManualRunLoop::post(std::function<void()> work) {
    if (!work) return;
    std::lock_guard lock(state_->postedMutex);
    state_->posted.push_back(std::move(work));
}

std::shared_ptr<Cancellable> ManualRunLoop::postAfter(double delay, std::function<void()> work) {
    return state_->schedule(sanitizedDelay(delay), 0, false, TimerModes::common, std::move(work));
}

std::shared_ptr<Cancellable> ManualRunLoop::scheduleTimer(double interval, bool repeats, TimerModes modes,
                                                          std::function<void()> handler) {
    const double period = sanitizedTimerInterval(interval);
    return state_->schedule(period, period, repeats, modes, std::move(handler));
}

std::shared_ptr<Cancellable> ManualRunLoop::watch(int fd, FdEvent event, std::function<void()> handler) {
    auto item = std::make_shared<WatchItem>();
    item->fd = fd;
    item->event = event;
    item->handler = std::move(handler);
    if (fd < 0 || !item->handler) item->cancelled = true;
    else state_->watches.push_back(item);
    return item;
}

RunLoopMode ManualRunLoop::currentMode() const { return state_->mode; }

void ManualRunLoop::setMode(RunLoopMode mode) { state_->mode = mode; }

std::size_t ManualRunLoop::runUntilIdle() { return state_->runUntilIdle(state_->clock->monotonicTime()); }

std::size_t ManualRunLoop::advance(double seconds) {
    State& state = *state_;
    std::size_t count = state.runUntilIdle(state.clock->monotonicTime());
    if (!(seconds > 0)) return count;
    const double target = state.clock->monotonicTime() + seconds;
    for (;;) {
        const auto next = state.nextDeadline();
        if (!next || *next > target) break;
        state.clock->advance(*next - state.clock->monotonicTime());
        // Floating-point steps may land a hair short of the deadline; it is due all the same.
        count += state.runUntilIdle(*next);
    }
    state.clock->advance(target - state.clock->monotonicTime());
    count += state.runUntilIdle(target);
    return count;
}

std::size_t ManualRunLoop::pendingCount() const {
    return static_cast<std::size_t>(std::count_if(state_->scheduled.begin(), state_->scheduled.end(),
                                                  [](const auto& item) { return item->isLive(); }));
}

}  // namespace ovra::platform
