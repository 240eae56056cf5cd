/*
 * Job queues guarded by a mutex, drained by a worker thread or by whoever steps them, plus a
 * counter that lets a caller wait for outstanding work. Adding a job appends it at the back and,
 * for the threaded queue, wakes the worker; jobs leave at the front, so they run in the order
 * added. Both queues run a job with the mutex released. A waiter on the counter sleeps until a
 * leave brings the count to zero or its time runs out.
 */
#include "Platform/SerialQueue.hpp"

#include <pthread.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace ovra::platform {

struct ThreadSerialQueue::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
    std::thread worker;
};

ThreadSerialQueue::ThreadSerialQueue(const char* label) : state_(std::make_unique<State>()) {
    // The thread works through a plain pointer, which stays valid because the destructor joins
    // before the state is freed.
    State* state = state_.get();
    const std::string name = label ? label : "";
    state->worker = std::thread([state, name] {
        // The kernel keeps at most 15 characters of a thread's name.
        pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
        std::unique_lock lock(state->mutex);
        for (;;) {
            state->wake.wait(lock, [state] { return state->stopping || !state->jobs.empty(); });
            // The wait ends with an empty queue only when stopping, so jobs queued before the
            // destructor still run.
            if (state->jobs.empty()) return;
            auto job = std::move(state->jobs.front());
            state->jobs.pop_front();
            lock.unlock();
            job();
            // Destroy what the job captured before taking the lock again.
            job = nullptr;
            lock.lock();
        }
    });
}

ThreadSerialQueue::~ThreadSerialQueue() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake.notify_one();
    // A thread cannot join itself, so the queue must not be destroyed from one of its own jobs.
    state_->worker.join();
}

void ThreadSerialQueue::async(std::function<void()> job) {
    // An empty function would throw when called, so it never enters the queue.
    if (!job) return;
    {
        std::lock_guard lock(state_->mutex);
        state_->jobs.push_back(std::move(job));
    }
    state_->wake.notify_one();
}

struct ManualSerialQueue::State {
    mutable std::mutex mutex;
    std::deque<std::function<void()>> jobs;
};

ManualSerialQueue::ManualSerialQueue() : state_(std::make_unique<State>()) {}

ManualSerialQueue::~ManualSerialQueue() = default;

void ManualSerialQueue::async(std::function<void()> job) {
    if (!job) return;
    std::lock_guard lock(state_->mutex);
    state_->jobs.push_back(std::move(job));
}

bool ManualSerialQueue::runNext() {
    std::function<void()> job;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->jobs.empty()) return false;
        job = std::move(state_->jobs.front());
        state_->jobs.pop_front();
    }
    // Unlocked: the job may add more jobs.
    job();
    return true;
}

// Also runs what the jobs add: one job that adds a second gives 2. A job that adds itself again
// each time keeps this from returning.
std::size_t ManualSerialQueue::runAll() {
    std::size_t count = 0;
    while (runNext()) ++count;
    return count;
}

std::size_t ManualSerialQueue::pendingCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->jobs.size();
}

struct WorkGroup::State {
    std::mutex mutex;
    std::condition_variable drained;
    std::size_t count = 0;
};

WorkGroup::WorkGroup() : state_(std::make_shared<State>()) {}

WorkGroup::~WorkGroup() = default;

void WorkGroup::enter() {
    std::lock_guard lock(state_->mutex);
    ++state_->count;
}

void WorkGroup::leave() {
    {
        std::lock_guard lock(state_->mutex);
        // An unbalanced leave is a caller's bug; it must not wrap the count around.
        if (state_->count == 0) return;
        --state_->count;
        // Only the leave that reaches zero wakes the waiters: at a count of 2 the first leave ends
        // here.
        if (state_->count > 0) return;
    }
    state_->drained.notify_all();
}

bool WorkGroup::wait(double seconds) {
    std::unique_lock lock(state_->mutex);
    auto drained = [this] { return state_->count == 0; };
    // NaN, zero and negative times look at the count once, without sleeping.
    if (std::isnan(seconds) || seconds <= 0) return drained();
    // Beyond about 30 years a timeout would overflow the clock's count; that is forever.
    if (seconds > 1e9) {
        state_->drained.wait(lock, drained);
        return true;
    }
    const auto timeout = std::chrono::duration<double>(seconds);
    return state_->drained.wait_for(lock, std::chrono::duration_cast<std::chrono::nanoseconds>(timeout), drained);
}

}  // namespace ovra::platform
