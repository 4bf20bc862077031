#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "station/lampstate.h"
#include "tests/support/pollutil.h"
#include "tests/unit/station/stationfixture.h"

namespace {

using Log = std::vector<std::string>;

// A connected station with the project's catalogue imported, in the given redundancy state.
class Alarms : public StationTest {
protected:
    CMorlecStation& Connect(int32_t state, const std::string& extra = "", bool priorities = true) {
        WriteConfig(std::string("[Settings]\r\nProject=") + kLocalProject +
                    "\r\nDefaultTarget=Bereitschaft\r\nTxtComming=K:\r\n" + extra);
        RunProject(kLocalProject, priorities);
        CMorlecStation& station = Open();
        station.OnClicked(kIdcImport);
        Tick();
        Engine().SetRedundancy(state);
        Tick();
        return station;
    }
};

TEST_F(Alarms, MasterForwardsAComingMessageWithTheSettingsOfThePage) {
    CMorlecStation& station = Connect(1);
    // Typing changes just the fake page; the station learns of it through OnTextChanged. The typed
    // prefix replaces "K:" from the configuration and loses its leading space but not the trailing
    // one, hence "Alarm: " below.
    m_view.Type(kIdcTxtComming, " Alarm: ");
    station.OnTextChanged(kIdcTxtComming);
    Engine().Raise(2);
    WaitIdle();
    const Log commands = AlarmCommands();
    ASSERT_EQ(commands.size(), 1u);
    const ParsedCommand parsed = ParseTavrixCommand(commands[0]);
    ASSERT_TRUE(parsed.ok) << commands[0];
    EXPECT_EQ(parsed.name, "send2");
    ASSERT_EQ(parsed.fields.size(), 7u);
    EXPECT_EQ(parsed.fields[0], "Bereitschaft");
    EXPECT_EQ(parsed.fields[1].rfind("Alarm: ", 0), 0u) << parsed.fields[1];
    EXPECT_EQ(parsed.fields[4], "Morlec");
    // The message number follows the colon. The same form comes back in CallSigned, where a name
    // before the colon marks another station's call.
    EXPECT_EQ(parsed.fields[5], ":2");
}

// One combination of project and configuration with the priority expected in send2. The name
// becomes part of the test's name, so it must be unique and hold no spaces.
struct PriorityCase {
    const char* name;
    bool projectPriorities;
    std::string setting;  // lines added to the configuration
    const char* sent;
};

// Alarms is already a gtest fixture, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class ForwardedPriority : public Alarms, public testing::WithParamInterface<PriorityCase> {};

// An imported message has priority 5; send2 carries it only where the project has
// priorities and "UseMessagePriority" is set.
TEST_P(ForwardedPriority, IsTheMessagesOnlyWhereTheProjectHasPriorities) {
    Connect(1, GetParam().setting, GetParam().projectPriorities);
    Engine().Raise(1);
    WaitIdle();
    const Log commands = AlarmCommands();
    ASSERT_EQ(commands.size(), 1u);
    const ParsedCommand parsed = ParseTavrixCommand(commands[0]);
    ASSERT_TRUE(parsed.ok) << commands[0];
    ASSERT_EQ(parsed.fields.size(), 7u);
    // The priority is the fourth field; "0" is sent where the message's own priority does not
    // apply.
    EXPECT_EQ(parsed.fields[3], GetParam().sent);
}

// The first case leaves the setting out and still expects 5, so the option is on by default. The
// third asks for priorities in a project without them and gets 0.
INSTANTIATE_TEST_SUITE_P(Station, ForwardedPriority,
                         testing::Values(PriorityCase{"WithPriorities", true, "", "5"},
                                         PriorityCase{"WithPrioritiesSwitchedOff", true,
                                                      "UseMessagePriority=0\r\n", "0"},
                                         PriorityCase{"WithoutPriorities", false,
                                                      "UseMessagePriority=1\r\n", "0"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The connecting tick reads the state as well: an alarm that comes before the next tick is
// forwarded.
TEST_F(Alarms, AlarmRightAfterTheConnectingTickIsForwarded) {
    WriteConfig(std::string("[Settings]\r\nProject=") + kLocalProject +
                "\r\nDefaultTarget=Bereitschaft\r\n");
    RunProject(kLocalProject);
    CMorlecStation& station = Open();
    station.OnClicked(kIdcImport);
    Tick();
    ASSERT_TRUE(station.IsSupervisionConnected());
    Engine().Raise(1);
    WaitIdle();
    const Log commands = AlarmCommands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(ParseTavrixCommand(commands[0]).name, "send2");
}

TEST_F(Alarms, StandbyForwardsNothing) {
    Connect(2);
    // The same message is forwarded in state 1, so the missing command comes from the state alone.
    Engine().Raise(2);
    WaitIdle();
    EXPECT_TRUE(AlarmCommands().empty());
}

TEST_F(Alarms, RecipientsAcknowledgementAcknowledgesInWinCC) {
    Connect(1);
    Engine().Raise(1);
    WaitIdle();
    // The last argument is the id that send2 carried for message 1; the number after its colon
    // decides which message is acknowledged.
    m_tavrix->Fire(R"([CallSigned("Bereitschaft","x",":1")])");
    WaitIdle();
    const std::vector<wsim::SimAck> journal = Engine().Journal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].number, 1u);
    EXPECT_EQ(journal[0].error1, 0u);
    // WinCC's acknowledged notification that follows is no change: no second call.
    EXPECT_EQ(AlarmCommands().size(), 1u);
}

// The project stops and runs again: the recipient's acknowledgement that came meanwhile is
// handed to WinCC by the tick that connects again.
TEST_F(Alarms, AcknowledgementWhileTheLinkIsDownReachesWinCCOnceConnectedAgain) {
    CMorlecStation& station = Connect(1);
    Engine().Raise(1);
    WaitIdle();
    Engine().Stop();
    WaitIdle();
    ASSERT_FALSE(station.Link().Connection().IsConnected());
    m_tavrix->Fire(R"([CallSigned("Bereitschaft","x",":1")])");
    WaitIdle();
    EXPECT_TRUE(Engine().Journal().empty());
    EXPECT_EQ(station.AckKeeper().KeptCount(), 1u);

    Tick();  // no project runs: disconnected
    EXPECT_EQ(station.AckKeeper().KeptCount(), 1u);
    RunProject();
    Tick();
    ASSERT_TRUE(station.IsSupervisionConnected());
    const std::vector<wsim::SimAck> journal = Engine().Journal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].number, 1u);
    EXPECT_EQ(journal[0].error1, 0u);
    EXPECT_EQ(station.AckKeeper().KeptCount(), 0u);
}

