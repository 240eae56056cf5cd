#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace ovra::platform {

// Runs jobs one at a time, in the order they were added, off the caller's thread.
class SerialQueue {
public:
    virtual ~SerialQueue() = default;
    // May be called from any thread.
    virtual void async(std::function<void()> job) = 0;
};

// A worker thread. The destructor lets queued jobs finish, then joins.
class ThreadSerialQueue final : public SerialQueue {
public:
    explicit ThreadSerialQueue(const char* label = "ovra.queue");
    ~ThreadSerialQueue() override;
    void async(std::function<void()> job) override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// A queue that runs nothing until the test steps it, on the test's thread.
class ManualSerialQueue final : public SerialQueue {
public:
    ManualSerialQueue();
    ~ManualSerialQueue() override;
    void async(std::function<void()> job) override;
    // Runs the oldest job; false when there was none.
    bool runNext();
    std::size_t runAll();
    std::size_t pendingCount() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Counts outstanding work across queues, so a caller can wait for all of it with a timeout.
class WorkGroup {
public:
    WorkGroup();
    ~WorkGroup();
    void enter();
    void leave();
    // True when the count reached zero within `seconds`.
    bool wait(double seconds);

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace ovra::platform
