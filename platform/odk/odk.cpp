#include "platform/odk/odk.h"

#include "platform/odk/odkselect.h"

// The free functions of the contract hand every call to the installed backend. A caller may
// pass no error record; the backend always gets one.

namespace {

BOOL DmIsConnectedProc(CMN_ERROR* pError) {
    CMN_ERROR local{};
    return OdkCurrentBackend().DmIsConnected(pError ? pError : &local);
}

BOOL DmRuntimeProjectProc(char* lpszPath, DWORD dwSize, CMN_ERROR* pError) {
    CMN_ERROR local{};
    return OdkCurrentBackend().DmRuntimeProject(lpszPath, dwSize, pError ? pError : &local);
}

BOOL DmReadTagsProc(const void* lpKeys, DWORD dwCount, void* lpValues, CMN_ERROR* pError) {
    CMN_ERROR local{};
    return OdkCurrentBackend().DmReadTags(lpKeys, dwCount, lpValues, pError ? pError : &local);
}

BOOL DmRuntimeInfoProc(char* lpszVersion, DWORD dwSize, DWORD* pdwProjectFlags, CMN_ERROR* pError) {
    CMN_ERROR local{};
    return OdkCurrentBackend().DmRuntimeInfo(lpszVersion, dwSize, pdwProjectFlags,
                                             pError ? pError : &local);
}

BOOL DmDisconnectProc(CMN_ERROR* pError) {
    CMN_ERROR local{};
    return OdkCurrentBackend().DmDisconnect(pError ? pError : &local);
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

BOOL DMConnect(const char* lpszClient, DM_NOTIFY_PROC lpfnNotify, void* lpvUser,
               CMN_ERROR* pError) {
    CMN_ERROR local{};
    return OdkCurrentBackend().DmConnect(lpszClient, lpfnNotify, lpvUser, pError ? pError : &local);
}

BOOL MSCSOpenProject(DWORD* phProject, const char* lpszProjectFile, CMN_ERROR* pError) {
    CMN_ERROR local{};
    return OdkCurrentBackend().OpenProject(phProject, lpszProjectFile, pError ? pError : &local);
}

BOOL MSCSCloseProject(DWORD* phProject, CMN_ERROR* pError) {
    CMN_ERROR local{};
    return OdkCurrentBackend().CloseProject(phProject, pError ? pError : &local);
}

BOOL MSCSEnumClass(DWORD hProject, MSG_ENUMCLASSES_PROC lpfnEnum, void* lpvUser,
                   CMN_ERROR* pError) {
    CMN_ERROR local{};
    return OdkCurrentBackend().EnumClass(hProject, lpfnEnum, lpvUser, pError ? pError : &local);
}

BOOL MSCSEnumMessage(DWORD hProject, MSG_ENUMMESSAGES_PROC lpfnEnum, void* lpvUser,
                     CMN_ERROR* pError) {
    CMN_ERROR local{};
    return OdkCurrentBackend().EnumMessage(hProject, lpfnEnum, lpvUser, pError ? pError : &local);
}

BOOL MSCSGetProjectFlags(DWORD hProject, DWORD* pdwFlags, CMN_ERROR* pError) {
    CMN_ERROR local{};
    return OdkCurrentBackend().GetProjectFlags(hProject, pdwFlags, pError ? pError : &local);
}

BOOL MSRTStartMsgService(DWORD* pdwServiceID, MSG_SERVICE_NOTIFY_PROC lpfnNotify, DWORD dwReserved,
                         DWORD dwNotifyMask, void* lpvUser, CMN_ERROR* pError) {
    CMN_ERROR local{};
    return OdkCurrentBackend().StartMsgService(pdwServiceID, lpfnNotify, dwReserved, dwNotifyMask,
                                               lpvUser, nullptr, pError ? pError : &local);
}

BOOL MSRTStartMsgServiceMC(DWORD* pdwServiceID, MSG_SERVICE_NOTIFY_PROC lpfnNotify,
                           DWORD dwReserved, DWORD dwNotifyMask, void* lpvUser,
                           const char* lpszServer, CMN_ERROR* pError) {
    CMN_ERROR local{};
    return OdkCurrentBackend().StartMsgService(pdwServiceID, lpfnNotify, dwReserved, dwNotifyMask,
                                               lpvUser, lpszServer ? lpszServer : "",
                                               pError ? pError : &local);
}

BOOL MSRTStopMsgService(DWORD dwServiceID, CMN_ERROR* pError) {
    CMN_ERROR local{};
    return OdkCurrentBackend().StopMsgService(dwServiceID, pError ? pError : &local);
}

BOOL MSRTResetMsg(DWORD dwServiceID, DWORD dwMsgNumber, CMN_ERROR* pError) {
    CMN_ERROR local{};
    return OdkCurrentBackend().ResetMsg(dwServiceID, dwMsgNumber, pError ? pError : &local);
}

void OdkForgetCallbacks(const void* lpvUser) {
    OdkCurrentBackend().ForgetCallbacks(lpvUser);
}

bool OdkGetCallbackBacklog(OdkCallbackBacklog* backlog) {
    return backlog && OdkCurrentBackend().GetCallbackBacklog(backlog);
}
