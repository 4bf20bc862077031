#pragma once

// What the pager's parts are wired to: the published settings, the diagnostics output, the
// kept Tavrix object, the acknowledgement keeper, which acknowledges in WinCC, and the page
// recorder. The station makes these parts and hands them in; tests hand in their own. The
// pager never reaches the station itself.

#include "lib/utils/diagnostics.h"
#include "pager/kepttavrix.h"
#include "pager/pagersnapshot.h"
#include "store/pagerecorder.h"
#include "wincc/winccacknowledge.h"

struct PagerLinks {
    const CPagerSnapshotBoard& settings;
    IDiagnostics& diagnostics;
    CKeptTavrix& tavrix;
    // Where the acknowledgement feedback hands the messages to acknowledge in WinCC.
    IWinCCAcknowledger& ackKeeper;
    // Where the event sink records every CallSigned it was given.
    IPageRecorder& recorder;
};
