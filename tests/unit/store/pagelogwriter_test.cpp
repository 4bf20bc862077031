// The page log writer: rows queued on the alarm path, committed by a thread of its own in
// few transactions, stamped, bounded, with their faults said and counted (ThreadSanitizer
// runs this binary).

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "store/pagelogwriter.h"
#include "store/stationstore.h"

namespace {

using Lines = std::vector<std::string>;

// An upper limit for the waits, not a pause: they return as soon as their condition holds, and a
// writer that hangs fails the test instead of blocking it for good.
constexpr uint32_t kDeadlineMs = 30000;

// A page log that keeps every batch it is given, can hold a write until the test lets it
// go, and can fail like a store that cannot write any more.
class FakePageLog : public IPageLog {
public:
    StoreResult Write(std::vector<PageLogEntry>& entries) override {
        std::unique_lock lock(m_mutex);
        // Counted before the hold and before the failure, so a test can see a write that is still
        // held, and a failed one counts as well.
        ++m_writesEntered;
        m_entered.notify_all();
        m_release.wait(lock, [this] { return !m_bHold; });
        // A failed write keeps no batch and gives no ids. The flag is read after the hold, so Fail
        // also reaches a write that is being held.
        if (m_bFail) return StoreResult::Failed("disk I/O error");
        for (PageLogEntry& entry : entries) entry.id = ++m_lastId;
        m_batches.push_back(entries);
        return {};
    }
    StoreResult Query(const PageLogQuery&, std::vector<PageLogEntry>& page) override {
        page.clear();
        return {};
    }
    StoreResult PruneStep(int64_t, const PruneLimits&, int64_t& removed) override {
        removed = 0;
        return {};
    }

