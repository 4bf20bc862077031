#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "platform/odk/odkbackend.h"
#include "station/stationtexts.h"
#include "tests/unit/station/stationfixture.h"

namespace {

using Log = std::vector<std::string>;

// With a start position of 0, rfind can match at the front of the entry only, so this is a prefix
// test: "StartTimer 1000" counts for "StartTimer".
size_t CountStarting(const Log& log, const std::string& prefix) {
    return static_cast<size_t>(std::count_if(
        log.begin(), log.end(), [&](const std::string& e) { return e.rfind(prefix, 0) == 0; }));
}

TEST_F(StationTest, FirstTickAfter100MsThenOneSecondAfterEachTick) {
    RunProject();
    Open();
    EXPECT_EQ(m_view.Timers(), std::vector<uint32_t>{100});
    for (int i = 0; i < 3; ++i) {
        // Emptying the log first makes the checks below see this tick alone; otherwise the count
        // would include the timer starts of earlier ticks.
        m_view.TakeLog();
        Tick();
        // The timer is started again only when the tick's work is done.
        EXPECT_EQ(m_view.Log().back(), "StartTimer 1000");
        EXPECT_EQ(CountStarting(m_view.Log(), "StartTimer"), 1u);
    }
    // One start of 100 comes from opening and one of 1000 from each of the three ticks. This list
    // is not emptied by TakeLog.
    EXPECT_EQ(m_view.Timers(), (std::vector<uint32_t>{100, 1000, 1000, 1000}));
}

// The intervals are the context's: a test or another program runs the supervision at its
// own speed.
TEST_F(StationTest, TimerIntervalsComeFromTheContext) {
    m_timings.firstTickDelay = 20;
    m_timings.tickInterval = 250;
    RunProject();
    CMorlecStation& station = Open();
    TickFor(500);
    EXPECT_EQ(m_view.Timers(), (std::vector<uint32_t>{20, 250, 250, 250}));
    EXPECT_TRUE(station.IsSupervisionConnected());
}

TEST_F(StationTest, TickWithoutARunningTimerDoesNothing) {
    RunProject();
    CMorlecStation station(m_view, Context(), false);
    station.OnTimer();
    EXPECT_FALSE(station.Link().Connection().IsConnected());
    EXPECT_TRUE(m_view.Log().empty());

    Open();
    Tick();
    ASSERT_TRUE(m_station->IsSupervisionConnected());
    m_station->Close();
    m_view.TakeLog();
    const size_t timers = m_view.Timers().size();
    m_station->OnTimer();
    EXPECT_TRUE(m_view.Log().empty());
    EXPECT_EQ(m_view.Timers().size(), timers);
}

TEST_F(StationTest, TickConnectsToTheRunningProject) {
    RunProject();
    CMorlecStation& station = Open();
    Tick();
    EXPECT_TRUE(station.IsSupervisionConnected());
    EXPECT_TRUE(station.Link().Connection().IsConnected());
    // No project of its own is chosen: the line says that nothing is forwarded, the running
    // project shows once one is chosen.
    EXPECT_EQ(m_view.Text(kIdcStatus), kTextNoProject);
    station.SetProject(kLocalProject);
    EXPECT_EQ(m_view.Text(kIdcStatus), kLocalProject);
    EXPECT_EQ(m_view.Lamp(), kBmpLampActive);
    // The state is read in the same tick, so the handlers know at once that this station
    // pages.
    EXPECT_EQ(station.Snapshot().Get()->m_nState, kRedundancySingleStation);
    EXPECT_EQ(m_view.Text(kIdcConnection), wsim::DefaultVersionText() + " : Einzelplatz");
}

TEST_F(StationTest, StateIsReadInTheTickThatConnectsAfterTheLampOfTheConnection) {
    RunProject();
    Engine().SetRedundancy(2);
    CMorlecStation& station = Open();
    m_view.TakeLog();
    Tick();
    ASSERT_TRUE(station.IsSupervisionConnected());
    EXPECT_EQ(station.GetState(), kRedundancyStandby);
    EXPECT_EQ(station.Snapshot().Get()->m_nState, kRedundancyStandby);
    // The lamp of the connection first, then the lamp of the state read.
    const Log log = m_view.TakeLog();
    std::vector<std::string> lamps;
    std::copy_if(log.begin(), log.end(), std::back_inserter(lamps),
                 [](const std::string& e) { return e.rfind("ShowLamp", 0) == 0; });
    EXPECT_EQ(lamps, (std::vector<std::string>{"ShowLamp " + std::to_string(kBmpLampActive),
                                               "ShowLamp " + std::to_string(kBmpLampInactive)}));
    EXPECT_EQ(m_view.Text(kIdcConnection), wsim::DefaultVersionText() + " : Standby");
}

TEST_F(StationTest, TrayFollowsTheLampWithCaptionAndStateInWords) {
    RunProject();
    CMorlecStation& station = Open();
    const std::string caption = m_view.Caption();
    EXPECT_EQ(m_view.TrayBitmap(), kBmpLampDisconnected);
    const std::string none = std::string("\n") + kTextNoProject;
    EXPECT_EQ(m_view.TrayTip(), caption + "\nKeine Verbindung zu WinCC" + none);
    Tick();
    EXPECT_EQ(m_view.TrayBitmap(), kBmpLampActive);
    EXPECT_EQ(m_view.TrayTip(), caption +
                                    "\nMit WinCC verbunden, Station aktiv: Meldungen werden "
                                    "weitergeleitet" +
                                    none);
    Engine().SetRedundancy(2);
    Tick();
    EXPECT_EQ(m_view.TrayBitmap(), kBmpLampInactive);
    EXPECT_EQ(m_view.TrayTip(),
              caption + "\nMit WinCC verbunden, Station nicht aktiv: keine Weiterleitung" + none);
    // Another project brings another caption; the state stays.
    station.SetProject("C:\\Projekte\\Linie2\\Linie2.MCP");
    EXPECT_EQ(m_view.TrayBitmap(), kBmpLampInactive);
    EXPECT_EQ(m_view.TrayTip().substr(0, m_view.Caption().size() + 1), m_view.Caption() + "\n");
    EXPECT_NE(m_view.Caption(), caption);
    Engine().Stop();
    WaitIdle();
    Tick();
    EXPECT_EQ(m_view.TrayBitmap(), kBmpLampDisconnected);
    EXPECT_EQ(m_view.Lamp(), m_view.TrayBitmap());
}

TEST_F(StationTest, FailedConnectionShowsString108AndIsRetried) {
    RunProject();
    WriteConfig(std::string("[Settings]\r\nProject=") + kLocalProject + "\r\n");
    Engine().InjectFailure(wsim::SimCall::kMSRTStartMsgService,
                           wsim::SimFailure{0x2001, false, false});
    CMorlecStation& station = Open();
    Tick();
    EXPECT_FALSE(station.IsSupervisionConnected());
    EXPECT_EQ(m_view.Text(kIdcStatus), "Verbindungsaufbau fehlgeschlagen.");
    EXPECT_EQ(m_view.Lamp(), kBmpLampDisconnected);

    Engine().ClearFailures();
    Tick();
    EXPECT_TRUE(station.IsSupervisionConnected());
    EXPECT_EQ(m_view.Text(kIdcStatus), kLocalProject);
    EXPECT_EQ(m_view.Lamp(), kBmpLampActive);
}

// The parameter is the value of TerminateOnShutdown, so the same stop is run with and without the
// window being ended.
class ProjectStops : public StationTest, public testing::WithParamInterface<bool> {};

TEST_P(ProjectStops, DisconnectsShowsString102AndCallsOnShutdown) {
    const bool terminate = GetParam();
    WriteConfig(std::string("[Settings]\r\nTerminateOnShutdown=") + (terminate ? "1" : "0") +
                "\r\n");
    RunProject();
    CMorlecStation& station = Open();
    Tick();
    Engine().SetRedundancy(1);
    Tick();
    ASSERT_EQ(station.GetState(), 1);

    Engine().Stop();
    WaitIdle();
    // The link saw the deactivation on its own thread and handed OnShutdown over.
    EXPECT_EQ(m_view.PostedCount(), 1u);
    EXPECT_TRUE(m_view.WindowActions().empty());

    Tick();
    EXPECT_FALSE(station.IsSupervisionConnected());
    EXPECT_FALSE(station.Link().Connection().IsConnected());
    EXPECT_EQ(m_view.Text(kIdcStatus), "Keine Verbindung zu WinnCC.");
    // The version the runtime reported stays in the line.
    EXPECT_EQ(m_view.Text(kIdcConnection), wsim::DefaultVersionText());
    EXPECT_EQ(m_view.Lamp(), kBmpLampDisconnected);
    EXPECT_EQ(m_view.WindowActions(), terminate ? Log{"end"} : Log{});

    m_view.RunPosted();
    EXPECT_EQ(m_view.WindowActions(), terminate ? (Log{"end", "end"}) : Log{});

    // Waiting: nothing more happens until a project runs again.
    m_view.TakeLog();
    Tick();
    EXPECT_EQ(m_view.Log(), Log{"StartTimer 1000"});
    RunProject();
    Tick();
    EXPECT_TRUE(station.IsSupervisionConnected());
}

// Google Test needs instance names that are unique and free of blanks, so the two values get a
// word each.
INSTANTIATE_TEST_SUITE_P(Station, ProjectStops, testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "Terminate" : "KeepRunning");
});

