#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Ovra/Accessibility/ApplicationRequestQueue.hpp"
#include "Platform/Clock.hpp"
#include "Platform/RunLoop.hpp"
#include "Platform/SerialQueue.hpp"

namespace ovra {

// The request queues of all applications, by process identifier. Main thread only.
class ApplicationRequestQueues {
public:
    using QueueFactory = std::function<std::shared_ptr<platform::SerialQueue>(const std::string& label)>;

    // One worker thread per application.
    static QueueFactory threadQueues();

    ApplicationRequestQueues(platform::RunLoop& mainRunLoop, std::shared_ptr<const platform::Clock> clock,
                             QueueFactory makeQueue = threadQueues());
    ~ApplicationRequestQueues();
    ApplicationRequestQueues(const ApplicationRequestQueues&) = delete;
    ApplicationRequestQueues& operator=(const ApplicationRequestQueues&) = delete;

    // The application's queue, made on first use.
    ApplicationRequestQueue& operator[](std::int32_t processIdentifier);
    bool contains(std::int32_t processIdentifier) const;
    std::size_t count() const { return queues_.size(); }

    // Drops the application's queue. Jobs already queued still run; a queue stuck in a hung
    // application is let go without waiting for it.
    void remove(std::int32_t processIdentifier);

    // Blocks until every queue has run what was queued before this call, or `timeout` seconds
    // have passed.
    void waitUntilSent(double timeout);

    // Destroying the queues (at quit, after `waitUntilSent`) waits for nothing: what has not
    // begun is dropped, and a request still under way in a hung application finishes on its own
    // thread, so quitting never waits longer than the messaging timeout for it.

private:
    struct Retired {
        std::unique_ptr<ApplicationRequestQueue> queue;
        std::shared_ptr<std::atomic<bool>> drained;
    };

    void releaseDrainedQueues();

    platform::RunLoop& mainRunLoop_;
    std::shared_ptr<const platform::Clock> clock_;
    QueueFactory makeQueue_;
    std::map<std::int32_t, std::unique_ptr<ApplicationRequestQueue>> queues_;
    std::vector<Retired> retired_;
};

}  // namespace ovra
