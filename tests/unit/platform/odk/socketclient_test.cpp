// The socket client against a runtime that takes every request and never answers, as a
// stopped wincc-sim does: the calls of the supervision tick and of the end give up soon,
// and after one went unanswered the next ones give up at once.

#include "platform/odk/socketclient.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ipc/unixsocket.h"
#include "platform/odk/odkbackend.h"
#include "platform/trace/devtrace.h"
#include "tests/support/tempfolder.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A runtime at an endpoint of its own that takes every request and never answers; onFirst
// runs when the first request has come.
class SilentRuntime {
public:
    explicit SilentRuntime(const char* name, std::function<void()> onFirst = {}) : m_folder(name) {
        if (!m_folder.Valid() || !m_listener.Listen(Endpoint())) return;
        m_valid = true;
        m_thread = std::thread([this, onFirst = std::move(onFirst)] {
            IpcSocket peer = m_listener.Accept();
            std::string frame;
            bool first = true;
            while (peer.IsValid() && peer.RecvFrame(frame)) {
                if (first && onFirst) onFirst();
                first = false;
            }
        });
    }
    ~SilentRuntime() {
        m_listener.Close();
        if (m_thread.joinable()) m_thread.join();
    }
    bool Valid() const { return m_valid; }
    std::string Endpoint() const { return m_folder.File("wincc-sim"); }

private:
    TempFolder m_folder;
    IpcListener m_listener;
    std::thread m_thread;
    bool m_valid = false;
};

TEST(OdkSocketClientTest, HungRuntimeHoldsShortCallsForOneShortWaitOnly) {
    SilentRuntime runtime("odk-hung");
    ASSERT_TRUE(runtime.Valid());
    {
        OdkSocketClient client(runtime.Endpoint());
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
}

// The program ends: a long call waiting for a hung runtime (an enumeration of the catalogue
// waits 30 seconds for each of its frames) gives up at once, and every later call waits no
// longer than a short one, once: the runtime that hangs is then quiet.
TEST(OdkSocketClientTest, AbandonedCallsGiveUpAtOnce) {
    // Takes the request and, instead of answering, ends the program's calls.
    std::atomic<OdkSocketClient*> ending{nullptr};
    SilentRuntime runtime("odk-abandon", [&ending] {
        if (OdkSocketClient* client = ending.load()) client->AbandonCalls();
    });
    ASSERT_TRUE(runtime.Valid());
    {
        OdkSocketClient client(runtime.Endpoint());
        ending.store(&client);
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
        ending.store(nullptr);
    }
}

// A runtime that ends each connection after its first request without answering, as one that
// drops a client does, and goes on serving: the same process at the same endpoint. From the
// second connection on it says a word first, as a runtime that takes a dropped client back
// does (one that is only dying would say nothing).
class DroppingRuntime {
public:
    explicit DroppingRuntime(const char* name) : m_folder(name) {
        if (!m_folder.Valid() || !m_listener.Listen(Endpoint())) return;
        m_valid = true;
        m_thread = std::thread([this] {
            for (int connection = 0;; ++connection) {
                IpcSocket peer = m_listener.Accept();
                if (!peer.IsValid()) return;
                // Only the second connection is taken back with a word: a client that finds
                // that one dead at once tries a third, which the runtime ends unheard, as a
                // dying one does, so the drop is counted once however the threads run.
                if (connection == 1) peer.SendFrame("?");
                std::string frame;
                peer.RecvFrame(frame);
            }
        });
    }
    ~DroppingRuntime() {
        m_listener.Close();
        if (m_thread.joinable()) m_thread.join();
    }
    bool Valid() const { return m_valid; }
    std::string Endpoint() const { return m_folder.File("wincc-sim"); }

private:
    TempFolder m_folder;
    IpcListener m_listener;
    std::thread m_thread;
    bool m_valid = false;
};

// Whatever the diagnostics switch says, a connection the runtime ended is said in a line, and
// a runtime that still runs at the next connect is named as having dropped the client, and
// counted.
TEST(OdkSocketClientTest, ConnectionTheRuntimeEndedAndARuntimeThatDroppedTheClientAreSaid) {
    std::mutex linesMutex;
    std::vector<std::string> lines;
    DevTraceSetSink([&](const std::string& line) {
        std::lock_guard lock(linesMutex);
        lines.push_back(line);
    });
    DroppingRuntime runtime("odk-drop");
    ASSERT_TRUE(runtime.Valid());
    {
        OdkSocketClient client(runtime.Endpoint());
        CMN_ERROR error{};
        EXPECT_FALSE(client.DmIsConnected(&error));
        EXPECT_EQ(error.dwError1, kOdkErrNoRuntime);
        error = {};
        EXPECT_FALSE(client.DmIsConnected(&error));
        OdkCallbackBacklog backlog;
        ASSERT_TRUE(client.GetCallbackBacklog(&backlog));
        EXPECT_EQ(backlog.overflows, 1u);
    }
    DevTraceSetSink({});
    const std::string pid = std::to_string(getpid());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "OdkSocketClient: connection to wincc-sim (process " + pid +
                            ") lost after 0 notifications; its notifications until the link "
                            "connects again are lost\n");
    EXPECT_EQ(lines[1], "OdkSocketClient: wincc-sim (process " + pid +
                            ") had dropped this client and takes it back now; its notifications "
                            "between the two connections are lost\n");
}

}  // namespace
