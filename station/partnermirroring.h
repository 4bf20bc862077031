#pragma once

// The partner mirroring as the station runs it: at most once an interval a pass copies and
// reads the files on the mirroring's worker; the window thread only starts it and swaps its
// outcome in. An operator's catalogue step settles the pass in flight first, so the pass never
// copies or swaps over what the step changes.
//
// Thread: the window thread only; no lock. The worker is the station's part (CMirroringJob),
// handed in; it works on a copy of the settings and touches nothing here.

#include <cstdint>

#include "lib/utils/utils.h"
#include "station/diagnosticslines.h"
#include "station/mirroringjob.h"
#include "station/settingspage.h"
#include "wincc/wincccatalogue.h"

class CPartnerMirroring {
public:
    struct Links {
        CMirroringJob& worker;
        CWinCCCatalogue& catalogue;
        // The settings a pass copies, and where settings read again go.
        CSettingsPage& settings;
        CDiagnosticsLines& diagnostics;
        // The clock the interval between passes is measured by.
        IClock& clock;
    };
    // Every part must outlive the mirroring; interval: milliseconds between passes.
    CPartnerMirroring(const Links& links, uint32_t interval)
        : m_links(links), m_interval(interval), m_Timeout(links.clock) {}

    CPartnerMirroring(const CPartnerMirroring&) = delete;
    CPartnerMirroring& operator=(const CPartnerMirroring&) = delete;

    // The opening: the first pass is due one interval from now.
    void Arm();
    // A tick: swaps in the outcome of a pass that has ended, then starts the next pass when
    // one is due.
    void Supervise();
    // A catalogue step of the operator waits for the pass in flight and takes its outcome in
    // first.
    void Settle();
    // Blocks until the pass in flight has ended; its outcome is swapped in by the next tick.
    void WaitPass() { m_links.worker.WaitFinished(); }

private:
    // The settings read again are taken, unless the program wrote the file meanwhile; the
    // catalogue read with them or copied from the partner replaces the catalogue; the
    // pass's diagnostics lines follow in their order.
    void Apply(MirroringOutcome outcome);
    // True once the interval has passed, which starts the next interval.
    bool Due();

    Links m_links;
    const uint32_t m_interval;
    CTimeout m_Timeout;
    // The next pass reads the settings again whatever the file's time says.
    bool m_bReloadDue = false;
    // The catalogue's generation when the pass in flight started: a catalogue step of the
    // window since then is newer than what the pass read.
    uint64_t m_nGeneration = 0;
};
