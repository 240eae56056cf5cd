/*
 * Exercises a queue with its own worker thread, a queue stepped by hand, and a counter that waits
 * for outstanding work. The threaded tests record what the jobs did and compare it only after the
 * queue is destroyed or the counter has reached zero, as the jobs may still be running until then.
 * The hand-stepped queue needs no such waiting, since its jobs run inside the calls that step it.
 */
#include "Platform/SerialQueue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

namespace ovra::platform {
namespace {

TEST(ThreadSerialQueueTests, RunsJobsInOrderOffTheCallersThreadAndFinishesThemOnDestruction) {
    std::vector<int> order;
    std::mutex mutex;
    std::atomic<bool> offThread{true};
    const auto caller = std::this_thread::get_id();
    {
        ThreadSerialQueue queue("test.queue");
        for (int index = 0; index < 200; ++index) {
            queue.async([&, index] {
                if (std::this_thread::get_id() == caller) offThread = false;
                std::lock_guard lock(mutex);
                order.push_back(index);
            });
        }
    }
    ASSERT_EQ(order.size(), 200u);
    for (int index = 0; index < 200; ++index) EXPECT_EQ(order[index], index);
    EXPECT_TRUE(offThread);
}

TEST(ThreadSerialQueueTests, JobsFromManyThreadsRunOneAtATime) {
    std::atomic<int> running{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> done{0};
    // Declared before the queue and so destroyed after it, because the jobs still use the group
    // and the counters.
    WorkGroup group;
    ThreadSerialQueue queue;
    std::vector<std::thread> producers;
    for (int thread = 0; thread < 4; ++thread) {
        producers.emplace_back([&] {
            for (int index = 0; index < 50; ++index) {
                // Entered before the job is queued; otherwise its leave() could run first and the
                // count could reach zero too early.
                group.enter();
                queue.async([&] {
                    // fetch_add returns the earlier value, so anything but 0 means that another
                    // job was inside at the same time.
                    if (running.fetch_add(1) != 0) ++overlaps;
                    running.fetch_sub(1);
                    ++done;
                    group.leave();
                });
            }
        });
    }
    for (auto& producer : producers) producer.join();
    EXPECT_TRUE(group.wait(10));
    EXPECT_EQ(done, 200);
    EXPECT_EQ(overlaps, 0);
}

TEST(ManualSerialQueueTests, RunsNothingUntilStepped) {
    ManualSerialQueue queue;
    std::vector<int> order;
    queue.async([&] {
        order.push_back(1);
        // Queued only when the first job runs, hence behind job 2. After that step two jobs are
        // pending, which is the 2 that runAll() returns.
        queue.async([&] { order.push_back(3); });
    });
    queue.async([&] { order.push_back(2); });
    EXPECT_EQ(queue.pendingCount(), 2u);
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(queue.runNext());
    EXPECT_EQ(order, (std::vector<int>{1}));
    EXPECT_EQ(queue.runAll(), 2u);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(queue.runNext());
}

TEST(WorkGroupTests, WaitReturnsWhenTheCountReachesZeroOrTimesOut) {
    WorkGroup group;
    EXPECT_TRUE(group.wait(0));
    group.enter();
    group.enter();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(group.wait(0.05));
    // The bound is 45 ms for a 50 ms wait, which leaves some tolerance for timer rounding.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(45));
    EXPECT_FALSE(group.wait(0));

    ThreadSerialQueue queue;
    queue.async([&] { group.leave(); });
    queue.async([&] { group.leave(); });
    EXPECT_TRUE(group.wait(10));
    // An unbalanced leave does not wrap the count around.
    group.leave();
    EXPECT_TRUE(group.wait(0));
    group.enter();
    // A count gone to -1 would be back at 0 after enter() and the wait would succeed. False shows
    // that it is 1, and that a NaN timeout returns instead of waiting forever.
    EXPECT_FALSE(group.wait(std::nan("")));
}

}  // namespace
}  // namespace ovra::platform
