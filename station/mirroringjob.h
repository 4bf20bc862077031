#pragma once

// The partner mirroring's worker: one pass at a time on a thread of its own, so that copying
// and reading a partner's large catalogue never holds up the window. The pass works on a
// copy of the settings and touches no state of the station; the window thread takes the
// outcome when it is done and swaps it in.

#include <condition_variable>
#include <ctime>
#include <mutex>
#include <optional>
#include <thread>

#include "config/mirror.h"
#include "config/settings.h"
#include "wincc/winccalarmarray.h"

// What a pass leaves for the window thread.
struct MirroringOutcome {
    MirrorPassResult pass;
    // The catalogue of pass.project as its file holds it after the pass, loaded and merged;
    // only when the settings were reloaded or the partner's catalogue was copied.
    std::optional<CWinCCAlarmArray> catalogue;
    // The configuration file's time the settings handed to the pass had recorded.
    std::time_t configTimeAtStart = 0;
};

// One pass on the calling thread: the worker's body. With reloadAnyway the settings are
// read again whatever the configuration file's time says.
MirroringOutcome RunMirroringPass(CMorlecSettings settings, bool reloadAnyway,
                                  CMirrorFaults& faults);

class CMirroringJob {
public:
    CMirroringJob() = default;
    // Waits for the pass in flight, so no worker outlives its owner.
    ~CMirroringJob();

    CMirroringJob(const CMirroringJob&) = delete;
    CMirroringJob& operator=(const CMirroringJob&) = delete;

    // Whether a pass was started and its outcome not taken yet.
    bool Busy() const { return m_bStarted; }
    // Starts a pass on a copy of the settings; only while not Busy.
    void Start(CMorlecSettings settings, bool reloadAnyway);
    // The outcome of a pass that has ended; nothing while none has.
    std::optional<MirroringOutcome> TakeFinished();
    // Blocks until the pass in flight has ended; returns at once while none runs.
    void WaitFinished();
    // Keeps records the owner has done with until the next pass frees them on its worker:
    // freeing a large catalogue takes the window thread longer than taking a new one in.
    void Discard(CWinCCAlarmArray&& records);

private:
    std::thread m_worker;
    std::mutex m_mutex;
    std::condition_variable m_finished;
    // Set by the worker as its last step, under m_mutex.
    std::optional<MirroringOutcome> m_outcome;
    // Owner's thread only.
    bool m_bStarted = false;
    CWinCCAlarmArray m_Discarded;
    // The faults reported so far, kept from pass to pass; the worker uses it.
    CMirrorFaults m_faults;
};
