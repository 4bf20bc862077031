// The alarm link against wincc-sim as a separate process, over the default client.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/odk/odkbackend.h"
#include "platform/odk/socketclient.h"
#include "platform/trace/devtrace.h"
#include "tests/support/pollutil.h"
#include "tests/support/winccstation.h"
#include "wincc/winccif.h"

namespace {

const char* const kProjectPath = "C:\\Projekte\\Anlage\\Anlage.MCP";
constexpr auto kDeadline = std::chrono::seconds(10);

// Records handler calls and lets the test wait for one.
// A handler that is its own link, as the station wires one to the other.
class WatchedLink : public IWinCCAlarmHandler, public IDiagnostics, public CWinCCInterface {
public:
    explicit WatchedLink(IOdkBackend& scada)
        : CWinCCInterface(static_cast<IWinCCAlarmHandler&>(*this),
                          static_cast<IDiagnostics&>(*this), scada) {}
    bool IsDiagnosticsOn() override { return false; }
    void WriteDiagnostics(const std::string&) override {}
    void OnShutdown() override { Record("OnShutdown"); }
    void OnAlarmNew(CWinCCAlarm alarm) override {
        if (m_beforeNew) m_beforeNew(alarm);
        RecordAlarm("OnAlarmNew", alarm);
    }
    // Runs in every OnAlarmNew before it records; set before the first notification.
    std::function<void(const CWinCCAlarm&)> m_beforeNew;
    void OnAlarmSigned(CWinCCAlarm alarm) override { RecordAlarm("OnAlarmSigned", alarm); }
    void OnAlarmGone(CWinCCAlarm alarm) override { RecordAlarm("OnAlarmGone", alarm); }
    void OnAlarmNotConfigured(int32_t, uint32_t) override {}

    // True once the entry was recorded that many times (counting from the start); false
    // after the deadline.
    bool WaitFor(const std::string& entry, long times = 1) {
        // The condition is checked before the first wait, so an entry recorded before the call
        // counts as well. Entries are never removed: a second OnShutdown has to be awaited with
        // times = 2.
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kDeadline, [&] {
            return std::count(m_events.begin(), m_events.end(), entry) >= times;
        });
    }
    std::vector<std::string> Events() {
        // Hands out a copy, because handlers may append on another thread while the test compares.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    bool HandlerOnTestThread() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_onTestThread;
    }

private:
    // Builds the text the tests wait for, with number and state in decimal: alarm 7 in state 2
    // that has gone becomes "OnAlarmGone #7 2".
    void RecordAlarm(const char* handler, const CWinCCAlarm& alarm) {
        Record(std::string(handler) + " #" + std::to_string(alarm.GetNumber()) + " " +
               std::to_string(alarm.m_dwState));
    }
    void Record(const std::string& entry) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(entry);
        // Stays true once set, so a single call on the wrong thread is not covered up by later
        // ones.
        m_onTestThread = m_onTestThread || std::this_thread::get_id() == m_testThread;
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_events;
    // Taken when the object is constructed, so the link has to be created on the thread that runs
    // the test.
    std::thread::id m_testThread = std::this_thread::get_id();
    bool m_onTestThread = false;
};

class LinkToStation : public testing::Test {
protected:
    void SetUp() override {
        DevTraceSetSink([](const std::string&) {});
        ASSERT_TRUE(m_station.Start(kProjectPath));
        std::string path;
        ASSERT_TRUE(m_link.Connection().GetRuntimeProject(path));
        ASSERT_EQ(path, kProjectPath);
        ASSERT_TRUE(m_link.Connection().Connect(""));
    }
    void TearDown() override {
        m_link.Connection().Disconnect();
        m_link.Connection().CloseProject();
        DevTraceSetSink({});
    }

    // Polls the journal until it holds the text; false after the deadline.
    bool JournalHolds(const std::string& text) {
        return PollUntil([&] { return m_station.Journal().find(text) != std::string::npos; },
                         kDeadline);
    }

    OdkSocketClient m_client;  // the program's client of wincc-sim
    WinccStation m_station{20};
    WatchedLink m_link{m_client};
};

TEST_F(LinkToStation, NotificationsReachTheHandlersOnTheCallbackThread) {
    ASSERT_TRUE(m_link.Connection().OpenProject(kProjectPath));
    ASSERT_TRUE(m_link.GetClassList());
    ASSERT_TRUE(m_link.GetAlarmList(0, 0));
    EXPECT_EQ(m_link.Catalogue().GetAlarmsCopy().GetSize(), 20);

    ASSERT_TRUE(m_station.Control({"raise", "7"}));
    ASSERT_TRUE(m_station.Control({"clear", "7"}));
    ASSERT_TRUE(m_link.WaitFor("OnAlarmGone #7 2"));
    ASSERT_TRUE(m_station.Control({"notify", "ARCHIVADD", "1:8"}));
    ASSERT_TRUE(m_link.WaitFor("OnAlarmNew #8 1"));
    EXPECT_EQ(m_link.Events(),
              (std::vector<std::string>{"OnAlarmNew #7 1", "OnAlarmGone #7 2", "OnAlarmNew #8 1"}));
    EXPECT_FALSE(m_link.HandlerOnTestThread());
}

