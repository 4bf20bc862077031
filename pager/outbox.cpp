#include "pager/outbox.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

#include "lib/utils/utils.h"
#include "pager/tavrixsend.h"
#include "platform/clock/clock.h"
#include "platform/com/com.h"
#include "platform/fs/fs.h"

namespace {

// Once the outbox is empty, a journal beyond this size is started again.
constexpr uint64_t kJournalRestartSize = uint64_t{1} << 20;
// A journal that could not be written is tried again this often while commands wait.
constexpr uint32_t kJournalRetryInterval = 30000;
// Commands appended while the sender delivers go to the journal together: after this many
// deliveries or this many milliseconds, whichever comes first, so one data sync serves many
// of them during a storm and none waits long outside the journal.
constexpr size_t kDeliveriesPerRound = 256;
constexpr uint32_t kRoundMs = 10;

bool Reached(uint32_t now, uint32_t due) {
    return static_cast<int32_t>(now - due) >= 0;
}

std::string CommandName(const PagerCommand& command) {
    return std::string(PagerCommandOperation(command.kind)) + " ID=" + command.cliId;
}

}  // namespace

CPagerOutbox::CPagerOutbox(IDiagnostics& diagnostics, PagerDeliverer deliver, IClock& clock,
                           IFsBackend& files, PagerRetryDelays delays)
    : m_diagnostics(diagnostics),
      m_deliver(std::move(deliver)),
      m_delays(delays),
      m_clock(clock),
      m_files(files) {}

CPagerOutbox::~CPagerOutbox() {
    Stop();
    Join();
}

void CPagerOutbox::OpenJournal(const std::string& path) {
    CStopGate::Pass pass(m_gate);
    if (!pass) return;
    if (m_sender.joinable() || !m_journalPath.empty()) return;
    m_journalPath = path;
    std::vector<COutboxJournal::Entry> left;
    uint64_t torn = 0;
    const int error = m_journal.Open(path, left, torn);
    std::vector<std::string> lines;
    if (torn > 0) {
        lines.push_back(
            UtilsFormatText("Morlec: Outbox: journal %s: damaged end of %llu bytes cut\n",
                            path.c_str(), static_cast<unsigned long long>(torn)));
    }
    if (error != 0) {
        m_bJournalFailed = true;
        m_journalRetryAt = m_clock.TickCount() + kJournalRetryInterval;
        lines.push_back(UtilsFormatText(
            "Morlec: Outbox: journal %s cannot be written (%s), commands kept in memory\n",
            path.c_str(), std::strerror(error)));
    }
    {
        std::lock_guard lock(m_mutex);
        const uint32_t now = m_clock.TickCount();
        for (COutboxJournal::Entry& left1 : left) {
            Entry entry;
            entry.command = std::move(left1.command);
            entry.since = now;
            entry.fromJournal = true;
            m_bytes += entry.command.text.size();
            ++m_count;
            m_waiting.emplace(left1.seq, std::move(entry));
            Index(left1.seq);
            m_nextSeq = std::max(m_nextSeq, left1.seq + 1);
        }
        for (const auto& [seq, entry] : m_incoming) m_nextSeq = std::max(m_nextSeq, seq + 1);
        // Commands appended before the journal was open keep their order behind the left ones.
        std::vector<std::pair<uint64_t, Entry>> incoming = std::move(m_incoming);
        m_incoming.clear();
        for (auto& [seq, entry] : incoming) m_incoming.emplace_back(m_nextSeq++, std::move(entry));
        if (!left.empty()) {
            m_bWaitingReported = true;
            m_sentWhileWaiting = 0;
            m_longestWait = 0;
            lines.push_back(UtilsFormatText(
                "Morlec: Outbox: %zu commands of the last run waiting\n", left.size()));
        }
    }
    Write(lines);
}

void CPagerOutbox::Start() {
    CStopGate::Pass pass(m_gate);
    if (!pass) return;
    std::lock_guard lock(m_mutex);
    // Checked again under the lock: a Stop that came meanwhile must not be undone.
    if (m_sender.joinable() || m_gate.IsStopped()) return;
    m_bStop = false;
    m_bSenderRan = true;
    m_sender = std::thread([this] { Run(); });
}

bool CPagerOutbox::PauseSender() {
    {
        std::lock_guard lock(m_mutex);
        if (!m_sender.joinable()) return false;
        m_bStop = true;
    }
    m_wake.notify_all();
    m_sender.join();
    return true;
}

