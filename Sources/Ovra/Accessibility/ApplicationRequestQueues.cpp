#include "Ovra/Accessibility/ApplicationRequestQueues.hpp"

#include <algorithm>
#include <thread>

namespace ovra {

ApplicationRequestQueues::QueueFactory ApplicationRequestQueues::threadQueues() {
    return [](const std::string& label) -> std::shared_ptr<platform::SerialQueue> {
        return std::make_shared<platform::ThreadSerialQueue>(label.c_str());
    };
}

ApplicationRequestQueues::ApplicationRequestQueues(platform::RunLoop& mainRunLoop,
                                                   std::shared_ptr<const platform::Clock> clock,
                                                   QueueFactory makeQueue)
    : mainRunLoop_(mainRunLoop), clock_(std::move(clock)), makeQueue_(std::move(makeQueue)) {}

ApplicationRequestQueues::~ApplicationRequestQueues() {
    std::vector<std::unique_ptr<ApplicationRequestQueue>> leaving;
    for (auto& [processIdentifier, queue] : queues_) leaving.push_back(std::move(queue));
    for (auto& retired : retired_) leaving.push_back(std::move(retired.queue));
    if (leaving.empty()) return;
    for (const auto& queue : leaving) queue->state_->isDiscarded = true;
    // A worker's destructor waits for its running job, which in a hung application lasts the
    // messaging timeout for each call it makes: let another thread do that waiting.
    std::thread([leaving = std::move(leaving)]() mutable { leaving.clear(); }).detach();
}

ApplicationRequestQueue& ApplicationRequestQueues::operator[](std::int32_t processIdentifier) {
    releaseDrainedQueues();
    auto& slot = queues_[processIdentifier];
    if (!slot) {
        slot = std::make_unique<ApplicationRequestQueue>(
            processIdentifier, makeQueue_(ApplicationRequestQueue::label(processIdentifier)),
            mainRunLoop_, clock_);
    }
    return *slot;
}

bool ApplicationRequestQueues::contains(std::int32_t processIdentifier) const {
    return queues_.count(processIdentifier) > 0;
}

void ApplicationRequestQueues::remove(std::int32_t processIdentifier) {
    releaseDrainedQueues();
    auto found = queues_.find(processIdentifier);
    if (found == queues_.end()) return;
    // Destroying a worker waits for its jobs, and the application may be hung: keep the
    // queue until its last job has run, and release it on a later call.
    Retired retired{std::move(found->second), std::make_shared<std::atomic<bool>>(false)};
    queues_.erase(found);
    retired.queue->enqueue([drained = retired.drained] { drained->store(true); });
    retired_.push_back(std::move(retired));
}

void ApplicationRequestQueues::releaseDrainedQueues() {
    std::erase_if(retired_, [](const Retired& retired) { return retired.drained->load(); });
}

void ApplicationRequestQueues::waitUntilSent(double timeout) {
    releaseDrainedQueues();
    if (queues_.empty()) return;
    auto group = std::make_shared<platform::WorkGroup>();
    for (auto& [processIdentifier, queue] : queues_) {
        group->enter();
        queue->enqueue([group] { group->leave(); });
    }
    group->wait(timeout);
}

}  // namespace ovra
