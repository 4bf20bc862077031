/*
 * Holds the link's three ties to WinCC: the data-manager connection, the opened project and the
 * message service. Opening a project or asking for the running one goes through dmConnect first,
 * while Connect starts the message service and learns the runtime's version and flags. Disconnect
 * ends the service and the data-manager connection but leaves the project handle to CloseProject.
 * The mutex guards the service id, project handle, version text and priority flag, and is held
 * only to read or store them, never across a client call, since a callback may come back into this
 * class.
 */
#include "wincc/winccconnection.h"

#include <cstring>

#include "lib/utils/utils.h"
#include "platform/odk/odkrecords.h"
#include "platform/text/fields.h"
#include "platform/trace/devtrace.h"
#include "wincc/winccstates.h"

namespace {

// The data-manager calls are reached by ordinal; a missing entry counts as a failed call
// with an empty error record, so an incomplete client cannot crash the link.
template <typename Proc>
Proc DmProc(unsigned ordinal) {
    // The cast is unchecked, so the procedure type must match the ordinal it is paired with; a
    // wrong pair still compiles. Callers test the result for null before they use it.
    return reinterpret_cast<Proc>(DmClientProc(ordinal));
}

}  // namespace

CWinCCConnection::CWinCCConnection(IWinCCAlarmHandler& handler, IDiagnostics& diagnostics,
                                   CStopGate& gate, MSG_SERVICE_NOTIFY_PROC notify,
                                   void* notifyUser, IOdkBackend& scada)
    : m_scada(scada),
      m_handler(handler),
      m_diagnostics(diagnostics),
      m_gate(gate),
      m_notify(notify),
      m_notifyUser(notifyUser) {}

// The id is a snapshot: another thread may disconnect right after it is returned.
DWORD CWinCCConnection::GetServiceId() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dwService;
}

DWORD CWinCCConnection::GetProjectHandle() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dwProject;
}

// Returned by value, because a later LearnRuntimeInfo may assign the member while the caller still
// uses the text.
std::string CWinCCConnection::GetVersionText() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strVersion;
}

bool CWinCCConnection::HasMsgPriority() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bMsgPriority;
}

// Opening a project and starting the message service both end up setting this flag, so the later
// of the two decides.
void CWinCCConnection::SetMsgPriority(bool available) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bMsgPriority = available;
}

