#pragma once

// The outbox of alarm commands: the forwarding rules append every command they decide, and
// one sender delivers them in order, each on a server object of its own. Appending never
// waits on the server; with a store it waits for the committer only while 20,000 decided
// commands are not yet committed. A command is done when the server answered; a refusal
// ("ERROR: ...") is final. While the server cannot be reached the command stays at the
// head and is tried again when the supervision sees the server back, else after a back-off
// from 0.5 s doubling to 30 s; later commands wait behind it. Under a backlog a come
// (send2) goes ahead of the commands of other calls, never ahead of one of its own call, and
// never ahead of the commands a former run left.
//
// With a store (OpenStore) every command is committed there when it is decided: a thread of
// the outbox's own commits what was appended, the commands of one notification or of a short
// burst in one transaction, and only then does the sender see it, so no state of the server
// leaves a decided command in memory only. The sender marks a command handed over before it
// delivers it and done once answered; the next start sends the commands left first. Delivery
// is at least once: a command goes out twice only when the connection broke after the server
// took it and before its answer came, or the program ended in between; such cases are counted
// and named in the diagnostics. A store that fails is said at once; the outbox then pages from
// memory, and the station puts the file aside so that nothing this run sent is sent again.
//
// Threads: Append, ServerBack and the queries from any thread; the committer and the sender
// (Start) on threads of their own, or Pump called by one thread at a time in their place.
//
// Stopping: once Stop has begun the outbox takes no new work (Append refuses with a line,
// ServerBack, Pump and Start do nothing) and wakes the sender, the committer and every
// WaitDrained. Join returns once both have ended; every command appended before Stop is
// then either done or waiting, in the store when one is open, for the next start.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "lib/utils/diagnostics.h"
#include "lib/utils/stopgate.h"
#include "pager/alarmcommand.h"
#include "platform/clock/clock.h"
#include "store/outboxstore.h"
#include "store/pagerecorder.h"

// Delivers one command text and returns the server's answer; a failure is a ComError.
// handedOver is set once a server object took the text, so that a failure after it may have
// left the command with the server.
using PagerDeliverer = std::function<std::string(const std::string& command, bool& handedOver)>;

// How long the head waits after a failure before it is tried again: the first delay, doubled
// at every further failure up to the longest, in milliseconds.
struct PagerRetryDelays {
    uint32_t firstMs = 500;
    uint32_t longestMs = 30000;
};

// What the window shows of the outbox.
struct PagerOutboxState {
    size_t waiting = 0;         // commands not yet done
    bool unreachable = false;   // the head failed and waits to be tried again
    uint32_t oldestWaitMs = 0;  // how long the oldest command has waited
    std::string storeFailure;   // why the commands wait in memory only; empty while stored
};

// Told once, on the thread that noticed it, that the store failed: why.
using PagerStoreFailed = std::function<void(const std::string& why)>;

class CPagerOutbox {
public:
    // The bounds of what waits in memory.
    static constexpr size_t kMaxCommands = 100000;
    static constexpr size_t kMaxBytes = size_t{64} << 20;
    // With a store, the commands beyond this many wait there alone and are read back in
    // their order as the sender works through them; so many wait at most in all.
    static constexpr size_t kMemoryWindow = 20000;
    // Decided and not yet committed at most, while the committer runs with a store; beyond,
    // Append waits for it.
    static constexpr size_t kMaxIncoming = 20000;
    static constexpr size_t kMaxStoredCommands = 5000000;

    // diagnostics and clock must outlive the outbox.
    CPagerOutbox(IDiagnostics& diagnostics, PagerDeliverer deliver, IClock& clock,
                 PagerRetryDelays delays = {});
    // Stops and joins.
    ~CPagerOutbox();
    CPagerOutbox(const CPagerOutbox&) = delete;
    CPagerOutbox& operator=(const CPagerOutbox&) = delete;

    // Takes in the commands the store holds, ahead of all others, and commits every command
    // appended from now on there; failed is told when the store fails. Before Start only; a
    // second call changes nothing. The store must outlive the outbox.
    void OpenStore(IOutboxStore& store, PagerStoreFailed failed = {});
    // Where each delivery try is recorded; before Start only. It must outlive the outbox.
    void SetRecorder(IPageRecorder& recorder);
    // Starts the sender and the committer; nothing once Stop has begun.
    void Start();
    // Takes no new work from now on and wakes the sender and the waiters; any thread.
    void Stop();
    // Waits until the sender and the committer have ended (a command in delivery is finished
    // first). The commands still waiting stay in the store, those not yet committed among them.
    void Join();

    // Appends a command; false, with a line naming it, when the outbox is full. The line
    // goes into *refusal when given (for a caller that holds a lock), else it is written.
    bool Append(PagerCommand command, std::string* refusal = nullptr);
    // The server answers again: a command waiting for its retry goes at once.
    void ServerBack();
    // One round of both threads: the commands appended are committed, then the waiting ones
    // are delivered until one fails or none is left. True when there is more to do at once.
    bool Pump();

