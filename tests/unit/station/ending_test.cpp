/*
 * Drives a station opened by the fixture through the events that can finish it: the close command,
 * the system menu's end entry, an end request from outside, the session's end, a shutdown call and
 * the window's destruction. Where settings matter, a test writes the configuration before Open(),
 * sends the event, and then reads the outcome from the fakes: window actions from m_view,
 * commands, sinks and live objects from m_tavrix, info calls from m_info and trace texts from
 * m_viewer. Asking the window to end and Close(), which takes the connection down, are separate
 * steps, and several tests check the state between them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "tests/unit/station/orderlog.h"
#include "tests/unit/station/stationfixture.h"

namespace {

using Log = std::vector<std::string>;

// Pairs a value of OnCloseAction with the window actions that a single close must cause.
struct CloseCase {
    const char* name;
    int action;
    Log windowActions;
};

class CloseCommand : public StationTest, public testing::WithParamInterface<CloseCase> {};

TEST_P(CloseCommand, FollowsOnCloseAction) {
    WriteConfig("[Settings]\r\nOnCloseAction=" + std::to_string(GetParam().action) + "\r\n");
    CMorlecStation& station = Open();
    // The low four bits of the command carry the platform's own flags.
    EXPECT_TRUE(station.OnSysCommand(kSysCmdClose));
    EXPECT_TRUE(station.OnSysCommand(kSysCmdClose | 0x2));
    // Both commands go to the same station and the view keeps appending its actions, so the
    // expected list is the case's list doubled: {"hide"} becomes {"hide", "hide"}, and an empty
    // list stays empty.
    Log twice = GetParam().windowActions;
    twice.insert(twice.end(), GetParam().windowActions.begin(), GetParam().windowActions.end());
    EXPECT_EQ(m_view.WindowActions(), twice);
}

// Values 0 to 2 match the item positions of the kIdcOnCloseAction combo box. With 3 or -1 the
// command still has to be reported as handled, but the window must not be touched.
INSTANTIATE_TEST_SUITE_P(Station, CloseCommand,
                         testing::Values(CloseCase{"Hide", 0, {"hide"}},
                                         CloseCase{"Minimise", 1, {"minimise"}},
                                         CloseCase{"End", 2, {"end"}},
                                         CloseCase{"HandEditedThree", 3, {}},
                                         CloseCase{"Negative", -1, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StationTest, CloseActionChosenInTheComboTakesEffectAtOnce) {
    CMorlecStation& station = Open();
    // Select() changes the fake's state without telling the station, so OnSelectionChanged() has
    // to follow before the new choice can count.
    m_view.Select(kIdcOnCloseAction, 2);
    station.OnSelectionChanged(kIdcOnCloseAction);
    station.OnClose();
    EXPECT_EQ(m_view.WindowActions(), Log{"end"});
}

// The field handled is the expected return value of OnSysCommand(), and about says whether the
// info component must have been asked for its about box.
struct SysCommandCase {
    const char* name;
    uint32_t command;
    bool handled;
    Log windowActions;
    bool about;
};

class SysCommand : public StationTest, public testing::WithParamInterface<SysCommandCase> {};

TEST_P(SysCommand, IsHandledByItsHighBits) {
    CMorlecStation& station = Open();
    EXPECT_EQ(station.OnSysCommand(GetParam().command), GetParam().handled);
    EXPECT_EQ(m_view.WindowActions(), GetParam().windowActions);
    // The second argument of ShowAbout is expected to be empty, which is why the recorded line
    // ends in "|)".
    const Log about{"ShowAbout(" + ProgramFile("morlec.EXE") + "|)"};
    EXPECT_EQ(m_info->Calls(), GetParam().about ? about : Log{});
    // The component must be released again once the call is done; an instance that was kept would
    // still count here.
    EXPECT_EQ(m_info->ObjectsAlive(), 0);
}

// The flagged cases differ from the plain ones in the low four bits: 0x1F without them is 0x10,
// and 0x2A is 0x20. The two 0xF… commands must come back unhandled and without a window action.
INSTANTIATE_TEST_SUITE_P(Station, SysCommand,
                         testing::Values(SysCommandCase{"About", 0x10, true, {}, true},
                                         SysCommandCase{"AboutWithFlags", 0x1F, true, {}, true},
                                         SysCommandCase{"End", 0x20, true, {"end"}, false},
                                         SysCommandCase{"EndWithFlags", 0x2A, true, {"end"}, false},
                                         SysCommandCase{"Minimise", 0xF020, false, {}, false},
                                         SysCommandCase{"Restore", 0xF120, false, {}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs the same two operator steps against two kinds of failure: first no object can be created,
// then the object exists but its calls fail.
TEST_F(StationTest, InfoComponentFailuresAreDropped) {
    CMorlecStation& station = Open();
    m_info->createError = REGDB_E_CLASSNOTREG;
    EXPECT_TRUE(station.OnSysCommand(kSysCmdAbout));
    station.OnClicked(kIdcDiagnosticsWindow);
    EXPECT_TRUE(m_info->Calls().empty());

    m_info->createError = S_OK;
    m_info->callError = E_FAIL;
    EXPECT_TRUE(station.OnSysCommand(kSysCmdAbout));
    station.OnClicked(kIdcDiagnosticsWindow);
    // The fake records a call before it returns callError, so the about call and the diagnostics
    // call both count although they failed.
    EXPECT_EQ(m_info->Calls().size(), 2u);
    EXPECT_EQ(m_info->ObjectsAlive(), 0);
    EXPECT_TRUE(m_view.MessageBoxes().empty());
}

TEST_F(StationTest, WithoutARuntimeTheConnectionGroupBoxKeepsItsTitle) {
    CMorlecStation& station = Open();
    // RunProject() is not called here, so after 2000 ms of ticks the station must still report no
    // connection.
    TickFor(2000);
    EXPECT_FALSE(station.IsSupervisionConnected());
    EXPECT_EQ(m_view.Text(kIdcConnection), "Anbindung");
}

TEST_F(StationTest, DebugTurnsDiagnosticsOnAndOpensTheDiagnosticsWindow) {
    WriteConfig(std::string("[Settings]\r\nProject=") + kLocalProject + "\r\n");
    // The argument true turns debug on, so the check box is ticked and the diagnostics window
    // requested without a click.
    CMorlecStation& station = Open(true);
    EXPECT_TRUE(m_view.Checked(kIdcDiagnose));
    EXPECT_TRUE(station.Diagnostics().IsDiagnosticsOn());
    EXPECT_EQ(m_info->Calls(), Log{"ShowDiagnostics()"});

    // Every text goes as a block of its own: connect, the block command, the text.
    const Log sent = m_viewer.Take();
    ASSERT_GE(sent.size(), 3u);
    // The loop reads sent[i + 2], so a length that is no multiple of three has to stop the test
    // here; with 7 messages the last round would read past the end.
    ASSERT_EQ(sent.size() % 3, 0u);
    for (size_t i = 0; i < sent.size(); i += 3) {
        EXPECT_EQ(sent[i], "connect");
        EXPECT_EQ(sent[i + 1], "command 80000000");
        // Searching backwards from position 0 can match just at the start, which makes this a
        // prefix test.
        EXPECT_EQ(sent[i + 2].rfind("text ", 0), 0u);
    }
    // The line is looked up anywhere in the sequence, as its place among the other texts of the
    // opening is not part of this check.
    EXPECT_NE(std::find(sent.begin(), sent.end(),
                        "text CWinCCInterface::OpenProject(" + std::string(kLocalProject) +
                            "): MSCSOpenProject:00000000 \n"),
              sent.end());
}

TEST_F(StationTest, DiagnosticsFollowCheckBox1000) {
    CMorlecStation& station = Open();
    EXPECT_TRUE(m_info->Calls().empty());
    station.Diagnostics().WriteDiagnostics("Morlec: eins\n");
    EXPECT_TRUE(m_viewer.Take().empty());

    m_view.Tick(kIdcDiagnose, true);
    // The station learns of the changed check box through this click; Tick() alone alters the
    // fake's state.
    station.OnClicked(kIdcDiagnose);
    station.Diagnostics().WriteDiagnostics("Morlec: zwei\n");
    EXPECT_EQ(m_viewer.Take(), (Log{"connect", "command 80000000", "text Morlec: zwei\n"}));

    // No viewer running: the text is dropped.
    m_viewer.SetRunning(false);
    station.Diagnostics().WriteDiagnostics("Morlec: drei\n");
    EXPECT_TRUE(m_viewer.Take().empty());

    // The diagnostics window comes from the info component and not from the viewer, so the button
    // works while no viewer runs.
    station.OnClicked(kIdcDiagnosticsWindow);
    EXPECT_EQ(m_info->Calls(), Log{"ShowDiagnostics()"});
}

class Destruction : public StationTest, public testing::WithParamInterface<bool> {};

TEST_P(Destruction, ClosesInOrderAndEndsTavrixOnlyWhenConfigured) {
    const bool exitTavrix = GetParam();
    WriteConfig(std::string("[Settings]\r\nProject=") + kLocalProject +
                "\r\nExitTavrixOnClose=" + (exitTavrix ? "1" : "0") + "\r\n");
    // The project must be running before the station opens and ticks, or the assertions on the
    // connection and its sink below stop the test.
    RunProject();
    CMorlecStation& station = Open(true);
    Tick();
    ASSERT_TRUE(station.Link().Connection().IsConnected());
    ASSERT_EQ(m_tavrix->SinkCount(), 1u);

    // Throws away what opening and connecting logged, so the steps collected below belong to
    // Close() alone.
    OrderLogTake();
    {
        OrderLogTrace trace;
        station.Close();
    }
    Log steps;
    // Keeps the lines whose order matters and skips the rest. The prefix "Tavrix " lets any
    // command through, so with the setting off a stray command would make the comparison fail.
    for (const std::string& entry : OrderLogTake()) {
        if (entry == "Viewer text CWinCCInterface::Disconnect()\n" ||
            entry == "Viewer text CWinCCInterface::CloseProject()\n" ||
            entry == "Trace CTavrixEvSink::Exit\n" || entry.rfind("Tavrix ", 0) == 0) {
            steps.push_back(entry);
        }
    }
    // The connection is given up before its project is closed, and the event sink is gone before
    // Tavrix is told to exit.
    Log expected{"Viewer text CWinCCInterface::Disconnect()\n",
                 "Viewer text CWinCCInterface::CloseProject()\n", "Trace CTavrixEvSink::Exit\n"};
    if (exitTavrix) expected.push_back("Tavrix [exit()]");
    EXPECT_EQ(steps, expected);
    EXPECT_FALSE(station.Link().Connection().IsConnected());
    EXPECT_FALSE(station.Link().Connection().IsProjectOpen());
    EXPECT_EQ(m_tavrix->SinkCount(), 0u);
    EXPECT_FALSE(station.GetTavrix());
    EXPECT_EQ(m_tavrix->ObjectsAlive(), 0);
}

INSTANTIATE_TEST_SUITE_P(Station, Destruction, testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "ExitTavrixOnClose" : "TavrixKeepsRunning");
});

TEST_F(StationTest, FailingExitCommandIsIgnored) {
    WriteConfig("[Settings]\r\nExitTavrixOnClose=1\r\n");
    CMorlecStation& station = Open();
    // Set after Open(), so the opening works as usual and the error hits what Close() sends. The
    // object must be released all the same.
    m_tavrix->commandError = RPC_E_DISCONNECTED;
    station.Close();
    EXPECT_FALSE(station.GetTavrix());
    EXPECT_EQ(m_tavrix->ObjectsAlive(), 0);
}

class SessionEnd : public StationTest, public testing::WithParamInterface<bool> {};

// Both values of the setting share one expectation, which shows that it has no say at the
// session's end.
TEST_P(SessionEnd, AlwaysEndsTavrixThenTheProgram) {
    WriteConfig(std::string("[Settings]\r\nExitTavrixOnClose=") + (GetParam() ? "1" : "0") +
                "\r\n");
    CMorlecStation& station = Open();
    station.OnSessionEnd();
    // The first command belongs to the opening, not to the end. Close() is not called here, so a
    // single "[exit()]" is expected even with the setting on.
    EXPECT_EQ(m_tavrix->Commands(), (Log{"[GetValue(Setup.Targets)]", "[exit()]"}));
    EXPECT_EQ(m_view.WindowActions(), Log{"end"});
}

INSTANTIATE_TEST_SUITE_P(Station, SessionEnd, testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "ExitTavrixOnClose" : "TavrixNotToBeEnded");
});

// The two ways the program is ended from outside, each followed by the window's orderly end:
// a signal (a kill, a service manager's stop) ends it as "Morlec beenden" does and leaves
// Tavrix running unless the setting says otherwise; the end of the desktop session tells
// Tavrix to end whatever the setting says.
struct OutsideEndCase {
    const char* name;
    bool sessionEnd;
    bool exitTavrix;
    size_t exits;  // "[exit()]" sent from the end's start to the window's destruction
};

class OutsideEnd : public StationTest, public testing::WithParamInterface<OutsideEndCase> {};

TEST_P(OutsideEnd, EndsTavrixOnlyAtTheSessionEndOrWhenConfigured) {
    const OutsideEndCase& end = GetParam();
    WriteConfig(std::string("[Settings]\r\nProject=") + kLocalProject +
                "\r\nExitTavrixOnClose=" + (end.exitTavrix ? "1" : "0") + "\r\n");
    RunProject();
    CMorlecStation& station = Open();
    Tick();
    ASSERT_TRUE(station.Link().Connection().IsConnected());
    ASSERT_EQ(m_tavrix->SinkCount(), 1u);

    if (end.sessionEnd) {
        station.OnSessionEnd();
    } else {
        station.OnEndRequest();
    }
    // Checked before Close(): the event itself has to ask the window to end, and just once.
    EXPECT_EQ(m_view.WindowActions(), Log{"end"});
    // The window's loop has ended; the application start destroys the window.
    station.Close();

    // The list also holds commands that have nothing to do with the end, such as the target query
    // of the opening, so exact matches of "[exit()]" are counted instead of comparing the whole
    // list.
    const Log commands = m_tavrix->Commands();
    EXPECT_EQ(static_cast<size_t>(std::count(commands.begin(), commands.end(), "[exit()]")),
              end.exits);
    EXPECT_FALSE(station.Link().Connection().IsConnected());
    EXPECT_EQ(m_tavrix->SinkCount(), 0u);
    EXPECT_EQ(m_tavrix->ObjectsAlive(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Station, OutsideEnd,
    testing::Values(OutsideEndCase{"SignalLeavesTavrixRunning", false, false, 0},
                    OutsideEndCase{"SignalEndsTavrixWhenConfigured", false, true, 1},
                    OutsideEndCase{"SessionEndEndsTavrixAlthoughNotConfigured", true, false, 1},
                    // Once at the session's end, once more as the window is destroyed.
                    OutsideEndCase{"SessionEndWhenConfigured", true, true, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Even with the setting on, the signal itself sends nothing: "[exit()]" goes only at the
// window's destruction, after the sink and the outbox have stopped.
TEST_F(StationTest, EndRequestLeavesTheExitToTheWindowsDestruction) {
    WriteConfig("[Settings]\r\nExitTavrixOnClose=1\r\n");
    CMorlecStation& station = Open();
    station.OnEndRequest();
    // Looked at before Close(), because afterwards an exit sent too early could not be told from
    // one sent in time.
    EXPECT_EQ(m_tavrix->Commands(), Log{"[GetValue(Setup.Targets)]"});
    EXPECT_EQ(m_view.WindowActions(), Log{"end"});
    station.Close();
    EXPECT_EQ(m_tavrix->Commands(), (Log{"[GetValue(Setup.Targets)]", "[exit()]"}));
}

TEST_F(StationTest, SessionEndWithoutTavrixStillEnds) {
    // Must be set before Open(), so that the station comes up without a Tavrix object. The
    // session's end then has nothing to send "[exit()]" to and still has to end the window.
    m_tavrix->createError = REGDB_E_CLASSNOTREG;
    CMorlecStation& station = Open();
    station.OnSessionEnd();
    EXPECT_EQ(m_view.WindowActions(), Log{"end"});
}

struct ShutdownCase {
    const char* name;
    bool terminate;
    bool fromLinkThread;
};

class Shutdown : public StationTest, public testing::WithParamInterface<ShutdownCase> {};

// The thread running the test plays the window thread. A call from there takes effect at once,
// while one from another thread has to be posted and takes effect when the window thread runs it.
TEST_P(Shutdown, EndsTheProgramOnTheWindowThreadWhenConfigured) {
    WriteConfig(std::string("[Settings]\r\nTerminateOnShutdown=") +
                (GetParam().terminate ? "1" : "0") + "\r\n");
    CMorlecStation& station = Open();
    if (GetParam().fromLinkThread) {
        // Joining right away means the call has returned before the view is examined, so the
        // checks below do not race with it.
        std::thread([&station] { station.OnShutdown(); }).join();
        // One call is posted whether or not the setting is on; with KeepFromLinkThread it runs and
        // leaves the window alone.
        EXPECT_EQ(m_view.PostedCount(), 1u);
        EXPECT_TRUE(m_view.WindowActions().empty());
        m_view.RunPosted();
    } else {
        station.OnShutdown();
        EXPECT_EQ(m_view.PostedCount(), 0u);
    }
    EXPECT_EQ(m_view.WindowActions(), GetParam().terminate ? Log{"end"} : Log{});
}

INSTANTIATE_TEST_SUITE_P(Station, Shutdown,
                         testing::Values(ShutdownCase{"TerminateOnWindowThread", true, false},
                                         ShutdownCase{"TerminateFromLinkThread", true, true},
                                         ShutdownCase{"KeepOnWindowThread", false, false},
                                         ShutdownCase{"KeepFromLinkThread", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StationTest, EndCommandEndsTheWindowLoop) {
    CMorlecStation& station = Open();
    // Reaches the end directly, with neither a close command nor OnCloseAction involved.
    station.EndProgram();
    EXPECT_EQ(m_view.WindowActions(), Log{"end"});
}

}  // namespace
