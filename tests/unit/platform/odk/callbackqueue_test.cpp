// The callback thread's queue: an owner that forgets its callbacks is never called again,
// neither by a queued job nor by one that is still running when Forget returns.

#include "platform/odk/callbackqueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Holds the callback thread inside a job until released.
class Gate {
public:
    void Enter() {
        std::unique_lock lock(m_mutex);
        m_entered = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    void WaitEntered() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_entered; });
    }
    void Open() {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_entered = false;
    bool m_open = false;
};

TEST(CallbackQueue, ForgottenOwnerGetsNoQueuedCallbackAndOthersKeepTheirOrder) {
    OdkCallbackQueue queue;
    const int gone = 1, stays = 2;
    Gate gate;
    std::mutex m_mutex;
    std::vector<int> ran;
    auto record = [&](int value) {
        std::lock_guard lock(m_mutex);
        ran.push_back(value);
    };
    queue.Post([&] { gate.Enter(); }, &stays);
    for (int i = 0; i < 3; ++i) {
        queue.Post([&, i] { record(10 + i); }, &gone);
        queue.Post([&, i] { record(20 + i); }, &stays);
    }
    gate.WaitEntered();
    queue.Forget(&gone);
    gate.Open();
    ASSERT_TRUE(queue.WaitIdle(10000));
    EXPECT_EQ(ran, (std::vector<int>{20, 21, 22}));
}

TEST(CallbackQueue, ForgetWaitsForTheOwnersRunningCallback) {
    OdkCallbackQueue queue;
    const int owner = 1;
    Gate gate;
    std::atomic<bool> running{false};
    queue.Post(
        [&] {
            running = true;
            gate.Enter();
            running = false;
        },
        &owner);
    gate.WaitEntered();
    std::thread opener([&] {
        std::this_thread::yield();
        gate.Open();
    });
    queue.Forget(&owner);
    EXPECT_FALSE(running);
    opener.join();
}

TEST(CallbackQueue, ACallbackMayForgetItsOwnOwner) {
    OdkCallbackQueue queue;
    const int owner = 1, other = 2;
    std::atomic<int> calls{0};
    Gate gate;
    // Both callbacks are queued before the first runs.
    queue.Post([&] { gate.Enter(); }, &other);
    queue.Post(
        [&] {
            ++calls;
            queue.Forget(&owner);
        },
        &owner);
    queue.Post([&] { ++calls; }, &owner);
    gate.WaitEntered();
    gate.Open();
    ASSERT_TRUE(queue.WaitIdle(10000));
    EXPECT_EQ(calls, 1);
}

// The feeder is never held: what finds the queue at its bound is dropped and counted, and so
// is everything after it until the handlers have worked the queue down to half its bound;
// what was taken runs in order, what was dropped never.
TEST(CallbackQueue, FullQueueDropsARunOfOffersUntilHalfOfItIsWorkedOff) {
    constexpr size_t kData = 100;
    constexpr size_t kCost = kData + OdkCallbackQueue::kJobBytes;
    OdkCallbackQueue queue(4 * kCost);
    Gate first, second, third;
    std::mutex m_mutex;
    std::vector<int> ran;
    auto record = [&](int value) {
        std::lock_guard lock(m_mutex);
        ran.push_back(value);
    };
    queue.Post([&] { first.Enter(); });
    first.WaitEntered();
    EXPECT_TRUE(queue.Offer(
        [&] {
            second.Enter();
            record(1);
        },
        nullptr, kData));
    EXPECT_TRUE(queue.Offer([&] { record(2); }, nullptr, kData));
    EXPECT_TRUE(queue.Offer(
        [&] {
            third.Enter();
            record(3);
        },
        nullptr, kData));
    EXPECT_TRUE(queue.Offer([&] { record(4); }, nullptr, kData));
    EXPECT_FALSE(queue.Offer([&] { record(-1); }, nullptr, kData));
    const OdkCallbackBacklog full = queue.Backlog();
    EXPECT_EQ(full.queued, 4u);
    EXPECT_EQ(full.queuedBytes, 4 * kCost);
    EXPECT_EQ(full.boundBytes, 4 * kCost);
    EXPECT_TRUE(full.held);
    EXPECT_EQ(full.stalls, 1u);
    EXPECT_EQ(full.dropped, 1u);
    // A job that must not be lost goes in beyond the bound and is counted.
    queue.Post([&] { record(5); });
    EXPECT_EQ(queue.Backlog().overBound, 1u);

    // One job taken: more than half the bound still waits, and offers are still dropped.
    first.Open();
    second.WaitEntered();
    EXPECT_FALSE(queue.Offer([&] { record(-2); }, nullptr, kData));

    // Three taken: less than half the bound waits, the next offer is taken.
    second.Open();
    third.WaitEntered();
    EXPECT_TRUE(queue.Offer([&] { record(6); }, nullptr, kData));
    const OdkCallbackBacklog free = queue.Backlog();
    EXPECT_FALSE(free.held);
    EXPECT_EQ(free.dropped, 2u);
    EXPECT_EQ(free.stalls, 1u);
    EXPECT_EQ(free.received, 7u);
    EXPECT_EQ(free.peakBytes, 4 * kCost + OdkCallbackQueue::kJobBytes);
    third.Open();
    ASSERT_TRUE(queue.WaitIdle(10000));
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(queue.Backlog().queuedBytes, 0u);
}

// A single job larger than the whole bound still reaches an empty queue, so a notification of
// any size reaches handlers that keep up.
TEST(CallbackQueue, EmptyQueueTakesAJobLargerThanItsBound) {
    OdkCallbackQueue queue(10);
    std::atomic<int> ran{0};
    EXPECT_TRUE(queue.Offer([&] { ++ran; }, nullptr, 1000));
    ASSERT_TRUE(queue.WaitIdle(10000));
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(queue.Backlog().dropped, 0u);
}

TEST(CallbackQueue, ForgettingAnOwnersJobsGivesBackTheirBytes) {
    OdkCallbackQueue queue;
    Gate gate;
    const int gone = 1, stays = 2;
    queue.Post([&] { gate.Enter(); });
    gate.WaitEntered();
    EXPECT_TRUE(queue.Offer([] {}, &gone, 1000));
    EXPECT_TRUE(queue.Offer([] {}, &stays, 10));
    // The running job belongs to no owner, so Forget does not wait for it.
    queue.Forget(&gone);
    const OdkCallbackBacklog backlog = queue.Backlog();
    EXPECT_EQ(backlog.queued, 1u);
    EXPECT_EQ(backlog.queuedBytes, 10 + OdkCallbackQueue::kJobBytes);
    gate.Open();
    ASSERT_TRUE(queue.WaitIdle(10000));
}

}  // namespace