// Asks the running runtime for its version and flags. Connect passes true and takes the priority
// flag from the answer; dmConnect passes false, so a new data-manager connection refreshes only
// the version text and leaves the flag as it was.
void CWinCCConnection::LearnRuntimeInfo(bool withProject) {
    auto query = DmProc<DM_RUNTIME_INFO_PROC>(kDmOrdRuntimeInfo);
    char version[128] = {};
    DWORD flags = 0;
    CMN_ERROR error{};
    const BOOL answered = query ? query(m_scada, version, sizeof(version), &flags, &error) : FALSE;
    if (answered != 1 || error.dwError1 != 0) {
        // A runtime that cannot say keeps the version text known so far; its project counts
        // as one without priorities, as a priority nobody confirmed would page wrongly.
        DevTrace("CWinCCInterface::LearnRuntimeInfo(): %08X %s\n", error.dwError1,
                 OdkErrorText(error).c_str());
        if (withProject) SetMsgPriority(false);
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // The length is bounded by the buffer, so an answer that fills all 128 bytes without a closing
    // zero is still read only to its end.
    m_strVersion.assign(version, strnlen(version, sizeof(version)));
    if (withProject) m_bMsgPriority = (flags & kOdkProjectMsgPriority) != 0;
}

void CWinCCConnection::LearnProjectFlags(DWORD handle) {
    DWORD flags = 0;
    CMN_ERROR error{};
    if (MSCSGetProjectFlags(m_scada, handle, &flags, &error) != TRUE || error.dwError1 != 0) {
        DevTrace("CWinCCInterface::LearnProjectFlags(): %08X %s\n", error.dwError1,
                 OdkErrorText(error).c_str());
        // A failed call may have left something in flags; clearing it makes the project count as
        // one without priorities.
        flags = 0;
    }
    SetMsgPriority((flags & kOdkProjectMsgPriority) != 0);
}

bool CWinCCConnection::GetNotificationBacklog(OdkCallbackBacklog* backlog) const {
    return OdkGetCallbackBacklog(m_scada, backlog);
}

// Speaks of the message service only: after dmConnect alone this is still false.
bool CWinCCConnection::IsConnected() const {
    return GetServiceId() != 0;
}

// Stays true after a close that failed, because CloseProject then keeps the handle.
bool CWinCCConnection::IsProjectOpen() const {
    return GetProjectHandle() != 0;
}

// ---- Data-manager connection -----------------------------------------------------------

bool CWinCCConnection::dmConnect(CMN_ERROR* callError) {
    // A stopping link registers no new callback with the data manager.
    CStopGate::Pass pass(m_gate);
    // Returns before any client call, so callError keeps what the caller put there.
    if (!pass) return false;
    CMN_ERROR error{};
    auto isConnected = DmProc<DM_IS_CONNECTED_PROC>(kDmOrdIsConnected);
    BOOL connected = isConnected ? isConnected(m_scada, &error) : FALSE;
    if (callError) *callError = error;
    // An existing connection is reused, so no second callback is registered and the version text
    // is not asked for again.
    if (connected == 1) return true;

    DevTrace("Verbinde mit WinCC\n");
    // Cleared so that a code left by the connection check is not reported as the result of
    // DMConnect.
    error = CMN_ERROR{};
    // The client hands this pointer back to dmConnect_CB as lpvUser, so the object must live as
    // long as the callback can still come.
    BOOL result = DMConnect(m_scada, "Morlec", &CWinCCConnection::dmConnect_CB, this, &error);
    if (callError) *callError = error;
    if (result == 1) {
        // A new connection may reach another runtime than the last one.
        LearnRuntimeInfo(false);
        return true;
    }
    m_diagnostics.WriteDiagnostics(
        UtilsFormatText("CWinCCInterface::dmConnect(): DMConnect:%08X %s\n", error.dwError1,
                        OdkErrorText(error).c_str()));
    return false;
}

BOOL CWinCCConnection::dmConnect_CB(DWORD dwNotifyClass, DWORD dwNotifyCode,
                                    const void* /*lpvData*/, DWORD dwItems, void* lpvUser) {
    DevTrace("CWinCCInterface::dmConnect_CB(): notification class %04X, code %04X, %d items\n",
             dwNotifyClass, dwNotifyCode, static_cast<int>(dwItems));
    auto* connection = static_cast<CWinCCConnection*>(lpvUser);
    if (!connection) return TRUE;
    CStopGate::Pass pass(connection->m_gate);
    // Only the deactivation code acts, and only while the gate gives a pass; other notifications
    // are just traced. Disconnect comes first, so the service id is already 0 when the handler
    // hears of the shutdown. Every path answers TRUE.
    if (pass && dwNotifyCode == kOdkDmNotifyDeactivate) {
        connection->m_diagnostics.WriteDiagnostics(
            "Morlec: CWinCCInterface::DMConnect notification: project gets deactivated\n");
        connection->Disconnect();
        connection->m_handler.OnShutdown();
    }
    return TRUE;
}

bool CWinCCConnection::GetRuntimeProject(std::string& path, CMN_ERROR* callError) {
    if (!dmConnect(callError)) return false;
    CMN_ERROR error{};
    char buffer[260] = {};
    auto query = DmProc<DM_RUNTIME_PROJECT_PROC>(kDmOrdRuntimeProject);
    BOOL result = query ? query(m_scada, buffer, sizeof(buffer), &error) : FALSE;
    if (callError) *callError = error;
    // The record decides: a query that answers 1 with error code 4 has no running project.
    if (result != 1 || error.dwError1 == 4) return false;
    // The path is written only here, so after a failure the caller's string is unchanged. The
    // length is bounded in case the 260 bytes hold no closing zero.
    path.assign(buffer, strnlen(buffer, sizeof(buffer)));
    return true;
}

// ---- Message configuration -----------------------------------------------------------

bool CWinCCConnection::OpenProject(const std::string& path, CMN_ERROR* callError) {
    // A project whose configuration cannot be opened offers no priorities.
    if (!dmConnect(callError)) {
        SetMsgPriority(false);
        return false;
    }
    // Closed before the new one is opened, so that a successful close leaves 0 as the handle to
    // start from.
    CloseProject();

    // A handle that could not be closed is handed in again, as the client opens over it.
    DWORD handle = GetProjectHandle();
    CMN_ERROR error{};
    BOOL result = MSCSOpenProject(m_scada, &handle, path.c_str(), &error);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Stored whatever the result, so the member matches what the client left in the handle.
        m_dwProject = handle;
    }
    if (callError) *callError = error;
    m_diagnostics.WriteDiagnostics(
        UtilsFormatText("CWinCCInterface::OpenProject(%s): MSCSOpenProject:%08X %s\n", path.c_str(),
                        error.dwError1, OdkErrorText(error).c_str()));
    // The flags are asked for only when the project is open; otherwise the flag is set to false,
    // or the previous project's answer would live on.
    if (result == TRUE) {
        LearnProjectFlags(handle);
    } else {
        SetMsgPriority(false);
    }
    return result == TRUE;
}