// A runtime that does not answer its project query in time is neither running nor stopped:
// the tick changes nothing, however often it happens and whatever TerminateOnShutdown says;
// a query that fails otherwise still counts as no project running.
TEST_F(StationTest, RuntimeThatDoesNotAnswerChangesNothing) {
    WriteConfig("[Settings]\r\nTerminateOnShutdown=1\r\n");
    RunProject();
    CMorlecStation& station = Open();
    Tick();
    Engine().SetRedundancy(1);
    Tick();
    ASSERT_EQ(station.GetState(), 1);
    const std::string connectionLine = m_view.Text(kIdcConnection);

    Engine().InjectFailure(wsim::SimCall::kDMGetRuntimeProject, wsim::SimFailure{kOdkErrNoAnswer});
    m_view.TakeLog();
    for (int tick = 0; tick < 3; ++tick) Tick();
    EXPECT_EQ(m_view.Log(), (Log{"StartTimer 1000", "StartTimer 1000", "StartTimer 1000"}));
    EXPECT_TRUE(station.IsSupervisionConnected());
    EXPECT_TRUE(station.Link().Connection().IsConnected());
    EXPECT_EQ(station.GetState(), 1);
    EXPECT_EQ(m_view.Text(kIdcConnection), connectionLine);
    EXPECT_EQ(m_view.Lamp(), kBmpLampActive);
    EXPECT_TRUE(m_view.WindowActions().empty());

    Engine().InjectFailure(wsim::SimCall::kDMGetRuntimeProject, wsim::SimFailure{kOdkErrNoRuntime});
    Tick();
    EXPECT_FALSE(station.IsSupervisionConnected());
    EXPECT_EQ(m_view.WindowActions(), Log{"end"});
}

