#pragma once

// The partner mirroring's worker: one pass at a time on a thread of its own, so that copying
// and reading a partner's large catalogue never holds up the window. The pass works on a
// copy of the settings and touches no state of the station; the window thread takes the
// outcome when it is done and swaps it in.
//
// Threads: every operation is called on the owner's thread (the window thread); the worker
// only runs the pass and hands its outcome over under m_mutex. It stops as every part with a
// thread does: Stop takes no new pass and wakes a waiter, Join waits until the worker ended.

#include <condition_variable>
#include <ctime>
#include <mutex>
#include <optional>
#include <thread>

#include "config/mirror.h"
#include "config/settings.h"
#include "station/configcheck.h"
#include "wincc/winccalarmarray.h"

// What a pass leaves for the window thread.
struct MirroringOutcome {
    MirrorPassResult pass;
    // The catalogue of pass.project as its file holds it after the pass, loaded and merged;
    // only when the settings were reloaded or the partner's catalogue was copied.
    std::optional<CWinCCAlarmArray> catalogue;
    // The configuration file's time the settings handed to the pass had recorded.
    std::time_t configTimeAtStart = 0;
    // The check of the files the pass took up (ConfigCheck); only with a catalogue.
    ConfigCheckReport check;
};

// One pass on the calling thread: the worker's body. With reloadAnyway the settings are
// read again whatever the configuration file's time says.
MirroringOutcome RunMirroringPass(CMorlecSettings settings, bool reloadAnyway,
                                  CMirrorFaults& faults);

class CMirroringJob {
public:
    CMirroringJob() = default;
    // Stops and joins, so no worker outlives its owner.
    ~CMirroringJob();

    CMirroringJob(const CMirroringJob&) = delete;
    CMirroringJob& operator=(const CMirroringJob&) = delete;

    // Whether a pass was started and its outcome not taken yet.
    bool Busy() const { return m_bStarted; }
    // Starts a pass on a copy of the settings; only while not Busy, and not once stopped.
    void Start(CMorlecSettings settings, bool reloadAnyway);
    // The outcome of a pass that has ended; nothing while none has.
    std::optional<MirroringOutcome> TakeFinished();
    // Blocks until the pass in flight has ended; returns at once while none runs, and once
    // Stop has begun.
    void WaitFinished();

    // Takes no new pass from now on and wakes WaitFinished. A pass in flight runs to its end
    // (a copy is never cut off halfway); its outcome is never swapped in.
    void Stop();
    // Returns once the worker has ended; only after Stop.
    void Join();
    // Keeps records the owner has done with until the next pass frees them on its worker:
    // freeing a large catalogue takes the window thread longer than taking a new one in.
    void Discard(CWinCCAlarmArray&& records);

private:
    std::thread m_worker;
    std::mutex m_mutex;
    std::condition_variable m_finished;
    // Set by the worker as its last step, under m_mutex.
    std::optional<MirroringOutcome> m_outcome;
    // Under m_mutex.
    bool m_bStopped = false;
    // Owner's thread only.
    bool m_bStarted = false;
    CWinCCAlarmArray m_Discarded;
    // The faults reported so far, kept from pass to pass; the worker uses it.
    CMirrorFaults m_faults;
};
