#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "pager/outbox.h"
#include "platform/clock/systemclock.h"
#include "platform/fs/posixfs.h"
#include "platform/com/com.h"
#include "tests/support/fakepagerlinks.h"

namespace {

// Several notification threads append while the sender delivers and the window thread
// asks for the state; the server goes away for a while in the middle. Every command
// arrives, and the commands of each call in their order.
TEST(OutboxThreads, AppendsFromManyThreadsArriveInOrderPerCall) {
    FakePagerLinks owner;
    CSystemClock clock;
    std::mutex m_mutex;
    std::vector<std::string> taken;
    std::atomic<bool> away{false};
    CPagerOutbox outbox(
        owner,
        [&](const std::string& text, bool&) {
            if (away) throw ComError(RPC_E_SERVER_UNAVAILABLE);
            std::lock_guard lock(m_mutex);
            taken.push_back(text);
            return std::string("OK");
        },
        clock);
    outbox.Start();
    constexpr int kThreads = 4;
    constexpr int kPerThread = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&outbox, t] {
            for (int i = 0; i < kPerThread; ++i) {
                const std::string id = ":" + std::to_string(t);
                const PagerCommandKind kind =
                    i % 2 ? PagerCommandKind::kSignCid : PagerCommandKind::kSend2;
                outbox.Append({kind, id, id + "/" + std::to_string(i)});
            }
        });
    }
    std::thread window([&] {
        for (int i = 0; i < 200; ++i) {
            if (i == 50) away = true;
            if (i == 100) {
                away = false;
                outbox.ServerBack();
            }
            (void)outbox.GetState();
            (void)outbox.Waiting(10);
            std::this_thread::yield();
        }
        away = false;
        outbox.ServerBack();
    });
    for (std::thread& thread : threads) thread.join();
    window.join();
    ASSERT_TRUE(outbox.WaitDrained(20000));
    outbox.Stop();
    outbox.Join();

    std::lock_guard lock(m_mutex);
    ASSERT_EQ(taken.size(), static_cast<size_t>(kThreads * kPerThread));
    std::map<std::string, int> next;
    for (const std::string& text : taken) {
        const size_t slash = text.find('/');
        const std::string id = text.substr(0, slash);
        EXPECT_EQ(std::stoi(text.substr(slash + 1)), next[id]++) << text;
    }
}

}  // namespace