void CPagerOutbox::MoveJournal(const std::string& path) {
    CStopGate::Pass pass(m_gate);
    if (!pass) return;
    if (m_journalPath.empty() || path == m_journalPath) return;
    const bool running = PauseSender();
    std::vector<std::string> lines;
    std::vector<uint64_t> finished;
    {
        std::lock_guard lock(m_mutex);
        finished.swap(m_done);
    }
    // Recorded in the old file first, so that a move that breaks off sends nothing twice.
    if (!finished.empty()) Journal({}, finished, lines);

    COutboxJournal next(m_files);
    std::vector<COutboxJournal::Entry> left;
    uint64_t torn = 0;
    int error = next.Open(path, left, torn);
    if (torn > 0) {
        lines.push_back(
            UtilsFormatText("Morlec: Outbox: journal %s: damaged end of %llu bytes cut\n",
                            path.c_str(), static_cast<unsigned long long>(torn)));
    }
    std::vector<COutboxJournal::Entry> all;
    size_t waiting = 0;
    {
        std::lock_guard lock(m_mutex);
        // Numbered again: the new file's commands first, then those of this run in their order.
        std::vector<Entry> entries;
        const uint32_t now = m_clock.TickCount();
        for (COutboxJournal::Entry& one : left) {
            Entry entry;
            entry.command = std::move(one.command);
            entry.since = now;
            entry.fromJournal = true;
            m_bytes += entry.command.text.size();
            ++m_count;
            entries.push_back(std::move(entry));
        }
        for (auto& [seq, entry] : m_waiting) entries.push_back(std::move(entry));
        for (auto& [seq, entry] : m_incoming) entries.push_back(std::move(entry));
        m_waiting.clear();
        m_incoming.clear();
        m_byCall.clear();
        m_comesFirst.clear();
        // The head that failed may no longer be the head; the back-off it reached stays.
        m_bRetrying = false;
        uint64_t seq = 1;
        for (Entry& entry : entries) {
            all.push_back({seq, entry.command});
            m_waiting.emplace(seq, std::move(entry));
            Index(seq);
            ++seq;
        }
        m_nextSeq = seq;
        waiting = m_count;
    }
    if (error == 0) error = next.Restart(all);
    const std::string old = m_journalPath;
    m_journalPath = path;
    if (error == 0) {
        m_journal.Close();
        FsRemove(m_files, old);
        m_journal = std::move(next);
        m_bJournalFailed = false;
        lines.push_back(UtilsFormatText(
            "Morlec: Outbox: journal moved to %s, %zu commands waiting\n", path.c_str(), waiting));
    } else {
        // The old file keeps what it held; the rest waits in memory until a journal is written.
        m_journal.Close();
        m_bJournalFailed = true;
        m_journalRetryAt = m_clock.TickCount() + kJournalRetryInterval;
        lines.push_back(UtilsFormatText(
            "Morlec: Outbox: journal %s cannot be written (%s), commands kept in memory\n",
            path.c_str(), std::strerror(error)));
    }
    Write(lines);
    if (running) Start();
}

void CPagerOutbox::Stop() {
    if (!m_gate.Stop()) return;
    {
        // Under the lock, so a sender or a waiter that is about to wait sees it.
        std::lock_guard lock(m_mutex);
        m_bStop = true;
    }
    m_wake.notify_all();
    m_drained.notify_all();
}

void CPagerOutbox::Join() {
    m_gate.Join();
    // The sender ends only once stopped; it cannot wait for its own end.
    if (!m_gate.IsStopped()) return;
    if (m_sender.joinable()) {
        if (m_sender.get_id() == std::this_thread::get_id()) return;
        m_sender.join();
    }
    if (!m_bSenderRan) return;
    m_bSenderRan = false;
    FinishJournal();
}

void CPagerOutbox::FinishJournal() {
    // What came after the sender's last round is written as it would have been, and the
    // finished commands are recorded; an empty journal goes, so a clean end leaves nothing
    // behind. What still waits stays for the next start.
    std::vector<std::string> lines;
    std::vector<std::pair<uint64_t, Entry>> batch;
    std::vector<uint64_t> finished;
    {
        std::lock_guard lock(m_mutex);
        batch.swap(m_incoming);
        finished.swap(m_done);
    }
    if (!batch.empty() || !finished.empty()) Journal(batch, finished, lines);
    bool empty = false;
    {
        std::lock_guard lock(m_mutex);
        for (auto& [seq, entry] : batch) {
            m_waiting.emplace(seq, std::move(entry));
            Index(seq);
        }
        empty = m_count == 0;
    }
    if (empty && m_journal.IsOpen()) {
        m_journal.Close();
        FsRemove(m_files, m_journalPath);
    }
    Write(lines);
}

