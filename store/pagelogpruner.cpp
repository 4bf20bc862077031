#include "store/pagelogpruner.h"

#include <utility>

CPageLogPruner::CPageLogPruner(IPageLog& log, const PruneLimits& limits, WallClock now,
                               Timings timings, Report report)
    : m_log(log),
      m_limits(limits),
      m_now(std::move(now)),
      m_timings(timings),
      m_report(std::move(report)) {}

CPageLogPruner::~CPageLogPruner() {
    Stop();
    Join();
}

void CPageLogPruner::Start() {
    CStopGate::Pass pass(m_gate);
    if (!pass) return;
    std::lock_guard lock(m_mutex);
    // Checked again under the lock: a Stop that came meanwhile must not be undone.
    if (m_thread.joinable() || m_gate.IsStopped()) return;
    m_thread = std::thread([this] { Run(); });
}

void CPageLogPruner::Stop() {
    if (!m_gate.Stop()) return;
    {
        // Under the lock, so a thread that is about to wait sees it.
        std::lock_guard lock(m_mutex);
        m_bStop = true;
    }
    m_wake.notify_all();
}

void CPageLogPruner::Join() {
    m_gate.Join();
    if (!m_gate.IsStopped()) return;
    std::thread thread;
    {
        std::lock_guard lock(m_mutex);
        thread = std::move(m_thread);
    }
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) thread.join();
}

CPageLogPruner::Pass CPageLogPruner::RunPass() {
    CStopGate::Pass pass(m_gate);
    if (!pass) {
        Pass refused;
        refused.stopped = true;
        return refused;
    }
    return RunPassLocked();
}

CPageLogPruner::Pass CPageLogPruner::RunPassLocked() {
    std::lock_guard passLock(m_passMutex);
    Pass pass;
    for (;;) {
        int64_t removed = 0;
        // The clock is read at each step, so a long pass never removes by a stale time.
        const StoreResult result = m_log.PruneStep(m_now(), m_limits, removed);
        ++pass.steps;
        if (!result.ok) {
            pass.ok = false;
            pass.text = result.text;
            break;
        }
        pass.removed += removed;
        if (removed == 0) break;
        // Rows went: the writers get the store for a moment before the next step.
        if (!Pause(m_timings.stepPause)) {
            pass.stopped = true;
            break;
        }
    }
    if (!pass.ok) {
        // A store that fails fails every step: one line, not one every pass.
        if (!m_bReported && m_report) {
            m_report("Morlec: the page log could not be pruned: " + pass.text + "\n");
        }
        m_bReported = true;
    } else {
        m_bReported = false;
    }
    return pass;
}

void CPageLogPruner::Run() {
    for (;;) {
        {
            CStopGate::Pass pass(m_gate);
            if (!pass) return;
            if (RunPassLocked().stopped) return;
        }
        if (!Pause(m_timings.passInterval)) return;
    }
}

bool CPageLogPruner::Pause(std::chrono::milliseconds time) {
    std::unique_lock lock(m_mutex);
    if (time.count() > 0) m_wake.wait_for(lock, time, [this] { return m_bStop; });
    return !m_bStop;
}
