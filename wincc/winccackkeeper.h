#pragma once

// Acknowledgements from the pager that WinCC could not take because the link was down (the
// runtime restarting, the message service not yet started again): they are kept and asked
// again once the supervision has connected, for up to 10 minutes. Whatever WinCC answers
// itself, a refusal among it (a message no longer pending), is final.
//
// Threads: AcknowledgeInWinCC on any thread (the Tavrix event threads), Supervise on the
// window thread. The kept list is guarded by one lock, which is never held while WinCC is
// asked. Once Stop has begun every call is refused: an acknowledgement is neither asked nor
// kept, and Supervise does nothing.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "lib/utils/diagnostics.h"
#include "lib/utils/stopgate.h"
#include "platform/clock/clock.h"
#include "wincc/winccacknowledge.h"

class CWinCCAckKeeper : public IWinCCAcknowledger {
public:
    // How long an acknowledgement is kept by default, from its first failure, in milliseconds.
    static constexpr uint32_t kKeepFor = 10 * 60 * 1000;
    // How many are kept at most; one more is dropped with a diagnostics line.
    static constexpr size_t kMaxKept = 10000;

    // Link, diagnostics and clock must outlive the keeper; keepForMs is how long an
    // acknowledgement is asked again before it is dropped.
    CWinCCAckKeeper(IWinCCAckLink& link, IDiagnostics& diagnostics, IClock& clock,
                    uint32_t keepForMs = kKeepFor)
        : m_link(link), m_diagnostics(diagnostics), m_clock(clock), m_keepFor(keepForMs) {}
    // Stops and joins.
    ~CWinCCAckKeeper() override;

    CWinCCAckKeeper(const CWinCCAckKeeper&) = delete;
    CWinCCAckKeeper& operator=(const CWinCCAckKeeper&) = delete;

    // Asks WinCC once; when the link is down the acknowledgement is kept. True only when
    // WinCC took it now.
    bool AcknowledgeInWinCC(int32_t number) override;
    // Keeps it without asking WinCC until the station is connected and known active.
    void AcknowledgeOnceActive(int32_t number) override;

    // One supervision tick: drops what was kept for longer than keepForMs, each with a line;
    // while connected asks WinCC again for the rest, oldest first, until the link is found
    // down again. One kept while the station's state was unknown goes only when active is
    // set, and is dropped with a line when the connected station is not active.
    void Supervise(bool connected, bool active);

    // How many acknowledgements wait.
    size_t KeptCount() const;

    // No call is taken any more; what is kept stays unasked.
    void Stop();
    // Returns once no call that came before Stop is still asking the link (but the caller's).
    void Join();

private:
    struct Kept {
        int32_t number;
        uint32_t since;    // tick count of the first failure
        bool untilActive;  // kept while the station's state was not known
    };
    // Keeps one, unless it is kept already or the list is full; under m_mutex.
    void KeepLocked(const Kept& kept, std::string* line);
    void Write(const std::string& line);

    IWinCCAckLink& m_link;
    IDiagnostics& m_diagnostics;
    IClock& m_clock;
    const uint32_t m_keepFor;
    CStopGate m_gate;
    mutable std::mutex m_mutex;
    std::deque<Kept> m_kept;  // oldest first, each number once; guarded by m_mutex
};
