#pragma once

// What the pager's parts are wired to: the published settings, the diagnostics output, the
// kept Tavrix object and the acknowledgement keeper, which acknowledges in WinCC. The station
// makes these parts and hands them in; tests hand in their own. The pager never reaches the
// station itself.

#include <mutex>

#include "lib/utils/diagnostics.h"
#include "pager/pagersnapshot.h"
#include "platform/com/com.h"
#include "wincc/winccacknowledge.h"

// The kept Tavrix object m_pTavrix: made and replaced on the window thread, read by the
// event sink on its own threads.
class CKeptTavrix {
public:
    // Empty when it does not exist.
    ComPtr<IUnknown> Get() const;
    // Replaces the object (empty to drop it). The old one is released outside the lock:
    // releasing it ends its subscriptions, which waits for an event in progress.
    void Set(ComPtr<IUnknown> tavrix);

private:
    mutable std::mutex m_mutex;
    ComPtr<IUnknown> m_pTavrix;
};

struct PagerLinks {
    const CPagerSnapshotBoard& settings;
    IDiagnostics& diagnostics;
    CKeptTavrix& tavrix;
    // Where the acknowledgement feedback hands the messages to acknowledge in WinCC.
    IWinCCAcknowledger& ackKeeper;
};
