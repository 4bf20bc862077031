#pragma once

// Keeps the page log within its limits, off the alarm path: a thread of its own removes the
// rows older than the age limit or beyond the size limit in small steps, with a short pause
// between steps while rows go, so that a writer of the log never waits long for the store;
// then it waits for the next pass. The first pass runs at once when the thread starts, so a
// station that was off for weeks is brought back within its limits soon after its start.
//
// Threads: Start, Stop, Join and RunPass from any thread; the passes run on the pruner's own
// thread, or on the caller's with RunPass while no thread was started.
//
// A store that fails ends the pass with one line through report (when given), once until a
// pass succeeds again; the next pass tries again.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "lib/utils/stopgate.h"
#include "store/pagelog.h"

class CPageLogPruner {
public:
    // Milliseconds since 1970 (UTC): the wall clock the rows' times are read against.
    using WallClock = std::function<int64_t()>;
    // Writes one line about a pass that failed (the diagnostics, in the station).
    using Report = std::function<void(const std::string& line)>;

    struct Timings {
        // Between two steps of a pass while the last one removed rows.
        std::chrono::milliseconds stepPause{20};
        // From the end of one pass to the start of the next.
        std::chrono::milliseconds passInterval{std::chrono::minutes(10)};
    };

    // What one pass did.
    struct Pass {
        int64_t removed = 0;   // rows removed
        int steps = 0;         // steps taken, the last one included
        bool ok = true;        // false: a step failed, text says why
        bool stopped = false;  // Stop came during the pass
        std::string text;
    };

    // log, and whatever report writes to, must outlive the pruner.
    CPageLogPruner(IPageLog& log, const PruneLimits& limits, WallClock now, Timings timings,
                   Report report = {});
    // Stops and joins.
    ~CPageLogPruner();
    CPageLogPruner(const CPageLogPruner&) = delete;
    CPageLogPruner& operator=(const CPageLogPruner&) = delete;

    // Starts the thread; nothing once Stop has begun or while it runs.
    void Start();
    // Ends the pass at its next step and wakes the thread from its wait; any thread.
    void Stop();
    // Waits until the thread has ended; after Stop.
    void Join();

    // One whole pass on the caller's thread: steps until a step removes nothing, with the
    // pause between steps. Refused (stopped) once Stop has begun.
    Pass RunPass();

    // The limits the passes apply.
    const PruneLimits& Limits() const { return m_limits; }

private:
    void Run();
    // Waits the time unless Stop comes; false once stopped.
    bool Pause(std::chrono::milliseconds time);
    Pass RunPassLocked();

    IPageLog& m_log;
    const PruneLimits m_limits;
    const WallClock m_now;
    const Timings m_timings;
    const Report m_report;
    CStopGate m_gate;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_bStop = false;      // guarded by m_mutex
    std::mutex m_passMutex;    // one pass at a time
    bool m_bReported = false;  // guarded by m_passMutex: the failure was told
    std::thread m_thread;      // guarded by m_mutex until joined
};