// While the connection cannot be made the state is not known: a recipient's acknowledgement
// waits for it and goes once the station is connected and active.
TEST_F(Alarms, AcknowledgementBeforeTheStateIsReadReachesWinCCOnceActive) {
    WriteConfig(std::string("[Settings]\r\nProject=") + kLocalProject + "\r\n");
    RunProject(kLocalProject);
    Engine().InjectFailure(wsim::SimCall::kMSRTStartMsgService,
                           wsim::SimFailure{0x2001, false, false});
    CMorlecStation& station = Open();
    station.OnClicked(kIdcImport);
    Tick();
    ASSERT_FALSE(station.IsSupervisionConnected());
    ASSERT_EQ(station.Snapshot().Get()->m_nState, kRedundancyNotRead);
    m_tavrix->Fire(R"([CallSigned("Bereitschaft","x",":1")])");
    WaitIdle();
    EXPECT_TRUE(Engine().Journal().empty());

    Engine().ClearFailures();
    Tick();
    ASSERT_TRUE(station.IsSupervisionConnected());
    const std::vector<wsim::SimAck> journal = Engine().Journal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].number, 1u);
    EXPECT_EQ(station.AckKeeper().KeptCount(), 0u);
}

TEST_F(Alarms, AcknowledgementFeedbackFollowsCheckBox1009) {
    CMorlecStation& station = Connect(1);
    // Tick only sets the box on the fake page, and OnClicked makes the station take it over. The
    // missing Raise is not what keeps the journal empty: Acknowledge in TavrixRestart fires the
    // same event without one and gets its entry.
    m_view.Tick(kIdcSignTavrixToCC, false);
    station.OnClicked(kIdcSignTavrixToCC);
    m_tavrix->Fire(R"([CallSigned("Bereitschaft","x",":1")])");
    WaitIdle();
    EXPECT_TRUE(Engine().Journal().empty());
}