bool CPagerOutbox::Append(PagerCommand command, std::string* refusal) {
    CStopGate::Pass pass(m_gate);
    std::string refused;
    if (!pass) {
        refused =
            UtilsFormatText("Morlec: Outbox: stopped, refused: %s\n", CommandName(command).c_str());
    }
    if (refused.empty()) {
        std::lock_guard lock(m_mutex);
        if (m_count >= m_maxCommands || m_bytes + command.text.size() > m_maxBytes) {
            refused = UtilsFormatText(
                "Morlec: Outbox: full (%zu commands, %zu bytes waiting), refused: %s\n", m_count,
                m_bytes, CommandName(command).c_str());
        } else {
            Entry entry;
            entry.since = m_clock.TickCount();
            m_bytes += command.text.size();
            ++m_count;
            entry.command = std::move(command);
            m_incoming.emplace_back(m_nextSeq++, std::move(entry));
        }
    }
    if (!refused.empty()) {
        if (refusal) {
            *refusal = std::move(refused);
        } else {
            m_diagnostics.WriteDiagnostics(refused);
        }
        return false;
    }
    m_wake.notify_one();
    return true;
}

void CPagerOutbox::ServerBack() {
    CStopGate::Pass pass(m_gate);
    if (!pass) return;
    {
        std::lock_guard lock(m_mutex);
        if (!m_bRetrying) return;
        m_bServerBack = true;
    }
    m_wake.notify_one();
}

void CPagerOutbox::Run() {
    for (;;) {
        const bool more = PumpRound();
        std::unique_lock lock(m_mutex);
        if (m_bStop) return;
        if (more || !m_incoming.empty()) continue;
        if (m_bRetrying && !m_bServerBack) {
            const int32_t left = static_cast<int32_t>(m_retryDue - m_clock.TickCount());
            if (left > 0) {
                m_wake.wait_for(lock, std::chrono::milliseconds(left),
                                [this] { return m_bStop || m_bServerBack || !m_incoming.empty(); });
            }
        } else if (!m_bRetrying && m_waiting.empty()) {
            m_wake.wait(lock, [this] { return m_bStop || !m_incoming.empty() || m_bServerBack; });
        }
    }
}

bool CPagerOutbox::Pump() {
    CStopGate::Pass pass(m_gate);
    if (!pass) return false;
    return PumpRound();
}

bool CPagerOutbox::PumpRound() {
    std::vector<std::string> lines;
    std::vector<std::pair<uint64_t, Entry>> batch;
    std::vector<uint64_t> done;
    {
        std::lock_guard lock(m_mutex);
        batch.swap(m_incoming);
        done.swap(m_done);
    }
    if (!batch.empty() || !done.empty()) Journal(batch, done, lines);
    bool more = false;
    {
        std::lock_guard lock(m_mutex);
        for (auto& [seq, entry] : batch) {
            m_waiting.emplace(seq, std::move(entry));
            Index(seq);
        }
    }
    const uint32_t roundStart = m_clock.TickCount();
    size_t delivered = 0;
    for (;;) {
        uint64_t seq = 0;
        std::string text;
        PagerCommandKind kind = PagerCommandKind::kSend2;
        {
            std::lock_guard lock(m_mutex);
            if (m_bStop || !PickNext(seq)) break;
            if (m_bRetrying && !m_bServerBack && !RetryDue(m_clock.TickCount())) break;
            m_bServerBack = false;
            const PagerCommand& command = m_waiting.at(seq).command;
            text = command.text;
            kind = command.kind;
        }
        bool handedOver = false;
        std::string answer;
        std::string failure;
        try {
            answer = m_deliver(text, handedOver);
        } catch (const ComError& error) {
            failure = PagerComErrorLine(PagerCommandOperation(kind), error);
            // Only a connection that broke or fell silent after the text went out may have
            // left the command with the server.
            handedOver = handedOver &&
                         (error.Error() == RPC_E_DISCONNECTED || error.Error() == RPC_E_TIMEOUT);
        }
        std::lock_guard lock(m_mutex);
        const uint32_t now = m_clock.TickCount();
        Entry& entry = m_waiting.at(seq);
        if (!failure.empty()) {
            entry.handedOver = entry.handedOver || handedOver;
            Failed(seq, now, failure, lines);
            break;
        }
        if (PagerIsRefusal(answer)) {
            lines.push_back(std::string(PagerCommandOperation(entry.command.kind)) + ": " + answer +
                            ", ID=" + entry.command.cliId + "\n");
        }
        Finished(seq, now, lines);
        ++delivered;
        if (!m_incoming.empty() &&
            (delivered >= kDeliveriesPerRound || now - roundStart >= kRoundMs)) {
            more = true;
            break;
        }
    }
    if (!more) {
        // Going idle: the finished commands are recorded now, so a restart does not send them
        // again. Under load they go with the next batch's sync.
        std::vector<uint64_t> finished;
        {
            std::lock_guard lock(m_mutex);
            finished.swap(m_done);
        }
        if (!finished.empty()) Journal({}, finished, lines);
    }
    KeepJournalSmall(lines);
    Write(lines);
    return more;
}

