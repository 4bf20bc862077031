// The store is called from the notification path, the sender, the link and the window
// thread at once: every operation is serialised (ThreadSanitizer runs this binary).

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "store/stationstore.h"

namespace {

// Three threads share one in-memory store: one appends 200 batches of five commands and as many
// page log rows, one drains the commands, one queries and prunes. The sent vector needs no lock,
// as only the sender touches it until the joins.
TEST(StoreThreads, DecidingSendingLoggingAndReadingAtOnceLoseNothing) {
    std::unique_ptr<CStationStore> store;
    ASSERT_TRUE(CStationStore::OpenMemory(store).usable);
    constexpr int kBatches = 200;
    constexpr int kBatch = 5;
    std::atomic<bool> decided{false};
    std::atomic<int> failures{0};
    std::thread notifications([&] {
        for (int b = 0; b < kBatches; ++b) {
            std::vector<StoredCommand> batch(kBatch);
            for (int i = 0; i < kBatch; ++i) batch[i].callId = ":" + std::to_string(b * kBatch + i);
            if (!store->AppendBatch(batch).ok) ++failures;
            std::vector<PageLogEntry> rows(kBatch);
            if (!store->Write(rows).ok) ++failures;
        }
        decided = true;
    });
    std::vector<std::string> sent;
    std::thread sender([&] {
        for (;;) {
            // The flag is read before the store. If it was set by then, every batch was already
            // appended, so an empty answer means that nothing is left. Read after ReadWaiting, it
            // could hide a batch appended in between.
            const bool last = decided;
            std::vector<StoredCommand> waiting;
            if (!store->ReadWaiting(0, 50, waiting).ok) ++failures;
            for (const StoredCommand& command : waiting) {
                if (!store->MarkHandedOver(command.id).ok || !store->MarkDone(command.id).ok) {
                    ++failures;
                }
                sent.push_back(command.callId);
            }
            if (last && waiting.empty()) break;
        }
    });
    std::thread window([&] {
        while (!decided) {
            std::vector<PageLogEntry> page;
            if (!store->Query(PageLogQuery{}, page).ok) ++failures;
            int64_t removed = 0;
            // Pruning with default limits competes for the store but must remove nothing: the
            // count at the end expects all 1000 rows.
            if (!store->PruneStep(0, PruneLimits{}, removed).ok) ++failures;
        }
    });
    notifications.join();
    sender.join();
    window.join();
    EXPECT_EQ(failures, 0);
    ASSERT_EQ(sent.size(), static_cast<size_t>(kBatches * kBatch));
    // Call ids were numbered in append order, so sent[7] must be ":7"; a lost, doubled or
    // reordered command shifts the rest.
    for (size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(sent[i], ":" + std::to_string(i));
    PageLogQuery all;
    all.limit = 100000;
    std::vector<PageLogEntry> rows;
    ASSERT_TRUE(store->Query(all, rows).ok);
    EXPECT_EQ(rows.size(), static_cast<size_t>(kBatches * kBatch));
}

}  // namespace