TEST_F(Alarms, OtherStationsCallsAreNotAcknowledged) {
    Connect(1);
    // Differs from the acknowledged event only in the name before the colon.
    m_tavrix->Fire(R"([CallSigned("Bereitschaft","x","Plant_SRV1:1")])");
    WaitIdle();
    EXPECT_TRUE(Engine().Journal().empty());
}

// The kept object and the sink after a restart of the Tavrix server.
class TavrixRestart : public Alarms {
protected:
    CMorlecStation& ConnectWithDiagnostics() {
        CMorlecStation& station = Connect(1);
        m_view.Tick(kIdcDiagnose, true);
        station.OnClicked(kIdcDiagnose);
        m_viewer.TakeTexts();
        return station;
    }
    // Lines about the kept object made again.
    static size_t RenewalLines(const Log& texts) {
        return static_cast<size_t>(std::count_if(texts.begin(), texts.end(), [](const auto& t) {
            return t.rfind("Morlec: Tavrix-Verbindung", 0) == 0;
        }));
    }
    void Acknowledge() {
        m_tavrix->Fire(R"([CallSigned("Bereitschaft","x",":1")])");
        WaitIdle();
    }
};

TEST_F(TavrixRestart, NextTickMakesObjectAndSinkAgainAndAcknowledgementsArrive) {
    CMorlecStation& station = ConnectWithDiagnostics();
    const int created = m_tavrix->ObjectsCreated();
    m_tavrix->targetTable = "Neu\t1\t2\t3\t4\r\n";
    m_tavrix->Restart();
    Acknowledge();
    EXPECT_TRUE(Engine().Journal().empty());

    Tick();
    EXPECT_EQ(m_tavrix->ObjectsCreated(), created + 1);
    EXPECT_EQ(m_tavrix->SinkCount(), 1u);
    const Log texts = m_viewer.TakeTexts();
    EXPECT_EQ(RenewalLines(texts), 1u);
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "Morlec: Tavrix-Verbindung neu aufgebaut, Ereignisse abonniert, "
                        "Empf\xE4ngerliste gelesen\n"),
              texts.end());
    EXPECT_EQ(station.GetTargets(), Log{"Neu"});
    EXPECT_EQ(m_view.Items(kIdcDefaultTarget), Log{"Neu"});

    Acknowledge();
    ASSERT_EQ(Engine().Journal().size(), 1u);
    EXPECT_EQ(Engine().Journal()[0].number, 1u);

    // A working object is left alone.
    TickFor(3000);
    EXPECT_EQ(m_tavrix->ObjectsCreated(), created + 1);
    EXPECT_EQ(RenewalLines(m_viewer.TakeTexts()), 0u);
}

TEST_F(TavrixRestart, ServerAwayForSeveralTicksWritesOneLineUntilItIsBack) {
    ConnectWithDiagnostics();
    m_tavrix->createError = CO_E_SERVER_EXEC_FAILURE;
    m_tavrix->Restart();
    TickFor(5000);
    EXPECT_EQ(m_viewer.TakeTexts(),
              Log{"Morlec: Tavrix-Verbindung verloren, Neuaufbau fehlgeschlagen: COM error "
                  "80080005\n"});
    EXPECT_EQ(m_tavrix->SinkCount(), 0u);

    m_tavrix->createError = S_OK;
    Tick();
    EXPECT_EQ(RenewalLines(m_viewer.TakeTexts()), 1u);
    Acknowledge();
    EXPECT_EQ(Engine().Journal().size(), 1u);
}