TEST_F(StationTest, LinkThatDisconnectedItselfIsConnectedAgainAtTheNextTick) {
    RunProject();
    WriteConfig(std::string("[Settings]\r\nProject=") + kLocalProject + "\r\n");
    CMorlecStation& station = Open();
    Tick();
    ASSERT_TRUE(station.Link().Connection().IsConnected());

    // WinCC reports its shutdown; the project still answers the runtime query.
    Engine().Notify(4, {});
    WaitIdle();
    EXPECT_FALSE(station.Link().Connection().IsConnected());
    Tick();
    EXPECT_TRUE(station.Link().Connection().IsConnected());
    EXPECT_TRUE(station.IsSupervisionConnected());
    EXPECT_EQ(m_view.Text(kIdcStatus), kLocalProject);
    EXPECT_EQ(m_view.Lamp(), kBmpLampActive);
}

TEST_F(StationTest, ProjectThatStopsAndRunsAgainWithinOneTickIsConnectedAgain) {
    RunProject();
    CMorlecStation& station = Open();
    Tick();
    Engine().SetRedundancy(1);
    Tick();
    ASSERT_EQ(station.GetState(), 1);

    // Both happen between two ticks: no tick ever sees that no project runs.
    Engine().Stop();
    RunProject();
    WaitIdle();
    EXPECT_FALSE(station.Link().Connection().IsConnected());
    Tick();
    EXPECT_TRUE(station.Link().Connection().IsConnected());
    // The state is read again in the tick of the new connection.
    EXPECT_EQ(station.GetState(), 1);
    EXPECT_EQ(m_view.Lamp(), kBmpLampActive);
    Engine().SetRedundancy(2);
    Tick();
    EXPECT_EQ(station.GetState(), 2);
    EXPECT_EQ(m_view.Lamp(), kBmpLampInactive);
}

