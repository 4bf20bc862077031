// The handlers read the settings record through PagerMakeSnapshot: what the operator set is
// what the commands carry.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/settings.h"
#include "pager/alarmforwarder.h"
#include "pager/pagersnapshot.h"
#include "pager/tavrixevsink.h"
#include "platform/tavrix/tavrix.h"
#include "tests/support/fakepagerlinks.h"
#include "store/pagelog.h"
#include "tests/support/faketavrix.h"
#include "tests/support/systemfiles.h"

namespace {

using Lines = std::vector<std::string>;

// One round of the first test: a change to a fresh settings record, the state the snapshot is
// built with, and the commands the server must have received, in order. The lambdas have no
// captures, so they convert to plain function pointers.
struct SnapshotCase {
    const char* name;
    void (*change)(CMorlecSettings& settings);
    int32_t state;
    Lines commands;
};

TEST(PagerMakeSnapshot, TheHandlersSendWhatTheSettingsSay) {
    // The notifications are the same in each round, so the lists show what the settings add or
    // drop. In the first case signing and going send nothing, hence one command. In the second,
    // KOMMT and QUITT go before the text with a blank, the alarm's 9 takes the place of the 0, and
    // going becomes GoneCid for the call id, which joins server name and number: Plant_SRV1:1042.
    const SnapshotCase cases[] = {
        {"defaults: every message, no prefix, priority 0 without WinCC priorities",
         [](CMorlecSettings& s) { s.m_bUseMessagePriority = false; },
         kRedundancyMaster,
         {"[send2(\"Bereitschaft\",\"Kessel 1 Druck\",\"\",0,\"Morlec\",\"Plant_SRV1:1042\",)]"}},
        {"prefixes, priority and both hand-over modes",
         [](CMorlecSettings& s) {
             s.m_strTxtComming = "KOMMT";
             s.m_strTxtSigned = "QUITT";
             s.m_nHandleSigning = kSigningAsMessage;
             s.m_nHandleGoing = kGoingAsGoneEvent;
         },
         kRedundancyClient,
         {"[send2(\"Bereitschaft\",\"KOMMT Kessel 1 "
          "Druck\",\"\",9,\"Morlec\",\"Plant_SRV1:1042\",)]",
          "[send2(\"Bereitschaft\",\"QUITT Kessel 1 "
          "Druck\",\"\",9,\"Morlec\",\"Plant_SRV1:1042\",)]",
          "[GoneCid(Plant_SRV1:1042)]"}},
        {"only selected messages",
         [](CMorlecSettings& s) { s.m_bSendAllMessages = false; },
         kRedundancyMaster,
         {}},
        {"a station on standby", [](CMorlecSettings&) {}, kRedundancyStandby, {}},
    };
    for (const SnapshotCase& c : cases) {
        SCOPED_TRACE(c.name);
        CMorlecSettings settings(TestSystemFiles(), "unused.cfg");
        settings.m_strDefaultTarget = "Bereitschaft";
        c.change(settings);
        FakePagerLinks owner;
        // The whole snapshot is replaced, not single members, and before the handlers run, since
        // they read the settings through the owner.
        owner.Change(
            [&](PagerSnapshot& s) { s = PagerMakeSnapshot(settings, "Plant_SRV1", c.state); });
        auto server = std::make_shared<FakeTavrixServer>();
        RegisterFakeTavrix(server);

        CWinCCAlarm alarm;
        alarm.SetNumber(1042);
        alarm.m_nPrio = 9;
        alarm.m_strText = "Kessel 1 Druck";
        CAlarmForwarder forwarder(owner.Settings(), owner, owner.Outbox(), owner.Recorder());
        forwarder.OnAlarmNew(alarm);
        forwarder.OnAlarmSigned(alarm);
        forwarder.OnAlarmGone(alarm);
        // The handlers append to the outbox, so the commands are compared after the pump has
        // passed them to the server.
        owner.Outbox().Pump();
        EXPECT_EQ(server->Commands(), c.commands);
        // Nothing above leaves the loop early, so the class is unregistered before the next round
        // registers a server of its own.
        ComUnregisterClass(CLSID_Tavrix);
    }
}

// The page log names the project the settings hold, in every row of the forwarder and the
// sink.
TEST(PagerMakeSnapshot, TheRowsNameTheProjectOfTheSettings) {
    CMorlecSettings settings(TestSystemFiles(), "unused.cfg");
    // The byte 0xE4 alone is not valid UTF-8, so the comparisons below also show that the path
    // reaches the snapshot and the rows byte for byte.
    settings.m_strProject = "\\\\SRV1\\Kl\xE4ranlage\\Kl\xE4ranlage.mcp";
    FakePagerLinks owner;
    owner.Change([&](PagerSnapshot& s) {
        s = PagerMakeSnapshot(settings, "Anlage_SRV1", kRedundancyMaster);
    });
    EXPECT_EQ(owner.GetPagerSnapshot().m_strProject, settings.m_strProject);
    CWinCCAlarm alarm;
    alarm.SetNumber(1042);
    CAlarmForwarder forwarder(owner.Settings(), owner, owner.Outbox(), owner.Recorder());
    forwarder.OnAlarmNew(alarm);
    forwarder.OnAlarmNotConfigured(7, kMsgStateGo);
    ComPtr<CTavrixEvSink> sink = CTavrixEvSink::Create();
    sink->Init(&owner.Links());
    sink->HandleEvent(R"([CallSigned("Meier","x","Anlage_SRV1:42")])");
    sink->Exit();
    const auto rows = owner.Recorder().Rows();
    // One row comes from the CallSigned event, the other four from the two forwarder calls. The
    // count is asserted first, as the loop would pass on an empty list.
    ASSERT_EQ(rows.size(), 5u);
    for (const PageLogEntry& row : rows) EXPECT_EQ(row.project, settings.m_strProject);
}

// The call id starts with the server name given to the snapshot, so feedback and state alone
// decide whether 42 is acknowledged. On standby it is not, even with feedback on.
TEST(PagerMakeSnapshot, TheSinkAcknowledgesAsTheSettingsSay) {
    struct Case {
        const char* name;
        bool feedback;
        int32_t state;
        std::vector<int32_t> resets;
    };
    const Case cases[] = {
        {"feedback on", true, kRedundancySingleStation, {42}},
        {"feedback off", false, kRedundancySingleStation, {}},
        {"feedback on, station on standby", true, kRedundancyStandby, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMorlecSettings settings(TestSystemFiles(), "unused.cfg");
        settings.m_bSignTavrixToCC = c.feedback;
        FakePagerLinks owner;
        owner.Change(
            [&](PagerSnapshot& s) { s = PagerMakeSnapshot(settings, "Plant_SRV1", c.state); });
        ComPtr<CTavrixEvSink> sink = CTavrixEvSink::Create();
        sink->Init(&owner.Links());  // no kept object: not subscribed, events still handled
        sink->HandleEvent(R"([CallSigned("Meier","x","Plant_SRV1:42")])");
        EXPECT_EQ(owner.Resets(), c.resets);
        sink->Exit();
    }
}

}  // namespace