    // Stops writes that come in from now on. Set it before the row is recorded, or the write may
    // already be through.
    void Hold() {
        std::lock_guard lock(m_mutex);
        m_bHold = true;
    }
    void Release() {
        {
            std::lock_guard lock(m_mutex);
            m_bHold = false;
        }
        m_release.notify_all();
    }
    // Waits until a write has begun (and is held, when Hold was called).
    bool WaitEntered(int writes) {
        std::unique_lock lock(m_mutex);
        return m_entered.wait_for(lock, std::chrono::milliseconds(kDeadlineMs),
                                  [&] { return m_writesEntered >= writes; });
    }
    void Fail() {
        std::lock_guard lock(m_mutex);
        m_bFail = true;
    }
    int WritesEntered() const {
        std::lock_guard lock(m_mutex);
        return m_writesEntered;
    }
    std::vector<std::vector<PageLogEntry>> Batches() const {
        std::lock_guard lock(m_mutex);
        return m_batches;
    }
    std::vector<PageLogEntry> Rows() const {
        std::vector<PageLogEntry> rows;
        // Batches takes the lock and returns a copy. Rows must not lock as well, since the mutex
        // is not recursive.
        for (const auto& batch : Batches()) rows.insert(rows.end(), batch.begin(), batch.end());
        return rows;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_entered;
    std::condition_variable m_release;
    bool m_bHold = false;
    bool m_bFail = false;
    int m_writesEntered = 0;
    int64_t m_lastId = 0;
    std::vector<std::vector<PageLogEntry>> m_batches;
};

// Collects the diagnostics lines. The writer may speak from its own thread while the test reads,
// hence the lock.
class Lineout : public IDiagnostics {
public:
    bool IsDiagnosticsOn() override { return true; }
    void WriteDiagnostics(const std::string& text) override {
        std::lock_guard lock(m_mutex);
        m_lines.push_back(text);
    }
    // Hands over the lines and leaves none behind, so each call shows just what was said since the
    // one before.
    Lines Take() {
        std::lock_guard lock(m_mutex);
        Lines lines;
        lines.swap(m_lines);
        return lines;
    }

private:
    std::mutex m_mutex;
    Lines m_lines;
};

// Leaves the time unset, so the writer stamps the row. The project name holds the single byte E4,
// which is not valid UTF-8.
PageLogEntry Row(int64_t number, PageStep step = PageStep::kCame) {
    PageLogEntry row;
    row.step = step;
    row.messageNumber = number;
    row.project = "Kl\xE4ranlage";
    row.text = "Pumpe " + std::to_string(number);
    return row;
}

PageLogEntry NotForwarded(int64_t number, NotForwardedReason reason) {
    PageLogEntry row = Row(number, PageStep::kNotForwarded);
    row.reason = reason;
    return row;
}

std::vector<int64_t> Numbers(const std::vector<PageLogEntry>& rows) {
    std::vector<int64_t> numbers;
    for (const PageLogEntry& row : rows) numbers.push_back(row.messageNumber);
    return numbers;
}

// Half open: Range(0, 3) gives 0, 1, 2.
std::vector<int64_t> Range(int64_t from, int64_t to) {
    std::vector<int64_t> numbers;
    for (int64_t n = from; n < to; ++n) numbers.push_back(n);
    return numbers;
}

class WriterTest : public ::testing::Test {
protected:
    FakePageLog m_log;
    Lineout m_lines;
    // Atomic because the clock may be read on another thread while a test moves it.
    std::atomic<int64_t> m_now{1'700'000'000'000};
    // Declared last and so destroyed first, while the log, the lines and the clock it refers to
    // still exist. It is not started here; a test that needs the thread calls Start itself.
    CPageLogWriter m_writer{m_log, m_lines, [this] { return m_now.load(); }};
};

// While one write holds the store, the rows that come meanwhile wait and go together:
// thousands of rows cost a handful of transactions, each at most a batch, all in order.
TEST_F(WriterTest, RowsThatComeDuringAWriteShareTheNextTransactions) {
    struct Case {
        const char* name;
        int rows;  // after the first, during the held write
        std::vector<size_t> laterBatches;
    } const cases[] = {
        {"one batch",
         static_cast<int>(CPageLogWriter::kMaxBatch) - 1,
         {CPageLogWriter::kMaxBatch - 1}},
        {"a batch exactly",
         static_cast<int>(CPageLogWriter::kMaxBatch),
         {CPageLogWriter::kMaxBatch}},
        {"more than two batches",
         static_cast<int>(2 * CPageLogWriter::kMaxBatch + 100),
         {CPageLogWriter::kMaxBatch, CPageLogWriter::kMaxBatch, 100}},
    };
    // Each case has a log and a writer of its own, so batches and write counts start at zero; only
    // the diagnostics are shared, and they must stay empty over all cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePageLog log;
        CPageLogWriter writer(log, m_lines, [this] { return m_now.load(); });
        writer.Start();
        log.Hold();
        writer.Record(Row(0));
        // Row 0 must be inside its write before more rows come. Otherwise later rows could join
        // the first batch and the expected sizes would not hold.
        ASSERT_TRUE(log.WaitEntered(1));
        for (int i = 1; i <= c.rows; ++i) writer.Record(Row(i));
        log.Release();
        ASSERT_TRUE(writer.WaitWritten(kDeadlineMs));
        const auto batches = log.Batches();
        ASSERT_EQ(batches.size(), 1 + c.laterBatches.size());
        EXPECT_EQ(batches[0].size(), 1u);
        for (size_t b = 0; b < c.laterBatches.size(); ++b)
            EXPECT_EQ(batches[b + 1].size(), c.laterBatches[b]) << "batch " << b + 1;
        // For the last case this is 0 to 2 * kMaxBatch + 100: nothing lost, doubled or swapped
        // where one batch ends and the next begins.
        EXPECT_EQ(Numbers(log.Rows()), Range(0, c.rows + 1));
        writer.Stop();
        writer.Join();
        // Stop and Join added no write, so an empty queue costs no transaction.
        EXPECT_EQ(log.WritesEntered(), static_cast<int>(batches.size()));
    }
    EXPECT_TRUE(m_lines.Take().empty());
}

TEST_F(WriterTest, RowsWithoutATimeAreStampedWhenRecorded) {
    PageLogEntry unstamped = Row(1);
    PageLogEntry stamped = Row(2);
    stamped.at = 42;
    m_writer.Record(unstamped);
    // The clock moves before anything is written. Row 1 still gets the earlier time, which shows
    // that the stamp is taken in Record and not at the write.
    m_now = 1'700'000'000'500;
    m_writer.Record(stamped);
    m_writer.Record(Row(3));
    ASSERT_TRUE(m_writer.WaitWritten(kDeadlineMs));
    const auto rows = m_log.Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].at, 1'700'000'000'000);
    // A time the caller has set is kept, even one far from the clock's.
    EXPECT_EQ(rows[1].at, 42);
    EXPECT_EQ(rows[2].at, 1'700'000'000'500);
}