TEST_F(TavrixRestart, AnswerThatBreaksTheObjectLeavesAWorkingOneSubscribed) {
    m_tavrix->targetsBreakObject = true;
    CMorlecStation& station = ConnectWithDiagnostics();
    // Opening made the object again after the recipient table broke it, so the sink
    // subscribed and the supervision runs.
    EXPECT_TRUE(station.IsSupervisionConnected());
    EXPECT_EQ(m_tavrix->SinkCount(), 1u);

    // The button reads the list again and breaks the object: the next tick makes it again.
    const int created = m_tavrix->ObjectsCreated();
    station.OnClicked(kIdcAssign);
    Tick();
    EXPECT_EQ(RenewalLines(m_viewer.TakeTexts()), 1u);
    EXPECT_EQ(m_tavrix->SinkCount(), 1u);
    Acknowledge();
    EXPECT_EQ(Engine().Journal().size(), 1u);
    // No renewal at every tick, although the list cannot be read.
    const int afterRenewal = m_tavrix->ObjectsCreated();
    EXPECT_GT(afterRenewal, created);
    TickFor(3000);
    EXPECT_EQ(m_tavrix->ObjectsCreated(), afterRenewal);
}

// A setting not stored keeps the status line while Tavrix is away; the lamp shows the pager,
// and its words name both. When the pages are out and the setting is stored, the window
// shows the supervision's state again.
TEST_F(TavrixRestart, ASettingNotStoredKeepsTheStatusLineWhileTavrixIsAway) {
    CMorlecStation& station = ConnectWithDiagnostics();
    const std::string project = m_view.Text(kIdcStatus);
    const std::string config = ReadFile(ConfigFile());
    std::filesystem::remove(ConfigFile());
    std::filesystem::create_directory(ConfigFile());  // no file can replace a folder
    m_view.Tick(kIdcExitTavrixOnClose, true);
    station.OnClicked(kIdcExitTavrixOnClose);
    const std::string marked = "Einstellung nicht gespeichert: " + m_view.UnstoredReason();
    EXPECT_EQ(m_view.Text(kIdcStatus), marked);

    m_tavrix->createError = CO_E_SERVER_EXEC_FAILURE;
    m_tavrix->Restart();
    Engine().Raise(1);
    WaitIdle();
    ASSERT_TRUE(PollUntil([&] { return station.Outbox().GetState().unreachable; }));
    Tick();
    EXPECT_EQ(m_view.Lamp(), kBmpLampPagerAway);
    EXPECT_EQ(m_view.Text(kIdcStatus), marked);
    EXPECT_EQ(m_view.TrayTip(), m_view.Caption() +
                                    "\nTavrix nicht erreichbar - 1 Meldung wartet"
                                    "\nEinstellung nicht gespeichert");

    m_tavrix->createError = S_OK;
    Tick();
    ASSERT_EQ(AlarmCommands().size(), 1u);
    Tick();
    EXPECT_EQ(m_view.Lamp(), kBmpLampActive);
    EXPECT_EQ(m_view.Text(kIdcStatus), marked);
    std::filesystem::remove(ConfigFile());
    WriteConfig(config);
    station.OnClicked(kIdcExitTavrixOnClose);
    EXPECT_TRUE(m_view.Unstored().empty());
    EXPECT_EQ(m_view.Text(kIdcStatus), project);
    EXPECT_EQ(m_view.TrayTip(), LampTip(m_view.Caption(), kBmpLampActive));
}