void CWinCCConnection::CloseProject() {
    DWORD handle = GetProjectHandle();
    if (handle == 0) return;
    m_diagnostics.WriteDiagnostics("CWinCCInterface::CloseProject()\n");
    CMN_ERROR error{};
    // The client works on a local copy of the handle. The member is set to 0 only after a
    // successful close, so a failed one can be tried again.
    BOOL result = MSCSCloseProject(m_scada, &handle, &error);
    if (result == TRUE) {
        m_diagnostics.WriteDiagnostics(
            "CWinCCInterface::CloseProject(): Das Projekt wurde geschlossen\n");
        std::lock_guard<std::mutex> lock(m_mutex);
        m_dwProject = 0;
    } else {
        m_diagnostics.WriteDiagnostics(UtilsFormatText(
            "CWinCCInterface::CloseProject(): Fehler %08X von MSCSCloseProject(): %s\n",
            error.dwError1, OdkErrorText(error).c_str()));
    }
}

// ---- Message service -------------------------------------------------------------------

bool CWinCCConnection::Connect(const char* serverName, CMN_ERROR* callError) {
    CStopGate::Pass pass(m_gate);
    if (!pass) return false;
    m_diagnostics.WriteDiagnostics("CWinCCInterface::Connect()\n");
    // Only one message service is kept, so a running one is stopped before its id is overwritten
    // below. This ends the data-manager connection as well, which dmConnect restores when it is
    // next called.
    if (GetServiceId() != 0) Disconnect();

    CMN_ERROR error{};
    DWORD service = 0;
    // An empty server name means the service of this computer; otherwise the call that takes a
    // server name is used, with the same callback and arguments.
    const bool local = UtilsIsEmpty(serverName);
    if (local) {
        MSRTStartMsgService(m_scada, &service, m_notify, 0, 0xFFFF0000, m_notifyUser, &error);
    } else {
        MSRTStartMsgServiceMC(m_scada, &service, m_notify, 0, 0xFFFF0000, m_notifyUser, serverName,
                              &error);
    }
    {
        // The id stays even when the start reported an error, so the next Connect stops it.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_dwService = service;
    }
    if (callError) *callError = error;

    // This text has no line end. The error text, if there is one, and then either the failure or
    // the OK text continue the same line, and only the last of them closes it.
    m_diagnostics.WriteDiagnostics(
        UtilsFormatText(local ? "CWinCCInterface::Connect(): MSRTStartMsgService:%08X"
                              : "CWinCCInterface::Connect(): MSRTStartMsgServiceMC:%08X",
                        error.dwError1));
    const std::string text = OdkErrorText(error);
    if (!text.empty()) m_diagnostics.WriteDiagnostics(UtilsFormatText(" %s -", text.c_str()));
    // An id of 0 is a failure even without an error code, as 0 stands for no service throughout
    // this class.
    if (error.dwError1 != 0 || service == 0) {
        m_diagnostics.WriteDiagnostics(" keine Verbindung\n");
        return false;
    }
    m_diagnostics.WriteDiagnostics(UtilsFormatText(" OK(%08X)\n", service));
    // Asked only once the service runs; a failed start leaves version text and priority flag as
    // they were.
    LearnRuntimeInfo(true);
    return true;
}