// A full queue drops the row, counts it, and names the whole stretch in one line once the
// queue has room again; the rows before the stretch are all written.
TEST_F(WriterTest, AFullQueueDropsRowsAndNamesEachStretchOnce) {
    // The writer is not started, so nothing drains the queue: rows 0 to 9 fill it and rows 10 to
    // 24 find no room.
    m_writer.SetMaxQueued(10);
    for (int i = 0; i < 10; ++i) m_writer.Record(Row(i));
    for (int i = 10; i < 25; ++i) {
        // Rows 10, 15 and 20 are faults, the three that the line below names. They get no lines of
        // their own, because the line for the stretch stands for them.
        m_writer.Record(i % 5 == 0 ? NotForwarded(i, NotForwardedReason::kNoRecipient) : Row(i));
    }
    EXPECT_EQ(m_writer.DroppedRows(), 15u);
    // Dropped faults are still counted for the operator.
    EXPECT_EQ(m_writer.UnseenFaults(), 3u);
    // The stretch is still open while the queue is full, so its length is not known yet and
    // nothing is said.
    EXPECT_TRUE(m_lines.Take().empty());
    ASSERT_TRUE(m_writer.WaitWritten(kDeadlineMs));
    EXPECT_EQ(m_lines.Take(),
              Lines{"Morlec: Page log: 15 rows dropped, the queue of 10 rows was full (messages "
                    "10 to 24, the first at 1700000000000 ms, 3 faults among them)\n"});
    EXPECT_EQ(Numbers(m_log.Rows()), Range(0, 10));

    // A second stretch gets a line of its own, at the end at the latest.
    for (int i = 100; i < 112; ++i) m_writer.Record(Row(i));
    // Twelve rows for ten places drop 110 and 111. The total goes on from 15 to 17, while the line
    // below counts its own stretch only.
    EXPECT_EQ(m_writer.DroppedRows(), 17u);
    m_writer.Stop();
    m_writer.Join();
    EXPECT_EQ(m_lines.Take(),
              Lines{"Morlec: Page log: 2 rows dropped, the queue of 10 rows was full (messages "
                    "110 to 111, the first at 1700000000000 ms, 0 faults among them)\n"});
    EXPECT_EQ(m_log.Rows().size(), 20u);
}

// Every fault is said in the diagnostics, counted until the operator has looked, and the
// ordinary steps and reasons are neither.
TEST_F(WriterTest, FaultsAreSaidAndCountedUntilSeen) {
    struct Case {
        const char* name;
        PageLogEntry row;
        const char* line;  // nullptr: no fault
    };
    PageLogEntry refused = Row(7, PageStep::kRefused);
    refused.callId = "Plant_SRV1:7";
    refused.detail = "ERROR: unknown recipient";
    PageLogEntry ackRefused = Row(8, PageStep::kAckRefused);
    // The literal is unsigned, so the cast keeps it positive, 2147500037. Printed in hexadecimal
    // it reads 80004005, without leading f digits.
    ackRefused.code = static_cast<int64_t>(0x80004005);
    PageLogEntry noRecipient = NotForwarded(9, NotForwardedReason::kNoRecipient);
    noRecipient.callId = "Plant_SRV1:9";
    PageLogEntry full = NotForwarded(10, NotForwardedReason::kOutboxFull);
    full.recipient = "Meier";
    // The detail ends in a line break of its own, yet the expected line ends in just one.
    full.detail = "Morlec: Outbox full, 100000 commands waiting\n";
    const Case cases[] = {
        {"refused by Tavrix", refused,
         "Morlec: Page log: refused, message 7, call Plant_SRV1:7: ERROR: unknown recipient\n"},
        {"acknowledgement refused", ackRefused,
         "Morlec: Page log: acknowledgement refused, message 8, code 80004005\n"},
        {"no recipient", noRecipient,
         "Morlec: Page log: not forwarded (no recipient), message 9, call Plant_SRV1:9\n"},
        {"not in the catalogue", NotForwarded(11, NotForwardedReason::kNotInCatalogue),
         "Morlec: Page log: not forwarded (not in the catalogue), message 11\n"},
        {"outbox full", full,
         "Morlec: Page log: not forwarded (outbox full), message 10, recipient Meier: Morlec: "
         "Outbox full, 100000 commands waiting\n"},
        {"standby", NotForwarded(12, NotForwardedReason::kStandby), nullptr},
        {"not selected", NotForwarded(13, NotForwardedReason::kNotSelected), nullptr},
        {"handling off", NotForwarded(14, NotForwardedReason::kHandlingOff), nullptr},
        {"other instance", NotForwarded(15, NotForwardedReason::kOtherInstance), nullptr},
        {"queued", Row(16, PageStep::kQueued), nullptr},
        {"not reached", Row(17, PageStep::kNotReached), nullptr},
    };
    size_t faults = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_writer.Record(c.row);
        if (c.line) ++faults;
        // Checked before the wait: the fault is counted in Record itself and does not depend on
        // the write.
        EXPECT_EQ(m_writer.UnseenFaults(), faults);
        ASSERT_TRUE(m_writer.WaitWritten(kDeadlineMs));
        // Take empties the list in each round, so a line that came late or twice would show up in
        // the next case.
        EXPECT_EQ(m_lines.Take(), c.line ? Lines{c.line} : Lines{});
    }
    m_writer.MarkFaultsSeen();
    EXPECT_EQ(m_writer.UnseenFaults(), 0u);
    m_writer.Record(cases[0].row);
    EXPECT_EQ(m_writer.UnseenFaults(), 1u);
    ASSERT_TRUE(m_writer.WaitWritten(kDeadlineMs));
    // One row for each case and the repeated one: steps and reasons that are no faults are written
    // all the same.
    EXPECT_EQ(m_log.Rows().size(), std::size(cases) + 1);
}