// One outcome of a connection attempt. The report must begin with start and end with end; what
// stands between them is left open.
struct ConnectReportCase {
    const char* name;
    bool fails;
    std::string start;
    std::string end;
};

class ConnectReport : public StationTest, public testing::WithParamInterface<ConnectReportCase> {};

// The link reports a connection attempt in several texts; the viewer gets them as one line.
TEST_P(ConnectReport, IsOneDiagnosticsLine) {
    RunProject();
    if (GetParam().fails) {
        Engine().InjectFailure(wsim::SimCall::kMSRTStartMsgService,
                               wsim::SimFailure{0x2001, false, false});
    }
    Open(true);
    m_viewer.TakeTexts();
    Tick();
    const Log texts = m_viewer.TakeTexts();
    const auto report = std::find_if(texts.begin(), texts.end(), [](const std::string& t) {
        return t.rfind("CWinCCInterface::Connect(): MSRT", 0) == 0;
    });
    ASSERT_NE(report, texts.end());
    EXPECT_EQ(report->rfind(GetParam().start, 0), 0u) << *report;
    EXPECT_TRUE(report->ends_with(GetParam().end)) << *report;
    EXPECT_EQ(std::count(report->begin(), report->end(), '\n'), 1) << *report;
    for (const std::string& text : texts) EXPECT_EQ(text.back(), '\n') << text;
}

