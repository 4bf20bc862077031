// A write or sync that fails inside the store, at every point of a short run: the store
// says so at once and stays failed, and the next start reads back everything it had
// committed, once, and of the operation that failed either all or nothing.

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fs/posixfs.h"
#include "platform/store/faultvfs.h"
#include "store/stationstore.h"
#include "tests/support/tempfolder.h"

namespace {

// What the run had committed by the results it was given.
struct Committed {
    std::set<std::string> waiting;  // call ids
    std::set<std::string> done;
    int64_t acks = 0;
    int64_t logRows = 0;
    // The operation that failed: the call ids it appended or marked, rows it logged.
    std::vector<std::string> failedAppend;
    std::string failedDone;
    int64_t failedAcks = 0;
    int64_t failedLogRows = 0;
    bool failed = false;
    std::string failure;
};

constexpr int kRounds = 6;
constexpr int kBatch = 5;

// The run: batches of commands decided, handed over and delivered, an acknowledgement
// kept and page log rows, round by round, until the first failure.
void RunStation(CStationStore& store, Committed& committed) {
    for (int round = 0; round < kRounds && !committed.failed; ++round) {
        std::vector<StoredCommand> batch;
        for (int i = 0; i < kBatch; ++i) {
            StoredCommand command;
            command.callId = ":" + std::to_string(round * kBatch + i);
            command.text = "[send2(\"Meier\",\"Pumpe " + command.callId + "\",\"\",0)]";
            command.queuedAt = round;
            batch.push_back(command);
        }
        StoreResult result = store.AppendBatch(batch);
        if (!result.ok) {
            for (const StoredCommand& command : batch)
                committed.failedAppend.push_back(command.callId);
            committed.failed = true;
            committed.failure = result.text;
            break;
        }
        for (const StoredCommand& command : batch) committed.waiting.insert(command.callId);

        std::vector<StoredCommand> waiting;
        result = store.ReadWaiting(0, 2, waiting);
        if (result.ok && !waiting.empty()) result = store.MarkHandedOver(waiting[0].id);
        if (result.ok && !waiting.empty()) {
            result = waiting.size() > 1 ? store.MarkDoneAndHandOver(waiting[0].id, waiting[1].id)
                                        : store.MarkDone(waiting[0].id);
            if (!result.ok) {
                // Done or not: either may have reached the file.
                committed.failedDone = waiting[0].callId;
                committed.waiting.erase(waiting[0].callId);
            } else {
                committed.waiting.erase(waiting[0].callId);
                committed.done.insert(waiting[0].callId);
            }
        }
        if (!result.ok) {
            committed.failed = true;
            committed.failure = result.text;
            break;
        }

        KeptAck ack;
        ack.messageNumber = round;
        ack.callId = ":" + std::to_string(round);
        result = store.Keep(ack);
        if (!result.ok) {
            committed.failedAcks = 1;
            committed.failed = true;
            committed.failure = result.text;
            break;
        }
        ++committed.acks;

        std::vector<PageLogEntry> rows(3);
        for (PageLogEntry& row : rows) row.messageNumber = round;
        result = store.Write(rows);
        if (!result.ok) {
            committed.failedLogRows = 3;
            committed.failed = true;
            committed.failure = result.text;
            break;
        }
        committed.logRows += 3;
    }
}

// Reads the files back as the next start does and compares them with what was committed.
void Check(const std::string& path, const Committed& committed) {
    CPosixFs files;
    std::unique_ptr<CStationStore> store;
    const StoreOpenResult opened = CStationStore::Open(files, path, "", store);
    ASSERT_TRUE(opened.usable) << opened.text;
    ASSERT_EQ(opened.text, "");
    std::vector<StoredCommand> waiting;
    ASSERT_TRUE(store->ReadWaiting(0, 10000, waiting).ok);
    std::multiset<std::string> read;
    for (const StoredCommand& command : waiting) read.insert(command.callId);
    for (const std::string& id : read) EXPECT_EQ(read.count(id), 1u) << id << " doubled";
    for (const std::string& id : committed.waiting) EXPECT_EQ(read.count(id), 1u) << id << " lost";
    for (const std::string& id : committed.done)
        EXPECT_EQ(read.count(id), 0u) << id << " done, read again";
    size_t ofFailed = 0;
    for (const std::string& id : committed.failedAppend) ofFailed += read.count(id);
    EXPECT_TRUE(ofFailed == 0 || ofFailed == committed.failedAppend.size())
        << "a batch only in part: " << ofFailed;
    const size_t expected = committed.waiting.size() + ofFailed +
                            (committed.failedDone.empty() ? 0 : read.count(committed.failedDone));
    EXPECT_EQ(read.size(), expected);

    std::vector<KeptAck> acks;
    ASSERT_TRUE(store->ReadKept(acks).ok);
    const int64_t ackCount = static_cast<int64_t>(acks.size());
    EXPECT_TRUE(ackCount == committed.acks || ackCount == committed.acks + committed.failedAcks)
        << ackCount;
    PageLogQuery all;
    all.limit = 10000;
    std::vector<PageLogEntry> rows;
    ASSERT_TRUE(store->Query(all, rows).ok);
    const int64_t rowCount = static_cast<int64_t>(rows.size());
    EXPECT_TRUE(rowCount == committed.logRows ||
                rowCount == committed.logRows + committed.failedLogRows)
        << rowCount;
}

struct FaultCase {
    const char* name;
    FaultKind kind;
    bool sticky;
};

TEST(StoreFaults, AFailingWriteOrSyncAtEveryPointLosesAndDoublesNothingCommitted) {
    const FaultCase cases[] = {
        {"the disk fills up", FaultKind::kWrite, true},
        {"one write fails", FaultKind::kWrite, false},
        {"one sync fails", FaultKind::kSync, false},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        int reported = 0;
        for (uint64_t n = 1; n < 1000; ++n) {
            SCOPED_TRACE("operation " + std::to_string(n));
            TempFolder folder("morlec-store-fault");
            const std::string path = folder.File("morlec.db");
            Committed committed;
            uint64_t failures = 0;
            {
                CFaultVfs vfs;
                CPosixFs files;
                std::unique_ptr<CStationStore> store;
                const StoreOpenResult opened = CStationStore::Open(files, path, vfs.Name(), store);
                ASSERT_TRUE(opened.usable) << opened.text;
                vfs.FailAt(c.kind, n, c.sticky);
                RunStation(*store, committed);
                failures = vfs.Failures();
                if (committed.failed) {
                    ++reported;
                    EXPECT_GT(failures, 0u);
                    EXPECT_NE(committed.failure.find("the store failed"), std::string::npos)
                        << committed.failure;
                    // Failed once, failed for good: nothing more is taken. What waits is still
                    // read, so that the outbox pages it from memory, and it is what was
                    // committed and not done.
                    std::vector<StoredCommand> batch(1);
                    EXPECT_FALSE(store->AppendBatch(batch).ok);
                    std::vector<StoredCommand> waiting;
                    if (store->ReadWaiting(0, 100000, waiting).ok) {
                        for (const StoredCommand& one : waiting) {
                            const bool known =
                                committed.waiting.count(one.callId) != 0 ||
                                one.callId == committed.failedDone ||
                                std::find(committed.failedAppend.begin(),
                                          committed.failedAppend.end(),
                                          one.callId) != committed.failedAppend.end();
                            EXPECT_TRUE(known) << one.callId;
                            EXPECT_EQ(committed.done.count(one.callId), 0u) << one.callId;
                        }
                    }
                }
            }
            Check(path, committed);
            if (testing::Test::HasFatalFailure()) return;
            // Past the run's last write or sync nothing fails any more: every point was hit.
            if (failures == 0 && !committed.failed) break;
        }
        EXPECT_GT(reported, 10);
    }
}

}  // namespace
