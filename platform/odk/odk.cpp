#include "platform/odk/odk.h"

#include "platform/odk/odkbackend.h"

// The free functions of the contract hand every call to the backend they are given. A caller may
// pass no error record; the backend always gets one.

namespace {

BOOL DmIsConnectedProc(OdkBackend& backend, CMN_ERROR* pError) {
    CMN_ERROR local{};
    return backend.DmIsConnected(pError ? pError : &local);
}

BOOL DmRuntimeProjectProc(OdkBackend& backend, char* lpszPath, DWORD dwSize, CMN_ERROR* pError) {
    CMN_ERROR local{};
    return backend.DmRuntimeProject(lpszPath, dwSize, pError ? pError : &local);
}

BOOL DmReadTagsProc(OdkBackend& backend, const void* lpKeys, DWORD dwCount, void* lpValues,
                    CMN_ERROR* pError) {
    CMN_ERROR local{};
    return backend.DmReadTags(lpKeys, dwCount, lpValues, pError ? pError : &local);
}

BOOL DmRuntimeInfoProc(OdkBackend& backend, char* lpszVersion, DWORD dwSize, DWORD* pdwProjectFlags,
                       CMN_ERROR* pError) {
    CMN_ERROR local{};
    return backend.DmRuntimeInfo(lpszVersion, dwSize, pdwProjectFlags, pError ? pError : &local);
}

BOOL DmDisconnectProc(OdkBackend& backend, CMN_ERROR* pError) {
    CMN_ERROR local{};
    return backend.DmDisconnect(pError ? pError : &local);
}

}  // namespace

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

BOOL DMConnect(OdkBackend& backend, const char* lpszClient, DM_NOTIFY_PROC lpfnNotify,
               void* lpvUser, CMN_ERROR* pError) {
    CMN_ERROR local{};
    return backend.DmConnect(lpszClient, lpfnNotify, lpvUser, pError ? pError : &local);
}

BOOL MSCSOpenProject(OdkBackend& backend, DWORD* phProject, const char* lpszProjectFile,
                     CMN_ERROR* pError) {
    CMN_ERROR local{};
    return backend.OpenProject(phProject, lpszProjectFile, pError ? pError : &local);
}

BOOL MSCSCloseProject(OdkBackend& backend, DWORD* phProject, CMN_ERROR* pError) {
    CMN_ERROR local{};
    return backend.CloseProject(phProject, pError ? pError : &local);
}

BOOL MSCSEnumClass(OdkBackend& backend, DWORD hProject, MSG_ENUMCLASSES_PROC lpfnEnum,
                   void* lpvUser, CMN_ERROR* pError) {
    CMN_ERROR local{};
    return backend.EnumClass(hProject, lpfnEnum, lpvUser, pError ? pError : &local);
}

BOOL MSCSEnumMessage(OdkBackend& backend, DWORD hProject, MSG_ENUMMESSAGES_PROC lpfnEnum,
                     void* lpvUser, CMN_ERROR* pError) {
    CMN_ERROR local{};
    return backend.EnumMessage(hProject, lpfnEnum, lpvUser, pError ? pError : &local);
}

BOOL MSCSGetProjectFlags(OdkBackend& backend, DWORD hProject, DWORD* pdwFlags, CMN_ERROR* pError) {
    CMN_ERROR local{};
    return backend.GetProjectFlags(hProject, pdwFlags, pError ? pError : &local);
}

BOOL MSRTStartMsgService(OdkBackend& backend, DWORD* pdwServiceID,
                         MSG_SERVICE_NOTIFY_PROC lpfnNotify, DWORD dwReserved, DWORD dwNotifyMask,
                         void* lpvUser, CMN_ERROR* pError) {
    CMN_ERROR local{};
    return backend.StartMsgService(pdwServiceID, lpfnNotify, dwReserved, dwNotifyMask, lpvUser,
                                   nullptr, pError ? pError : &local);
}

BOOL MSRTStartMsgServiceMC(OdkBackend& backend, DWORD* pdwServiceID,
                           MSG_SERVICE_NOTIFY_PROC lpfnNotify, DWORD dwReserved, DWORD dwNotifyMask,
                           void* lpvUser, const char* lpszServer, CMN_ERROR* pError) {
    CMN_ERROR local{};
    return backend.StartMsgService(pdwServiceID, lpfnNotify, dwReserved, dwNotifyMask, lpvUser,
                                   lpszServer ? lpszServer : "", pError ? pError : &local);
}

BOOL MSRTStopMsgService(OdkBackend& backend, DWORD dwServiceID, CMN_ERROR* pError) {
    CMN_ERROR local{};
    return backend.StopMsgService(dwServiceID, pError ? pError : &local);
}

BOOL MSRTResetMsg(OdkBackend& backend, DWORD dwServiceID, DWORD dwMsgNumber, CMN_ERROR* pError) {
    CMN_ERROR local{};
    return backend.ResetMsg(dwServiceID, dwMsgNumber, pError ? pError : &local);
}

void OdkForgetCallbacks(OdkBackend& backend, const void* lpvUser) {
    backend.ForgetCallbacks(lpvUser);
}

bool OdkGetCallbackBacklog(OdkBackend& backend, OdkCallbackBacklog* backlog) {
    return backlog && backend.GetCallbackBacklog(backlog);
}