TEST_F(LinkToStation, AcknowledgementIsJournalledAndItsQuitIsNoChange) {
    ASSERT_TRUE(m_link.Connection().OpenProject(kProjectPath));
    ASSERT_TRUE(m_link.GetClassList() && m_link.GetAlarmList(0, 0));
    ASSERT_TRUE(m_station.Control({"raise", "5"}));
    ASSERT_TRUE(m_link.WaitFor("OnAlarmNew #5 1"));
    bool found = false;
    ASSERT_TRUE(m_link.ResetMsgByNumber(5, &found));
    EXPECT_TRUE(found);
    EXPECT_TRUE(JournalHolds("ack 5 service "));
    // The station's own quit follows; a later horn quit is a change and arrives after it.
    ASSERT_TRUE(m_station.Control({"ack", "5", "18"}));
    ASSERT_TRUE(m_link.WaitFor("OnAlarmSigned #5 18"));
    EXPECT_EQ(m_link.Events(),
              (std::vector<std::string>{"OnAlarmNew #5 1", "OnAlarmSigned #5 18"}));
}

TEST_F(LinkToStation, ShutdownAndDeactivationDisconnect) {
    ASSERT_TRUE(m_station.Control({"notify", "SHUTDOWN"}));
    ASSERT_TRUE(m_link.WaitFor("OnShutdown"));
    EXPECT_FALSE(m_link.Connection().IsConnected());

    ASSERT_TRUE(m_link.Connection().Connect(""));
    std::string path;
    ASSERT_TRUE(m_link.Connection().GetRuntimeProject(path));  // the data-manager connection again
    ASSERT_TRUE(m_station.Control({"stop"}));
    ASSERT_TRUE(m_link.WaitFor("OnShutdown", 2));
    EXPECT_FALSE(m_link.Connection().IsConnected());
    EXPECT_FALSE(m_link.Connection().GetRuntimeProject(path));
}

TEST_F(LinkToStation, RestartedStationIsConnectedByTheNextConnect) {
    ASSERT_TRUE(m_link.Connection().OpenProject(kProjectPath));
    ASSERT_TRUE(m_link.GetClassList() && m_link.GetAlarmList(0, 0));
    m_station.Kill();
    std::string path;
    EXPECT_FALSE(m_link.Connection().GetRuntimeProject(path));

    ASSERT_TRUE(m_station.Start(kProjectPath));
    ASSERT_TRUE(m_link.Connection().GetRuntimeProject(path));
    ASSERT_TRUE(m_link.Connection().Connect(""));
    ASSERT_TRUE(m_station.Control({"raise", "3"}));
    ASSERT_TRUE(m_link.WaitFor("OnAlarmNew #3 1"));
}

// A station that is killed says nothing; the link hears of it as of a deactivation, lets
// go of its service and connects again to the station started anew.
TEST_F(LinkToStation, KilledStationDisconnectsTheLinkAndARestartedOneConnects) {
    ASSERT_TRUE(m_link.Connection().OpenProject(kProjectPath));
    ASSERT_TRUE(m_link.GetClassList() && m_link.GetAlarmList(0, 0));
    m_station.Kill();
    ASSERT_TRUE(m_link.WaitFor("OnShutdown"));
    EXPECT_FALSE(m_link.Connection().IsConnected());

    ASSERT_TRUE(m_station.Start(kProjectPath));
    std::string path;
    ASSERT_TRUE(m_link.Connection().GetRuntimeProject(path));
    ASSERT_TRUE(m_link.Connection().Connect(""));
    ASSERT_TRUE(m_station.Control({"raise", "3"}));
    ASSERT_TRUE(m_link.WaitFor("OnAlarmNew #3 1"));
}

// Holds the callback thread inside a come handler until opened.
class HandlerGate {
public:
    void Enter() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_open; });
    }
    void Open() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

