// One instance per project: the station takes its project's endpoint whenever the caption
// changes, forwards nothing while another instance runs the project, and tries again at every
// supervision tick until that instance has ended.

#include "station/morlecstation.h"
#include "station/stationtexts.h"

void CMorlecStation::ClaimProject() {
    const bool owned = !m_pProjectClaim || m_pProjectClaim->TakeProject(m_strCaption);
    if (owned == m_bProjectOwned) return;
    m_bProjectOwned = owned;
    // The alarm path sees the change with its next event.
    PublishSettings();
    if (owned) {
        m_Diagnostics.WriteDiagnostics("Morlec: \"" + m_strCaption +
                                       "\" \xFC"
                                       "bernommen, Meldungen werden wieder weitergeleitet\n");
        ShowOwnStatus();
    } else {
        m_Diagnostics.WriteDiagnostics(
            "Morlec: \"" + m_strCaption +
            "\" l\xE4uft schon in einem anderen Morlec; hier wird nichts weitergeleitet, bis es "
            "endet\n");
        ShowProjectServedElsewhere();
    }
}

void CMorlecStation::SuperviseProjectClaim() {
    if (m_bProjectOwned) return;
    ClaimProject();
    // The tick may have shown its own texts meanwhile; while the project is another
    // instance's, that is what the window says.
    if (!m_bProjectOwned) ShowProjectServedElsewhere();
}

void CMorlecStation::ShowProjectServedElsewhere() {
    ShowStatus(kTextProjectServedElsewhere);
    if (m_bConnected) ShowStationLamp(kBmpLampInactive);
}

void CMorlecStation::ShowOwnStatus() {
    std::string runtimeProject;
    if (m_bConnected && m_Link.Connection().GetRuntimeProject(runtimeProject)) {
        ShowStatus(runtimeProject);
        if (m_nState == kRedundancyNotRead) {
            ShowStationLamp(kBmpLampActive);
        } else {
            ShowConnectionState(m_nState);
        }
    } else {
        ShowStatus(UtilsLoadText(GetTavrix() ? kTextNoWinCC : kTextNoTavrix));
    }
}
