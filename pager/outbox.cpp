#include "pager/outbox.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "lib/utils/utils.h"
#include "pager/servername.h"
#include "pager/tavrixsend.h"
#include "pager/testcallid.h"
#include "platform/clock/clock.h"
#include "platform/com/com.h"

namespace {

// Commands a former run left are read from the store in pages of this many.
constexpr int kReadPage = 1000;
// One transaction takes at most this many appended commands, so that a storm's first
// commands reach the sender while the rest is committed.
constexpr size_t kMostPerCommit = 1000;

bool Reached(uint32_t now, uint32_t due) {
    return static_cast<int32_t>(now - due) >= 0;
}

std::string CommandName(const PagerCommand& command) {
    return std::string(PagerCommandOperation(command.kind)) + " ID=" + command.cliId;
}

bool ValidKind(int kind) {
    return kind >= 0 && kind <= 255 && PagerIsCommandKind(static_cast<uint8_t>(kind));
}

}  // namespace

CPagerOutbox::CPagerOutbox(IDiagnostics& diagnostics, PagerDeliverer deliver, IClock& clock,
                           PagerRetryDelays delays)
    : m_diagnostics(diagnostics), m_deliver(std::move(deliver)), m_delays(delays), m_clock(clock) {}

CPagerOutbox::~CPagerOutbox() {
    Stop();
    Join();
}

void CPagerOutbox::SetRecorder(IPageRecorder& recorder) {
    std::lock_guard lock(m_mutex);
    if (!m_sender.joinable()) m_recorder = &recorder;
}

CPagerOutbox::Entry CPagerOutbox::FromStored(StoredCommand& stored, uint32_t now) {
    Entry entry;
    entry.command.kind = static_cast<PagerCommandKind>(stored.kind);
    entry.command.cliId = std::move(stored.callId);
    entry.command.text = std::move(stored.text);
    entry.since = now;
    entry.storeId = stored.id;
    // Handed over before, and never marked done: it may have reached the server.
    entry.handedOver = stored.tries > 0;
    return entry;
}

