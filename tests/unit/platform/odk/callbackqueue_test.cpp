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

// The feeding thread is held while the queue holds its capacity and goes on as soon as a job
// was taken out; the backlog says so meanwhile.
TEST(CallbackQueue, FullQueueHoldsTheFeederUntilAJobWasTakenOut) {
    OdkCallbackQueue queue(2);
    Gate gate;
    queue.Post([&] { gate.Enter(); });
    gate.WaitEntered();
    queue.Post([] {});
    queue.Post([] {});
    EXPECT_FALSE(queue.Backlog().held);

    std::atomic<bool> admitted{false};
    std::thread feeder([&] {
        EXPECT_TRUE(queue.WaitForRoom([] { return false; }));
        admitted = true;
    });
    // Wait until the feeder is held, then let the callback thread go on.
    while (!queue.Backlog().held) std::this_thread::yield();
    EXPECT_FALSE(admitted);
    const OdkCallbackBacklog held = queue.Backlog();
    EXPECT_EQ(held.queued, 2u);
    EXPECT_EQ(held.capacity, 2u);
    EXPECT_EQ(held.stalls, 1u);
    gate.Open();
    feeder.join();
    EXPECT_TRUE(admitted);
    ASSERT_TRUE(queue.WaitIdle(10000));
    EXPECT_FALSE(queue.Backlog().held);
    EXPECT_EQ(queue.Backlog().overBound, 0u);
}

// A feeder held at the bound is let go when what it waits on changes (an answer must get
// through); what it then posts goes beyond the bound and is counted, never dropped.
TEST(CallbackQueue, WakeLetsAHeldFeederGoOnBeyondTheBound) {
    OdkCallbackQueue queue(1);
    Gate gate;
    std::atomic<int> ran{0};
    queue.Post([&] { gate.Enter(); });
    gate.WaitEntered();
    queue.Post([&] { ++ran; });

    std::atomic<bool> answerWaits{false};
    bool room = true;
    std::thread feeder([&] {
        room = queue.WaitForRoom([&] { return answerWaits.load(); });
        queue.Post([&] { ++ran; });
    });
    while (!queue.Backlog().held) std::this_thread::yield();
    answerWaits = true;
    queue.Wake();
    feeder.join();
    EXPECT_FALSE(room);
    EXPECT_EQ(queue.Backlog().queued, 2u);
    EXPECT_EQ(queue.Backlog().overBound, 1u);
    EXPECT_EQ(queue.Backlog().peak, 2u);
    gate.Open();
    ASSERT_TRUE(queue.WaitIdle(10000));
    EXPECT_EQ(ran, 2);
}

TEST(CallbackQueue, ForgettingAnOwnersJobsMakesRoomForAHeldFeeder) {
    OdkCallbackQueue queue(1);
    Gate gate;
    const int gone = 1;
    queue.Post([&] { gate.Enter(); });
    gate.WaitEntered();
    queue.Post([] {}, &gone);
    std::thread feeder([&] { EXPECT_TRUE(queue.WaitForRoom([] { return false; })); });
    while (!queue.Backlog().held) std::this_thread::yield();
    // The running job belongs to no owner, so Forget does not wait for it.
    queue.Forget(&gone);
    feeder.join();
    gate.Open();
    ASSERT_TRUE(queue.WaitIdle(10000));
}

}  // namespace
