#include "station/projectownership.h"

#include "station/stationtexts.h"

void CProjectOwnership::ClaimProject(const std::string& caption) {
    m_strCaption = caption;
    Claim();
}

void CProjectOwnership::Claim() {
    const bool owned = !m_pClaim || m_pClaim->TakeProject(m_strCaption);
    if (owned == m_bOwned) return;
    m_bOwned = owned;
    // The alarm path sees the change with its next event.
    m_links.publish();
    if (owned) {
        m_links.diagnostics.WriteDiagnostics("Morlec: \"" + m_strCaption +
                                             "\" \xFC"
                                             "bernommen, Meldungen werden wieder weitergeleitet\n");
        ShowOwnStatus();
    } else {
        m_links.diagnostics.WriteDiagnostics(
            "Morlec: \"" + m_strCaption +
            "\" l\xE4uft schon in einem anderen Morlec; hier wird nichts weitergeleitet, bis es "
            "endet\n");
        ShowProjectServedElsewhere();
    }
}

void CProjectOwnership::SuperviseClaim() {
    if (m_bOwned) return;
    Claim();
    // The tick may have shown its own texts meanwhile; while the project is another
    // instance's, that is what the window says.
    if (!m_bOwned) ShowProjectServedElsewhere();
}

void CProjectOwnership::ShowProjectServedElsewhere() {
    m_links.status.ShowStatus(kTextProjectServedElsewhere);
    if (m_links.supervision.IsConnected()) m_links.status.ShowStationLamp(kBmpLampInactive);
}

void CProjectOwnership::ShowOwnStatus() {
    std::string runtimeProject;
    CSupervision& supervision = m_links.supervision;
    if (supervision.IsConnected() && m_links.connection.GetRuntimeProject(runtimeProject)) {
        m_links.status.ShowStatus(runtimeProject);
        if (supervision.State() == kRedundancyNotRead) {
            m_links.status.ShowStationLamp(kBmpLampActive);
        } else {
            supervision.ShowConnectionState(supervision.State());
        }
    } else {
        m_links.status.ShowStatus(
            UtilsLoadText(m_links.tavrix.Get() ? kTextNoWinCC : kTextNoTavrix));
    }
}
