#pragma once

// The page recorder over the page log: Record only queues the row, and a thread of the
// writer's own commits the queue in batches, one transaction each, so the alarm path never
// waits on the disk and a kill loses at most the rows of the last few tens of milliseconds.
// The queue is bounded; a row beyond it is dropped, and the drops of one stretch are named
// in one diagnostics line once the queue has room again. Every fault among the rows is
// written to the diagnostics as well and counted until the operator has looked, also when
// the store fails and the rows themselves cannot be kept.
//
// Threads: Record, the fault count and WaitWritten from any thread; the writer on a thread
// of its own (Start). Stop it after every part that records: once Stop has begun, Record
// takes no row. Join returns once every row taken before Stop is written.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lib/utils/diagnostics.h"
#include "lib/utils/stopgate.h"
#include "store/pagelog.h"
#include "store/pagerecorder.h"

class CPageLogWriter : public IPageRecorder {
public:
    // Rows the queue holds at most; beyond, a row is dropped.
    static constexpr size_t kMaxQueued = 200000;
    // Rows of one transaction at most, so that one write holds the store only briefly.
    static constexpr size_t kMaxBatch = 500;
    // How long the first row of a batch waits for others to join it before the batch is
    // written: together with the write itself the rows waiting are committed within 20 ms.
    static constexpr uint32_t kGatherMs = 10;

    // log and diagnostics must outlive the writer; now gives the wall clock in milliseconds
    // since 1970 (UTC), with which the writer stamps a row that comes without a time.
    CPageLogWriter(IPageLog& log, IDiagnostics& diagnostics, std::function<int64_t()> now);
    // Stops and joins.
    ~CPageLogWriter() override;
    CPageLogWriter(const CPageLogWriter&) = delete;
    CPageLogWriter& operator=(const CPageLogWriter&) = delete;

    // Starts the writer's thread; nothing once Stop has begun or while it runs.
    void Start();
    // Takes no row from now on and wakes the writer; any thread.
    void Stop();
    // Waits until the writer's thread has written every row taken before Stop and ended.
    // Without a thread (never started), the rows left are written by the calling thread.
    void Join();

    // Stamps the row when it has no time, counts it when it is a fault, and queues it, or
    // drops it when the queue is full. Never waits on the disk.
    void Record(PageLogEntry entry) override;

    // Waits up to timeoutMs (real time) until every row taken so far is written, or dropped
    // for a store that failed; the writer writes at once meanwhile. True when done. Without
    // a thread the caller writes them itself.
    bool WaitWritten(uint32_t timeoutMs);

    // Faults recorded since the operator last looked.
    size_t UnseenFaults() const;
    // The operator has looked: the count starts again from 0.
    void MarkFaultsSeen();
    // Rows dropped so far because the queue was full.
    size_t DroppedRows() const;
    // Whether a write failed: from then on the rows are no longer kept, the faults are
    // still written to the diagnostics and counted.
    bool WriteFailed() const;
    // A smaller queue, for tests.
    void SetMaxQueued(size_t rows);

private:
    // The drops of one stretch of a full queue, named in one line once it ends.
    struct DropStretch {
        size_t rows = 0;
        size_t faults = 0;
        int64_t firstAt = 0;
        int64_t firstMessage = 0;
        int64_t lastMessage = 0;
    };

    void Run();
    // Takes up to kMaxBatch rows from the queue and writes them, with the lines of their
    // faults and of a stretch of drops that ended; the caller holds no lock. False when
    // nothing was waiting.
    bool WriteOneBatch();
    // The line of the stretch of drops, when one is to be named now; under m_mutex.
    void EndStretch(bool always, std::vector<std::string>& lines);
    // The writer's thread waits here until a batch is due: true with rows to write, false
    // when it is to end. The caller holds lock.
    bool WaitForBatch(std::unique_lock<std::mutex>& lock);
    void Write(const std::vector<std::string>& lines);

    IPageLog& m_log;
    IDiagnostics& m_diagnostics;
    const std::function<int64_t()> m_now;
    CStopGate m_gate;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_written;
    // Guarded by m_mutex:
    std::deque<PageLogEntry> m_queue;
    size_t m_maxQueued = kMaxQueued;
    uint64_t m_taken = 0;      // rows queued so far
    uint64_t m_done = 0;       // of them, rows written, or dropped by a failed store
    uint64_t m_flushUpTo = 0;  // a waiter wants the rows up to here written at once
    bool m_bEnding = false;    // Join: the thread writes what is left and ends
    DropStretch m_stretch;
    bool m_bThreadRuns = false;  // from Start until the thread has written the last row
    std::thread m_thread;
    // One batch at a time, so that the rows reach the log in the order they were taken
    // also when a caller writes them in place of the thread.
    std::mutex m_writeMutex;

    std::atomic<size_t> m_unseenFaults{0};
    std::atomic<size_t> m_dropped{0};
    std::atomic<bool> m_bFailed{false};
};
