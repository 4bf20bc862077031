// The one-second supervision of the SCADA connection and its status display.

#include <limits>
#include <string>

#include "pager/servername.h"
#include "station/lampstate.h"
#include "platform/odk/odkbackend.h"
#include "station/morlecstation.h"
#include "station/stationtexts.h"

void CMorlecStation::StartSupervision(uint32_t firstDelay) {
    m_view.StartTimer(firstDelay);
    m_nTimer = kSupervisionTimerId;
}

void CMorlecStation::OnTimer() {
    // One tick at a time: the timer is started again only when this tick's work is done.
    if (m_nTimer == 0) return;
    m_nTimer = 0;

    AgeNote();
    if (m_bWaitingForTavrix && !WaitForTavrix()) {
        if (!m_bClosed) StartSupervision(kTickInterval);
        return;
    }

    SuperviseMirroring();

    // After a restart of the Tavrix server the old subscription is dead: without a new one
    // no acknowledgement would come back.
    if (m_TavrixRenewal.Supervise(m_pEvSink, m_arrTargets)) {
        RefillTargets();
        m_Outbox.ServerBack();
    } else if (GetTavrix() && !m_TavrixRenewal.NeedsRenewal(m_pEvSink)) {
        // The server answers: a command waiting for its retry need not wait out the back-off.
        m_Outbox.ServerBack();
    }

    CWinCCConnection& connection = m_Link.Connection();
    std::string runtimeProject;
    CMN_ERROR queryError{};
    const bool runs = connection.GetRuntimeProject(runtimeProject, &queryError);
    // A runtime that did not answer in time (it hangs) is neither running nor stopped: the
    // tick changes nothing and asks again a second later, so a hung runtime holds the window
    // for one short wait a tick and never passes for one that has ended.
    if (!runs && queryError.dwError1 == kOdkErrNoAnswer) {
        if (!m_bClosed) StartSupervision(kTickInterval);
        return;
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
        PublishSettings();
        if (connection.Connect(m_strServerName)) {
            m_bConnected = true;
            ShowStatus(runtimeProject);
            ShowStationLamp(kBmpLampActive);
            // The running project's messages are the ones forwarded: its priorities decide,
            // also when WinCC started after the window opened.
            ApplyMsgPriority();
            // The state is read in the same tick, right after the message service started:
            // until it is known the alarm handlers cannot tell whether this station pages,
            // and waiting for the next tick would leave the first second of alarms after
            // every connect without an answer.
            ShowConnectionState(connection.GetRedundancyState());
        } else {
            ShowStatus(UtilsLoadText(kTextConnectFailed));
        }
    } else if (m_bConnected) {
        connection.Disconnect();
        m_bConnected = false;
        ShowStatus(UtilsLoadText(kTextNoWinCC));
        ShowConnectionCaption();
        ShowStationLamp(kBmpLampDisconnected);
        OnShutdown();
    }

    SuperviseProjectClaim();
    // Acknowledgements that came while the link was down go now that it is up again.
    m_AckKeeper.Supervise(runs && m_bConnected && connection.IsConnected(),
                          IsActiveStation(m_nState));
    WatchNotificationBacklog(runs && m_bConnected ? runtimeProject : std::string());
    SupervisePager();

    if (!m_bClosed) StartSupervision(kTickInterval);
}

void CMorlecStation::ShowConnectionState(int state) {
    if (state == kRedundancyUndefined) {
        state = m_strServerName.empty() ? kRedundancySingleStation : kRedundancyClient;
    }
    m_nState = state;
    PublishSettings();
    // A value beyond the table has no name.
    const int field = state < std::numeric_limits<int>::max() ? state + 1 : 0;
    const std::string name = UtilsGetField(UtilsLoadText(kTextStates), field, ';', true);
    m_view.SetText(kIdcConnection, m_Link.Connection().GetVersionText() + " : " + name);
    ShowStationLamp(IsActiveStation(state) ? kBmpLampActive : kBmpLampInactive);
}

void CMorlecStation::ShowConnectionCaption() {
    // Until a runtime has told its version the text is empty; the group box then keeps its
    // own title instead of losing it.
    const std::string version = m_Link.Connection().GetVersionText();
    m_view.SetText(kIdcConnection, version.empty() ? std::string(kCaptionConnection) : version);
}

void CMorlecStation::WatchNotificationBacklog(const std::string& runtimeProject) {
    OdkCallbackBacklog backlog;
    if (!m_Link.Connection().GetNotificationBacklog(&backlog)) return;
    const bool was = m_Backlog.IsCongested();
    for (const std::string& line : m_Backlog.Watch(backlog)) m_Diagnostics.WriteDiagnostics(line);
    if (m_Backlog.IsCongested()) {
        ShowStatus(m_Backlog.StatusText());
    } else if (was) {
        ShowStatus(runtimeProject.empty() ? UtilsLoadText(kTextNoWinCC) : runtimeProject);
    }
}
