// The stop gate every part with a thread stops through: calls after Stop are refused, Join
// waits for the calls inside, but not for a call of its own thread.

#include "lib/utils/stopgate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

TEST(StopGate, CallsPassUntilStopAndNoneAfter) {
    CStopGate gate;
    {
        CStopGate::Pass first(gate);
        EXPECT_TRUE(first);
        CStopGate::Pass nested(gate);
        EXPECT_TRUE(nested);
        EXPECT_EQ(gate.Inside(), 2u);
    }
    EXPECT_EQ(gate.Inside(), 0u);
    EXPECT_FALSE(gate.IsStopped());
    EXPECT_TRUE(gate.Stop());
    EXPECT_FALSE(gate.Stop());
    EXPECT_TRUE(gate.IsStopped());
    CStopGate::Pass late(gate);
    EXPECT_FALSE(late);
    EXPECT_EQ(gate.Inside(), 0u);
    gate.Join();
}

TEST(StopGate, JoinWaitsForTheCallInsideOnAnotherThread) {
    CStopGate gate;
    std::mutex m_mutex;
    std::condition_variable changed;
    bool inside = false;
    bool release = false;
    std::atomic<bool> left{false};
    std::thread caller([&] {
        CStopGate::Pass pass(gate);
        ASSERT_TRUE(pass);
        std::unique_lock lock(m_mutex);
        inside = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
        left = true;
    });
    {
        std::unique_lock lock(m_mutex);
        changed.wait(lock, [&] { return inside; });
    }
    gate.Stop();
    std::thread joiner([&] {
        gate.Join();
        // Join returned: the call has left.
        EXPECT_TRUE(left);
    });
    {
        std::lock_guard lock(m_mutex);
        release = true;
    }
    changed.notify_all();
    caller.join();
    joiner.join();
    EXPECT_EQ(gate.Inside(), 0u);
}

TEST(StopGate, JoinFromWithinACallDoesNotWaitForItself) {
    CStopGate gate;
    CStopGate::Pass pass(gate);
    ASSERT_TRUE(pass);
    gate.Stop();
    gate.Join();
    EXPECT_EQ(gate.Inside(), 1u);
}

}  // namespace