void CPagerOutbox::Index(uint64_t seq) {
    const Entry& entry = m_waiting.at(seq);
    std::deque<uint64_t>& call = m_byCall[entry.command.cliId];
    call.push_back(seq);
    if (call.size() == 1 && entry.command.kind == PagerCommandKind::kSend2) {
        m_comesFirst.insert(seq);
    }
}

void CPagerOutbox::Remove(uint64_t seq) {
    auto found = m_waiting.find(seq);
    const std::string cliId = found->second.command.cliId;
    m_bytes -= found->second.command.text.size();
    --m_count;
    m_waiting.erase(found);
    m_comesFirst.erase(seq);
    auto call = m_byCall.find(cliId);
    // A command goes only as the first of its call, so it is the front here.
    call->second.pop_front();
    if (call->second.empty()) {
        m_byCall.erase(call);
    } else {
        const uint64_t next = call->second.front();
        if (m_waiting.at(next).command.kind == PagerCommandKind::kSend2) m_comesFirst.insert(next);
    }
}

bool CPagerOutbox::PickNext(uint64_t& seq) const {
    if (m_bRetrying) {
        seq = m_retrySeq;
        return true;
    }
    if (m_waiting.empty()) return false;
    const auto head = m_waiting.begin();
    // The commands a former run left go first, in their order; after them a come that is the
    // first of its call goes ahead of the acknowledgements and gones of other calls.
    if (head->second.fromJournal || m_comesFirst.empty()) {
        seq = head->first;
    } else {
        seq = *m_comesFirst.begin();
    }
    return true;
}

bool CPagerOutbox::RetryDue(uint32_t now) const {
    return Reached(now, m_retryDue);
}

void CPagerOutbox::Finished(uint64_t seq, uint32_t now, std::vector<std::string>& lines) {
    const Entry& entry = m_waiting.at(seq);
    if (entry.handedOver) {
        ++m_doubles;
        lines.push_back(UtilsFormatText(
            "Morlec: Outbox: %s sent again after the connection broke before its answer; "
            "Tavrix may have it twice (%zu so far)\n",
            CommandName(entry.command).c_str(), m_doubles));
    }
    if (m_bWaitingReported) {
        ++m_sentWhileWaiting;
        m_longestWait = std::max(m_longestWait, now - entry.since);
    }
    Remove(seq);
    m_done.push_back(seq);
    m_bRetrying = false;
    m_retryDelay = 0;
    if (m_count == 0) {
        if (m_bWaitingReported) {
            lines.push_back(
                UtilsFormatText("Morlec: Outbox: drained, %zu commands sent, longest wait %u ms\n",
                                m_sentWhileWaiting, m_longestWait));
            m_bWaitingReported = false;
        }
        m_drained.notify_all();
    }
}

void CPagerOutbox::Failed(uint64_t seq, uint32_t now, const std::string& failure,
                          std::vector<std::string>& lines) {
    Entry& entry = m_waiting.at(seq);
    if (!entry.failed) {
        entry.failed = true;
        lines.push_back(failure);
    }
    m_bRetrying = true;
    m_retrySeq = seq;
    m_retryDelay =
        m_retryDelay == 0 ? m_delays.firstMs : std::min(m_retryDelay * 2, m_delays.longestMs);
    m_retryDue = now + m_retryDelay;
    if (!m_bWaitingReported) {
        m_bWaitingReported = true;
        m_sentWhileWaiting = 0;
        m_longestWait = 0;
        lines.push_back(
            UtilsFormatText("Morlec: Outbox: Tavrix not reached, %zu commands waiting\n", m_count));
    }
}

