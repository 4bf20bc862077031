#include <atomic>
#include <chrono>
#include <condition_variable>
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
#include "tests/support/forwardingoutboxstore.h"
#include "tests/support/pollutil.h"
#include "store/stationstore.h"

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

// The store's table is empty for a moment while the sender marks its only command done; a
// command decided then must get an id of its own, be delivered and leave nothing behind.
class AppendsWhileMarkingDone : public CForwardingOutboxStore {
public:
    AppendsWhileMarkingDone(IOutboxStore& store, CPagerOutbox& outbox)
        : CForwardingOutboxStore(&store), m_outbox(outbox) {}
    StoreResult MarkDone(int64_t id) override {
        StoreResult result = m_store->MarkDone(id);
        if (m_bOnce) {
            m_bOnce = false;
            // The next alarm is decided now and committed before the sender goes on.
            m_outbox.Append({PagerCommandKind::kSend2, ":2",
                             "[send2(\"Meier\",\"M2\",\"\",0,\"Morlec\",\":2\",)]"});
            PollUntil([&] {
                int64_t waiting = 0;
                return m_store->CountWaiting(waiting).ok && waiting == 1;
            });
        }
        return result;
    }

private:
    CPagerOutbox& m_outbox;
    bool m_bOnce = true;
};

TEST(OutboxThreads, ACommandCommittedWhileTheOneBeforeIsMarkedDoneIsSentOnce) {
    std::unique_ptr<CStationStore> db;
    ASSERT_TRUE(CStationStore::OpenMemory(db).usable);
    FakePagerLinks owner;
    CSystemClock clock;
    std::mutex mutex;
    std::vector<std::string> taken;
    CPagerOutbox outbox(
        owner,
        [&](const std::string& text, bool&) {
            std::lock_guard lock(mutex);
            taken.push_back(text);
            return std::string("OK");
        },
        clock);
    AppendsWhileMarkingDone store(*db, outbox);
    outbox.OpenStore(store);
    outbox.Start();
    outbox.Append(
        {PagerCommandKind::kSend2, ":1", "[send2(\"Meier\",\"M1\",\"\",0,\"Morlec\",\":1\",)]"});
    EXPECT_TRUE(PollUntil([&] {
        std::lock_guard lock(mutex);
        return taken.size() >= 2;
    }));
    EXPECT_TRUE(outbox.WaitDrained(10000));
    outbox.Stop();
    outbox.Join();
    std::lock_guard lock(mutex);
    EXPECT_EQ(taken.size(), 2u);
    int64_t waiting = -1;
    ASSERT_TRUE(db->CountWaiting(waiting).ok);
    EXPECT_EQ(waiting, 0);
}

// A store that holds its first commit until the test lets it go, as a slow disk would
// during a storm.
class HeldStore : public CForwardingOutboxStore {
public:
    explicit HeldStore(IOutboxStore& store) : CForwardingOutboxStore(&store) {}
    StoreResult AppendBatch(std::vector<StoredCommand>& commands) override {
        std::unique_lock lock(m_mutex);
        ++m_entered;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_released; });
        lock.unlock();
        return m_store->AppendBatch(commands);
    }
    bool WaitEntered() {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_entered > 0; });
    }
    void Release() {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_entered = 0;
    bool m_released = false;
};

// A storm of decisions while the committer is held: beyond its bound the next decision waits
// for room instead of being refused, and every one is delivered once the disk goes on.
TEST(OutboxThreads, DecisionsBeyondTheCommittersBoundWaitAndNoneIsRefused) {
    std::unique_ptr<CStationStore> db;
    ASSERT_TRUE(CStationStore::OpenMemory(db).usable);
    FakePagerLinks owner;
    CSystemClock clock;
    std::atomic<size_t> delivered{0};
    CPagerOutbox outbox(
        owner,
        [&](const std::string&, bool&) {
            ++delivered;
            return std::string("OK");
        },
        clock);
    HeldStore store(*db);
    outbox.OpenStore(store);
    outbox.Start();
    const size_t total = CPagerOutbox::kMaxIncoming + 2000;
    std::atomic<size_t> appended{0};
    std::atomic<size_t> refused{0};
    std::thread storm([&] {
        for (size_t i = 0; i < total; ++i) {
            const std::string id = ":" + std::to_string(i);
            if (outbox.Append({PagerCommandKind::kSignCid, id, "[SignCid(" + id + ")]"})) {
                ++appended;
            } else {
                ++refused;
            }
        }
    });
    ASSERT_TRUE(store.WaitEntered());
    // The first commit holds; the storm stops at the bound and waits.
    EXPECT_TRUE(PollUntil([&] { return appended >= CPagerOutbox::kMaxIncoming; }));
    EXPECT_LT(appended.load(), total);
    store.Release();
    storm.join();
    EXPECT_EQ(refused.load(), 0u);
    EXPECT_TRUE(outbox.WaitDrained(60000));
    EXPECT_EQ(delivered.load(), total);
    outbox.Stop();
    outbox.Join();
}

}  // namespace