// While Tavrix cannot be reached the alarms wait in the outbox, and the lamp, the status
// line and the tray say so; when it is back they are paged in order and the window shows
// the supervision's state again.
TEST_F(TavrixRestart, WhileTavrixIsAwayTheWindowSaysSoAndTheAlarmsWait) {
    CMorlecStation& station = ConnectWithDiagnostics();
    const std::string project = m_view.Text(kIdcStatus);
    EXPECT_EQ(m_view.TrayBitmap(), kBmpLampActive);
    m_tavrix->createError = CO_E_SERVER_EXEC_FAILURE;
    m_tavrix->Restart();
    Engine().Raise(1);
    Engine().Raise(2);
    WaitIdle();
    ASSERT_TRUE(PollUntil([&] { return station.Outbox().GetState().unreachable; }));
    Tick();
    EXPECT_EQ(m_view.Lamp(), kBmpLampPagerAway);
    EXPECT_EQ(m_view.Text(kIdcStatus), "Tavrix nicht erreichbar - 2 Meldungen warten");
    EXPECT_EQ(m_view.TrayBitmap(), kBmpLampPagerAway);
    EXPECT_EQ(m_view.TrayTip(),
              m_view.Caption() + "\nTavrix nicht erreichbar - 2 Meldungen warten");

    // The diagnostics window lists what waits.
    m_viewer.TakeTexts();
    station.OnClicked(kIdcDiagnosticsWindow);
    const Log listed = m_viewer.TakeTexts();
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0], "Morlec: Outbox: 2 commands waiting, Tavrix not reached\n");
    EXPECT_NE(listed[1].find("\":1\",)]"), std::string::npos) << listed[1];
    EXPECT_NE(listed[2].find("\":2\",)]"), std::string::npos) << listed[2];

    m_tavrix->createError = S_OK;
    Tick();
    const Log commands = AlarmCommands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(ParseTavrixCommand(commands[0]).fields.at(5), ":1");
    EXPECT_EQ(ParseTavrixCommand(commands[1]).fields.at(5), ":2");
    Tick();
    EXPECT_EQ(m_view.Lamp(), kBmpLampActive);
    EXPECT_EQ(m_view.Text(kIdcStatus), project);
    EXPECT_EQ(m_view.TrayBitmap(), kBmpLampActive);
    EXPECT_EQ(m_view.TrayTip(), LampTip(m_view.Caption(), kBmpLampActive));
}

// What the station decided as Master still goes out after it turned Standby; as Standby it
// decides nothing new.
TEST_F(TavrixRestart, PagesDecidedAsMasterAreDeliveredAfterTheSwitchToStandby) {
    CMorlecStation& station = ConnectWithDiagnostics();
    m_tavrix->createError = CO_E_SERVER_EXEC_FAILURE;
    m_tavrix->Restart();
    Engine().Raise(1);
    WaitIdle();
    ASSERT_TRUE(PollUntil([&] { return station.Outbox().GetState().unreachable; }));
    Engine().SetRedundancy(2);
    Tick();
    ASSERT_EQ(station.GetState(), 2);
    Engine().Raise(2);
    WaitIdle();
    m_tavrix->createError = S_OK;
    Tick();
    const Log commands = AlarmCommands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(ParseTavrixCommand(commands[0]).fields.at(5), ":1");
}

// An alarm right after the connection, before the redundancy state was read, is decided by
// the state once it is known: paged on the master, dropped on the standby.
class EarlyAlarm : public Alarms, public testing::WithParamInterface<std::pair<int32_t, size_t>> {};

TEST_P(EarlyAlarm, IsDecidedByTheStateReadAfterIt) {
    WriteConfig(std::string("[Settings]\r\nProject=") + kLocalProject +
                "\r\nDefaultTarget=Bereitschaft\r\n");
    RunProject(kLocalProject, true);
    CMorlecStation& station = Open();
    station.OnClicked(kIdcImport);
    Engine().SetRedundancy(GetParam().first);
    Tick();
    Engine().Raise(1);
    WaitIdle();
    Tick();
    EXPECT_EQ(station.Forwarder().HeldEvents(), 0u);
    EXPECT_EQ(AlarmCommands().size(), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(Station, EarlyAlarm,
                         testing::Values(std::make_pair(1, size_t{1}),
                                         std::make_pair(2, size_t{0})));

}  // namespace
