// The one-second supervision of the SCADA connection and its status display.

#include <limits>
#include <string>

#include "pager/servername.h"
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
    const bool runs = connection.GetRuntimeProject(runtimeProject);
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
        } else {
            ShowStatus(UtilsLoadText(kTextConnectFailed));
        }
    } else if (m_bConnected) {
        connection.Disconnect();
        m_bConnected = false;
        ShowStatus(UtilsLoadText(kTextNoWinCC));
        m_view.SetText(kIdcConnection, connection.GetVersionText());
        ShowStationLamp(kBmpLampDisconnected);
        OnShutdown();
    }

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
