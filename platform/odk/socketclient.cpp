#include "platform/odk/socketclient.h"

struct OdkSocketClient::Impl {
    std::string endpoint;
};

namespace {
BOOL NoRuntime(CMN_ERROR* pError) {
    OdkSetError(pError, kOdkErrNoRuntime, "no runtime: wincc-sim is not reachable");
    return FALSE;
}
}  // namespace

OdkSocketClient::OdkSocketClient(std::string endpoint) : m_impl(std::make_unique<Impl>()) {
    m_impl->endpoint = std::move(endpoint);
}
OdkSocketClient::~OdkSocketClient() = default;
bool OdkSocketClient::WaitIdle(int) { return true; }
BOOL OdkSocketClient::DmIsConnected(CMN_ERROR*) { return FALSE; }
BOOL OdkSocketClient::DmConnect(const char*, DM_NOTIFY_PROC, void*, CMN_ERROR* e) { return NoRuntime(e); }
BOOL OdkSocketClient::DmDisconnect(CMN_ERROR* e) { return NoRuntime(e); }
BOOL OdkSocketClient::DmRuntimeProject(char*, DWORD, CMN_ERROR* e) { return NoRuntime(e); }
BOOL OdkSocketClient::DmReadTags(const void*, DWORD, void*, CMN_ERROR* e) { return NoRuntime(e); }
BOOL OdkSocketClient::OpenProject(DWORD*, const char*, CMN_ERROR* e) { return NoRuntime(e); }
BOOL OdkSocketClient::CloseProject(DWORD*, CMN_ERROR* e) { return NoRuntime(e); }
BOOL OdkSocketClient::EnumClass(DWORD, MSG_ENUMCLASSES_PROC, void*, CMN_ERROR* e) { return NoRuntime(e); }
BOOL OdkSocketClient::EnumMessage(DWORD, MSG_ENUMMESSAGES_PROC, void*, CMN_ERROR* e) { return NoRuntime(e); }
BOOL OdkSocketClient::StartMsgService(DWORD*, MSG_SERVICE_NOTIFY_PROC, DWORD, DWORD, void*, const char*,
                                      CMN_ERROR* e) {
    return NoRuntime(e);
}
BOOL OdkSocketClient::StopMsgService(DWORD, CMN_ERROR* e) { return NoRuntime(e); }
BOOL OdkSocketClient::ResetMsg(DWORD, DWORD, CMN_ERROR* e) { return NoRuntime(e); }

OdkBackend& OdkDefaultBackend() {
    static OdkSocketClient client;
    return client;
}
