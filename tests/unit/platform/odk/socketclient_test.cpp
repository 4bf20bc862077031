// The socket client against a runtime that takes every request and never answers, as a
// stopped wincc-sim does: the calls of the supervision tick and of the end give up soon,
// and after one went unanswered the next ones give up at once.

#include "platform/odk/socketclient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/ipc/unixsocket.h"
#include "platform/odk/odkbackend.h"
#include "tests/support/tempfolder.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

TEST(OdkSocketClientTest, HungRuntimeHoldsShortCallsForOneShortWaitOnly) {
    TempFolder folder("odk-hung");
    ASSERT_TRUE(folder.Valid());
    const std::string endpoint = folder.File("wincc-sim");
    IpcListener listener;
    ASSERT_TRUE(listener.Listen(endpoint));
    // Accepts and reads, never answers.
    std::thread runtime([&listener] {
        IpcSocket peer = listener.Accept();
        std::string frame;
        while (peer.IsValid() && peer.RecvFrame(frame)) {
        }
    });

    {
        OdkSocketClient client(endpoint);
        CMN_ERROR error{};
        char path[260] = {};
        auto started = Clock::now();
        EXPECT_FALSE(client.DmRuntimeProject(path, sizeof path, &error));
        EXPECT_EQ(error.dwError1, kOdkErrNoAnswer);
        EXPECT_LT(Clock::now() - started, 5s);

        // Right after, the next short calls give up without waiting.
        started = Clock::now();
        error = {};
        char version[64] = {};
        DWORD flags = 0;
        EXPECT_FALSE(client.DmRuntimeInfo(version, sizeof version, &flags, &error));
        EXPECT_EQ(error.dwError1, kOdkErrNoAnswer);
        error = {};
        EXPECT_FALSE(client.StopMsgService(1, &error));
        EXPECT_FALSE(client.DmDisconnect(&error));
        EXPECT_LT(Clock::now() - started, 1s);
    }
    listener.Close();
    runtime.join();
}

// The program ends: a long call waiting for a hung runtime (an enumeration of the catalogue
// waits 30 seconds for each of its frames) gives up at once, and every later call waits no
// longer than a short one, once: the runtime that hangs is then quiet.
TEST(OdkSocketClientTest, AbandonedCallsGiveUpAtOnce) {
    TempFolder folder("odk-abandon");
    ASSERT_TRUE(folder.Valid());
    const std::string endpoint = folder.File("wincc-sim");
    IpcListener listener;
    ASSERT_TRUE(listener.Listen(endpoint));
    // Takes the request and, instead of answering, ends the program's calls.
    std::thread runtime([&listener] {
        IpcSocket peer = listener.Accept();
        std::string frame;
        bool first = true;
        while (peer.IsValid() && peer.RecvFrame(frame)) {
            if (first) OdkSocketAbandonCalls();
            first = false;
        }
    });
    {
        OdkSocketClient client(endpoint);
        CMN_ERROR error{};
        DWORD project = 0;
        auto started = Clock::now();
        EXPECT_FALSE(client.OpenProject(&project, "C:\\x.MCP", &error));
        EXPECT_EQ(error.dwError1, kOdkErrNoAnswer);
        EXPECT_LT(Clock::now() - started, 5s);
        started = Clock::now();
        EXPECT_FALSE(client.StartMsgService(&project, nullptr, 0, 0, nullptr, nullptr, &error));
        EXPECT_EQ(error.dwError1, kOdkErrNoAnswer);
        EXPECT_LT(Clock::now() - started, 2s);
        started = Clock::now();
        EXPECT_FALSE(client.StartMsgService(&project, nullptr, 0, 0, nullptr, nullptr, &error));
        EXPECT_LT(Clock::now() - started, 1s);
    }
    OdkSocketResumeCallsForTest();
    listener.Close();
    runtime.join();
}

}  // namespace
