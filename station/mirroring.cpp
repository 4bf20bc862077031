// What the partner mirroring asks of the station: reloads of the settings and the
// catalogue, on the window thread.

#include "station/morlecstation.h"

void CMorlecStation::ReloadSettings() {
    LoadSettings();
    PutBoundValues();
    m_view.SetText(kIdcDefaultTarget, m_Settings.m_strDefaultTarget);
    m_view.SetCheck(kIdcSendAllMessages, m_Settings.m_bSendAllMessages);
    m_view.SetCheck(kIdcTerminateOnShutdown, m_Settings.m_bTerminateOnShutdown);
    m_view.SetCheck(kIdcExitTavrixOnClose, m_Settings.m_bExitTavrixOnClose);
    SetProject(m_Settings.m_strProject);
    ApplyMsgPriority();
}

std::string CMorlecStation::GetCatalogueFile() const {
    return CWinCCAlarmArray::GetFileName(m_Settings.m_strProject);
}

void CMorlecStation::ReloadCatalogue() {
    m_Link.Catalogue().LoadCatalogue(m_Settings.m_strProject);
    m_Link.Catalogue().MergeCatalogue(m_Settings.m_strProject, true);
}

void CMorlecStation::WriteDiagnostics(const std::string& text) {
    m_Diagnostics.WriteDiagnostics(text);
}