// Collects the lines of the developer trace while it lives.
class TraceLines {
public:
    TraceLines() {
        DevTraceSetSink([this](const std::string& line) {
            std::lock_guard lock(m_mutex);
            m_lines.push_back(line);
        });
    }
    ~TraceLines() { DevTraceSetSink({}); }
    // The lines so far that start with the text.
    std::vector<std::string> Starting(const std::string& text) {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> found;
        for (const std::string& line : m_lines) {
            if (line.rfind(text, 0) == 0) found.push_back(line);
        }
        return found;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// Handlers slower than the station's notifications: the client reads on at its bound, so the
// station never drops it; it drops the notifications the bound cannot hold, counts them, and
// says so when it starts and when the handlers caught up. Every call gets its answer
// meanwhile, one that a handler makes on the callback thread as well as one of another
// thread, and the notifications after the run of drops arrive on the same connection.
TEST(LinkToStationProcess, FullCallbackQueueDropsCountsAndSaysItWithoutBlockingAnyCall) {
    TraceLines trace;
    // Room for eight notifications of one item.
    constexpr size_t kFrame = 8 + 12 + kOdkNotifyItemSize;
    constexpr size_t kBound = 8 * (kFrame + kOdkCallbackJobBytes);
    constexpr int kChanges = 400;
    OdkSocketClient client("", kBound);
    WinccStation station(5);
    ASSERT_TRUE(station.Start(kProjectPath));
    // The gate and what the handler reports outlive the link, whose end waits for a handler
    // that runs.
    HandlerGate handlerCalls;
    std::atomic<int> comes{0};
    std::atomic<int> resetFromHandler{-1};
    WatchedLink link(client);
    struct OpenOnExit {
        HandlerGate& gate;
        ~OpenOnExit() { gate.Open(); }
    } openOnExit{handlerCalls};
    link.m_beforeNew = [&](const CWinCCAlarm&) {
        if (comes++ != 0) return;
        handlerCalls.Enter();
        bool found = false;
        resetFromHandler = link.ResetMsgByNumber(5, &found) && found ? 1 : 0;
    };
    std::string path;
    ASSERT_TRUE(link.Connection().GetRuntimeProject(path));
    ASSERT_TRUE(link.Connection().OpenProject(kProjectPath));
    ASSERT_TRUE(link.GetClassList() && link.GetAlarmList(0, 0));
    ASSERT_TRUE(link.Connection().Connect(""));

    ASSERT_TRUE(station.Control({"storm", std::to_string(kChanges), "--number", "3"}));
    OdkCallbackBacklog backlog;
    ASSERT_TRUE(PollUntil(
        [&] {
            return client.GetCallbackBacklog(&backlog) &&
                   backlog.received + backlog.dropped >= static_cast<uint64_t>(kChanges);
        },
        kDeadline));
    EXPECT_TRUE(backlog.held);
    EXPECT_EQ(backlog.stalls, 1u);
    EXPECT_LE(backlog.peakBytes, kBound);
    // Another thread's call is answered while the handler is held and the queue is full.
    EXPECT_TRUE(link.Connection().GetRuntimeProject(path));
    EXPECT_EQ(path, kProjectPath);
    const std::vector<std::string> said = trace.Starting("OdkSocketClient: ");
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find(" wait for the handlers, the bound of " + std::to_string(kBound) +
                           " bytes is reached: notifications of wincc-sim are dropped"),
              std::string::npos)
        << said[0];

    // The handler calls back on the callback thread, and the queue runs dry.
    handlerCalls.Open();
    ASSERT_TRUE(client.WaitIdle());
    EXPECT_EQ(resetFromHandler, 1);
    EXPECT_NE(station.Journal().find("ack 5 service "), std::string::npos);
    // Every notification was taken or dropped: the storm's and the acknowledgement's, which
    // the station sent before its answer.
    ASSERT_TRUE(client.GetCallbackBacklog(&backlog));
    EXPECT_EQ(backlog.received + backlog.dropped, static_cast<uint64_t>(kChanges) + 1u);
    EXPECT_GE(link.Events().size(), 8u);
    EXPECT_GT(backlog.dropped, 0u);

    // The next notification is taken and ends the run of drops with its count.
    ASSERT_TRUE(station.Control({"raise", "4"}));
    ASSERT_TRUE(link.WaitFor("OnAlarmNew #4 1"));
    // The reader says it after it queued the notification, so the handler may be first.
    const std::string caughtUp = "OdkSocketClient: the handlers caught up; " +
                                 std::to_string(backlog.dropped) +
                                 " notifications of wincc-sim were dropped\n";
    EXPECT_TRUE(PollUntil([&] { return trace.Starting(caughtUp).size() == 1; }, kDeadline))
        << testing::PrintToString(trace.Starting("OdkSocketClient: "));
    ASSERT_TRUE(client.GetCallbackBacklog(&backlog));
    EXPECT_FALSE(backlog.held);
    EXPECT_EQ(backlog.overflows, 0u);

    link.Connection().Disconnect();
    link.Connection().CloseProject();
}

// A station that is killed ends the connection without a word: the client says so in a line
// whatever the diagnostics switch says, and a station started anew is no station that dropped
// the client.
TEST(LinkToStationProcess, LostStationIsSaidAndARestartedOneIsNoDrop) {
    TraceLines trace;
    OdkSocketClient client;
    WinccStation station(5);
    ASSERT_TRUE(station.Start(kProjectPath));
    WatchedLink link(client);
    std::string path;
    ASSERT_TRUE(link.Connection().GetRuntimeProject(path));
    ASSERT_TRUE(link.Connection().Connect(""));
    station.Kill();
    ASSERT_TRUE(link.WaitFor("OnShutdown"));
    EXPECT_EQ(trace.Starting("OdkSocketClient: connection to wincc-sim (process ").size(), 1u);

    ASSERT_TRUE(station.Start(kProjectPath));
    ASSERT_TRUE(link.Connection().GetRuntimeProject(path));
    EXPECT_TRUE(trace.Starting("OdkSocketClient: wincc-sim (process ").empty());
    OdkCallbackBacklog backlog;
    ASSERT_TRUE(client.GetCallbackBacklog(&backlog));
    EXPECT_EQ(backlog.overflows, 0u);
    link.Connection().Disconnect();
}

// The version text given to the station and the priorities of the project it runs reach
// the link over the socket, when it connects and when it opens a configuration.
TEST(LinkToStationProcess, LearnsTheVersionAndThePrioritiesOfTheProject) {
    DevTraceSetSink([](const std::string&) {});
    OdkSocketClient client;  // the program's client of wincc-sim
    WinccStation station(5);
    ASSERT_TRUE(station.Start(kProjectPath, {"--version-text", "WinCC V7.5 SP2 Upd 11"}));
    WatchedLink link(client);
    std::string path;
    ASSERT_TRUE(link.Connection().GetRuntimeProject(path));
    EXPECT_EQ(link.Connection().GetVersionText(), "WinCC V7.5 SP2 Upd 11");
    EXPECT_FALSE(link.Connection().HasMsgPriority());
    ASSERT_TRUE(link.Connection().Connect(""));
    EXPECT_TRUE(link.Connection().HasMsgPriority());

    const std::string without = station.Folder() + "/ohne.sim";
    const std::string with = station.Folder() + "/mit.sim";
    std::ofstream(without) << "priorities off\nclass 1 Alarm\nmessage 1 1 1\ntext 1 Pumpe\n";
    std::ofstream(with) << "priorities on\nclass 1 Alarm\nmessage 1 1 1\ntext 1 Pumpe\n";
    ASSERT_TRUE(station.Control({"run", without, "--as", kProjectPath}));
    ASSERT_TRUE(link.Connection().Connect(""));
    EXPECT_FALSE(link.Connection().HasMsgPriority());
    ASSERT_TRUE(link.Connection().OpenProject(with));
    EXPECT_TRUE(link.Connection().HasMsgPriority());
    ASSERT_TRUE(link.Connection().OpenProject(kProjectPath));
    EXPECT_FALSE(link.Connection().HasMsgPriority());
    EXPECT_EQ(link.Connection().GetVersionText(), "WinCC V7.5 SP2 Upd 11");

    link.Connection().Disconnect();
    link.Connection().CloseProject();
    DevTraceSetSink({});
}

// A priority the project gives a message goes over the socket in its record, and the import
// still gives every message 5: the catalogue file's column is where a priority is set.
TEST(LinkToStationProcess, TheImportGivesFiveWhateverTheRuntimesPriority) {
    DevTraceSetSink([](const std::string&) {});
    OdkSocketClient client;  // the program's client of wincc-sim
    WinccStation station(5);
    ASSERT_TRUE(station.Start(kProjectPath));
    WatchedLink link(client);
    const std::string project = station.Folder() + "/prio.sim";
    std::ofstream(project) << "class 1 Alarm\n"
                              "message 1 1 1\ntext 1 Pumpe\npriority 2\n"
                              "message 2 1 1\ntext 1 Gebl\xC3\xA4se\n"
                              "message 3 1 1\npriority 2147483647\n";
    ASSERT_TRUE(station.Control({"run", project, "--as", kProjectPath}));
    ASSERT_TRUE(link.Connection().Connect(""));
    ASSERT_TRUE(link.Connection().OpenProject(kProjectPath));
    ASSERT_TRUE(link.GetClassList() && link.GetAlarmList(0, 0));
    const CWinCCAlarmArray alarms = link.Catalogue().GetAlarmsCopy();
    ASSERT_EQ(alarms.GetSize(), 3);
    EXPECT_EQ(alarms[0].m_nPrio, 5);
    EXPECT_EQ(alarms[1].m_nPrio, 5);
    EXPECT_EQ(alarms[2].m_nPrio, 5);

    link.Connection().Disconnect();
    link.Connection().CloseProject();
    DevTraceSetSink({});
}

}  // namespace
