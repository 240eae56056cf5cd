/*
 * Keeps three collections for a run loop: a mutex-guarded queue of posted work, a list of timed
 * items and a list of watched descriptors. Apart from the queue and the atomic cancel flags, the
 * state has no locking and belongs to the loop's thread. Cancelling only marks an entry; running
 * passes skip it and `purge` removes it later. Handlers may therefore add, cancel or purge entries
 * while a pass is under way, because each pass works on its own snapshot.
 */
#include "Platform/RunLoopSchedule.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace ovra::platform {

// `cancelled` is set by whoever holds the handle, `finished` by the schedule when the item has no
// more runs to make; either one ends its life. `sequence` orders items that share a deadline.
struct RunLoopSchedule::Item final : Cancellable {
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

struct RunLoopSchedule::Watch final : Cancellable {
    int fd = -1;
    FdEvent event = FdEvent::readable;
    std::function<void()> handler;
    std::atomic<bool> cancelled{false};

    void cancel() override { cancelled = true; }
    bool isCancelled() const override { return cancelled; }
};

// A comparison with NaN is false, so NaN takes the same branch as a negative delay.
double sanitizedDelay(double delay) { return delay > 0 ? delay : 0; }

double sanitizedTimerInterval(double interval) { return interval > 0 ? interval : 0.0001; }

// With deadline 10, interval 2 and now 15, the first try of 12 is already past. Two whole periods
// were missed, so the result is 10 + 3 * 2 = 16, still on the original grid.
double nextRepeatDeadline(double deadline, double interval, double now) {
    double next = deadline + interval;
    if (next > now) return next;
    const double missed = std::floor((now - deadline) / interval);
    next = deadline + (missed + 1) * interval;
    // Rounding can leave it on or before `now`; one more period settles it.
    return next > now ? next : next + interval;
}

RunLoopSchedule::RunLoopSchedule(const Clock& clock) : clock_(clock) {}

RunLoopSchedule::~RunLoopSchedule() = default;

// The result tells the caller whether a sleeping loop needs waking. Empty work is dropped and
// gives false, as nothing was queued.
bool RunLoopSchedule::post(std::function<void()> work) {
    if (!work) return false;
    std::lock_guard lock(postedMutex_);
    const bool wasEmpty = posted_.empty();
    posted_.push_back(std::move(work));
    return wasEmpty;
}

std::shared_ptr<Cancellable> RunLoopSchedule::postAfter(double delay, std::function<void()> work) {
    // The item keeps the default `common` modes, so delayed work also runs during event tracking.
    auto item = std::make_shared<Item>();
    item->deadline = clock_.monotonicTime() + sanitizedDelay(delay);
    item->sequence = nextSequence_++;
    item->handler = std::move(work);
    // Without a handler the caller still gets a handle it can cancel, but the item never enters
    // the list.
    if (!item->handler) item->finished = true;
    else scheduled_.push_back(item);
    return item;
}

std::shared_ptr<Cancellable> RunLoopSchedule::scheduleTimer(double interval, bool repeats, TimerModes modes,
                                                           std::function<void()> handler) {
    auto item = std::make_shared<Item>();
    item->interval = sanitizedTimerInterval(interval);
    item->deadline = clock_.monotonicTime() + item->interval;
    item->sequence = nextSequence_++;
    item->repeats = repeats;
    item->modes = modes;
    item->handler = std::move(handler);
    if (!item->handler) item->finished = true;
    else scheduled_.push_back(item);
    return item;
}

std::shared_ptr<Cancellable> RunLoopSchedule::watch(int fd, FdEvent event, std::function<void()> handler) {
    auto item = std::make_shared<Watch>();
    item->fd = fd;
    item->event = event;
    item->handler = std::move(handler);
    // A negative descriptor or an empty handler yields a handle that already reads as cancelled.
    if (fd < 0 || !item->handler) item->cancelled = true;
    else watches_.push_back(item);
    return item;
}

bool RunLoopSchedule::runsNow(const Item& item) const {
    return item.modes == TimerModes::common || mode_ == RunLoopMode::defaultMode;
}

std::size_t RunLoopSchedule::runPosted() {
    std::deque<std::function<void()>> batch;
    {
        // The lock covers only the swap. Work can then call `post` without deadlocking, and what
        // it posts lands in the next batch, so work that keeps reposting itself cannot hold up the
        // turn.
        std::lock_guard lock(postedMutex_);
        batch.swap(posted_);
    }
    for (auto& work : batch) {
        work();
        // Release what the work captured right away, not when the whole batch is done.
        work = nullptr;
    }
    return batch.size();
}

bool RunLoopSchedule::hasPosted() const {
    std::lock_guard lock(postedMutex_);
    return !posted_.empty();
}

std::size_t RunLoopSchedule::runDue(double threshold) {
    threshold = std::max(threshold, clock_.monotonicTime());
    // Collected before anything runs, since a handler may schedule more and reallocate
    // `scheduled_`. The shared pointers keep the items alive through a purge.
    std::vector<std::shared_ptr<Item>> due;
    for (const auto& item : scheduled_) {
        if (item->isLive() && item->deadline <= threshold && runsNow(*item)) due.push_back(item);
    }
    std::sort(due.begin(), due.end(), [](const auto& a, const auto& b) {
        return a->deadline != b->deadline ? a->deadline < b->deadline : a->sequence < b->sequence;
    });
    std::size_t count = 0;
    for (const auto& item : due) {
        // An earlier handler may have cancelled this one, or changed the mode.
        if (!item->isLive() || !runsNow(*item)) continue;
        ++count;
        if (!item->repeats) {
            // Marked before the call, so a handler that runs the loop itself does not start this
            // item a second time.
            item->finished = true;
            // Moved out, so what the work captured is released once it has run.
            auto work = std::move(item->handler);
            work();
            continue;
        }
        // A copy: the handler may cancel its own timer, or run the loop, which purges.
        auto handler = item->handler;
        handler();
        if (item->isLive()) {
            // The time is taken after the handler, so periods it overran are skipped: due at 1.0
            // every second and done at 3.5, it fires next at 4.0. Taking the later of clock and
            // threshold keeps the new deadline beyond a threshold that lies ahead of the clock.
            const double now = std::max(clock_.monotonicTime(), threshold);
            item->deadline = nextRepeatDeadline(item->deadline, item->interval, now);
            // A fresh number puts the timer behind items already scheduled for the same deadline.
            item->sequence = nextSequence_++;
        }
    }
    return count;
}

std::size_t RunLoopSchedule::pollDescriptors(int timeoutMilliseconds, int wakeDescriptor) {
    std::vector<std::shared_ptr<Watch>> live;
    std::vector<pollfd> descriptors;
    for (const auto& watch : watches_) {
        if (watch->cancelled) continue;
        live.push_back(watch);
        const short events = watch->event == FdEvent::readable ? POLLIN : POLLOUT;
        descriptors.push_back(pollfd{watch->fd, events, 0});
    }
    // Appended last, so that `live` and `descriptors` share their indices for the watches.
    if (wakeDescriptor >= 0) descriptors.push_back(pollfd{wakeDescriptor, POLLIN, 0});
    if (descriptors.empty()) return 0;
    // A timeout and a failure, such as an interrupting signal, both end here with no handler
    // called; the loop simply tries again on its next turn.
    if (::poll(descriptors.data(), descriptors.size(), timeoutMilliseconds) <= 0) return 0;
    if (wakeDescriptor >= 0 && (descriptors.back().revents & POLLIN)) {
        std::uint64_t ignored = 0;
        // One read resets the eventfd's counter however many wake-ups it holds. Left undrained, it
        // would make each later poll return at once.
        [[maybe_unused]] const ssize_t drained = ::read(wakeDescriptor, &ignored, sizeof ignored);
    }
    std::size_t count = 0;
    for (std::size_t index = 0; index < live.size(); ++index) {
        const short ready = descriptors[index].revents;
        // A closed descriptor (POLLNVAL) is never ready; hang-up and error are, so the
        // handler learns of them from its next read or write.
        if (!(ready & (descriptors[index].events | POLLHUP | POLLERR))) continue;
        if (live[index]->cancelled) continue;
        // Copied because the handler may cancel its own watch and run the loop, whose purge clears
        // the stored one.
        auto handler = live[index]->handler;
        handler();
        ++count;
    }
    return count;
}

// Timers held back by the current mode are left out; an overdue one would otherwise give a zero
// wait on each turn and spin the loop. Empty when nothing can run.
std::optional<double> RunLoopSchedule::nextDeadline() const {
    std::optional<double> next;
    for (const auto& item : scheduled_) {
        if (!item->isLive() || !runsNow(*item)) continue;
        if (!next || item->deadline < *next) next = item->deadline;
    }
    return next;
}

// Counts timed items in either mode, but neither posted work nor watches.
std::size_t RunLoopSchedule::pendingCount() const {
    return static_cast<std::size_t>(
        std::count_if(scheduled_.begin(), scheduled_.end(), [](const auto& item) { return item->isLive(); }));
}

void RunLoopSchedule::purge() {
    // Handlers run on copies, so this is safe even while a handler runs the loop itself.
    std::erase_if(scheduled_, [](const auto& item) {
        if (item->isLive()) return false;
        // Cleared explicitly, because a caller still holding the handle would otherwise keep the
        // captures alive.
        item->handler = nullptr;
        return true;
    });
    std::erase_if(watches_, [](const auto& item) {
        if (!item->cancelled) return false;
        item->handler = nullptr;
        return true;
    });
}

}  // namespace ovra::platform