void CPagerOutbox::Journal(const std::vector<std::pair<uint64_t, Entry>>& batch,
                           const std::vector<uint64_t>& done, std::vector<std::string>& lines) {
    if (!m_journal.IsOpen()) return;
    for (const auto& [seq, entry] : batch) m_journal.Add({seq, entry.command});
    for (const uint64_t seq : done) m_journal.Done(seq);
    const int error = m_journal.Commit();
    if (error == 0) return;
    m_bJournalFailed = true;
    m_journalRetryAt = m_clock.TickCount() + kJournalRetryInterval;
    lines.push_back(UtilsFormatText(
        "Morlec: Outbox: journal %s cannot be written (%s), commands kept in memory\n",
        m_journalPath.c_str(), std::strerror(error)));
}

void CPagerOutbox::KeepJournalSmall(std::vector<std::string>& lines) {
    if (m_journalPath.empty()) return;
    std::vector<COutboxJournal::Entry> waiting;
    {
        std::lock_guard lock(m_mutex);
        const bool empty = m_waiting.empty() && m_incoming.empty();
        if (m_bJournalFailed) {
            // Tried again once the outbox is empty, else now and then.
            if (!empty && !Reached(m_clock.TickCount(), m_journalRetryAt)) return;
        } else if (!empty || m_journal.Size() < kJournalRestartSize) {
            return;
        }
        for (const auto& [seq, entry] : m_waiting) waiting.push_back({seq, entry.command});
        // Finished ones are left out of the new file, so their records are not needed.
        if (!m_bJournalFailed) m_done.clear();
    }
    const int error = m_journal.Restart(waiting);
    if (m_bJournalFailed) {
        if (error != 0) {
            m_journalRetryAt = m_clock.TickCount() + kJournalRetryInterval;
            return;
        }
        std::lock_guard lock(m_mutex);
        m_done.clear();
        m_bJournalFailed = false;
        lines.push_back(
            UtilsFormatText("Morlec: Outbox: journal %s written again\n", m_journalPath.c_str()));
    } else if (error != 0) {
        m_bJournalFailed = true;
        m_journalRetryAt = m_clock.TickCount() + kJournalRetryInterval;
        lines.push_back(UtilsFormatText(
            "Morlec: Outbox: journal %s cannot be written (%s), commands kept in memory\n",
            m_journalPath.c_str(), std::strerror(error)));
    }
}

void CPagerOutbox::Write(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) m_diagnostics.WriteDiagnostics(line);
}

PagerOutboxState CPagerOutbox::GetState() const {
    std::lock_guard lock(m_mutex);
    PagerOutboxState state;
    state.waiting = m_count;
    state.unreachable = m_bRetrying;
    const uint32_t now = m_clock.TickCount();
    // The map holds the commands in append order, those a former run left first, so its
    // first entry is the oldest.
    bool any = true;
    uint32_t oldest = 0;
    if (!m_waiting.empty()) {
        oldest = m_waiting.begin()->second.since;
    } else if (!m_incoming.empty()) {
        oldest = m_incoming.front().second.since;
    } else {
        any = false;
    }
    state.oldestWaitMs = any ? now - oldest : 0;
    return state;
}

std::vector<PagerCommand> CPagerOutbox::Waiting(size_t most) const {
    std::lock_guard lock(m_mutex);
    std::vector<PagerCommand> commands;
    for (const auto& [seq, entry] : m_waiting) {
        if (commands.size() >= most) return commands;
        commands.push_back(entry.command);
    }
    for (const auto& [seq, entry] : m_incoming) {
        if (commands.size() >= most) break;
        commands.push_back(entry.command);
    }
    return commands;
}

bool CPagerOutbox::WaitDrained(uint32_t timeoutMs) const {
    std::unique_lock lock(m_mutex);
    // A stop wakes the waiter, which then tells whether the outbox drained.
    m_drained.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                       [this] { return m_count == 0 || m_gate.IsStopped(); });
    return m_count == 0;
}

size_t CPagerOutbox::PossibleDoubles() const {
    std::lock_guard lock(m_mutex);
    return m_doubles;
}

void CPagerOutbox::SetLimits(size_t commands, size_t bytes) {
    std::lock_guard lock(m_mutex);
    m_maxCommands = commands;
    m_maxBytes = bytes;
}
