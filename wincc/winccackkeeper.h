#pragma once

// Acknowledgements from the pager that WinCC could not take because the link was down (the
// runtime restarting, the message service not yet started again): they are kept and asked
// again once the supervision has connected, for up to 10 minutes. Whatever WinCC answers
// itself, a refusal among it (a message no longer pending), is final.
//
// A kept acknowledgement is committed to the station's store before the keeper says it is
// kept, and marked there as taken or dropped when it ends, so that the keeper of the next
// start asks again for what this one still kept: an acknowledgement survives a restart. A
// store that fails leaves the keeper as it was without one: it keeps in memory, says so once
// and goes on. Every outcome (made in WinCC, kept, handed over without an answer, refused,
// dropped) is recorded as a page log row with the project, the message number and, where
// the event named them, the call id and the recipient.
//
// Threads: AcknowledgeInWinCC and AcknowledgeSigned on any thread (the Tavrix event threads),
// Supervise on the window thread. The kept list is guarded by one lock, which is never held
// while WinCC is asked; it is held while the store commits a kept one, so that a message is
// kept once. Once Stop has begun every call is refused: an acknowledgement is neither asked
// nor kept, and Supervise does nothing.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "lib/utils/diagnostics.h"
#include "lib/utils/stopgate.h"
#include "platform/clock/clock.h"
#include "store/ackstore.h"
#include "store/pagerecorder.h"
#include "wincc/winccacknowledge.h"

class CWinCCAckKeeper : public IWinCCAcknowledger {
public:
    // How long an acknowledgement is kept by default, from its first failure, in milliseconds.
    static constexpr uint32_t kKeepFor = 10 * 60 * 1000;
    // How many are kept at most; one more is dropped with a diagnostics line.
    static constexpr size_t kMaxKept = 10000;

    // Everything handed in must outlive the keeper; keepForMs is how long an acknowledgement
    // is asked again before it is dropped. Reads what the store still keeps from an earlier
    // run: those are asked again like any kept one, once the station is known active.
    CWinCCAckKeeper(IWinCCAckLink& link, IAckStore& store, IPageRecorder& recorder,
                    IDiagnostics& diagnostics, IClock& clock, uint32_t keepForMs = kKeepFor);
    // Stops and joins.
    ~CWinCCAckKeeper() override;

    CWinCCAckKeeper(const CWinCCAckKeeper&) = delete;
    CWinCCAckKeeper& operator=(const CWinCCAckKeeper&) = delete;

    // Asks WinCC once; when the link is down the acknowledgement is kept. True only when
    // WinCC took it now.
    bool AcknowledgeInWinCC(int32_t number) override;
    bool AcknowledgeSigned(const WinCCAckRequest& request) override;
    // Keeps it without asking WinCC until the station is connected and known active.
    void AcknowledgeOnceActive(int32_t number) override;
    void AcknowledgeSignedOnceActive(const WinCCAckRequest& request) override;

    // The project the messages belong to from now on, as the page log rows and the store
    // name it. One kept for another project cannot be made any more: it is dropped at its
    // next try. Any thread.
    void SetProject(const std::string& project);

    // One supervision tick: drops what was kept for longer than keepForMs, each with a line;
    // while connected asks WinCC again for the rest, oldest first, until the link is found
    // down again. One kept while the station's state was unknown, or by an earlier run, goes
    // only when active is set, and is dropped with a line when the connected station is not
    // active.
    void Supervise(bool connected, bool active);

    // How many acknowledgements wait.
    size_t KeptCount() const;

    // No call is taken any more; what is kept stays unasked.
    void Stop();
    // Returns once no call that came before Stop is still asking the link (but the caller's).
    void Join();

private:
    struct Kept {
        uint64_t key = 0;     // its own in this keeper
        int64_t storeId = 0;  // its row in the store; 0 when the store did not take it
        WinCCAckRequest request;
        std::string project;
        uint32_t since = 0;        // tick count of the first failure
        bool untilActive = false;  // kept while the station's state was not known
        bool earlierRun = false;   // read from the store at the start
    };
    // How a kept one ends.
    struct End {
        AckState state;  // kTaken or kDropped
        PageLogEntry row;
        std::string line;
    };

    bool Acknowledge(const WinCCAckRequest& request);
    void KeepUntilActive(const WinCCAckRequest& request);
    // Reads what an earlier run kept; from the constructor.
    void ReadEarlierRun();
    // Keeps one, unless it is kept already or the list is full, and commits it to the store;
    // under m_mutex. Row is the one to record when it is kept; it is changed when it is not.
    // The lines are written once the lock is released.
    void KeepLocked(Kept kept, PageLogEntry& row, std::vector<std::string>& lines);
    // Takes the kept one out of the list and ends it in the store, with its row and line;
    // nothing when another call ended it meanwhile.
    void Finish(const Kept& kept, End end);
    bool IsStillKept(uint64_t key) const;
    // The kept one with this key, or the end; under m_mutex.
    std::deque<Kept>::const_iterator FindLocked(uint64_t key) const;
    PageLogEntry Row(PageStep step, const WinCCAckRequest& request, const std::string& project);
    // The line that says the store failed, the first time; empty later, as the keeper then
    // only goes on keeping in memory. Write says it whatever the diagnostics switch says.
    std::string StoreFailureLine(const StoreResult& result);
    void Write(const std::string& line);

    IWinCCAckLink& m_link;
    IAckStore& m_store;
    IPageRecorder& m_recorder;
    IDiagnostics& m_diagnostics;
    IClock& m_clock;
    const uint32_t m_keepFor;
    CStopGate m_gate;
    mutable std::mutex m_mutex;
    std::deque<Kept> m_kept;  // oldest first (rising keys), each number once; guarded by m_mutex
    uint64_t m_nextKey = 1;   // guarded by m_mutex
    std::string m_project;    // guarded by m_mutex
    std::atomic<bool> m_bStoreFailureSaid{false};
};