TEST_F(WriterTest, JoinWritesWhatIsLeftAndStopTakesNoMore) {
    m_writer.Start();
    m_log.Hold();
    m_writer.Record(Row(0));
    ASSERT_TRUE(m_log.WaitEntered(1));
    for (int i = 1; i < 300; ++i) m_writer.Record(Row(i));
    m_writer.Stop();
    // Recorded after Stop, so it is refused, although rows 1 to 299 are still waiting at this
    // moment.
    m_writer.Record(Row(1000));
    // The held write goes on once released; Join waits for it and for the rest.
    std::thread release([this] {
        m_log.WaitEntered(1);
        m_log.Release();
    });
    m_writer.Join();
    release.join();
    EXPECT_EQ(Numbers(m_log.Rows()), Range(0, 300));
    // Joined once, the writer stays stopped.
    m_writer.Start();
    m_writer.Record(Row(1001));
    // With the refused row nothing is waiting, so the call succeeds at once instead of running
    // into the deadline.
    EXPECT_TRUE(m_writer.WaitWritten(kDeadlineMs));
    EXPECT_EQ(m_log.Rows().size(), 300u);
}

TEST_F(WriterTest, AWriterNeverStartedWritesItsRowsAtJoin) {
    const int rows = static_cast<int>(CPageLogWriter::kMaxBatch + 500);
    for (int i = 0; i < rows; ++i) m_writer.Record(Row(i));
    // Recording alone writes nothing as long as the writer has not been started.
    EXPECT_EQ(m_log.WritesEntered(), 0);
    m_writer.Stop();
    m_writer.Join();
    EXPECT_EQ(Numbers(m_log.Rows()), Range(0, rows));
    // The rows left for Join are cut into batches too: one of kMaxBatch and one of 500.
    EXPECT_EQ(m_log.Batches().size(), 2u);
}

// A store that fails is said once; the rows after it are no longer offered, and their
// faults are still said and counted.
TEST_F(WriterTest, AFailedStoreIsSaidOnceAndFaultsAreStillCounted) {
    m_writer.Start();
    m_writer.Record(Row(1));
    ASSERT_TRUE(m_writer.WaitWritten(kDeadlineMs));
    m_log.Fail();
    m_writer.Record(Row(2));
    // True here means that no row is waiting any more, not that the row was stored; WriteFailed
    // tells the difference.
    ASSERT_TRUE(m_writer.WaitWritten(kDeadlineMs));
    EXPECT_TRUE(m_writer.WriteFailed());
    EXPECT_EQ(m_lines.Take(), Lines{"Morlec: Page log: rows not written (disk I/O error); from now "
                                    "on faults are counted in memory only\n"});
    for (int i = 3; i < 6; ++i) {
        m_writer.Record(NotForwarded(i, NotForwardedReason::kNotInCatalogue));
        // Waiting after each row also shows that rows which are not offered to the store do not
        // stay in the queue.
        ASSERT_TRUE(m_writer.WaitWritten(kDeadlineMs));
    }
    EXPECT_EQ(m_writer.UnseenFaults(), 3u);
    EXPECT_EQ(m_lines.Take(),
              (Lines{"Morlec: Page log: not forwarded (not in the catalogue), message 3\n",
                     "Morlec: Page log: not forwarded (not in the catalogue), message 4\n",
                     "Morlec: Page log: not forwarded (not in the catalogue), message 5\n"}));
    // One good write and one failed write. The three faults afterwards never reached the log.
    EXPECT_EQ(m_log.WritesEntered(), 2);
    EXPECT_EQ(Numbers(m_log.Rows()), std::vector<int64_t>{1});
}

