/*
 * Checks which backend the free functions use when the caller passes none. Without a backend the
 * calls must fail with kOdkErrNoRuntime; otherwise an installed backend wins over the default one,
 * and the default returns when the installing scope ends. The selection is shared by the whole
 * process, so a test that changes it has to put it back.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/odk/odk.h"
#include "platform/odk/odkselect.h"
#include "platform/odk/socketclient.h"

namespace {

// Every call of the contract, made through the free functions.
struct CallCase {
    const char* name;
    BOOL (*call)(CMN_ERROR* error);
};

const CallCase kCalls[] = {
    {"DMConnect", [](CMN_ERROR* e) { return DMConnect("Morlec", nullptr, nullptr, e); }},
    {"IsConnected",
     [](CMN_ERROR* e) {
         return reinterpret_cast<DM_IS_CONNECTED_PROC>(DmClientProc(kDmOrdIsConnected))(e);
     }},
    {"RuntimeProject",
     [](CMN_ERROR* e) {
         char path[260] = {};
         return reinterpret_cast<DM_RUNTIME_PROJECT_PROC>(DmClientProc(kDmOrdRuntimeProject))(
             path, sizeof path, e);
     }},
    {"Disconnect",
     [](CMN_ERROR* e) {
         return reinterpret_cast<DM_DISCONNECT_PROC>(DmClientProc(kDmOrdDisconnect))(e);
     }},
    {"MSCSOpenProject",
     [](CMN_ERROR* e) {
         DWORD handle = 0;
         return MSCSOpenProject(&handle, "Anlage.MCP", e);
     }},
    {"MSCSEnumMessage", [](CMN_ERROR* e) { return MSCSEnumMessage(1, nullptr, nullptr, e); }},
    {"MSRTStartMsgService",
     [](CMN_ERROR* e) {
         DWORD service = 0;
         return MSRTStartMsgService(&service, nullptr, 0, 0, nullptr, e);
     }},
    {"MSRTResetMsg", [](CMN_ERROR* e) { return MSRTResetMsg(1, 7, e); }},
};

TEST(OdkSelect, WithoutABackendEveryCallFailsWithNoRuntime) {
    // Relies on no default or installed backend being left over from another test.
    for (const CallCase& c : kCalls) {
        SCOPED_TRACE(c.name);
        CMN_ERROR error{};
        EXPECT_EQ(c.call(&error), FALSE);
        EXPECT_EQ(error.dwError1, kOdkErrNoRuntime);
        EXPECT_NE(std::string(error.szErrorText), "");
        EXPECT_EQ(c.call(nullptr), FALSE);  // no error record to fill
    }
}

TEST(OdkSelect, AnInstalledBackendComesBeforeTheDefaultOne) {
    // Clients that are never called: made, they connect to nothing.
    OdkSocketClient fallback("/nonexistent/wincc-sim");
    OdkSocketClient installed("/nonexistent/wincc-sim");
    OdkSetDefaultBackend(&fallback);
    EXPECT_EQ(&OdkCurrentBackend(), &fallback);
    {
        // The inner block ends the scope object's life, which is what brings the default back for
        // the check after it.
        OdkBackendScope scope(installed);
        EXPECT_EQ(&OdkCurrentBackend(), &installed);
    }
    EXPECT_EQ(&OdkCurrentBackend(), &fallback);
    // Clears the default while the local fallback still exists; otherwise later tests would find a
    // pointer to a destroyed object.
    OdkSetDefaultBackend(nullptr);
    // A reference comes back even with nothing set, so the test compares addresses and then makes
    // a real call to see the failure.
    EXPECT_NE(&OdkCurrentBackend(), &fallback);
    CMN_ERROR error{};
    EXPECT_EQ(DMConnect("Morlec", nullptr, nullptr, &error), FALSE);
    EXPECT_EQ(error.dwError1, kOdkErrNoRuntime);
}

}  // namespace
