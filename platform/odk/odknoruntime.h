/*
 * Answers the backend interface without doing any work: the overrides drop their arguments, hand
 * the error record to one static helper and return its FALSE. Output buffers, handles and tag
 * values are left as the caller passed them, and no callback is stored or run. The two non-pure
 * methods, ForgetCallbacks and GetCallbackBacklog, keep their base versions, which fits a backend
 * that queues nothing.
 */
#pragma once

// A backend that reaches no runtime: every call fails with kOdkErrNoRuntime. For a part that
// is made before the runtime's client is known, and for tests of that failure.

#include "platform/odk/odkbackend.h"

class OdkNoRuntime final : public IOdkBackend {
public:
    BOOL DmIsConnected(CMN_ERROR* pError) override { return Fail(pError); }
    BOOL DmConnect(const char*, DM_NOTIFY_PROC, void*, CMN_ERROR* pError) override {
        return Fail(pError);
    }
    BOOL DmDisconnect(CMN_ERROR* pError) override { return Fail(pError); }
    // The path buffer is not emptied here, so a caller has to test the result before it reads the
    // text.
    BOOL DmRuntimeProject(char*, DWORD, CMN_ERROR* pError) override { return Fail(pError); }
    BOOL DmReadTags(const void*, DWORD, void*, CMN_ERROR* pError) override { return Fail(pError); }
    BOOL DmRuntimeInfo(char*, DWORD, DWORD*, CMN_ERROR* pError) override { return Fail(pError); }
    BOOL OpenProject(DWORD*, const char*, CMN_ERROR* pError) override { return Fail(pError); }
    BOOL CloseProject(DWORD*, CMN_ERROR* pError) override { return Fail(pError); }
    BOOL EnumClass(DWORD, MSG_ENUMCLASSES_PROC, void*, CMN_ERROR* pError) override {
        return Fail(pError);
    }
    BOOL EnumMessage(DWORD, MSG_ENUMMESSAGES_PROC, void*, CMN_ERROR* pError) override {
        return Fail(pError);
    }
    BOOL GetProjectFlags(DWORD, DWORD*, CMN_ERROR* pError) override { return Fail(pError); }
    BOOL StartMsgService(DWORD*, MSG_SERVICE_NOTIFY_PROC, DWORD, DWORD, void*, const char*,
                         CMN_ERROR* pError) override {
        return Fail(pError);
    }
    BOOL StopMsgService(DWORD, CMN_ERROR* pError) override { return Fail(pError); }
    BOOL ResetMsg(DWORD, DWORD, CMN_ERROR* pError) override { return Fail(pError); }

private:
    // Needs no object state, hence static; pError goes on unchecked because the interface rules
    // out null.
    static BOOL Fail(CMN_ERROR* pError) {
        OdkSetError(pError, kOdkErrNoRuntime, "no runtime: no client of the runtime installed");
        return FALSE;
    }
};
