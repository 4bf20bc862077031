/*
 * Resolves the backend anew at each lookup from two atomic pointers, the override before the
 * default, and falls back to a static object whose calls fail. The setters only swap a pointer:
 * they neither own the backend nor wait for calls already running in it. Whoever removes a backend
 * must therefore know that no thread still uses the reference it was given.
 */
#include "platform/odk/odkselect.h"

#include <atomic>

namespace {

// The backend while none is installed: no runtime can be reached, and every call says so.
class OdkNoRuntime final : public OdkBackend {
public:
    BOOL DmIsConnected(CMN_ERROR* pError) override { return Fail(pError); }
    BOOL DmConnect(const char*, DM_NOTIFY_PROC, void*, CMN_ERROR* pError) override {
        return Fail(pError);
    }
    BOOL DmDisconnect(CMN_ERROR* pError) override { return Fail(pError); }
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
    // Touches only the caller's error record, so threads that share the one fallback object share
    // no data through it.
    static BOOL Fail(CMN_ERROR* pError) {
        OdkSetError(pError, kOdkErrNoRuntime, "no runtime: no client of the runtime installed");
        return FALSE;
    }
};

// Calls come from any thread while a test installs or removes its backend.
std::atomic<OdkBackend*> g_backend{nullptr};
std::atomic<OdkBackend*> g_defaultBackend{nullptr};

}  // namespace

void OdkSetDefaultBackend(OdkBackend* backend) {
    g_defaultBackend.store(backend);
}

// The previous override is not remembered. With default A, installing B and then C and passing
// null leads back to A, not to B; nested scopes behave the same way.
void OdkSetBackend(OdkBackend* backend) {
    g_backend.store(backend);
}

OdkBackend& OdkCurrentBackend() {
    // Built on the first lookup, which the language makes thread-safe, so lookups do not depend on
    // the order in which globals are initialised.
    static OdkNoRuntime noRuntime;
    // One load serves both the test and the dereference; a second load could return null if
    // another thread removed the backend in between.
    if (OdkBackend* backend = g_backend.load()) return *backend;
    if (OdkBackend* backend = g_defaultBackend.load()) return *backend;
    return noRuntime;
}