INSTANTIATE_TEST_SUITE_P(
    Station, ConnectReport,
    testing::Values(ConnectReportCase{"Connected", false,
                                      "CWinCCInterface::Connect(): MSRTStartMsgService:00000000",
                                      ")\n"},
                    ConnectReportCase{"Failed", true,
                                      "CWinCCInterface::Connect(): MSRTStartMsgService:00002001",
                                      " - keine Verbindung\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StationTest, PartsOfALineWaitForItsEndOnTheirOwnThread) {
    CMorlecStation& station = Open(true);
    m_viewer.TakeTexts();
    station.Diagnostics().WriteDiagnostics("Morlec: eins");
    EXPECT_TRUE(m_viewer.TakeTexts().empty());
    // A whole line of another thread goes out at once and is not mixed into the held part.
    std::thread([&] { station.Diagnostics().WriteDiagnostics("Morlec: anderer Thread\n"); }).join();
    EXPECT_EQ(m_viewer.TakeTexts(), Log{"Morlec: anderer Thread\n"});
    station.Diagnostics().WriteDiagnostics(", zwei\n");
    EXPECT_EQ(m_viewer.TakeTexts(), Log{"Morlec: eins, zwei\n"});
    // A long text without a line end is a line that formatting cut short: sent at once.
    const std::string cut(5000, 'x');
    station.Diagnostics().WriteDiagnostics(cut);
    EXPECT_EQ(m_viewer.TakeTexts(), Log{cut});
}

struct StateCase {
    const char* name;
    int32_t tag;
    const char* project;
    std::string stateName;
    int shown;
    int lamp;
    // The status line: the running project's path while the station forwards, else the
    // state's name in words.
    std::string status;
};

class RedundancyState : public StationTest, public testing::WithParamInterface<StateCase> {};

TEST_P(RedundancyState, ShowsItsNameAndLamp) {
    WriteConfig(std::string("[Settings]\r\nProject=") + GetParam().project + "\r\n");
    RunProject(GetParam().project);
    std::string error;
    ASSERT_TRUE(Engine().SetVersionText("WinCC V7.5 SP2", &error));
    CMorlecStation& station = Open();
    Tick();
    ASSERT_TRUE(station.IsSupervisionConnected());
    Engine().SetRedundancy(GetParam().tag);
    Tick();
    EXPECT_EQ(m_view.Text(kIdcConnection), "WinCC V7.5 SP2 : " + GetParam().stateName);
    EXPECT_EQ(m_view.Lamp(), GetParam().lamp);
    EXPECT_EQ(station.GetState(), GetParam().shown);
    EXPECT_EQ(station.Snapshot().Get()->m_nState, GetParam().shown);
    EXPECT_EQ(m_view.Text(kIdcStatus), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Station, RedundancyState,
    testing::Values(
        StateCase{"UnreadLocal", 0, kLocalProject, "Einzelplatz", 4, kBmpLampActive, kLocalProject},
        StateCase{"UnreadOnAnotherComputer", 0, kRemoteProject, "Client", 5, kBmpLampActive,
                  kRemoteProject},
        StateCase{"Master", 1, kLocalProject, "Master", 1, kBmpLampActive, kLocalProject},
        StateCase{"Standby", 2, kLocalProject, "Standby", 2, kBmpLampInactive,
                  "Standby - keine Weiterleitung"},
        StateCase{"Fehler", 3, kLocalProject, "Fehler", 3, kBmpLampInactive,
                  "Fehler - keine Weiterleitung"},
        StateCase{"Einzelplatz", 4, kLocalProject, "Einzelplatz", 4, kBmpLampActive, kLocalProject},
        StateCase{"Client", 5, kRemoteProject, "Client", 5, kBmpLampActive, kRemoteProject},
        StateCase{"BeyondTheTable", 9, kLocalProject, "", 9, kBmpLampInactive,
                  "Station nicht aktiv - keine Weiterleitung"}),
    [](const auto& info) { return std::string(info.param.name); });

// A station in Standby says so in words; a fault not looked at yet comes first, as it wants the
// operator and Standby does not.
TEST_F(StationTest, StandbyIsSaidInTheStatusLineAfterTheFaultsUntilTheStationIsActiveAgain) {
    WriteConfig(std::string("[Settings]\r\nProject=") + kLocalProject + "\r\n");
    RunProject();
    Engine().SetRedundancy(1);
    CMorlecStation& station = Open();
    Tick();
    ASSERT_TRUE(station.IsSupervisionConnected());
    EXPECT_EQ(m_view.Text(kIdcStatus), kLocalProject);
    // The catalogue is empty: the message is not forwarded, a fault.
    Engine().Raise(1);
    WaitIdle();
    Engine().SetRedundancy(2);
    Tick();
    EXPECT_EQ(m_view.Lamp(), kBmpLampInactive);
    EXPECT_EQ(m_view.Text(kIdcStatus), "1 Meldung nicht weitergeleitet - siehe Rufprotokoll");
    station.OnClicked(kIdcDiagnosticsWindow);
    EXPECT_EQ(m_view.Text(kIdcStatus), "Standby - keine Weiterleitung");
    Tick();
    EXPECT_EQ(m_view.Text(kIdcStatus), "Standby - keine Weiterleitung");
    Engine().SetRedundancy(1);
    Tick();
    EXPECT_EQ(m_view.Lamp(), kBmpLampActive);
    EXPECT_EQ(m_view.Text(kIdcStatus), kLocalProject);
}

TEST_F(StationTest, StateZeroIsShownAgainAtEveryTickOtherStatesOnce) {
    RunProject();
    Open();
    Tick();
    m_view.TakeLog();
    // At one tick a second this covers three ticks. While the tag is 0 each of them writes the
    // text again, which makes three; after the change to 2 the first tick writes it and the other
    // two find nothing new.
    TickFor(3000);
    EXPECT_EQ(CountStarting(m_view.TakeLog(), "SetText 1025"), 3u);

    Engine().SetRedundancy(2);
    TickFor(3000);
    EXPECT_EQ(CountStarting(m_view.TakeLog(), "SetText 1025"), 1u);
}

TEST_F(StationTest, UnreadableRedundancyTagCountsAsZero) {
    RunProject();
    CMorlecStation& station = Open();
    Tick();
    // A text that is no number is taken as 0, which for a local project is shown as state 4 with
    // the active lamp.
    Engine().SetRedundancyText("kein Wert");
    Tick();
    EXPECT_EQ(station.GetState(), 4);
    EXPECT_EQ(m_view.Lamp(), kBmpLampActive);
}

}  // namespace
