/*
 * Thin forwarding layer between callers of the client functions and an IOdkBackend. Each call goes
 * straight through on the caller's thread, and the backend's result comes back unchanged; no state
 * is kept here. Most data-manager functions have internal linkage and are reached through
 * DmClientProc, while the message functions are called by name. Apart from the error record, the
 * server name and the backlog pointer, arguments are passed on without a check.
 */
#include "platform/odk/odk.h"

#include "platform/odk/odkbackend.h"

// The free functions of the contract hand every call to the backend they are given. A caller may
// pass no error record; the backend always gets one.

namespace {

BOOL DmIsConnectedProc(IOdkBackend& backend, CMN_ERROR* pError) {
    CMN_ERROR local{};
    return backend.DmIsConnected(pError ? pError : &local);
}

BOOL DmRuntimeProjectProc(IOdkBackend& backend, char* lpszPath, DWORD dwSize, CMN_ERROR* pError) {
    CMN_ERROR local{};
    return backend.DmRuntimeProject(lpszPath, dwSize, pError ? pError : &local);
}

// Neither buffer's size is checked: the count alone describes both. Three tags mean 3 * 141 = 423
// bytes of keys and 3 * 298 = 894 bytes of values.
BOOL DmReadTagsProc(IOdkBackend& backend, const void* lpKeys, DWORD dwCount, void* lpValues,
                    CMN_ERROR* pError) {
    CMN_ERROR local{};
    return backend.DmReadTags(lpKeys, dwCount, lpValues, pError ? pError : &local);
}

BOOL DmRuntimeInfoProc(IOdkBackend& backend, char* lpszVersion, DWORD dwSize,
                       DWORD* pdwProjectFlags, CMN_ERROR* pError) {
    CMN_ERROR local{};
    return backend.DmRuntimeInfo(lpszVersion, dwSize, pdwProjectFlags, pError ? pError : &local);
}

BOOL DmDisconnectProc(IOdkBackend& backend, CMN_ERROR* pError) {
    CMN_ERROR local{};
    return backend.DmDisconnect(pError ? pError : &local);
}

}  // namespace

// The void pointer hides the signature from the compiler, so each function here must keep exactly
// the parameters of its DM_..._PROC type in the header. Ordinal 23, for example, must be cast to
// DM_READ_TAGS_PROC. An ordinal without a case gives nullptr, which the caller has to test before
// calling.
void* DmClientProc(unsigned ordinal) {
    switch (ordinal) {
        case kDmOrdRuntimeProject:
            return reinterpret_cast<void*>(&DmRuntimeProjectProc);
        case kDmOrdConnect:
            return reinterpret_cast<void*>(&DMConnect);
        case kDmOrdDisconnect:
            return reinterpret_cast<void*>(&DmDisconnectProc);
        case kDmOrdIsConnected:
            return reinterpret_cast<void*>(&DmIsConnectedProc);
        case kDmOrdReadTags:
            return reinterpret_cast<void*>(&DmReadTagsProc);
        case kDmOrdRuntimeInfo:
            return reinterpret_cast<void*>(&DmRuntimeInfoProc);
        default:
            return nullptr;
    }
}

BOOL DMConnect(IOdkBackend& backend, const char* lpszClient, DM_NOTIFY_PROC lpfnNotify,
               void* lpvUser, CMN_ERROR* pError) {
    CMN_ERROR local{};
    return backend.DmConnect(lpszClient, lpfnNotify, lpvUser, pError ? pError : &local);
}

BOOL MSCSOpenProject(IOdkBackend& backend, DWORD* phProject, const char* lpszProjectFile,
                     CMN_ERROR* pError) {
    CMN_ERROR local{};
    return backend.OpenProject(phProject, lpszProjectFile, pError ? pError : &local);
}

// The handle goes by pointer, unlike in the enumerations, so the backend can change the caller's
// copy.
BOOL MSCSCloseProject(IOdkBackend& backend, DWORD* phProject, CMN_ERROR* pError) {
    CMN_ERROR local{};
    return backend.CloseProject(phProject, pError ? pError : &local);
}

BOOL MSCSEnumClass(IOdkBackend& backend, DWORD hProject, MSG_ENUMCLASSES_PROC lpfnEnum,
                   void* lpvUser, CMN_ERROR* pError) {
    CMN_ERROR local{};
    return backend.EnumClass(hProject, lpfnEnum, lpvUser, pError ? pError : &local);
}

// The callback runs inside the enumeration, so lpvUser need only stay valid until this returns.
BOOL MSCSEnumMessage(IOdkBackend& backend, DWORD hProject, MSG_ENUMMESSAGES_PROC lpfnEnum,
                     void* lpvUser, CMN_ERROR* pError) {
    CMN_ERROR local{};
    return backend.EnumMessage(hProject, lpfnEnum, lpvUser, pError ? pError : &local);
}

BOOL MSCSGetProjectFlags(IOdkBackend& backend, DWORD hProject, DWORD* pdwFlags, CMN_ERROR* pError) {
    CMN_ERROR local{};
    return backend.GetProjectFlags(hProject, pdwFlags, pError ? pError : &local);
}

// Passes a null server name, which sets this call apart from MSRTStartMsgServiceMC at the backend.
// Notifications can arrive after the return, so lpvUser must stay valid until the service is
// stopped and OdkForgetCallbacks has returned.
BOOL MSRTStartMsgService(IOdkBackend& backend, DWORD* pdwServiceID,
                         MSG_SERVICE_NOTIFY_PROC lpfnNotify, DWORD dwReserved, DWORD dwNotifyMask,
                         void* lpvUser, CMN_ERROR* pError) {
    CMN_ERROR local{};
    return backend.StartMsgService(pdwServiceID, lpfnNotify, dwReserved, dwNotifyMask, lpvUser,
                                   nullptr, pError ? pError : &local);
}

BOOL MSRTStartMsgServiceMC(IOdkBackend& backend, DWORD* pdwServiceID,
                           MSG_SERVICE_NOTIFY_PROC lpfnNotify, DWORD dwReserved, DWORD dwNotifyMask,
                           void* lpvUser, const char* lpszServer, CMN_ERROR* pError) {
    CMN_ERROR local{};
    // A null name becomes an empty one, because null already marks a start through
    // MSRTStartMsgService.
    return backend.StartMsgService(pdwServiceID, lpfnNotify, dwReserved, dwNotifyMask, lpvUser,
                                   lpszServer ? lpszServer : "", pError ? pError : &local);
}

BOOL MSRTStopMsgService(IOdkBackend& backend, DWORD dwServiceID, CMN_ERROR* pError) {
    CMN_ERROR local{};
    return backend.StopMsgService(dwServiceID, pError ? pError : &local);
}

BOOL MSRTResetMsg(IOdkBackend& backend, DWORD dwServiceID, DWORD dwMsgNumber, CMN_ERROR* pError) {
    CMN_ERROR local{};
    return backend.ResetMsg(dwServiceID, dwMsgNumber, pError ? pError : &local);
}

void OdkForgetCallbacks(IOdkBackend& backend, const void* lpvUser) {
    backend.ForgetCallbacks(lpvUser);
}

// A null backlog gives false without asking the backend, the same answer as for a client that has
// no queue.
bool OdkGetCallbackBacklog(IOdkBackend& backend, OdkCallbackBacklog* backlog) {
    return backlog && backend.GetCallbackBacklog(backlog);
}