void CWinCCConnection::Disconnect() {
    m_diagnostics.WriteDiagnostics("CWinCCInterface::Disconnect()\n");

    // The id is taken out under the lock, so of two threads disconnecting at once only
    // one stops the service; the stop itself runs without the lock, because the client
    // may wait for a notification in progress that calls Disconnect itself.
    DWORD service = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        service = m_dwService;
        m_dwService = 0;
    }
    if (service != 0) {
        CMN_ERROR error{};
        BOOL result = MSRTStopMsgService(m_scada, service, &error);
        // A failed stop is only reported. The id is already cleared, so a later Disconnect does
        // not try this service again.
        if (result == FALSE) {
            m_diagnostics.WriteDiagnostics(UtilsFormatText(
                "CWinCCInterface::Disconnect(): Fehler %08X von MSRTStopMsgService(): %s\n",
                error.dwError1, OdkErrorText(error).c_str()));
        }
        m_diagnostics.WriteDiagnostics(
            "CWinCCInterface::Disconnect(): Meldungsempfang beendet !\n");
    }

    CMN_ERROR error{};
    // Runs even when no service was started, because dmConnect can have connected without Connect.
    // A missing entry is skipped and the outcome is not evaluated.
    if (auto disconnect = DmProc<DM_DISCONNECT_PROC>(kDmOrdDisconnect)) disconnect(m_scada, &error);
    m_diagnostics.WriteDiagnostics(
        "CWinCCInterface::Disconnect(): Verbindung zu WinCC geschlossen.\n");
}

// Reads one tag by name through the data manager. A missing entry, a failed read and a value that
// is no number all give 0, so the caller cannot tell them from a tag that holds 0.
int32_t CWinCCConnection::GetRedundancyState() {
    static const char kTagName[] = "@RedundantServerState";
    unsigned char key[kOdkVarKeySize] = {};
    unsigned char value[kOdkVarValueSize] = {};
    CMN_ERROR error{};
    WriteLe<uint32_t>(key, kOdkVarKeyOffType, kOdkVarKeyByName);
    // Copies the 21 characters without the closing zero; the key was zero-filled, so the name
    // still ends in one.
    std::memcpy(key + kOdkVarKeyOffName, kTagName, sizeof(kTagName) - 1);

    auto readTags = DmProc<DM_READ_TAGS_PROC>(kDmOrdReadTags);
    if (!readTags || readTags(m_scada, key, 1, value, &error) == 0) return 0;

    OdkVariant variant;
    // Copied out rather than cast, since the value is a plain byte buffer and the variant's offset
    // in it need not suit the type's alignment.
    std::memcpy(&variant, value + kOdkVarValueOffVariant, sizeof(variant));
    int32_t state = 0;
    if (!OdkVariantToInt32(variant, &state)) {
        m_diagnostics.WriteDiagnostics(UtilsFormatText(
            "CWinCCInterface::GetRedundancyState(): Wert von @RedundantServerState ist keine "
            "Zahl (Typ %u)\n",
            static_cast<unsigned>(variant.vt)));
        return 0;
    }
    return state;
}

// Without a service no call is made and callError stays untouched. Otherwise the error record
// alone decides the result, not the call's return value.
bool CWinCCConnection::ResetMsg(int32_t number, CMN_ERROR* callError) {
    const DWORD service = GetServiceId();
    if (service == 0) return false;
    CMN_ERROR error{};
    MSRTResetMsg(m_scada, service, static_cast<DWORD>(number), &error);
    if (callError) *callError = error;
    return error.dwError1 == 0;
}
