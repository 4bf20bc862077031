#pragma once

// An in-process backend for tests: the calls of odk.h go straight to a simulator engine of
// its own. Notifications of the message service and of the data manager are queued and run
// on a callback thread of this backend, never on the thread that caused them; enumeration
// callbacks run inside the enumeration call. A test hands it to the parts it runs, as main
// hands them the client of wincc-sim.

#include <memory>

#include "platform/odk/odkbackend.h"
#include "sim/wincc/engine.h"

class OdkInProcess : public IOdkBackend {
public:
    OdkInProcess();
    ~OdkInProcess() override;
    OdkInProcess(const OdkInProcess&) = delete;
    OdkInProcess& operator=(const OdkInProcess&) = delete;

    // The engine, for the test's control: run a project, raise messages, inject failures.
    wsim::Engine& Engine();
    // Waits until every callback queued so far has run (and what those queued in turn).
    // False when that takes longer than the deadline.
    bool WaitIdle(int timeoutMs = 10000);
    void ForgetCallbacks(const void* user) override;
    // The engine notifies on the thread that changed a state, and may hold its own lock
    // meanwhile, so the in-process client never holds it back: its queue is only counted.
    bool GetCallbackBacklog(OdkCallbackBacklog* backlog) override;
    bool Flush(int timeoutMs = 10000) { return WaitIdle(timeoutMs); }
    // True when called on this backend's callback thread.
    bool OnCallbackThread() const;

    BOOL DmIsConnected(CMN_ERROR* pError) override;
    BOOL DmConnect(const char* lpszClient, DM_NOTIFY_PROC lpfnNotify, void* lpvUser,
                   CMN_ERROR* pError) override;
    BOOL DmDisconnect(CMN_ERROR* pError) override;
    BOOL DmRuntimeProject(char* lpszPath, DWORD dwSize, CMN_ERROR* pError) override;
    BOOL DmReadTags(const void* lpKeys, DWORD dwCount, void* lpValues, CMN_ERROR* pError) override;
    BOOL DmRuntimeInfo(char* lpszVersion, DWORD dwSize, DWORD* pdwProjectFlags,
                       CMN_ERROR* pError) override;
    BOOL OpenProject(DWORD* phProject, const char* lpszProjectFile, CMN_ERROR* pError) override;
    BOOL CloseProject(DWORD* phProject, CMN_ERROR* pError) override;
    BOOL EnumClass(DWORD hProject, MSG_ENUMCLASSES_PROC lpfnEnum, void* lpvUser,
                   CMN_ERROR* pError) override;
    BOOL EnumMessage(DWORD hProject, MSG_ENUMMESSAGES_PROC lpfnEnum, void* lpvUser,
                     CMN_ERROR* pError) override;
    BOOL GetProjectFlags(DWORD hProject, DWORD* pdwFlags, CMN_ERROR* pError) override;
    BOOL StartMsgService(DWORD* pdwServiceID, MSG_SERVICE_NOTIFY_PROC lpfnNotify, DWORD dwReserved,
                         DWORD dwNotifyMask, void* lpvUser, const char* lpszServer,
                         CMN_ERROR* pError) override;
    BOOL StopMsgService(DWORD dwServiceID, CMN_ERROR* pError) override;
    BOOL ResetMsg(DWORD dwServiceID, DWORD dwMsgNumber, CMN_ERROR* pError) override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
