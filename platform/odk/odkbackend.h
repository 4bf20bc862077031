#pragma once

// The implementation behind the free functions of odk.h. The default backend is a client of
// the station simulator wincc-sim over the runtime folder's endpoint "wincc-sim"
// (socketclient.h), which main makes; tests hand in a backend of their own. Every method has the
// contract of the call of the same name in odk.h and fills *pError (never null here) on
// failure.

#include <string>

#include "platform/odk/odk.h"

// First error codes of this client layer and of the simulator. Code 4 is the one the runtime
// project query sets when no project runs.
constexpr DWORD kOdkErrNoProjectRuns = 4;
constexpr DWORD kOdkErrNoRuntime = 0x00001001;     // no runtime reachable
constexpr DWORD kOdkErrNotConnected = 0x00001002;  // no data-manager connection
constexpr DWORD kOdkErrBadHandle = 0x00001003;     // unknown project handle
constexpr DWORD kOdkErrNoFile = 0x00001004;        // project file cannot be opened
constexpr DWORD kOdkErrBadService = 0x00001005;    // unknown message service id
constexpr DWORD kOdkErrUnknownMsg = 0x00001006;    // message number not configured
constexpr DWORD kOdkErrUnknownTag = 0x00001007;    // tag does not exist
constexpr DWORD kOdkErrBadArgument = 0x00001008;   // null pointer, bad key type, ...
constexpr DWORD kOdkErrBufferSmall = 0x00001009;   // path does not fit the buffer
constexpr DWORD kOdkErrProtocol = 0x0000100A;      // malformed or missing answer
constexpr DWORD kOdkErrNotRunning = 0x0000100B;    // the runtime runs no project
constexpr DWORD kOdkErrNoAnswer = 0x0000100C;      // the runtime did not answer in time

// Sets the first error code and the text (cut to 511 bytes) of an error record.
void OdkSetError(CMN_ERROR* error, DWORD code, const std::string& text);

class IOdkBackend {
public:
    virtual ~IOdkBackend() = default;

    // Data manager.
    virtual BOOL DmIsConnected(CMN_ERROR* pError) = 0;
    virtual BOOL DmConnect(const char* lpszClient, DM_NOTIFY_PROC lpfnNotify, void* lpvUser,
                           CMN_ERROR* pError) = 0;
    virtual BOOL DmDisconnect(CMN_ERROR* pError) = 0;
    virtual BOOL DmRuntimeProject(char* lpszPath, DWORD dwSize, CMN_ERROR* pError) = 0;
    virtual BOOL DmReadTags(const void* lpKeys, DWORD dwCount, void* lpValues,
                            CMN_ERROR* pError) = 0;
    virtual BOOL DmRuntimeInfo(char* lpszVersion, DWORD dwSize, DWORD* pdwProjectFlags,
                               CMN_ERROR* pError) = 0;

    // Message configuration.
    virtual BOOL OpenProject(DWORD* phProject, const char* lpszProjectFile, CMN_ERROR* pError) = 0;
    virtual BOOL CloseProject(DWORD* phProject, CMN_ERROR* pError) = 0;
    virtual BOOL EnumClass(DWORD hProject, MSG_ENUMCLASSES_PROC lpfnEnum, void* lpvUser,
                           CMN_ERROR* pError) = 0;
    virtual BOOL EnumMessage(DWORD hProject, MSG_ENUMMESSAGES_PROC lpfnEnum, void* lpvUser,
                             CMN_ERROR* pError) = 0;
    virtual BOOL GetProjectFlags(DWORD hProject, DWORD* pdwFlags, CMN_ERROR* pError) = 0;

    // Message runtime; lpszServer is null for MSRTStartMsgService.
    virtual BOOL StartMsgService(DWORD* pdwServiceID, MSG_SERVICE_NOTIFY_PROC lpfnNotify,
                                 DWORD dwReserved, DWORD dwNotifyMask, void* lpvUser,
                                 const char* lpszServer, CMN_ERROR* pError) = 0;
    virtual BOOL StopMsgService(DWORD dwServiceID, CMN_ERROR* pError) = 0;
    virtual BOOL ResetMsg(DWORD dwServiceID, DWORD dwMsgNumber, CMN_ERROR* pError) = 0;

    // Drops the queued callbacks whose user value is user and waits for one that runs (unless
    // called from within it): afterwards no callback reaches that user any more. A backend
    // that delivers nothing later does nothing.
    virtual void ForgetCallbacks(const void* /*user*/) {}
    // The backlog of the queue that delivers the callbacks; false when there is none.
    virtual bool GetCallbackBacklog(OdkCallbackBacklog* /*backlog*/) { return false; }
};

// Puts the runtime project's path (UTF-8 from the station) into the caller's buffer as
// Latin-1. A path that does not fit leaves the buffer empty and fails with
// kOdkErrBufferSmall rather than being cut.
bool OdkCopyProjectPath(const std::string& utf8Path, char* buffer, DWORD size, CMN_ERROR* error);
// The same for the runtime's version text.
bool OdkCopyVersionText(const std::string& utf8Text, char* buffer, DWORD size, CMN_ERROR* error);