void CPagerOutbox::OpenStore(IOutboxStore& store, PagerStoreFailed failed) {
    CStopGate::Pass pass(m_gate);
    if (!pass) return;
    std::lock_guard order(m_orderMutex);
    {
        std::lock_guard lock(m_mutex);
        if (m_sender.joinable() || m_store || !m_storeFailure.empty()) return;
    }
    m_storeFailed = std::move(failed);
    std::vector<std::string> lines;
    StoreResult result;
    int64_t after = 0;
    size_t taken = 0;
    size_t handedOver = 0;
    std::unique_lock lock(m_mutex);
    const uint32_t now = m_clock.TickCount();
    // Those left go first, in their order, the first of them in memory and the rest read
    // back from the store as the sender works through them.
    for (;;) {
        std::vector<StoredCommand> page;
        result = store.ReadWaiting(after, kReadPage, page);
        if (!result.ok || page.empty()) break;
        after = page.back().id;
        for (StoredCommand& one : page) {
            if (!ValidKind(one.kind)) {
                lines.push_back(UtilsFormatText(
                    "Morlec: Outbox: stored command %lld of no known kind %d left out\n",
                    static_cast<long long>(one.id), one.kind));
                continue;
            }
            ++taken;
            if (one.tries > 0) ++handedOver;
            ++m_count;
            m_bytes += one.text.size();
            if (m_spilled == 0 && m_waiting.size() < m_window) {
                Entry entry = FromStored(one, now);
                entry.fromStore = true;
                m_reloadAfter = one.id;
                Insert(static_cast<uint64_t>(one.id), std::move(entry));
            } else {
                Spill(one.callId, one.text.size());
            }
        }
    }
    if (!result.ok) {
        // Nothing of the file is sent: what it holds stays there for a look, and this run
        // pages from memory.
        m_waiting.clear();
        m_byCall.clear();
        m_comesFirst.clear();
        m_spilledByCall.clear();
        m_count = m_incoming.size();
        m_bytes = 0;
        for (const Entry& entry : m_incoming) m_bytes += entry.command.text.size();
        m_spilled = 0;
        m_spilledBytes = 0;
        m_storeFailure = result.text;
        m_diagnostics.WriteAlways(UtilsFormatText(
            "Morlec: Outbox: %s; the commands left in it are not sent, commands kept in memory\n",
            result.text.c_str()));
        // The file is put aside, so that the next start does not meet it again.
        const PagerStoreFailed told = m_storeFailed;
        lock.unlock();
        Write(lines);
        if (told) told(result.text);
        return;
    } else {
        m_store = &store;
        m_formerSpilled = m_spilled;
        if (taken > 0) {
            m_bWaitingReported = true;
            m_sentWhileWaiting = 0;
            m_longestWait = 0;
            // Said whatever the diagnostics switch says: the pages of a crash go out now.
            m_diagnostics.WriteAlways(UtilsFormatText(
                "Morlec: Outbox: %zu commands of the last run waiting, %zu of them handed to "
                "Tavrix before\n",
                taken, handedOver));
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
    m_committer = std::thread([this] { RunCommitter(); });
    m_sender = std::thread([this] { RunSender(); });
}

void CPagerOutbox::Stop() {
    if (!m_gate.Stop()) return;
    {
        // Under the lock, so a thread or a waiter that is about to wait sees it.
        std::lock_guard lock(m_mutex);
        m_bStop = true;
    }
    m_wake.notify_all();
    m_commitWake.notify_all();
    m_room.notify_all();
    m_drained.notify_all();
}

void CPagerOutbox::Join() {
    m_gate.Join();
    // The threads end only once stopped; neither can wait for its own end.
    if (!m_gate.IsStopped()) return;
    const std::thread::id self = std::this_thread::get_id();
    if (m_sender.joinable()) {
        if (m_sender.get_id() == self) return;
        m_sender.join();
    }
    if (m_committer.joinable()) {
        if (m_committer.get_id() == self) return;
        m_committer.join();
    }
    // What came after the committer's last round goes to the store as it would have.
    while (CommitRound()) {
    }
}

bool CPagerOutbox::Append(PagerCommand command, std::string* refusal) {
    CStopGate::Pass pass(m_gate);
    std::string refused;
    if (!pass) {
        refused =
            UtilsFormatText("Morlec: Outbox: stopped, refused: %s\n", CommandName(command).c_str());
    }
    if (refused.empty()) {
        std::unique_lock lock(m_mutex);
        // While the committer works through a storm, the decisions wait for it rather than
        // fill the memory: the link reads on into its own queue meanwhile, so the runtime
        // is never made to hold them.
        if (m_bCommitting && m_store && m_incoming.size() >= kMaxIncoming) {
            m_room.wait(lock, [this] { return m_bStop || m_incoming.size() < kMaxIncoming; });
        }
        // The bounds hold for what is in memory; the store holds the rest, up to its own.
        const size_t inMemory = m_count - m_spilled;
        const size_t bytesInMemory = m_bytes - m_spilledBytes;
        if (inMemory >= m_maxCommands || bytesInMemory + command.text.size() > m_maxBytes ||
            m_count >= kMaxStoredCommands) {
            refused = UtilsFormatText(
                "Morlec: Outbox: full (%zu commands, %zu bytes waiting), refused: %s\n", m_count,
                m_bytes, CommandName(command).c_str());
        } else {
            Entry entry;
            entry.since = m_clock.TickCount();
            m_bytes += command.text.size();
            ++m_count;
            entry.command = std::move(command);
            m_incoming.push_back(std::move(entry));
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
    m_commitWake.notify_one();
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

void CPagerOutbox::RunCommitter() {
    {
        std::lock_guard lock(m_mutex);
        m_bCommitting = true;
    }
    for (;;) {
        CommitRound();
        std::unique_lock lock(m_mutex);
        if (m_bStop) {
            m_bCommitting = false;
            return;
        }
        if (!m_incoming.empty()) continue;
        m_commitWake.wait(lock, [this] { return m_bStop || !m_incoming.empty(); });
    }
}

bool CPagerOutbox::CommitRound() {
    std::lock_guard order(m_orderMutex);
    std::vector<Entry> batch;
    IOutboxStore* store = nullptr;
    {
        std::lock_guard lock(m_mutex);
        if (m_incoming.empty()) return false;
        if (m_incoming.size() <= kMostPerCommit) {
            batch.swap(m_incoming);
        } else {
            const auto cut = m_incoming.begin() + kMostPerCommit;
            batch.assign(std::make_move_iterator(m_incoming.begin()), std::make_move_iterator(cut));
            m_incoming.erase(m_incoming.begin(), cut);
        }
        store = m_store;
    }
    m_room.notify_all();
    std::vector<std::string> lines;
    bool stored = false;
    if (store) {
        std::vector<StoredCommand> rows;
        rows.reserve(batch.size());
        const int64_t now = m_clock.NowMs();
        for (Entry& entry : batch) {
            StoredCommand row = PagerStoredCommand(entry.command, now);
            row.logRows = TakeLogRows(entry.command, now);
            rows.push_back(std::move(row));
        }
        const StoreResult result = store->AppendBatch(rows);
        if (result.ok) {
            stored = true;
            for (size_t i = 0; i < batch.size(); ++i) batch[i].storeId = rows[i].id;
        } else {
            StoreFailedLocked(result, lines);
            // The rows go to the log the other way, which says for itself whether it can.
            for (StoredCommand& row : rows) {
                for (PageLogEntry& log : row.logRows) {
                    if (m_recorder) m_recorder->Record(std::move(log));
                }
            }
        }
    } else if (m_recorder) {
        const int64_t now = m_clock.NowMs();
        for (Entry& entry : batch) {
            for (PageLogEntry& log : TakeLogRows(entry.command, now)) {
                m_recorder->Record(std::move(log));
            }
        }
    }
    {
        std::lock_guard lock(m_mutex);
        for (Entry& entry : batch) {
            if (!stored) {
                Insert(m_nextKey, std::move(entry));
                continue;
            }
            // Beyond the memory's window a command waits in the store alone, except a come
            // that is the first of its call: it may go ahead of the backlog, so it stays.
            const bool first = entry.command.kind == PagerCommandKind::kSend2 &&
                               m_byCall.count(entry.command.cliId) == 0 &&
                               m_spilledByCall.count(entry.command.cliId) == 0;
            const bool beyond = m_spilled > 0 || m_waiting.size() >= m_window;
            if (beyond && !first) {
                if (m_spilled == 0) m_reloadAfter = entry.storeId - 1;
                Spill(entry.command.cliId, entry.command.text.size());
                continue;
            }
            // Read back past it later, it must not be taken for one that waits there alone.
            if (m_spilled > 0) m_keptAhead.insert(static_cast<uint64_t>(entry.storeId));
            Insert(static_cast<uint64_t>(entry.storeId), std::move(entry));
        }
    }
    m_wake.notify_one();
    Write(lines);
    return true;
}

std::vector<PageLogEntry> CPagerOutbox::TakeLogRows(PagerCommand& command, int64_t now) {
    std::vector<PageLogEntry> rows = std::move(command.logRows);
    command.logRows = {};
    for (PageLogEntry& row : rows) {
        if (row.at == 0) row.at = now;
        if (row.step != PageStep::kQueued) continue;
        row.callId = command.cliId;
        row.command = command.text;
    }
    return rows;
}

void CPagerOutbox::Insert(uint64_t key, Entry entry) {
    // A key in use would lose the command and break the call's order: it goes behind all
    // others instead. The store never gives an id twice, so this is a guard, not a path.
    if (m_waiting.count(key) != 0) key = m_nextKey;
    m_nextKey = std::max(m_nextKey, key + 1);
    m_waiting.emplace(key, std::move(entry));
    Index(key);
}

void CPagerOutbox::Spill(const std::string& cliId, size_t bytes) {
    ++m_spilled;
    m_spilledBytes += bytes;
    ++m_spilledByCall[cliId];
}

void CPagerOutbox::Reload(std::vector<std::string>& lines) {
    {
        // Asked first without the order's lock, which the committer holds while it commits.
        std::lock_guard lock(m_mutex);
        if (m_spilled == 0 || m_waiting.size() >= m_window / 2) return;
    }
    std::lock_guard order(m_orderMutex);
    IOutboxStore* store = nullptr;
    int64_t after = 0;
    size_t want = 0;
    {
        std::lock_guard lock(m_mutex);
        if (m_spilled == 0 || m_waiting.size() >= m_window / 2) return;
        store = m_store;
        after = m_reloadAfter;
        want = m_window - m_waiting.size();
    }
    if (!store) return;
    std::vector<StoredCommand> rows;
    const StoreResult result = store->ReadWaiting(after, static_cast<int>(want), rows);
    std::lock_guard lock(m_mutex);
    if (!result.ok) {
        lines.push_back(UtilsFormatText(
            "Morlec: Outbox: %zu commands waiting in the store cannot be read: %s\n", m_spilled,
            result.text.c_str()));
        return;
    }
    TakeBack(rows);
    if (rows.size() < want && m_spilled > 0) {
        // The store holds fewer than were counted: the count is wrong, not the store.
        lines.push_back(UtilsFormatText(
            "Morlec: Outbox: %zu commands counted in the store were not found there\n", m_spilled));
        ForgetSpilled();
    }
}

void CPagerOutbox::TakeBack(std::vector<StoredCommand>& rows) {
    const uint32_t now = m_clock.TickCount();
    for (StoredCommand& row : rows) {
        m_reloadAfter = row.id;
        const uint64_t key = static_cast<uint64_t>(row.id);
        // A come that went ahead waits in memory, or went out already.
        if (m_keptAhead.erase(key) != 0 || m_waiting.count(key) != 0 || !ValidKind(row.kind)) {
            continue;
        }
        auto call = m_spilledByCall.find(row.callId);
        if (call == m_spilledByCall.end() || m_spilled == 0) continue;
        if (--call->second == 0) m_spilledByCall.erase(call);
        --m_spilled;
        m_spilledBytes -= std::min(m_spilledBytes, row.text.size());
        Entry entry = FromStored(row, now);
        entry.fromStore = m_formerSpilled > 0;
        if (m_formerSpilled > 0) --m_formerSpilled;
        Insert(key, std::move(entry));
    }
    if (m_spilled == 0) m_keptAhead.clear();
}

void CPagerOutbox::ForgetSpilled() {
    m_count -= std::min(m_count, m_spilled);
    m_bytes -= std::min(m_bytes, m_spilledBytes);
    m_spilled = 0;
    m_spilledBytes = 0;
    m_spilledByCall.clear();
    m_keptAhead.clear();
}

void CPagerOutbox::StoreFailedLocked(const StoreResult& result, std::vector<std::string>& lines) {
    IOutboxStore* store = nullptr;
    PagerStoreFailed told;
    {
        std::lock_guard lock(m_mutex);
        if (!m_store) return;
        store = m_store;
        m_store = nullptr;
        m_storeFailure = result.text;
        told = m_storeFailed;
    }
    // Said whatever the diagnostics switch says: the pages are not safe from a crash now.
    m_diagnostics.WriteAlways(
        UtilsFormatText("Morlec: Outbox: %s, commands kept in memory\n", result.text.c_str()));
    // What waits in the store alone is read into memory while the file is still open, so
    // that paging from memory loses none of it.
    for (;;) {
        std::vector<StoredCommand> rows;
        int64_t after = 0;
        {
            std::lock_guard lock(m_mutex);
            if (m_spilled == 0) break;
            after = m_reloadAfter;
        }
        if (!store->ReadWaiting(after, kReadPage, rows).ok || rows.empty()) {
            std::lock_guard lock(m_mutex);
            lines.push_back(UtilsFormatText(
                "Morlec: Outbox: %zu commands stay in the store's file and are not sent\n",
                m_spilled));
            ForgetSpilled();
            break;
        }
        std::lock_guard lock(m_mutex);
        TakeBack(rows);
    }
    if (told) told(result.text);
}

void CPagerOutbox::Mark(StoreResult result, std::vector<std::string>& lines) {
    if (result.ok) return;
    std::lock_guard order(m_orderMutex);
    StoreFailedLocked(result, lines);
}

void CPagerOutbox::Record(PageStep step, const PagerCommand& command, std::string detail,
                          int64_t code) {
    if (!m_recorder) return;
    PageLogEntry entry;
    entry.step = step;
    entry.callId = command.cliId;
    entry.command = command.text;
    entry.detail = std::move(detail);
    entry.code = code;
    // A test page's tries are marked as its other rows are; its call id names no message.
    entry.test = PagerIsAnyTestCallId(command.cliId);
    // The call id ends in the message's number: the try is found with the message's story.
    const size_t colon = command.cliId.rfind(':');
    int32_t number = 0;
    if (colon != std::string::npos && PagerCallIdNumber(command.cliId.substr(colon + 1), &number)) {
        entry.messageNumber = number;
    }
    m_recorder->Record(std::move(entry));
}

void CPagerOutbox::RunSender() {
    for (;;) {
        const bool more = PumpRound();
        std::unique_lock lock(m_mutex);
        if (m_bStop) return;
        if (more) continue;
        if (m_bRetrying && !m_bServerBack) {
            const int32_t left = static_cast<int32_t>(m_retryDue - m_clock.TickCount());
            if (left > 0) {
                m_wake.wait_for(lock, std::chrono::milliseconds(left),
                                [this] { return m_bStop || m_bServerBack; });
            }
        } else if (!m_bRetrying && m_waiting.empty()) {
            m_wake.wait(lock, [this] { return m_bStop || !m_waiting.empty() || m_bServerBack; });
        }
    }
}

bool CPagerOutbox::Pump() {
    CStopGate::Pass pass(m_gate);
    if (!pass) return false;
    while (CommitRound()) {
    }
    return PumpRound();
}

bool CPagerOutbox::PumpRound() {
    std::vector<std::string> lines;
    // The command marked handed over together with the last one's done mark, in one commit:
    // draining a backlog costs one commit a command. 0 when none.
    uint64_t preMarked = 0;
    int64_t preMarkedId = 0;
    for (;;) {
        Reload(lines);
        uint64_t seq = 0;
        PagerCommand command;
        int64_t storeId = 0;
        bool again = false;
        IOutboxStore* store = nullptr;
        bool due = false;
        {
            std::lock_guard lock(m_mutex);
            due = !m_bStop && PickNext(seq) &&
                  !(m_bRetrying && !m_bServerBack && !RetryDue(m_clock.TickCount()));
            if (due) {
                m_bServerBack = false;
                const Entry& entry = m_waiting.at(seq);
                command = entry.command;
                storeId = entry.storeId;
                again = entry.handedOver;
            }
            store = m_store;
        }
        // One marked ahead that does not go now is not on its way: its mark is taken back.
        if (preMarked != 0 && (!due || seq != preMarked) && store) {
            Mark(store->MarkNotHandedOver(preMarkedId), lines);
        }
        const bool markedAhead = due && preMarked != 0 && seq == preMarked;
        preMarked = 0;
        if (!due) break;
        // Marked before it goes, so that an end of the program during the delivery leaves
        // it counted as a possible double at the next start, never as unsent.
        if (store && storeId != 0 && !markedAhead) Mark(store->MarkHandedOver(storeId), lines);
        bool handedOver = false;
        std::string answer;
        std::string failure;
        HRESULT code = S_OK;
        try {
            answer = m_deliver(command.text, handedOver);
        } catch (const ComError& error) {
            failure = PagerComErrorLine(PagerCommandOperation(command.kind), error);
            code = error.Error();
            // Only a connection that broke or fell silent after the text went out may have
            // left the command with the server.
            handedOver = handedOver && (code == RPC_E_DISCONNECTED || code == RPC_E_TIMEOUT);
        }
        {
            std::lock_guard lock(m_mutex);
            store = m_store;
        }
        if (!failure.empty()) {
            if (store && storeId != 0 && !handedOver) {
                Mark(store->MarkNotHandedOver(storeId), lines);
            }
            Record(PageStep::kNotReached, command, failure, static_cast<int64_t>(code));
            std::lock_guard lock(m_mutex);
            Entry& entry = m_waiting.at(seq);
            entry.handedOver = entry.handedOver || handedOver;
            Failed(seq, m_clock.TickCount(), failure, lines);
            break;
        }
        if (PagerIsRefusal(answer)) {
            lines.push_back(std::string(PagerCommandOperation(command.kind)) + ": " + answer +
                            ", ID=" + command.cliId + "\n");
            Record(PageStep::kRefused, command, answer, 0);
        } else {
            Record(again ? PageStep::kSentAgain : PageStep::kSent, command, answer, 0);
        }
        uint64_t next = 0;
        int64_t nextId = 0;
        {
            std::lock_guard lock(m_mutex);
            Finished(seq, m_clock.TickCount(), lines);
            if (!m_bStop && PickNext(next)) nextId = m_waiting.at(next).storeId;
        }
        if (!store || storeId == 0) continue;
        if (nextId != 0) {
            Mark(store->MarkDoneAndHandOver(storeId, nextId), lines);
            preMarked = next;
            preMarkedId = nextId;
        } else {
            Mark(store->MarkDone(storeId), lines);
        }
    }
    Write(lines);
    return false;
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
    if (head->second.fromStore || m_comesFirst.empty()) {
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
        oldest = m_incoming.front().since;
    } else {
        any = false;
    }
    state.oldestWaitMs = any ? now - oldest : 0;
    state.storeFailure = m_storeFailure;
    return state;
}

std::vector<PagerCommand> CPagerOutbox::Waiting(size_t most) const {
    std::lock_guard lock(m_mutex);
    std::vector<PagerCommand> commands;
    for (const auto& [seq, entry] : m_waiting) {
        if (commands.size() >= most) return commands;
        commands.push_back(entry.command);
    }
    for (const Entry& entry : m_incoming) {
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

size_t CPagerOutbox::TakeOverInto(IOutboxStore& store, std::string& why) {
    why.clear();
    std::vector<StoredCommand> rows;
    std::vector<bool> handedOver;
    {
        std::lock_guard lock(m_mutex);
        if (m_sender.joinable() || m_committer.joinable() || m_store) return 0;
        const int64_t now = m_clock.NowMs();
        for (const auto& [key, entry] : m_waiting) {
            rows.push_back(PagerStoredCommand(entry.command, now));
            handedOver.push_back(entry.handedOver);
        }
    }
    if (rows.empty()) return 0;
    StoreResult result = store.AppendBatch(rows);
    // One that may have reached the server is announced as a possible double when it goes.
    for (size_t i = 0; result.ok && i < rows.size(); ++i) {
        if (handedOver[i]) result = store.MarkHandedOver(rows[i].id);
    }
    if (!result.ok) {
        why = result.text;
        return 0;
    }
    return rows.size();
}

void CPagerOutbox::SetMemoryWindow(size_t commands) {
    std::lock_guard lock(m_mutex);
    m_window = std::max<size_t>(commands, 2);
}

void CPagerOutbox::SetLimits(size_t commands, size_t bytes) {
    std::lock_guard lock(m_mutex);
    m_maxCommands = commands;
    m_maxBytes = bytes;
}
