#include "station/supervision.h"

#include <limits>
#include <string>

#include "pager/servername.h"
#include "platform/odk/odkbackend.h"
#include "station/stationtexts.h"

void CSupervision::Start() {
    StartTimer(m_timings.firstTickDelay);
}

bool CSupervision::TakeTick() {
    if (!m_bTimerRunning) return false;
    m_bTimerRunning = false;
    return true;
}

void CSupervision::Rearm() {
    if (!m_bStopped) StartTimer(m_timings.tickInterval);
}

void CSupervision::Stop() {
    m_bStopped = true;
    m_bTimerRunning = false;
}

void CSupervision::StartTimer(uint32_t delay) {
    m_links.view.StartTimer(delay);
    m_bTimerRunning = true;
}

SupervisionStep CSupervision::SuperviseConnection() {
    CWinCCConnection& connection = m_links.connection;
    CPagerStatus& status = m_links.status;
    SupervisionStep step;
    std::string runtimeProject;
    CMN_ERROR queryError{};
    const bool runs = connection.GetRuntimeProject(runtimeProject, &queryError);
    // A runtime that did not answer in time (it hangs) is neither running nor stopped: the
    // tick changes nothing and asks again a second later, so a hung runtime holds the window
    // for one short wait a tick and never passes for one that has ended.
    if (!runs && queryError.dwError1 == kOdkErrNoAnswer) {
        step.answered = false;
        return step;
    }
    // When the link disconnected itself (WinCC shut down or deactivated the project) and a
    // project runs again by this tick, it is connected again now: a project that stopped
    // and started between two ticks is never seen as not running.
    if (runs && m_bConnected && !connection.IsConnected()) m_bConnected = false;
    if (runs && m_bConnected) {
        const int state = connection.GetRedundancyState();
        // The value read is compared, before 0 is replaced: while the tag reads 0, the
        // connection line and the lamp are shown again at every tick.
        if (state != m_nState) ShowConnectionState(state);
    } else if (runs) {
        m_nState = kRedundancyNotRead;
        m_links.publish();
        if (connection.Connect(m_links.settings.ServerName())) {
            m_bConnected = true;
            status.ShowStatus(runtimeProject);
            status.ShowStationLamp(kBmpLampActive);
            // The running project's messages are the ones forwarded: its priorities decide,
            // also when WinCC started after the window opened.
            m_links.settings.ApplyMsgPriority();
            // The state is read in the same tick, right after the message service started:
            // until it is known the alarm handlers cannot tell whether this station pages,
            // and waiting for the next tick would leave the first second of alarms after
            // every connect without an answer.
            ShowConnectionState(connection.GetRedundancyState());
        } else {
            status.ShowStatus(UtilsLoadText(kTextConnectFailed));
        }
    } else if (m_bConnected) {
        connection.Disconnect();
        m_bConnected = false;
        status.ShowStatus(UtilsLoadText(kTextNoWinCC));
        ShowConnectionCaption();
        status.ShowStationLamp(kBmpLampDisconnected);
        m_links.shutdown();
    }
    step.runs = runs;
    step.runtimeProject = runtimeProject;
    return step;
}

void CSupervision::ShowConnectionState(int state) {
    if (state == kRedundancyUndefined) {
        state =
            m_links.settings.ServerName().empty() ? kRedundancySingleStation : kRedundancyClient;
    }
    m_nState = state;
    m_links.publish();
    // A value beyond the table has no name.
    const int field = state < std::numeric_limits<int>::max() ? state + 1 : 0;
    const std::string name = UtilsGetField(UtilsLoadText(kTextStates), field, ';', true);
    m_links.view.SetText(kIdcConnection, m_links.connection.GetVersionText() + " : " + name);
    m_links.status.ShowStationLamp(IsActiveStation(state) ? kBmpLampActive : kBmpLampInactive);
}

void CSupervision::ShowConnectionCaption() {
    // Until a runtime has told its version the text is empty; the group box then keeps its
    // own title instead of losing it.
    const std::string version = m_links.connection.GetVersionText();
    m_links.view.SetText(kIdcConnection,
                         version.empty() ? std::string(kCaptionConnection) : version);
}

bool CSupervision::LinkUp(const SupervisionStep& step) const {
    return step.runs && m_bConnected && m_links.connection.IsConnected();
}

void CSupervision::WatchNotificationBacklog(const SupervisionStep& step) {
    const std::string runtimeProject =
        step.runs && m_bConnected ? step.runtimeProject : std::string();
    OdkCallbackBacklog backlog;
    if (!m_links.connection.GetNotificationBacklog(&backlog)) return;
    const bool was = m_Backlog.IsCongested();
    for (const std::string& line : m_Backlog.Watch(backlog)) {
        m_links.diagnostics.WriteDiagnostics(line);
    }
    if (m_Backlog.IsCongested()) {
        m_links.status.ShowStatus(m_Backlog.StatusText());
    } else if (was) {
        m_links.status.ShowStatus(runtimeProject.empty() ? UtilsLoadText(kTextNoWinCC)
                                                         : runtimeProject);
    }
}
