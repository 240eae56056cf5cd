#pragma once

#include <functional>
#include <utility>

#include "Platform/RunLoop.hpp"
#include "Platform/SerialQueue.hpp"

namespace ovra {

// An application's request queue that runs its jobs on a run loop, in order: the engine's
// requests then take their turns with the server's work, as on the main thread.
class LoopQueue final : public platform::SerialQueue {
public:
    explicit LoopQueue(platform::RunLoop& loop) : loop_(loop) {}
    void async(std::function<void()> job) override { loop_.post(std::move(job)); }

private:
    platform::RunLoop& loop_;
};

}  // namespace ovra
