#pragma once

// The alarm link's connection to the SCADA runtime: the data-manager connection, the open
// message configuration and the running message service, the redundancy tag and the
// acknowledgement of one message. Notifications of the message service go to the callback
// and user value given at construction.
//
// Threads: the window thread drives the connection; the client's callback thread may call
// Disconnect (from a notification) and a third thread may acknowledge. The state below is
// guarded by one lock of its own, which is never held while the SCADA client or the handler
// is called.

#include <cstdint>
#include <mutex>
#include <string>

#include "lib/utils/diagnostics.h"
#include "lib/utils/stopgate.h"
#include "platform/odk/odk.h"
#include "wincc/alarmhandler.h"

class CWinCCConnection {
public:
    // The handler receives the shutdown of a deactivated project, diagnostics the lines. Once
    // the link's gate is stopped no data-manager callback passes, and dmConnect and Connect
    // (with the operations that connect first) return false without a call, so nothing new is
    // registered with the client. scada is the client of the runtime every call goes to. All
    // must outlive the connection.
    CWinCCConnection(IWinCCAlarmHandler& handler, IDiagnostics& diagnostics, CStopGate& gate,
                     MSG_SERVICE_NOTIFY_PROC notify, void* notifyUser, IOdkBackend& scada);
    // The client of the runtime this connection calls.
    IOdkBackend& Scada() const { return m_scada; }

    CWinCCConnection(const CWinCCConnection&) = delete;
    CWinCCConnection& operator=(const CWinCCConnection&) = delete;

    // ---- Data-manager connection -------------------------------------------------------

    // The error record of the call that decided goes to *error (may be null), here and in the
    // operations below that take one.
    bool dmConnect(CMN_ERROR* error = nullptr);
    static BOOL dmConnect_CB(DWORD dwNotifyClass, DWORD dwNotifyCode, const void* lpvData,
                             DWORD dwItems, void* lpvUser);
    // True when a project runs; path receives its project file path.
    bool GetRuntimeProject(std::string& path, CMN_ERROR* error = nullptr);

    // ---- Message configuration ---------------------------------------------------------

    bool OpenProject(const std::string& path, CMN_ERROR* error = nullptr);
    void CloseProject();
    bool IsProjectOpen() const;

    // ---- Message service ---------------------------------------------------------------

    // An empty or absent server name starts the local service, any other the remote one.
    bool Connect(const char* serverName, CMN_ERROR* error = nullptr);
    bool Connect(const std::string& serverName, CMN_ERROR* error = nullptr) {
        return Connect(serverName.c_str(), error);
    }
    // Stops the message service and drops the data-manager connection; safe on any thread,
    // also from inside a notification.
    void Disconnect();
    // True while a message service id is held (also one whose start reported an error).
    bool IsConnected() const;
    // Value of the tag "@RedundantServerState", 0 when it cannot be read or is no integer.
    int32_t GetRedundancyState();
    // Asks WinCC to acknowledge the message; true when WinCC reported no error. False
    // without asking while no message service runs. The call's own error record goes to
    // *error (may be null).
    bool ResetMsg(int32_t number, CMN_ERROR* error = nullptr);

    // What the runtime reported of itself and of the project last connected or opened: its
    // version text (empty until a runtime answered) and whether the project's messages carry
    // priorities (false until a project said so). Any thread.
    std::string GetVersionText() const;
    bool HasMsgPriority() const;
    // The backlog of notifications that wait for the handlers in the client; false when the
    // client has no queue. Any thread.
    bool GetNotificationBacklog(OdkCallbackBacklog* backlog) const;

    // Locked copies of the connection state for other threads.
    DWORD GetServiceId() const;
    DWORD GetProjectHandle() const;

private:
    // Asks the runtime for its version text and, with withProject, for the running project's
    // flags. The query's error record is its own: the contract's calls keep theirs.
    void LearnRuntimeInfo(bool withProject);
    // Asks for the flags of the open message configuration of that handle.
    void LearnProjectFlags(DWORD handle);
    void SetMsgPriority(bool available);

    IOdkBackend& m_scada;
    IWinCCAlarmHandler& m_handler;
    IDiagnostics& m_diagnostics;
    CStopGate& m_gate;
    const MSG_SERVICE_NOTIFY_PROC m_notify;
    void* const m_notifyUser;

    mutable std::mutex m_mutex;
    // Service id, configuration handle and what the runtime reported of itself: read and
    // written only under m_mutex. No error record is kept: each call hands its own back.
    DWORD m_dwService = 0;
    DWORD m_dwProject = 0;
    std::string m_strVersion;
    bool m_bMsgPriority = false;
};
