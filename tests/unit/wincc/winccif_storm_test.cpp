// The catalogue and the connection state are shared by the client's callback thread
// (notifications, handlers, shutdown), the window thread (import, catalogue file, dialogs,
// connect) and an acknowledging thread. Run under ThreadSanitizer this shows the link's
// locking; everywhere it shows that no thread deadlocks and every notification is handled.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/process/programpath.h"
#include "platform/trace/devtrace.h"
#include "sim/wincc/inprocess.h"
#include "tests/support/tempfolder.h"
#include "wincc/winccif.h"
#include "wincc/winccstates.h"
#include "tests/support/systemfiles.h"

namespace {

constexpr uint32_t kMessages = 300;
const char* const kProject = "C:\\Projekte\\Sturm\\Sturm.MCP";

// A handler that is its own link, as the station wires one to the other.
class CountingLink : public IWinCCAlarmHandler, public IDiagnostics, public CWinCCInterface {
public:
    explicit CountingLink(IOdkBackend& scada)
        : CWinCCInterface(static_cast<IWinCCAlarmHandler&>(*this),
                          static_cast<IDiagnostics&>(*this), scada) {}
    void OnAlarmNew(CWinCCAlarm alarm) override { Count(alarm); }
    void OnAlarmSigned(CWinCCAlarm alarm) override { Count(alarm); }
    void OnAlarmGone(CWinCCAlarm alarm) override { Count(alarm); }
    void OnAlarmNotConfigured(int32_t, uint32_t) override {}
    void OnShutdown() override { ++m_shutdowns; }
    bool IsDiagnosticsOn() override { return true; }
    void WriteDiagnostics(const std::string& text) override { m_diagnostics += text.size() != 0; }

    std::atomic<int> m_events{0};
    std::atomic<int> m_shutdowns{0};
    std::atomic<int> m_diagnostics{0};

private:
    void Count(const CWinCCAlarm& alarm) {
        ++m_events;
        // An acknowledgement from inside a handler, as the pager's feedback may do it.
        if (alarm.GetNumber() % 7 == 0 && alarm.m_dwState == kMsgStateCome)
            ResetMsgByNumber(alarm.GetNumber(), nullptr);
    }
};

class LinkStorm : public testing::Test {
protected:
    void SetUp() override {
        DevTraceSetSink([](const std::string&) {});
        ASSERT_TRUE(m_folder.Valid());
        PlatformSetProgramPathForTest(m_folder.Path() + "/morlec");
        m_link.Catalogue().SetValueField("{Wert}");
        m_backend.Engine().Run(wsim::GenerateProject(kMessages), kProject);
        ASSERT_TRUE(m_link.Connection().OpenProject(kProject));
        EXPECT_TRUE(m_link.GetClassList());
        ASSERT_TRUE(m_link.GetAlarmList(0, 0));
        m_link.SaveCatalogue(TestSystemFiles(), kProject);
        ASSERT_TRUE(m_link.Connection().Connect(""));
    }
    void TearDown() override {
        m_link.Connection().Disconnect();
        m_link.Connection().CloseProject();
        m_backend.WaitIdle();
        PlatformSetProgramPathForTest("");
        DevTraceSetSink({});
    }

    TempFolder m_folder{"morlec-wincc-tsan"};
    OdkInProcess m_backend;
    CountingLink m_link{m_backend};
};

TEST_F(LinkStorm, ImportAcknowledgeAndReconnectDuringNotifications) {
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};

    std::thread station([&] {
        // The storm lasts until the window thread went through its work many times.
        for (int round = 0; round < 40 || rounds < 30; ++round) {
            m_backend.Engine().Storm(200);
            m_backend.Engine().Notify(kOdkNotifyArchivAdd, {{1, 5}, {2, 5}, {3, 6}});
            if (round % 10 == 9) m_backend.Engine().Notify(kOdkNotifyShutdown, {});
            if (round % 13 == 12) m_backend.Engine().DmNotify(kOdkDmNotifyDeactivate);
            // Paced by the callback thread, so the storm lasts as long as its handling.
            m_backend.WaitIdle();
        }
        stop = true;
    });

    std::thread acknowledger([&] {
        int32_t number = 1;
        while (!stop) {
            m_link.ResetMsgByNumber(number, nullptr);
            number = number % static_cast<int32_t>(kMessages) + 1;
            (void)m_link.Connection().GetRedundancyState();
            // What the window thread's connects and the deactivations' reconnects learn.
            (void)m_link.Connection().GetVersionText();
            (void)m_link.Connection().HasMsgPriority();
        }
    });

    // The window thread: imports, catalogue file, dialog hand-back, supervision.
    while (!stop) {
        EXPECT_TRUE(m_link.GetAlarmList(static_cast<uint16_t>(rounds % 3), rounds % 4));
        m_link.Catalogue().MergeCatalogue(TestSystemFiles(), kProject, true);
        m_link.SaveCatalogue(TestSystemFiles(), kProject);
        CWinCCAlarmArray copy = m_link.Catalogue().GetAlarmsCopy();
        if (!copy.IsEmpty()) copy[0].m_bActive = true;
        m_link.Catalogue().SetAlarms(copy);
        m_link.Catalogue().LoadCatalogue(TestSystemFiles(), kProject);
        (void)m_link.Catalogue().GetClassesCopy().GetName(1);
        EXPECT_TRUE(m_link.GetClassList());
        if (rounds % 5 == 0) {
            EXPECT_TRUE(m_link.Connection().OpenProject(kProject));
        }
        std::string path;
        if (m_link.Connection().GetRuntimeProject(path) && !m_link.Connection().IsConnected())
            m_link.Connection().Connect("");
        ++rounds;
    }

    station.join();
    acknowledger.join();
    ASSERT_TRUE(m_backend.WaitIdle(60000));
    RecordProperty("window_rounds", rounds.load());
    RecordProperty("handler_events", m_link.m_events.load());
    EXPECT_GT(m_link.m_events.load(), 0);
    EXPECT_GT(m_link.m_shutdowns.load(), 0);
    EXPECT_EQ(m_link.Catalogue().GetAlarmsCopy().GetSize(), static_cast<int>(kMessages));
}

}  // namespace
