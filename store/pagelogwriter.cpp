#include "store/pagelogwriter.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <utility>

#include "lib/utils/utils.h"

namespace {

// The diagnostics line of a fault: its step, its reason, the message and what Tavrix or
// WinCC said about it.
std::string FaultLine(const PageLogEntry& entry) {
    std::string line = std::string("Morlec: Page log: ") + PageStepName(entry.step);
    if (entry.reason != NotForwardedReason::kNone)
        line += std::string(" (") + NotForwardedReasonName(entry.reason) + ")";
    line += UtilsFormatText(", message %lld", static_cast<long long>(entry.messageNumber));
    if (!entry.callId.empty()) line += ", call " + entry.callId;
    if (!entry.recipient.empty()) line += ", recipient " + entry.recipient;
    if (entry.code != 0)
        line += UtilsFormatText(", code %08llX",
                                static_cast<unsigned long long>(entry.code) & 0xFFFFFFFFULL);
    if (!entry.detail.empty()) line += ": " + entry.detail;
    if (line.back() != '\n') line += '\n';
    return line;
}

}  // namespace

CPageLogWriter::CPageLogWriter(IPageLog& log, IDiagnostics& diagnostics,
                               std::function<int64_t()> now)
    : m_log(log), m_diagnostics(diagnostics), m_now(std::move(now)) {}

CPageLogWriter::~CPageLogWriter() {
    Stop();
    Join();
}

void CPageLogWriter::Start() {
    CStopGate::Pass pass(m_gate);
    if (!pass) return;
    std::lock_guard lock(m_mutex);
    // Checked again under the lock: a Stop that came meanwhile must not be undone.
    if (m_bThreadRuns || m_thread.joinable() || m_gate.IsStopped()) return;
    m_bThreadRuns = true;
    m_thread = std::thread([this] { Run(); });
}

void CPageLogWriter::Stop() {
    if (!m_gate.Stop()) return;
    // The thread goes on writing until Join; it is woken so that it does not gather longer.
    // The lock is taken once so that a thread about to wait cannot miss the wake.
    { std::lock_guard lock(m_mutex); }
    m_wake.notify_all();
}

void CPageLogWriter::Join() {
    m_gate.Join();
    if (!m_gate.IsStopped()) return;
    {
        // Every Record that passed the gate has left it: what is queued now is all there is.
        std::lock_guard lock(m_mutex);
        m_bEnding = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        if (m_thread.get_id() == std::this_thread::get_id()) return;
        m_thread.join();
    }
    while (WriteOneBatch()) {
    }
    std::vector<std::string> lines;
    {
        std::lock_guard lock(m_mutex);
        EndStretch(true, lines);
    }
    Write(lines);
}

void CPageLogWriter::Record(PageLogEntry entry) {
    CStopGate::Pass pass(m_gate);
    if (!pass) return;
    if (entry.at == 0 && m_now) entry.at = m_now();
    const bool fault = PageLogIsFault(entry);
    if (fault) ++m_unseenFaults;
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_queue.size() >= m_maxQueued) {
            if (m_stretch.rows == 0) {
                m_stretch.firstAt = entry.at;
                m_stretch.firstMessage = entry.messageNumber;
            }
            ++m_stretch.rows;
            if (fault) ++m_stretch.faults;
            m_stretch.lastMessage = entry.messageNumber;
            ++m_dropped;
            return;
        }
        m_queue.push_back(std::move(entry));
        ++m_taken;
        // The thread waits for the first row of a batch, and gathers until a batch is full.
        wake = m_queue.size() == 1 || m_queue.size() == kMaxBatch;
    }
    if (wake) m_wake.notify_all();
}

bool CPageLogWriter::WaitWritten(uint32_t timeoutMs) {
    std::unique_lock lock(m_mutex);
    const uint64_t target = m_taken;
    if (!m_bThreadRuns) {
        lock.unlock();
        while (WriteOneBatch()) {
        }
        lock.lock();
        return m_done >= target;
    }
    m_flushUpTo = std::max(m_flushUpTo, target);
    m_wake.notify_all();
    return m_written.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_done >= target; });
}

size_t CPageLogWriter::UnseenFaults() const {
    return m_unseenFaults.load();
}

void CPageLogWriter::MarkFaultsSeen() {
    m_unseenFaults = 0;
}

size_t CPageLogWriter::DroppedRows() const {
    return m_dropped.load();
}

bool CPageLogWriter::WriteFailed() const {
    return m_bFailed.load();
}

void CPageLogWriter::SetMaxQueued(size_t rows) {
    std::lock_guard lock(m_mutex);
    m_maxQueued = rows;
}

void CPageLogWriter::Run() {
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            if (!WaitForBatch(lock)) {
                m_bThreadRuns = false;
                return;
            }
        }
        WriteOneBatch();
    }
}

bool CPageLogWriter::WaitForBatch(std::unique_lock<std::mutex>& lock) {
    m_wake.wait(lock, [this] { return !m_queue.empty() || m_bEnding; });
    if (m_queue.empty()) return false;
    // Rows that come within the gathering time share the first one's transaction; a full
    // batch, a waiter, a stop or the end do not wait for it.
    const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGatherMs);
    m_wake.wait_until(lock, due, [this] {
        return m_queue.size() >= kMaxBatch || m_flushUpTo > m_done || m_bEnding ||
               m_gate.IsStopped();
    });
    return true;
}

void CPageLogWriter::EndStretch(bool always, std::vector<std::string>& lines) {
    if (m_stretch.rows == 0) return;
    // A stretch ends once the queue has room for a good share of rows again, so that a
    // queue that stays full is named once and not at every batch.
    if (!always && m_queue.size() > m_maxQueued / 2) return;
    lines.push_back(UtilsFormatText(
        "Morlec: Page log: %zu rows dropped, the queue of %zu rows was full (messages %lld to "
        "%lld, the first at %lld ms, %zu faults among them)\n",
        m_stretch.rows, m_maxQueued, static_cast<long long>(m_stretch.firstMessage),
        static_cast<long long>(m_stretch.lastMessage), static_cast<long long>(m_stretch.firstAt),
        m_stretch.faults));
    m_stretch = {};
}

bool CPageLogWriter::WriteOneBatch() {
    std::lock_guard writing(m_writeMutex);
    std::vector<PageLogEntry> batch;
    std::vector<std::string> lines;
    {
        std::lock_guard lock(m_mutex);
        if (m_queue.empty()) return false;
        const size_t count = std::min(m_queue.size(), kMaxBatch);
        batch.reserve(count);
        std::move(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(count),
                  std::back_inserter(batch));
        m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(count));
        EndStretch(false, lines);
    }
    for (const PageLogEntry& entry : batch) {
        if (PageLogIsFault(entry)) lines.push_back(FaultLine(entry));
    }
    // A store that failed stays failed: the rows are not offered to it again, while their
    // faults are still said and counted.
    if (!m_bFailed) {
        const StoreResult result = m_log.Write(batch);
        if (!result.ok) {
            m_bFailed = true;
            lines.push_back("Morlec: Page log: rows not written (" + result.text +
                            "); from now on faults are counted in memory only\n");
        }
    }
    Write(lines);
    {
        std::lock_guard lock(m_mutex);
        m_done += batch.size();
    }
    m_written.notify_all();
    return true;
}

void CPageLogWriter::Write(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) m_diagnostics.WriteAlways(line);
}
