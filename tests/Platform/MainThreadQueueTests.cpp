/*
 * Checks that work posted from other threads is run by the thread that drains the queue, once each
 * and in order. Producers post closures, the test thread calls drain until all of them are
 * counted, and the closures themselves record where and when they ran.
 */
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/MainThreadQueue.h"

namespace MainThreadQueueTests {

using Platform::MainThreadQueue;

TEST(MainThreadQueue, WorkFromManyThreadsRunsOnTheDrainingThreadInPostingOrder)
{
    MainThreadQueue queue;
    // Atomic because the handler may be called from several posting threads at once.
    std::atomic<int> wakes{0};
    queue.setWakeHandler([&]() { ++wakes; });

    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    std::vector<std::vector<int>> seen(kThreads);
    const std::thread::id mainThread = std::this_thread::get_id();
    // Needs no lock, like seen: both are touched only inside drained work, which should run on
    // this thread alone.
    bool allOnMain = true;

    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t]() {
            for (int i = 0; i < kEach; ++i) {
                queue.post([&, t, i]() {
                    allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
                    seen[static_cast<std::size_t>(t)].push_back(i);
                });
            }
        });
    }
    std::size_t drained = 0;
    while (drained < kThreads * kEach) {
        drained += queue.drain();
        std::this_thread::yield();
    }
    for (std::thread& w : workers) w.join();
    // The loop has already counted 2000 items, so this adds nothing unless some work was queued
    // twice, which the total would then show.
    drained += queue.drain();

    EXPECT_EQ(drained, static_cast<std::size_t>(kThreads * kEach));
    EXPECT_TRUE(allOnMain);
    // One wake for each post, even when several items are drained together.
    EXPECT_EQ(wakes.load(), kThreads * kEach);
    // Order is checked per producer; how the four threads interleave is left open.
    for (const std::vector<int>& s : seen) {
        ASSERT_EQ(s.size(), static_cast<std::size_t>(kEach));
        for (int i = 0; i < kEach; ++i) ASSERT_EQ(s[static_cast<std::size_t>(i)], i);
    }
}

TEST(MainThreadQueue, WorkPostedWhileDrainingWaitsForTheNextDrain)
{
    MainThreadQueue queue;
    int second = 0;
    // The outer closure posts while drain is running, so drain must neither block that post nor
    // pick up the new item, or work that reposts itself could keep one drain going for ever.
    queue.post([&]() { queue.post([&]() { ++second; }); });
    EXPECT_EQ(queue.drain(), 1u);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue.drain(), 1u);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(queue.drain(), 0u);
}

} // namespace MainThreadQueueTests
