#include "wincc/winccif.h"

#include <string>
#include <vector>

#include "lib/utils/utils.h"
#include "platform/odk/odkbackend.h"
#include "platform/odk/odkrecords.h"

CWinCCInterface::CWinCCInterface(IWinCCAlarmHandler& handler, IDiagnostics& diagnostics,
                                 IOdkBackend& scada)
    : m_diagnostics(diagnostics),
      m_Connection(handler, diagnostics, m_gate, &CWinCCInterface::MsgNotification, this, scada),
      m_Notifications(m_Catalogue, m_Connection, handler, diagnostics) {}

CWinCCInterface::~CWinCCInterface() {
    Stop();
    Join();
}

void CWinCCInterface::Stop() {
    m_gate.Stop();
}

void CWinCCInterface::Join() {
    m_gate.Join();
    // The owner has disconnected and closed before, as the orderly end does; what the client
    // still holds of this link and its connection (a registration, a queued notification, one
    // that runs) must not reach the parts below once they begin to go.
    OdkForgetCallbacks(m_Connection.Scada(), this);
    OdkForgetCallbacks(m_Connection.Scada(), &m_Connection);
}

BOOL CWinCCInterface::MsgNotification(DWORD dwNotifyCode, const void* lpItems, DWORD dwItems,
                                      void* lpvUser) {
    auto* link = static_cast<CWinCCInterface*>(lpvUser);
    if (!link) return TRUE;
    CStopGate::Pass pass(link->m_gate);
    if (pass) link->m_Notifications.MsgNotification(dwNotifyCode, lpItems, dwItems);
    return TRUE;
}

bool CWinCCInterface::ResetMsg(CWinCCAlarm& record) {
    CStopGate::Pass pass(m_gate);
    if (!pass) return false;
    if (m_Connection.GetServiceId() == 0) return false;
    record.m_dwState = kMsgStateQuit;
    return m_Connection.ResetMsg(record.GetNumber());
}

bool CWinCCInterface::ResetMsgByNumber(int32_t number, bool* found, CMN_ERROR* error) {
    CStopGate::Pass pass(m_gate);
    if (!pass) {
        // A stopping link is down: the record is left as it is and WinCC is not asked.
        if (found) *found = m_Catalogue.Contains(number);
        return false;
    }
    const bool connected = m_Connection.GetServiceId() != 0;
    // The mark comes first, so WinCC's acknowledged notification that follows the request
    // is taken as no change. Without a service the record is left as it is.
    const bool known =
        connected ? m_Catalogue.MarkAcknowledged(number) : m_Catalogue.Contains(number);
    if (found) *found = known;
    if (!known || !connected) return false;
    return m_Connection.ResetMsg(number, error);
}

WinCCAckResult CWinCCInterface::TryAcknowledge(int32_t number, std::string* reason) {
    if (m_gate.IsStopped()) return WinCCAckResult::kLinkDown;
    bool found = false;
    CMN_ERROR error{};
    if (ResetMsgByNumber(number, &found, &error)) return WinCCAckResult::kAcknowledged;
    if (!found) return WinCCAckResult::kNotInCatalogue;
    if (reason && error.dwError1 != 0) {
        *reason = UtilsFormatText("%08X %s", error.dwError1, OdkErrorText(error).c_str());
    }
    switch (error.dwError1) {
        case 0:  // no message service: nothing was asked
        case kOdkErrNoRuntime:
        case kOdkErrNotConnected:
        case kOdkErrBadService:  // a runtime that started again knows none of our services
        case kOdkErrProtocol:    // no answer in time, or a broken one
            return WinCCAckResult::kLinkDown;
        default:
            return WinCCAckResult::kRefused;
    }
}

CatalogueSave CWinCCInterface::WriteCatalogue(IFsBackend& files, const std::string& project) {
    std::string reason;
    std::vector<std::string> notes;
    const CatalogueSave saved = m_Catalogue.WriteCatalogue(files, project, &reason, &notes);
    for (const std::string& note : notes) m_diagnostics.WriteDiagnostics(note);
    if (saved == CatalogueSave::kSaved) return saved;
    m_diagnostics.WriteDiagnostics(
        UtilsFormatText("Saving %s %s: %s\n", CWinCCAlarmArray::GetFileName(project).c_str(),
                        saved == CatalogueSave::kTooLarge ? "refused" : "failed", reason.c_str()));
    return saved;
}
