#pragma once

// The supervision of the SCADA connection: the single-shot timer the window runs for the
// station, and what each tick does with the connection. It connects while a project runs,
// reads the redundancy state, disconnects when the runtime has gone, shows the connection
// line of group box 1025 and the status the connection decides, and watches the backlog of
// notifications. The station orders a tick's steps; this class does the connection's.
//
// Thread: the window thread only; no lock. The state it keeps (the redundancy state and
// whether it connected) reaches the alarm path only through the publish call.

#include <cstdint>
#include <functional>
#include <string>

#include "station/diagnosticslines.h"
#include "station/notificationbacklog.h"
#include "station/pagerstatus.h"
#include "station/settingspage.h"
#include "station/stationcontext.h"
#include "station/stationview.h"
#include "wincc/winccconnection.h"
#include "wincc/winccstates.h"

// What one tick's look at the connection leaves for the tick's later steps.
struct SupervisionStep {
    // False when the runtime did not answer in time: the tick changes nothing more.
    bool answered = true;
    // A project runs, and which.
    bool runs = false;
    std::string runtimeProject;
};

class CSupervision {
public:
    struct Links {
        IStationView& view;
        CWinCCConnection& connection;
        CDiagnosticsLines& diagnostics;
        CPagerStatus& status;
        // ServerName and the project's message priorities.
        CSettingsPage& settings;
        std::function<void()> publish;
        // The runtime ended: the station's end by "TerminateOnShutdown".
        std::function<void()> shutdown;
    };
    // Every part must outlive the supervision; the timer does not run yet.
    CSupervision(Links links, const StationTimings& timings)
        : m_links(std::move(links)), m_timings(timings) {}

    CSupervision(const CSupervision&) = delete;
    CSupervision& operator=(const CSupervision&) = delete;

    // Starts the timer with the first delay.
    void Start();
    // The timer fired: true when a tick is due (one at a time; the timer is started again
    // only by Rearm, once the tick's work is done).
    bool TakeTick();
    // Starts the timer again with the tick interval, unless the supervision stopped.
    void Rearm();
    // Stops for good: a tick still on its way does nothing, and no timer starts again.
    void Stop();

    // The tick's look at the connection: connects, reads the state, or disconnects.
    SupervisionStep SuperviseConnection();
    // Whether the link is up as the tick's later steps see it: the project runs, the
    // supervision connected, and the link has not disconnected itself since.
    bool LinkUp(const SupervisionStep& step) const;
    // Says in the diagnostics and the status line when notifications wait at their bound, and
    // puts the running project back into the status line when they no longer do.
    void WatchNotificationBacklog(const SupervisionStep& step);

    // Shows the connection line and lamp of a state read (0 stands for single station or
    // client by ServerName) and publishes it.
    void ShowConnectionState(int state);
    // Group box 1025 gets the runtime's version text, or its own title while there is none.
    void ShowConnectionCaption();

    int State() const { return m_nState; }
    bool IsConnected() const { return m_bConnected; }
    // The notifications from WinCC wait at the bound of their queue (see the status line).
    bool IsBacklogCongested() const { return m_Backlog.IsCongested(); }

private:
    void StartTimer(uint32_t delay);

    Links m_links;
    const StationTimings m_timings;
    int m_nState = kRedundancyNotRead;
    bool m_bConnected = false;
    CNotificationBacklog m_Backlog;
    // A timer runs and its tick has not been taken yet.
    bool m_bTimerRunning = false;
    bool m_bStopped = false;
};
