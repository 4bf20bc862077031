#pragma once

// The outbox of alarm commands: the forwarding rules append every command they decide, and
// one sender delivers them in order, each on a server object of its own. Appending never
// waits on the server. A command is done when the server answered; a refusal
// ("ERROR: ...") is final. While the server cannot be reached the command stays at the
// head and is tried again when the supervision sees the server back, else after a back-off
// from 0.5 s doubling to 30 s; later commands wait behind it. Under a backlog a come
// (send2) goes ahead of the commands of other calls, never ahead of one of its own call, and
// never ahead of the commands a former run left.
//
// With a journal (OpenJournal) every command the sender took survives a crash of the
// program: the next run sends the commands left first. Delivery is at least once: a
// command goes out twice only when the connection broke after the server took it and
// before its answer came; such cases are counted and named in the diagnostics.
//
// Threads: Append, ServerBack and the queries from any thread; the sender (Start) on a
// thread of its own, or Pump called by one thread at a time in its place.
//
// Stopping: once Stop has begun the outbox takes no new work (Append refuses with a line,
// ServerBack, Pump, Start and the journal's moves do nothing) and wakes the sender and every
// WaitDrained. Join returns once the sender has ended; every command appended before Stop is
// then either done or waiting, in the journal when one is open, for the next start.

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
#include "pager/outboxjournal.h"
#include "platform/clock/clock.h"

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
};

class CPagerOutbox {
public:
    static constexpr size_t kMaxCommands = 100000;
    static constexpr size_t kMaxBytes = size_t{64} << 20;

    // diagnostics, clock and files (the journal's) must outlive the outbox.
    CPagerOutbox(IDiagnostics& diagnostics, PagerDeliverer deliver, IClock& clock,
                 IFsBackend& files, PagerRetryDelays delays = {});
    // Stops and joins.
    ~CPagerOutbox();
    CPagerOutbox(const CPagerOutbox&) = delete;
    CPagerOutbox& operator=(const CPagerOutbox&) = delete;

    // Opens the journal at path and takes in the commands a former run left, ahead of all
    // others. While the sender is stopped only; a second call changes nothing.
    void OpenJournal(const std::string& path);
    // The project changed: the journal moves to path. Commands a former run left there go
    // first, then those waiting here; the old file goes once the new one holds them all.
    // The window thread; the sender pauses meanwhile.
    void MoveJournal(const std::string& path);
    // Starts the sender thread; nothing once Stop has begun.
    void Start();
    // Takes no new work from now on and wakes the sender and the waiters; any thread.
    void Stop();
    // Waits until the sender has ended (a command in delivery is finished first). The commands
    // still waiting stay in the journal, those appended since the sender's last round among
    // them, and a journal with none is removed.
    void Join();

    // Appends a command; false, with a line naming it, when the outbox is full. The line
    // goes into *refusal when given (for a caller that holds a lock), else it is written.
    bool Append(PagerCommand command, std::string* refusal = nullptr);
    // The server answers again: a command waiting for its retry goes at once.
    void ServerBack();
    // One round of the sender: the commands appended go to the journal with one sync, then
    // the waiting ones are delivered until one fails, none is left, or more were appended
    // and the round has lasted long enough to give them a sync of their own. True when
    // there is more to do at once.
    bool Pump();

    PagerOutboxState GetState() const;
    // The first waiting commands, in the order they go.
    std::vector<PagerCommand> Waiting(size_t most) const;
    // Waits up to timeoutMs (real time) until nothing waits; true when drained.
    bool WaitDrained(uint32_t timeoutMs) const;
    // Commands that may have reached the server twice so far.
    size_t PossibleDoubles() const;
    // Smaller bounds, for tests.
    void SetLimits(size_t commands, size_t bytes);

private:
    struct Entry {
        PagerCommand command;
        uint32_t since = 0;        // tick when appended
        bool fromJournal = false;  // left by a former run
        bool failed = false;       // its failure line was written
        bool handedOver = false;   // a failed try may have reached the server
    };

    void Run();
    // One round of the sender; Pump without the gate.
    bool PumpRound();
    // Ends the sender thread for a while; true when it ran.
    bool PauseSender();
    // After the sender ended for good: the commands appended since its last round go to the
    // journal, the finished ones are recorded, and an empty journal goes.
    void FinishJournal();
    // The caller holds m_mutex for these.
    void Index(uint64_t seq);
    void Remove(uint64_t seq);
    bool PickNext(uint64_t& seq) const;
    bool RetryDue(uint32_t now) const;
    void Finished(uint64_t seq, uint32_t now, std::vector<std::string>& lines);
    void Failed(uint64_t seq, uint32_t now, const std::string& failure,
                std::vector<std::string>& lines);
    // The journal: only the sender touches it.
    void Journal(const std::vector<std::pair<uint64_t, Entry>>& batch,
                 const std::vector<uint64_t>& done, std::vector<std::string>& lines);
    void KeepJournalSmall(std::vector<std::string>& lines);
    void Write(const std::vector<std::string>& lines);

    IDiagnostics& m_diagnostics;
    PagerDeliverer m_deliver;
    const PagerRetryDelays m_delays;
    CStopGate m_gate;
    IClock& m_clock;
    IFsBackend& m_files;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    mutable std::condition_variable m_drained;
    // Appended, not yet in the journal.
    std::vector<std::pair<uint64_t, Entry>> m_incoming;
    // In the journal, in their order; the seq is the order.
    std::map<uint64_t, Entry> m_waiting;
    // The waiting commands of each call, in order: a command goes only as the first of its call.
    std::unordered_map<std::string, std::deque<uint64_t>> m_byCall;
    // The send2 commands that are the first of their call: these may go ahead.
    std::set<uint64_t> m_comesFirst;
    // Finished, not yet recorded as such in the journal.
    std::vector<uint64_t> m_done;
    size_t m_count = 0;
    size_t m_bytes = 0;
    size_t m_maxCommands = kMaxCommands;
    size_t m_maxBytes = kMaxBytes;
    uint64_t m_nextSeq = 1;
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
    bool m_bFullReported = false;
    // The sender is to end: paused by a move of the journal, or stopped.
    bool m_bStop = false;
    std::thread m_sender;
    // The sender ran since the journal was last finished (owner's thread).
    bool m_bSenderRan = false;

    // The sender's own.
    COutboxJournal m_journal{m_files};
    std::string m_journalPath;
    bool m_bJournalFailed = false;
    uint32_t m_journalRetryAt = 0;
};