    PagerOutboxState GetState() const;
    // The first waiting commands, in the order they go.
    std::vector<PagerCommand> Waiting(size_t most) const;
    // Waits up to timeoutMs (real time) until nothing waits; true when drained.
    bool WaitDrained(uint32_t timeoutMs) const;
    // Commands that may have reached the server twice so far.
    size_t PossibleDoubles() const;
    // After Join, with a store that failed: commits the commands still waiting in memory to
    // another store, so that the next start sends them; how many, 0 with why on a failure.
    size_t TakeOverInto(IOutboxStore& store, std::string& why);
    // Smaller bounds, for tests.
    void SetLimits(size_t commands, size_t bytes);
    void SetMemoryWindow(size_t commands);

private:
    struct Entry {
        PagerCommand command;
        uint32_t since = 0;       // tick when appended
        int64_t storeId = 0;      // its row in the store; 0 while in memory only
        bool fromStore = false;   // left by a former run
        bool failed = false;      // its failure line was written
        bool handedOver = false;  // a try may have reached the server
    };

    void RunSender();
    void RunCommitter();
    // One round of the sender; Pump without the gate.
    bool PumpRound();
    // Commits what was appended and hands it to the sender; false when nothing was.
    bool CommitRound();
    // Reads commands that wait in the store alone back into memory once the memory's window
    // has room.
    void Reload(std::vector<std::string>& lines);
    // The store failed: said once, what waits there alone is read into memory, and from now
    // on the commands wait in memory only. The caller holds m_orderMutex.
    void StoreFailedLocked(const StoreResult& result, std::vector<std::string>& lines);
    static Entry FromStored(StoredCommand& stored, uint32_t now);
    // The rows a command carries, stamped, the decision's completed with its call id and
    // text; the command keeps none, so memory holds no rows.
    static std::vector<PageLogEntry> TakeLogRows(PagerCommand& command, int64_t now);
    // Marks in the store; a failure ends its use.
    void Mark(StoreResult result, std::vector<std::string>& lines);
    void Record(PageStep step, const PagerCommand& command, std::string detail, int64_t code);
    // The caller holds m_mutex for these.
    void Insert(uint64_t key, Entry entry);
    void Spill(const std::string& cliId, size_t bytes);
    // Rows read back from the store: those that waited there alone go into memory.
    void TakeBack(std::vector<StoredCommand>& rows);
    // The commands counted as waiting in the store alone are given up.
    void ForgetSpilled();
    void Index(uint64_t seq);
    void Remove(uint64_t seq);
    bool PickNext(uint64_t& seq) const;
    bool RetryDue(uint32_t now) const;
    void Finished(uint64_t seq, uint32_t now, std::vector<std::string>& lines);
    void Failed(uint64_t seq, uint32_t now, const std::string& failure,
                std::vector<std::string>& lines);
    void Write(const std::vector<std::string>& lines);

    IDiagnostics& m_diagnostics;
    PagerDeliverer m_deliver;
    const PagerRetryDelays m_delays;
    CStopGate m_gate;
    IClock& m_clock;
    IPageRecorder* m_recorder = nullptr;
    PagerStoreFailed m_storeFailed;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_commitWake;
    // The committer took a batch: an Append waiting for room may go on.
    std::condition_variable m_room;
    // The committer thread runs (set and cleared by it, under m_mutex).
    bool m_bCommitting = false;
    mutable std::condition_variable m_drained;
    // Committing and reading back hold it, so that each stored command is in memory or in
    // the store alone, never both and never neither. Taken before m_mutex.
    std::mutex m_orderMutex;
    // Appended, not yet committed.
    std::vector<Entry> m_incoming;
    // Committed (or kept in memory without a store), in their order: the key is the store's
    // id, or a number after it for a command in memory only.
    std::map<uint64_t, Entry> m_waiting;
    uint64_t m_nextKey = 1;
    // The commands waiting in the store alone, in all and by call, and their bytes.
    size_t m_spilled = 0;
    size_t m_spilledBytes = 0;
    std::unordered_map<std::string, size_t> m_spilledByCall;
    // Comes that stayed in memory while commands before them waited in the store alone.
    std::set<uint64_t> m_keptAhead;
    // Every waiting command with this id or a lower one is in memory.
    int64_t m_reloadAfter = 0;
    // Of those, how many a former run left: they keep going first when read back.
    size_t m_formerSpilled = 0;
    size_t m_window = kMemoryWindow;
    // The waiting commands of each call, in order: a command goes only as the first of its call.
    std::unordered_map<std::string, std::deque<uint64_t>> m_byCall;
    // The send2 commands that are the first of their call: these may go ahead.
    std::set<uint64_t> m_comesFirst;
    size_t m_count = 0;
    size_t m_bytes = 0;
    size_t m_maxCommands = kMaxCommands;
    size_t m_maxBytes = kMaxBytes;
    // The head that failed; tried again at m_retryDue or when the server is back.
    bool m_bRetrying = false;
    uint64_t m_retrySeq = 0;
    uint32_t m_retryDue = 0;
    uint32_t m_retryDelay = 0;
    bool m_bServerBack = false;
    // A stretch of waiting, from the first failure to the drain.
    bool m_bWaitingReported = false;
    size_t m_sentWhileWaiting = 0;
    uint32_t m_longestWait = 0;
    size_t m_doubles = 0;
    // The sender and the committer are to end.
    bool m_bStop = false;
    std::thread m_sender;
    std::thread m_committer;

    // The store; null without one, or once it failed (m_storeFailure then says why).
    IOutboxStore* m_store = nullptr;
    std::string m_storeFailure;
};
