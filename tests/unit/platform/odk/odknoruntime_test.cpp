/*
 * Drives a table of contract calls against the OdkNoRuntime backend and expects them to fail
 * alike. Each entry wraps one call as a function taking the backend and an error record, so a
 * single loop can make it twice: once with a record, which must come back with kOdkErrNoRuntime
 * and a text, and once without one.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/odk/odk.h"
#include "platform/odk/odknoruntime.h"

namespace {

// Every call of the contract, made through the free functions.
struct CallCase {
    const char* name;
    BOOL (*call)(IOdkBackend& backend, CMN_ERROR* error);
};

const CallCase kCalls[] = {
    {"DMConnect",
     [](IOdkBackend& b, CMN_ERROR* e) { return DMConnect(b, "Morlec", nullptr, nullptr, e); }},
    {"IsConnected",
     [](IOdkBackend& b, CMN_ERROR* e) {
         // Reached by ordinal instead of by name: the cast alone supplies the signature, so the
         // compiler cannot catch a wrong argument list here.
         return reinterpret_cast<DM_IS_CONNECTED_PROC>(DmClientProc(kDmOrdIsConnected))(b, e);
     }},
    {"RuntimeProject",
     [](IOdkBackend& b, CMN_ERROR* e) {
         char path[260] = {};
         return reinterpret_cast<DM_RUNTIME_PROJECT_PROC>(DmClientProc(kDmOrdRuntimeProject))(
             b, path, sizeof path, e);
     }},
    {"Disconnect",
     [](IOdkBackend& b, CMN_ERROR* e) {
         return reinterpret_cast<DM_DISCONNECT_PROC>(DmClientProc(kDmOrdDisconnect))(b, e);
     }},
    {"MSCSOpenProject",
     [](IOdkBackend& b, CMN_ERROR* e) {
         DWORD handle = 0;
         return MSCSOpenProject(b, &handle, "Anlage.MCP", e);
     }},
    {"MSCSEnumMessage",
     [](IOdkBackend& b, CMN_ERROR* e) { return MSCSEnumMessage(b, 1, nullptr, nullptr, e); }},
    {"MSRTStartMsgService",
     [](IOdkBackend& b, CMN_ERROR* e) {
         DWORD service = 0;
         return MSRTStartMsgService(b, &service, nullptr, 0, 0, nullptr, e);
     }},
    {"MSRTResetMsg", [](IOdkBackend& b, CMN_ERROR* e) { return MSRTResetMsg(b, 1, 7, e); }},
};

TEST(OdkNoRuntime, EveryCallFailsWithNoRuntime) {
    OdkNoRuntime backend;
    for (const CallCase& c : kCalls) {
        SCOPED_TRACE(c.name);
        // Zeroed anew for each case, so a code or text left by the previous call cannot satisfy
        // the checks below.
        CMN_ERROR error{};
        EXPECT_EQ(c.call(backend, &error), FALSE);
        EXPECT_EQ(error.dwError1, kOdkErrNoRuntime);
        EXPECT_NE(std::string(error.szErrorText), "");
        EXPECT_EQ(c.call(backend, nullptr), FALSE);  // no error record to fill
    }
}

}  // namespace
