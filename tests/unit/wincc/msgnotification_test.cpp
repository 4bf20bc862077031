/*
 * Feeds notifications to an in-process backend and compares what a recording link logs with the
 * expected handler calls and diagnostic lines. The fixture connects the link, imports the
 * catalogue and empties the log, so a test starts from a loaded catalogue and sees just its own
 * lines. Steps are then delivered, the backend is waited on until idle, and after that the log is
 * read. The table covers state changes per message; the plain tests cover other notification
 * codes, empty item arrays, shutdown and the record copy that the handler gets.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "lib/utils/utils.h"
#include "tests/support/recordinglink.h"
#include "wincc/winccstates.h"

namespace {

using Items = std::vector<std::pair<uint32_t, uint32_t>>;  // (state, number)

// One notification with all its items, so a case can tell several items in one call from several
// calls.
struct Step {
    DWORD code;
    Items items;
};

// The name becomes the gtest parameter name, so it must be unique and made of letters and digits.
// The log is the whole log after the last step, in order.
struct NotifyCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> log;
};

// Umlauts are single Latin-1 bytes. A hex escape runs on as long as hex digits follow; here the
// "n" ends it.
const std::string kNoChange =
    "CWinCCInterface::MsgNotification: Keine Status\xe4nderung - Ereignis wird ignoriert\n";
const std::string kNotConfigured = "Morlec: Meldung nicht konfiguriert - Neuer Import notwendig!\n";

// The state is printed whole and in decimal: 0x10001 appears as 65537.
std::string Invalid(int state, int number) {
    return UtilsFormatText(
        "CWinCCInterface::MsgNotification: Ung\xfcltiger Status %d f\xfcr Meldung #%d\n", state,
        number);
}

constexpr DWORD kAdd = kOdkNotifyMsgAdd;
constexpr DWORD kModify = kOdkNotifyMsgModify;
constexpr DWORD kDelete = kOdkNotifyMsgDelete;
constexpr DWORD kArchive = kOdkNotifyArchivAdd;

// Handler lines read as event, #number, state. The first notification of a message decides whether
// live or archive ones count for it: after kArchive {1, 1}, the live states 2 and 3 leave no line,
// while the next archive item 2 gives OnAlarmGone. An invalid state is stored all the same:
// 0x10001 is reported once, its repetition is no change, and the 1 that follows differs from it
// and is a come.
const NotifyCase kCases[] = {
    {"RepeatedStateIsNoChange",
     {{kAdd, {{1, 1}}}, {kModify, {{1, 1}}}},
     {"OnAlarmNew #1 1", kNoChange}},
    {"ComeGoneCome",
     {{kAdd, {{1, 1}}}, {kModify, {{2, 1}}}, {kAdd, {{1, 1}}}},
     {"OnAlarmNew #1 1", "OnAlarmGone #1 2", "OnAlarmNew #1 1"}},
    {"EveryAcknowledgedState",
     {{kAdd, {{1, 2}}},
      {kModify, {{3, 2}}},
      {kModify, {{16, 2}}},
      {kModify, {{17, 2}}},
      {kDelete, {{18, 2}}}},
     {"OnAlarmNew #2 1", "OnAlarmSigned #2 3", "OnAlarmSigned #2 16", "OnAlarmSigned #2 17",
      "OnAlarmSigned #2 18"}},
    {"ArchiveFirstIgnoresLiveNotifications",
     {{kArchive, {{1, 1}}}, {kModify, {{2, 1}}}, {kDelete, {{3, 1}}}, {kArchive, {{2, 1}}}},
     {"OnAlarmNew #1 1", "OnAlarmGone #1 2"}},
    {"LiveFirstIgnoresArchiveNotifications",
     {{kAdd, {{1, 3}}}, {kArchive, {{2, 3}}}, {kModify, {{2, 3}}}},
     {"OnAlarmNew #3 1", "OnAlarmGone #3 2"}},
    {"GroupIsFixedPerMessage",
     {{kArchive, {{1, 1}}}, {kAdd, {{1, 2}}}},
     {"OnAlarmNew #1 1", "OnAlarmNew #2 1"}},
    {"HighBitStateIsStoredButInvalid",
     {{kAdd, {{0x10001, 1}}}, {kModify, {{0x10001, 1}}}, {kModify, {{1, 1}}}},
     {Invalid(0x10001, 1), kNoChange, "OnAlarmNew #1 1"}},
    {"InvalidStateOnceThenNoChange",
     {{kModify, {{4, 2}}}, {kModify, {{4, 2}}}, {kModify, {{19, 2}}}},
     {Invalid(4, 2), kNoChange, Invalid(19, 2)}},
    {"UnknownNumberForEachItem",
     {{kAdd, {{1, 99}, {1, 2}, {2, 99}}}},
     {kNotConfigured, "OnAlarmNotConfigured #99 1", "OnAlarmNew #2 1", kNotConfigured,
      "OnAlarmNotConfigured #99 2"}},
    // The handler hears of every state of an unknown message, as WinCC reported it, and of
    // each repetition: the catalogue keeps no state for it.
    {"UnknownNumberReportsEveryStateAsReported",
     {{kModify, {{18, 98}, {0x10003, 98}, {4, 98}, {4, 98}}}},
     {kNotConfigured, "OnAlarmNotConfigured #98 18", kNotConfigured,
      "OnAlarmNotConfigured #98 65539", kNotConfigured, "OnAlarmNotConfigured #98 4",
      kNotConfigured, "OnAlarmNotConfigured #98 4"}},
    {"ItemsOfOneNotificationInOrder",
     {{kModify, {{1, 3}, {2, 3}, {2, 3}, {1, 1}}}},
     {"OnAlarmNew #3 1", "OnAlarmGone #3 2", kNoChange, "OnAlarmNew #1 1"}},
};

class Notification : public testing::TestWithParam<NotifyCase> {
protected:
    // The value field is set before the import, so that the imported texts already carry it.
    // TakeLog comes last to drop the lines of connecting and importing.
    void SetUp() override {
        m_link.Catalogue().SetValueField("{Wert}");
        RunAndConnect(m_backend, m_link);
        // A fatal failure here keeps the test body from running against an empty catalogue.
        ASSERT_TRUE(Import(m_link));
        m_link.TakeLog();
    }
    void TearDown() override {
        // Disconnecting comes first, so the wait covers what the disconnect still sets off.
        m_link.Connection().Disconnect();
        m_backend.WaitIdle();
    }

    void Deliver(const Step& step) { m_backend.Engine().Notify(step.code, step.items); }

    OdkInProcess m_backend;
    // Declared after the backend it is built on, and therefore destroyed before it.
    RecordingLink m_link{m_backend};
};

TEST_P(Notification, GivesTheHandlerCallsAndDiagnostics) {
    for (const Step& step : GetParam().steps) Deliver(step);
    // Waits before reading, as a comparison made earlier could miss calls still on their way.
    ASSERT_TRUE(m_backend.WaitIdle());
    EXPECT_EQ(m_link.Log(), GetParam().log);
    EXPECT_FALSE(m_link.HandlerOffCallbackThread());
}

INSTANTIATE_TEST_SUITE_P(Rules, Notification, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<NotifyCase>& info) {
                             return info.param.name;
                         });

// Reuses the set-up for TEST_F tests. They run without a parameter, so they must not call
// GetParam.
class NotificationCodes : public Notification {};

TEST_F(NotificationCodes, OtherCodesOnlyTraceWhateverTheirItems) {
    // The capture has to exist before the first delivery, or its lines would be missed.
    TraceCapture trace;
    const DWORD codes[] = {0x10004, 0x10005, 0x20001, 0x20002, 0x20003, 0x20004, 0x40002, 0};
    // States 1 and 2 would give a come and a gone if one of these codes were handled like kAdd.
    for (DWORD code : codes) Deliver({code, {{1, 1}, {2, 1}}});
    ASSERT_TRUE(m_backend.WaitIdle());
    EXPECT_TRUE(m_link.Log().empty());
    std::vector<std::string> expected;
    for (DWORD code : codes) {
        // The code is padded to eight hex digits: 0x10004 gives 00010004, and 0 gives 00000000.
        expected.push_back(UtilsFormatText(
            "CWinCCInterface::MsgNotification: Notification %08X mit 2 Elementen empfangen\n",
            code));
    }
    EXPECT_EQ(trace.Lines(), expected);
    // The message kept state 0, so a first come is still a change.
    Deliver({kAdd, {{1, 1}}});
    ASSERT_TRUE(m_backend.WaitIdle());
    EXPECT_EQ(m_link.Events(), std::vector<std::string>{"OnAlarmNew #1 1"});
}

TEST_F(NotificationCodes, NoItemArrayOnlyTraces) {
    TraceCapture trace;
    // An empty list has its own trace text, "ohne Daten", instead of a count of 0.
    Deliver({kAdd, {}});
    ASSERT_TRUE(m_backend.WaitIdle());
    EXPECT_TRUE(m_link.Log().empty());
    EXPECT_EQ(
        trace.Lines(),
        std::vector<std::string>{
            "CWinCCInterface::MsgNotification: Notification 00010001 ohne Daten empfangen\n"});
}

TEST_F(NotificationCodes, DiagnosticsNameTheStateByItsLowBits) {
    m_link.m_diagnostics = true;
    // The name after the colon comes from the low bits: 0x10001 is printed as 65537 but named
    // COME. State 7 has no name, so its line ends at the colon.
    Deliver({kAdd, {{0x10001, 1}, {7, 2}, {18, 99}}});
    ASSERT_TRUE(m_backend.WaitIdle());
    const std::vector<std::string> expected = {
        "Morlec: CWinCCInterface::MsgNotification: MSGADD 1: Status 65537:COME\n",
        Invalid(0x10001, 1),
        "Morlec: CWinCCInterface::MsgNotification: MSGADD 2: Status 7:\n",
        Invalid(7, 2),
        "Morlec: CWinCCInterface::MsgNotification: MSGADD 99: Status 18:QUIT_HORN\n",
        kNotConfigured,
        "OnAlarmNotConfigured #99 18",
    };
    EXPECT_EQ(m_link.Log(), expected);
}

TEST_F(NotificationCodes, ShutdownDisconnectsThenCallsOnShutdown) {
    Deliver({kOdkNotifyShutdown, {}});
    ASSERT_TRUE(m_backend.WaitIdle());
    // The order matters: both Disconnect lines precede OnShutdown, so the handler is told once the
    // connection is closed.
    const std::vector<std::string> expected = {
        "Morlec: CWinCCInterface::MsgNotification: Shutdown\n",
        "CWinCCInterface::Disconnect()\n",
        "CWinCCInterface::Disconnect(): Meldungsempfang beendet !\n",
        "CWinCCInterface::Disconnect(): Verbindung zu WinCC geschlossen.\n",
        "OnShutdown",
    };
    // TakeLog also empties the log, so the check at the end sees just what came after the
    // shutdown.
    EXPECT_EQ(m_link.TakeLog(), expected);
    EXPECT_FALSE(m_link.Connection().IsConnected());
    EXPECT_FALSE(m_link.HandlerOffCallbackThread());
    // The service is stopped at the station: nothing arrives any more.
    m_backend.Engine().Raise(1);
    ASSERT_TRUE(m_backend.WaitIdle());
    EXPECT_TRUE(m_link.Log().empty());
}

TEST_F(NotificationCodes, HandlerCopiesCarryTheUpdatedRecord) {
    class Keeping : public RecordingLink {
    public:
        using RecordingLink::RecordingLink;
        void OnAlarmNew(CWinCCAlarm alarm) override {
            // Keeps the record before changing the parameter, so m_kept shows what was handed
            // over.
            m_kept = alarm;
            alarm.m_strText = "changed by the handler";
        }
        CWinCCAlarm m_kept;
    };
    // The fixture's own link leaves first, so that the message raised below goes to the second
    // link alone.
    m_link.Connection().Disconnect();
    Keeping link(m_backend);
    link.Catalogue().SetValueField("{Wert}");
    ASSERT_TRUE(link.Connection().Connect(""));
    ASSERT_TRUE(Import(link));
    m_backend.Engine().Raise(2);
    ASSERT_TRUE(m_backend.WaitIdle());
    link.Connection().Disconnect();
    EXPECT_EQ(link.m_kept.m_dwState, kMsgStateCome);
    EXPECT_EQ(link.m_kept.m_wNotifyGroup, 1);
    EXPECT_EQ(link.m_kept.m_strText, "Pumpe 2 Temperatur {Wert} bis {Wert} Grad Schulz");
    // The catalogue still has the text as delivered, so the handler's change stayed in its own
    // copy.
    EXPECT_EQ(link.Catalogue().GetAlarmsCopy().Find(2)->m_strText, link.m_kept.m_strText);
}

}  // namespace
