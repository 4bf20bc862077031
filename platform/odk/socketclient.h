#pragma once

// The default backend: a client of wincc-sim over the runtime folder's endpoint "wincc-sim".
// It connects on demand and again after the simulator went away; calls from several threads
// share one connection. Notifications run on the client's callback thread, never on the
// thread that reads the socket. A connection that ends without this client ending it, and a
// runtime that dropped this client, are each said in a line of the developer trace (standard
// error), whatever the diagnostics switch says.

#include <cstddef>
#include <memory>
#include <string>

#include "platform/odk/odkbackend.h"

class OdkSocketClient : public IOdkBackend {
public:
    // endpoint: socket path; empty means the runtime folder's "wincc-sim" at each connect.
    // callbackBoundBytes: what the notifications waiting for the callback thread may hold; the
    // client reads the runtime's notifications as fast as they come and drops, counts and
    // says those that find the queue at this bound (see OdkCallbackQueue).
    explicit OdkSocketClient(std::string endpoint = {},
                             size_t callbackBoundBytes = kOdkCallbackBoundBytes);
    ~OdkSocketClient() override;
    OdkSocketClient(const OdkSocketClient&) = delete;
    OdkSocketClient& operator=(const OdkSocketClient&) = delete;

    // The program ends, and no runtime that hangs may hold its end: every call of this client
    // that waits for an answer gives up at once (error kOdkErrNoAnswer), and every later call
    // waits only as long as a short one, so the end's own calls still reach a runtime that
    // answers. Async-signal-safe, so the handler of a signal that ends the program calls it.
    void AbandonCalls();
    // AbandonCalls of the client that client points to, as the signal hook calls it
    // (PlatformSetEndSignalHook).
    static void AbandonCallsOf(void* client);

    // Waits until every notification received so far has run; false after the deadline.
    bool WaitIdle(int timeoutMs = 10000);
    void ForgetCallbacks(const void* user) override;
    bool GetCallbackBacklog(OdkCallbackBacklog* backlog) override;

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
