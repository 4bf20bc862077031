// The socket client used from several threads at once while a storm of notifications comes
// in and the handler acknowledges from the callback thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/odk/odk.h"
#include "platform/odk/socketclient.h"
#include "tests/support/tempfolder.h"
#include "tests/support/winccsimprocess.h"

namespace {

struct Handler {
    // The client the callbacks call back into.
    IOdkBackend* backend = nullptr;
    std::mutex m_mutex;
    std::condition_variable cv;
    size_t items = 0;
    DWORD serviceId = 0;

    static BOOL OnService(DWORD, const void* items, DWORD count, void* user) {
        auto* self = static_cast<Handler*>(user);
        for (DWORD i = 0; items && i < count; ++i) {
            DWORD state, number;
            std::memcpy(&state,
                        static_cast<const char*>(items) + i * kOdkNotifyItemSize + kOdkItemOffState,
                        4);
            std::memcpy(
                &number,
                static_cast<const char*>(items) + i * kOdkNotifyItemSize + kOdkItemOffNumber, 4);
            if (state == 1 && number == 1001) {
                CMN_ERROR error{};
                MSRTResetMsg(*self->backend, self->serviceId, number, &error);
            }
        }
        std::lock_guard lock(self->m_mutex);
        self->items += count;
        self->cv.notify_all();
        return TRUE;
    }
};

TEST(WinccSimThreads, ClientIsUsableFromSeveralThreadsDuringAStorm) {
    // Everything the test starts is owned by an object of this scope, declared so that it
    // ends in the right order on every path out, a failed assertion included: the threads
    // are joined, the default backend comes back, the client stops its callback thread
    // (which calls the handler), the simulator is killed and reaped, its folder removed.
    RuntimeFolder folder("wincc-sim-threads");
    ASSERT_TRUE(folder.Valid());
    WinccSimProcess sim;
    const std::string project =
        std::string(std::getenv("MORLEC_SOURCE_DIR")) + "/examples/wincc/klaeranlage.sim";
    ASSERT_TRUE(sim.Start({"--project", project, "--run"}, 30000));
    Handler handler;
    OdkSocketClient client;
    handler.backend = &client;
    CMN_ERROR error{};
    ASSERT_EQ(DMConnect(client, "Morlec", nullptr, nullptr, &error), 1) << error.szErrorText;
    MSRTStartMsgService(client, &handler.serviceId, &Handler::OnService, 0, 0xFFFF0000, &handler,
                        &error);
    ASSERT_NE(handler.serviceId, 0u);

    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < 3; ++t) {
            threads.emplace_back([&handler, &client] {
                for (int i = 0; i < 100; ++i) {
                    CMN_ERROR e{};
                    char path[260];
                    reinterpret_cast<DM_RUNTIME_PROJECT_PROC>(DmClientProc(kDmOrdRuntimeProject))(
                        client, path, 260, &e);
                    MSRTResetMsg(client, handler.serviceId, 1002, &e);
                }
            });
        }
        ASSERT_EQ(RunWinccSim({"storm", "400", "--number", "1001"}), 0);
    }  // the threads are joined here
    // 400 storm items, 300 acknowledgements of the threads, 200 from the handler.
    std::unique_lock lock(handler.m_mutex);
    EXPECT_TRUE(handler.cv.wait_for(lock, std::chrono::seconds(30), [&] {
        return handler.items == 900;
    })) << handler.items;
}

}  // namespace