TEST(WriterStoreTest, RowsReachTheStoreWithTheirIdsAndFaults) {
    std::unique_ptr<CStationStore> store;
    ASSERT_TRUE(CStationStore::OpenMemory(store).usable);
    Lineout lines;
    // The clock stands still at 5000, so the stamp read back from the store can be checked
    // exactly.
    CPageLogWriter writer(*store, lines, [] { return int64_t{5000}; });
    writer.Start();
    PageLogEntry queued = Row(17, PageStep::kQueued);
    queued.command = "[GoneCid(Plant_SRV1:17)]";
    queued.callId = "Plant_SRV1:17";
    writer.Record(Row(17));
    writer.Record(queued);
    writer.Record(NotForwarded(18, NotForwardedReason::kNoRecipient));
    ASSERT_TRUE(writer.WaitWritten(kDeadlineMs));
    PageLogQuery query;
    std::vector<PageLogEntry> page;
    ASSERT_TRUE(store->Query(query, page).ok);
    ASSERT_EQ(page.size(), 3u);
    // Newest first: 18, then the queued row of 17, then its came row. That is why page[1] is
    // compared with the command and page[2] with the stamp.
    EXPECT_EQ(Numbers(page), (std::vector<int64_t>{18, 17, 17}));
    EXPECT_EQ(page[1].command, queued.command);
    EXPECT_EQ(page[2].at, 5000);
    query.faultsOnly = true;
    ASSERT_TRUE(store->Query(query, page).ok);
    EXPECT_EQ(Numbers(page), std::vector<int64_t>{18});
    writer.Stop();
    writer.Join();
}

// The alarm path records from several threads while the writer writes: every row arrives
// once, each thread's rows in their order.
TEST(WriterThreadsTest, RowsFromSeveralThreadsAllArriveInTheirOrder) {
    FakePageLog log;
    Lineout lines;
    CPageLogWriter writer(log, lines, [] { return int64_t{1}; });
    writer.Start();
    constexpr int kThreads = 4;
    constexpr int kRows = 3000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&writer, t] {
            for (int i = 0; i < kRows; ++i) {
                // Thread t uses the numbers from t * 3000 to t * 3000 + 2999, so a number tells
                // its thread and its place. Every hundredth row is a fault, 30 for each thread.
                writer.Record(i % 100 == 0
                                  ? NotForwarded(t * kRows + i, NotForwardedReason::kOutboxFull)
                                  : Row(t * kRows + i));
                // Waits at rows 0, 1000 and 2000 put callers of WaitWritten beside threads that go
                // on recording.
                if (i % 1000 == 0) writer.WaitWritten(kDeadlineMs);
            }
        });
    }
    // Reads and clears the fault count while others raise it. What is left depends on timing, so
    // the count is not checked, only the lines.
    std::thread looker([&writer] {
        for (int i = 0; i < 100; ++i) {
            writer.UnseenFaults();
            writer.MarkFaultsSeen();
        }
    });
    for (std::thread& thread : threads) thread.join();
    looker.join();
    writer.Stop();
    writer.Join();
    const auto rows = log.Rows();
    ASSERT_EQ(rows.size(), static_cast<size_t>(kThreads * kRows));
    std::vector<int64_t> next(kThreads);
    for (int t = 0; t < kThreads; ++t) next[t] = t * kRows;
    for (const PageLogEntry& row : rows) {
        // Number 7250 belongs to thread 2 and is its row 1250. Each row must be the next one of
        // its thread; with the total above, this proves that every row came exactly once.
        const auto t = static_cast<size_t>(row.messageNumber / kRows);
        ASSERT_EQ(row.messageNumber, next[t]);
        ++next[t];
    }
    // 120 lines, one for each fault. Marking faults as seen clears the count but suppresses no
    // line.
    EXPECT_EQ(lines.Take().size(), static_cast<size_t>(kThreads * kRows / 100));
    EXPECT_EQ(writer.DroppedRows(), 0u);
}

}  // namespace
