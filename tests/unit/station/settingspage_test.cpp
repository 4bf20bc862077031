#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "station/caption.h"
#include "station/stationtexts.h"
#include "tests/unit/station/stationfixture.h"

namespace {

using Keys = std::map<std::string, std::string>;

// The five keys the hand-over controls write together, with these values.
Keys Handling(int signing, int going, int signToCC, int priority, int onClose) {
    // The values become decimal text because SettingsKeys returns the file's strings unconverted:
    // Handling(0, 2, 1, 1, 0) expects HandleGoing "2" and OnCloseAction "0".
    return {{"HandleSigning", std::to_string(signing)},
            {"HandleGoing", std::to_string(going)},
            {"SignTavrixToCC", std::to_string(signToCC)},
            {"UseMessagePriority", std::to_string(priority)},
            {"OnCloseAction", std::to_string(onClose)}};
}

TEST_F(StationTest, OpensWithTheDefaultsWithoutAConfigurationFile) {
    CMorlecStation& station = Open();
    EXPECT_EQ(m_view.Selection(kIdcHandleSigning), 0);
    EXPECT_EQ(m_view.Selection(kIdcHandleGoing), 0);
    EXPECT_TRUE(m_view.Checked(kIdcSignTavrixToCC));
    // No project is applied, so no priorities are known: the box is cleared and disabled.
    EXPECT_FALSE(station.Link().Connection().HasMsgPriority());
    EXPECT_FALSE(m_view.Checked(kIdcUseMessagePriority));
    EXPECT_FALSE(m_view.Enabled(kIdcUseMessagePriority));
    EXPECT_EQ(m_view.Selection(kIdcOnCloseAction), 0);
    for (int id : {kIdcTxtComming, kIdcTxtSigned, kIdcTxtGoing, kIdcDefaultTarget, kIdcProject}) {
        EXPECT_EQ(m_view.Text(id), "") << id;
    }
    EXPECT_TRUE(m_view.Checked(kIdcSendAllMessages));
    EXPECT_EQ(m_view.Selection(kIdcTextBlock), 0);
    EXPECT_EQ(m_view.Text(kIdcTextBlock), "<automatisch>");
    EXPECT_EQ(m_view.Selection(kIdcTargetBlock), 0);
    EXPECT_FALSE(m_view.Checked(kIdcTerminateOnShutdown));
    EXPECT_FALSE(m_view.Checked(kIdcExitTavrixOnClose));
    EXPECT_FALSE(m_view.Checked(kIdcDiagnose));
    EXPECT_EQ(m_view.Caption(), "Morlec - ");
    EXPECT_EQ(m_view.Text(kIdcStatus), "Keine Verbindung zu WinnCC.");
    // No runtime has told its version yet: the group box keeps its title.
    EXPECT_EQ(m_view.Text(kIdcConnection), "Anbindung");
    EXPECT_EQ(m_view.Lamp(), kBmpLampDisconnected);
    EXPECT_FALSE(m_view.Enabled(kIdcPreselect));
    EXPECT_FALSE(m_view.Enabled(kIdcImport));
    EXPECT_EQ(m_view.Timers(), std::vector<uint32_t>{100});
    // Opening reads and never writes.
    EXPECT_FALSE(std::filesystem::exists(ConfigFile()));

    const PagerSnapshot snapshot = *station.Snapshot().Get();
    EXPECT_TRUE(snapshot.m_bSendAllMessages);
    EXPECT_TRUE(snapshot.m_bSignTavrixToCC);
    EXPECT_EQ(snapshot.m_strServerName, "");
    EXPECT_EQ(snapshot.m_nState, -1);
}

TEST_F(StationTest, OpensWithTheSettingsOfTheFile) {
    // Every value differs from the default that the test above expects, so a key that opening
    // ignored would show up as a failed check.
    WriteConfig(
        "[Settings]\r\nHandleSigning=2\r\nHandleGoing=1\r\nSignTavrixToCC=0\r\nTxtComming=K:\r\n"
        "TxtSigned=Q:\r\nTxtGoing=G:\r\nDefaultTarget=Meier\r\nOnCloseAction=2\r\n"
        "SendAllMessages=0\r\nTextBlock=1;3\r\nTargetBlock=3\r\nTerminateOnShutdown=1\r\n"
        "ExitTavrixOnClose=1\r\n");
    // The bytes are kept from before opening, so that the last check also notices a file rewritten
    // with the same settings in another order or format.
    const std::string before = ReadFile(ConfigFile());
    Open();
    EXPECT_EQ(m_view.Selection(kIdcHandleSigning), 2);
    EXPECT_EQ(m_view.Selection(kIdcHandleGoing), 1);
    EXPECT_FALSE(m_view.Checked(kIdcSignTavrixToCC));
    EXPECT_EQ(m_view.Text(kIdcTxtComming), "K:");
    EXPECT_EQ(m_view.Text(kIdcTxtSigned), "Q:");
    EXPECT_EQ(m_view.Text(kIdcTxtGoing), "G:");
    EXPECT_EQ(m_view.Text(kIdcDefaultTarget), "Meier");
    EXPECT_EQ(m_view.Selection(kIdcOnCloseAction), 2);
    EXPECT_FALSE(m_view.Checked(kIdcSendAllMessages));
    EXPECT_EQ(m_view.Text(kIdcTextBlock), "1;3");
    EXPECT_EQ(m_view.Selection(kIdcTargetBlock), 3);
    EXPECT_TRUE(m_view.Checked(kIdcTerminateOnShutdown));
    EXPECT_TRUE(m_view.Checked(kIdcExitTavrixOnClose));
    EXPECT_EQ(ReadFile(ConfigFile()), before);
}

// One row of the table. "change" sets a control and calls the handler that belongs to it;
// "written" is the complete content of section "Settings" afterwards. As the test starts without a
// file, a key too many fails just like a missing one, and an empty map means that nothing may be
// stored.
struct HandlerCase {
    const char* name;
    std::function<void(FakeView&, CMorlecStation&)> change;
    Keys written;
};

class ChangeHandler : public StationTest, public testing::WithParamInterface<HandlerCase> {};

// Opened without a project, so without message priorities: the hand-over keys store the
// file's "UseMessagePriority" (1 by default), whatever the disabled box shows.
TEST_P(ChangeHandler, WritesItsKeys) {
    // Set before Open, so that the names are there whenever the station asks for them. Meier comes
    // first in this table but is entry 1 of the list, as the row DefaultTargetSelected expects.
    m_tavrix->targetTable = "Meier\t1\t2\t3\t4\r\nAlbert\t1\t2\t3\t4\r\n";
    CMorlecStation& station = Open();
    // Opening fills the controls itself. Its entries are dropped here so that the loop below sees
    // only what the change caused.
    m_view.TakeLog();
    GetParam().change(m_view, station);
    EXPECT_EQ(SettingsKeys(), GetParam().written);
    // The station changes no control of the operator's while it stores.
    for (const std::string& entry : m_view.Log()) {
        // rfind with position 0 can match only at the start, which makes it a prefix test; an
        // entry that has "SetText" further on is not meant.
        EXPECT_TRUE(entry.rfind("SetText", 0) != 0 && entry.rfind("SetCheck", 0) != 0 &&
                    entry.rfind("SetSelection", 0) != 0)
            << entry;
    }
}

const HandlerCase kHandlerCases[] = {
    {"SignTavrixToCC",
     [](FakeView& view, CMorlecStation& station) {
         view.Tick(kIdcSignTavrixToCC, false);
         station.OnClicked(kIdcSignTavrixToCC);
     },
     Handling(0, 0, 0, 1, 0)},
    {"UseMessagePriority",
     [](FakeView& view, CMorlecStation& station) {
         view.Tick(kIdcUseMessagePriority, true);
         station.OnClicked(kIdcUseMessagePriority);
     },
     Handling(0, 0, 1, 1, 0)},
    {"HandleGoing",
     [](FakeView& view, CMorlecStation& station) {
         view.Select(kIdcHandleGoing, 2);
         station.OnSelectionChanged(kIdcHandleGoing);
     },
     Handling(0, 2, 1, 1, 0)},
    {"HandleSigning",
     [](FakeView& view, CMorlecStation& station) {
         view.Select(kIdcHandleSigning, 3);
         station.OnSelectionChanged(kIdcHandleSigning);
     },
     Handling(3, 0, 1, 1, 0)},
    {"OnCloseAction",
     [](FakeView& view, CMorlecStation& station) {
         view.Select(kIdcOnCloseAction, 1);
         station.OnSelectionChanged(kIdcOnCloseAction);
     },
     Handling(0, 0, 1, 1, 1)},
    {"TxtComming",
     [](FakeView& view, CMorlecStation& station) {
         // Blanks and tabs go at both ends: two blanks in front and a tab with a blank behind
         // leave "Achtung:".
         view.Type(kIdcTxtComming, "  Achtung:\t ");
         station.OnTextChanged(kIdcTxtComming);
     },
     {{"TxtComming", "Achtung:"}}},
    {"TxtSigned",
     [](FakeView& view, CMorlecStation& station) {
         view.Type(kIdcTxtSigned, " Quittiert: ");
         station.OnTextChanged(kIdcTxtSigned);
     },
     {{"TxtSigned", "Quittiert:"}}},
    {"TxtGoing",
     [](FakeView& view, CMorlecStation& station) {
         view.Type(kIdcTxtGoing, "Gegangen: ");
         station.OnTextChanged(kIdcTxtGoing);
     },
     {{"TxtGoing", "Gegangen:"}}},
    {"DefaultTargetTyped",
     [](FakeView& view, CMorlecStation& station) {
         // The name is in neither row of the target table. A typed target is stored all the same,
         // only trimmed.
         view.Type(kIdcDefaultTarget, " Unbekannt ");
         station.OnTextChanged(kIdcDefaultTarget);
     },
     {{"DefaultTarget", "Unbekannt"}}},
    {"DefaultTargetSelected",
     [](FakeView& view, CMorlecStation& station) {
         view.Select(kIdcDefaultTarget, 1);
         station.OnSelectionChanged(kIdcDefaultTarget);
     },
     {{"DefaultTarget", "Meier"}}},
    {"DefaultTargetWithoutSelection",
     [](FakeView& view, CMorlecStation& station) {
         // -1 stands for no selected entry. Nothing may be stored then, or an empty target would
         // replace the operator's earlier choice.
         view.Select(kIdcDefaultTarget, -1);
         station.OnSelectionChanged(kIdcDefaultTarget);
     },
     {}},
    {"SendAllMessages",
     [](FakeView& view, CMorlecStation& station) {
         view.Tick(kIdcSendAllMessages, false);
         station.OnClicked(kIdcSendAllMessages);
     },
     {{"SendAllMessages", "0"}}},
    {"TerminateOnShutdown",
     [](FakeView& view, CMorlecStation& station) {
         view.Tick(kIdcTerminateOnShutdown, true);
         station.OnClicked(kIdcTerminateOnShutdown);
     },
     {{"TerminateOnShutdown", "1"}}},
    {"ExitTavrixOnClose",
     [](FakeView& view, CMorlecStation& station) {
         view.Tick(kIdcExitTavrixOnClose, true);
         station.OnClicked(kIdcExitTavrixOnClose);
     },
     {{"ExitTavrixOnClose", "1"}}},
    {"DiagnoseIsNotStored",
     [](FakeView& view, CMorlecStation& station) {
         view.Tick(kIdcDiagnose, true);
         station.OnClicked(kIdcDiagnose);
         EXPECT_TRUE(station.Diagnostics().IsDiagnosticsOn());
     },
     {}},
};

// The row's name becomes part of the test's name. GoogleTest requires these to be unique and free
// of blanks and punctuation, so a new row needs a name of that kind.
INSTANTIATE_TEST_SUITE_P(Station, ChangeHandler, testing::ValuesIn(kHandlerCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StationTest, PrefixIsStoredAtEveryKeystrokeTrimmedWhileTheEditKeepsIt) {
    CMorlecStation& station = Open();
    const std::vector<std::pair<std::string, std::string>> keystrokes = {
        {" ", ""}, {" K", "K"}, {" K:", "K:"}, {" K: ", "K:"}, {" K: x", "K: x"}};
    for (const auto& [typed, stored] : keystrokes) {
        m_view.Type(kIdcTxtComming, typed);
        station.OnTextChanged(kIdcTxtComming);
        EXPECT_EQ(SettingsKeys()["TxtComming"], stored) << typed;
        EXPECT_EQ(station.Snapshot().Get()->m_strTxtComming, stored) << typed;
        EXPECT_EQ(m_view.Text(kIdcTxtComming), typed);
    }
}

TEST_F(StationTest, PrefixStaysTrimmedInMemoryWhenAnotherControlIsTaken) {
    CMorlecStation& station = Open();
    m_view.Type(kIdcTxtGoing, "  G: ");
    station.OnTextChanged(kIdcTxtGoing);
    // Another change takes every bound control; the going prefix that the edit still shows
    // with its blanks stays as it was stored.
    m_view.Type(kIdcTxtComming, "K:");
    station.OnTextChanged(kIdcTxtComming);
    m_view.Select(kIdcHandleGoing, 1);
    station.OnSelectionChanged(kIdcHandleGoing);
    EXPECT_EQ(station.Snapshot().Get()->m_strTxtGoing, "G:");
    EXPECT_EQ(SettingsKeys()["TxtGoing"], "G:");
    EXPECT_EQ(m_view.Text(kIdcTxtGoing), "  G: ");
}

TEST_F(StationTest, HandOverControlsChangeWhatTheAlarmHandlersRead) {
    CMorlecStation& station = Open();
    m_view.Select(kIdcHandleSigning, 2);
    m_view.Select(kIdcHandleGoing, 1);
    m_view.Tick(kIdcSignTavrixToCC, false);
    station.OnSelectionChanged(kIdcHandleSigning);
    m_view.Tick(kIdcSendAllMessages, false);
    station.OnClicked(kIdcSendAllMessages);
    m_view.Type(kIdcDefaultTarget, "Bereitschaft");
    station.OnTextChanged(kIdcDefaultTarget);
    const PagerSnapshot snapshot = *station.Snapshot().Get();
    EXPECT_EQ(snapshot.m_nHandleSigning, 2);
    EXPECT_EQ(snapshot.m_nHandleGoing, 1);
    EXPECT_FALSE(snapshot.m_bSignTavrixToCC);
    EXPECT_FALSE(snapshot.m_bSendAllMessages);
    EXPECT_EQ(snapshot.m_strDefaultTarget, "Bereitschaft");
}

// "project" is the path in the file and "projectPriorities" what the engine's project offers.
// "offered" is expected of the enabled state, "used" of the tick, the settings and the snapshot
// alike. "used" is true only if priorities are offered and the file does not say 0.
struct PriorityCase {
    const char* name;
    std::string project;
    bool projectPriorities;
    std::string fileValue;  // "UseMessagePriority" in the file; empty: no key
    bool offered;
    bool used;
};

class PriorityOption : public StationTest, public testing::WithParamInterface<PriorityCase> {};

// The project applied at opening decides: with priorities 1010 is enabled and shows the
// file's choice; without them it is cleared and disabled, and the file keeps its value.
TEST_P(PriorityOption, FollowsTheProjectAtOpening) {
    const PriorityCase& c = GetParam();
    wsim::SimProject project = MakeStationProject();
    project.msgPriority = c.projectPriorities;
    Engine().SetProject(project, kLocalProject);
    std::string config = "[Settings]\r\nProject=" + c.project + "\r\n";
    if (!c.fileValue.empty()) config += "UseMessagePriority=" + c.fileValue + "\r\n";
    WriteConfig(config);
    const std::string before = ReadFile(ConfigFile());
    CMorlecStation& station = Open();
    EXPECT_EQ(station.Link().Connection().HasMsgPriority(), c.offered);
    EXPECT_EQ(m_view.Enabled(kIdcUseMessagePriority), c.offered);
    EXPECT_EQ(m_view.Checked(kIdcUseMessagePriority), c.used);
    EXPECT_EQ(station.Settings().m_bUseMessagePriority, c.used);
    EXPECT_EQ(station.Snapshot().Get()->m_bUseMessagePriority, c.used);
    EXPECT_EQ(ReadFile(ConfigFile()), before);

    // A hand-over change stores the file's choice, not what a disabled box shows.
    m_view.Select(kIdcHandleGoing, 1);
    station.OnSelectionChanged(kIdcHandleGoing);
    EXPECT_EQ(SettingsKeys()["UseMessagePriority"], c.fileValue.empty() ? "1" : c.fileValue);
    EXPECT_EQ(station.Snapshot().Get()->m_bUseMessagePriority, c.used);
}

// In the last two rows the engine's project does have priorities, but the configured path does not
// lead to it. They show that the applied project decides and not what the engine happens to know.
INSTANTIATE_TEST_SUITE_P(
    Station, PriorityOption,
    testing::Values(
        PriorityCase{"WithPrioritiesByDefault", kLocalProject, true, "", true, true},
        PriorityCase{"WithPrioritiesSwitchedOffInTheFile", kLocalProject, true, "0", true, false},
        PriorityCase{"WithoutPrioritiesTheFileKeepsOne", kLocalProject, false, "1", false, false},
        PriorityCase{"WithoutPrioritiesTheFileKeepsZero", kLocalProject, false, "0", false, false},
        PriorityCase{"NoProject", "", true, "1", false, false},
        PriorityCase{"ProjectNamesNothing", "C:\\nirgends\\Fehlt.MCP", true, "1", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StationTest, PriorityBoxIsStoredWhileThePrioritiesAreOffered) {
    WriteConfig(std::string("[Settings]\r\nProject=") + kLocalProject + "\r\n");
    CMorlecStation& station = Open();
    ASSERT_TRUE(m_view.Enabled(kIdcUseMessagePriority));
    for (bool use : {false, true}) {
        m_view.Tick(kIdcUseMessagePriority, use);
        station.OnClicked(kIdcUseMessagePriority);
        EXPECT_EQ(SettingsKeys()["UseMessagePriority"], use ? "1" : "0");
        EXPECT_EQ(station.Snapshot().Get()->m_bUseMessagePriority, use);
    }
}

TEST_F(StationTest, PriorityOptionFollowsEachAppliedProject) {
    TempFolder projects("morlec-projects");
    ASSERT_TRUE(projects.Valid());
    wsim::SimProject without = MakeStationProject();
    without.msgPriority = false;
    const std::string withoutFile = projects.Write("Ohne.MCP", wsim::FormatProject(without));
    WriteConfig(std::string("[Settings]\r\nProject=") + kLocalProject + "\r\n");
    CMorlecStation& station = Open();
    ASSERT_TRUE(m_view.Checked(kIdcUseMessagePriority));

    m_view.chosenFile = withoutFile;
    station.OnClicked(kIdcChooseProject);
    EXPECT_FALSE(m_view.Enabled(kIdcUseMessagePriority));
    EXPECT_FALSE(m_view.Checked(kIdcUseMessagePriority));
    EXPECT_FALSE(station.Snapshot().Get()->m_bUseMessagePriority);

    // Back to a project with priorities: the choice the file kept comes back.
    m_view.chosenFile = kLocalProject;
    station.OnClicked(kIdcChooseProject);
    EXPECT_TRUE(m_view.Enabled(kIdcUseMessagePriority));
    EXPECT_TRUE(m_view.Checked(kIdcUseMessagePriority));
    EXPECT_TRUE(station.Snapshot().Get()->m_bUseMessagePriority);
    EXPECT_EQ(SettingsKeys().count("UseMessagePriority"), 0u);
}

TEST_F(StationTest, PriorityOptionIsTakenFromTheRunningProjectOnceConnected) {
    WriteConfig(std::string("[Settings]\r\nProject=") + kLocalProject + "\r\n");
    Engine().InjectFailure(wsim::SimCall::kDMConnect, wsim::SimFailure{0x1001, false, false});
    CMorlecStation& station = Open();
    // WinCC does not run yet: the project cannot be opened, its priorities are not known.
    EXPECT_FALSE(m_view.Enabled(kIdcUseMessagePriority));
    EXPECT_FALSE(station.Snapshot().Get()->m_bUseMessagePriority);

    Engine().ClearFailures();
    RunProject();
    Tick();
    ASSERT_TRUE(station.IsSupervisionConnected());
    EXPECT_TRUE(m_view.Enabled(kIdcUseMessagePriority));
    EXPECT_TRUE(m_view.Checked(kIdcUseMessagePriority));
    EXPECT_TRUE(station.Snapshot().Get()->m_bUseMessagePriority);

    // The project runs again without priorities: the next connection switches them off.
    Engine().Stop();
    Tick();
    RunProject(kLocalProject, false);
    Tick();
    ASSERT_TRUE(station.IsSupervisionConnected());
    EXPECT_FALSE(m_view.Enabled(kIdcUseMessagePriority));
    EXPECT_FALSE(station.Snapshot().Get()->m_bUseMessagePriority);
}

// Values beyond the end of a list leave it without a selection instead of falling back to a
// default. For OnCloseAction, 2 still selects an entry in the test of the file's settings, while 3
// does not.
TEST_F(StationTest, HandEditedCloseActionShowsNoSelection) {
    WriteConfig("[Settings]\r\nOnCloseAction=3\r\nHandleGoing=7\r\n");
    Open();
    EXPECT_EQ(m_view.Selection(kIdcOnCloseAction), -1);
    EXPECT_EQ(m_view.Selection(kIdcHandleGoing), -1);
}

// The expected states follow two rules: import needs an open configuration, and preselection needs
// that too and also that not all messages are sent.
struct EnablingCase {
    const char* name;
    std::string project;
    bool sendAll;
    bool preselect;
    bool import;
};

class Enabling : public StationTest, public testing::WithParamInterface<EnablingCase> {};

TEST_P(Enabling, FollowsTheOpenConfigurationAndSendAll) {
    WriteConfig("[Settings]\r\nProject=" + GetParam().project +
                "\r\nSendAllMessages=" + (GetParam().sendAll ? "1" : "0") + "\r\n");
    Open();
    EXPECT_EQ(m_view.Enabled(kIdcPreselect), GetParam().preselect);
    EXPECT_EQ(m_view.Enabled(kIdcImport), GetParam().import);
}

// The two rows without an open configuration have sendAll off. Only the closed configuration can
// then be what keeps preselection disabled.
INSTANTIATE_TEST_SUITE_P(
    Station, Enabling,
    testing::Values(EnablingCase{"NoProject", "", false, false, false},
                    EnablingCase{"OpenSendingAll", kLocalProject, true, false, true},
                    EnablingCase{"OpenSendingSelected", kLocalProject, false, true, true},
                    EnablingCase{"ProjectNamesNothing", "C:\\nirgends\\Fehlt.MCP", false, false,
                                 false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StationTest, SendAllTogglesPreselectionOnlyWhileTheConfigurationIsOpen) {
    WriteConfig(std::string("[Settings]\r\nProject=") + kLocalProject + "\r\n");
    CMorlecStation& station = Open();
    for (bool sendAll : {false, true, false}) {
        m_view.Tick(kIdcSendAllMessages, sendAll);
        station.OnClicked(kIdcSendAllMessages);
        EXPECT_EQ(m_view.Enabled(kIdcPreselect), !sendAll);
    }

    // Without an open configuration clearing the box enables nothing.
    station.Link().Connection().CloseProject();
    m_view.Tick(kIdcSendAllMessages, true);
    station.OnClicked(kIdcSendAllMessages);
    m_view.Tick(kIdcSendAllMessages, false);
    station.OnClicked(kIdcSendAllMessages);
    EXPECT_FALSE(m_view.Enabled(kIdcPreselect));
}

TEST_F(StationTest, ButtonsStayDisabledWhenWinCCStartsLaterUntilTheProjectIsApplied) {
    WriteConfig(std::string("[Settings]\r\nProject=") + kLocalProject +
                "\r\nSendAllMessages=0\r\n");
    Engine().InjectFailure(wsim::SimCall::kDMConnect, wsim::SimFailure{0x1001, false, false});
    CMorlecStation& station = Open();
    EXPECT_FALSE(m_view.Enabled(kIdcPreselect));
    EXPECT_FALSE(m_view.Enabled(kIdcImport));

    Engine().ClearFailures();
    RunProject();
    Tick();
    ASSERT_TRUE(station.IsSupervisionConnected());
    EXPECT_FALSE(m_view.Enabled(kIdcPreselect));
    EXPECT_FALSE(m_view.Enabled(kIdcImport));

    m_view.chosenFile = kLocalProject;
    station.OnClicked(kIdcChooseProject);
    EXPECT_TRUE(m_view.Enabled(kIdcPreselect));
    EXPECT_TRUE(m_view.Enabled(kIdcImport));
}

// "serverName" is empty for a project on this computer. For the remote path it is project and
// computer joined by an underscore, as in Plant_SRV1 for Plant.MCP on SRV1, and the caption shows
// the same text.
struct CaptionCase {
    const char* name;
    std::string project;
    std::string caption;
    std::string serverName;
};

class Caption : public StationTest, public testing::WithParamInterface<CaptionCase> {};

TEST_P(Caption, NamesTheProject) {
    EXPECT_EQ(MakeCaption(GetParam().project), GetParam().caption);
    WriteConfig("[Settings]\r\nProject=" + GetParam().project + "\r\n");
    CMorlecStation& station = Open();
    EXPECT_EQ(m_view.Caption(), GetParam().caption);
    EXPECT_EQ(m_view.Text(kIdcProject), GetParam().project);
    EXPECT_EQ(station.GetServerName(), GetParam().serverName);
    EXPECT_EQ(station.Snapshot().Get()->m_strServerName, GetParam().serverName);
}

// The last row has a dot in its folder and forward slashes. The name must come from the last path
// component, giving "Linie2", and not end at the dot of "anlage.2".
INSTANTIATE_TEST_SUITE_P(Station, Caption,
                         testing::Values(CaptionCase{"Local", kLocalProject, "Morlec - Linie1", ""},
                                         CaptionCase{"OtherComputer", kRemoteProject,
                                                     "Morlec - Plant_SRV1", "Plant_SRV1"},
                                         CaptionCase{"None", "", "Morlec - ", ""},
                                         CaptionCase{"NativeFolderWithDot",
                                                     "/srv/anlage.2/Linie2.MCP", "Morlec - Linie2",
                                                     ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StationTest, ChoosingAProjectAppliesIt) {
    CMorlecStation& station = Open();
    m_view.TakeLog();
    // Cancelled: nothing changes.
    station.OnClicked(kIdcChooseProject);
    EXPECT_EQ(m_view.TakeLog(),
              std::vector<std::string>{"ChooseProjectFile WinCC-Projektdateien (*.MCP)|*.MCP|"
                                       "Alle Dateien (*.*)|*.*|| MCP"});
    EXPECT_FALSE(std::filesystem::exists(ConfigFile()));

    RunProject(kRemoteProject);
    m_view.chosenFile = kRemoteProject;
    station.OnClicked(kIdcChooseProject);
    EXPECT_EQ(SettingsKeys(), (Keys{{"Project", kRemoteProject}}));
    EXPECT_EQ(m_view.Caption(), "Morlec - Plant_SRV1");
    EXPECT_EQ(m_view.Text(kIdcProject), kRemoteProject);
    EXPECT_EQ(station.GetServerName(), "Plant_SRV1");
    EXPECT_TRUE(station.Link().Connection().IsProjectOpen());
}

TEST_F(StationTest, ChoosingTheSameProjectWritesNothingButReloadsTheCatalogue) {
    WriteConfig(std::string("[Settings]\r\nProject=") + kLocalProject + "\r\n");
    CMorlecStation& station = Open();
    EXPECT_TRUE(station.Link().Catalogue().IsCatalogueEmpty());
    const std::string config = ReadFile(ConfigFile());
    const auto configTime = std::filesystem::last_write_time(ConfigFile());

    {
        std::ofstream catalogue(ProgramFile("Linie1.MLX"), std::ios::binary);
        catalogue << "7\t1\tMeier\t1\tTor offen\tTor!\t0\r\n";
    }
    m_view.chosenFile = kLocalProject;
    station.OnClicked(kIdcChooseProject);
    EXPECT_EQ(ReadFile(ConfigFile()), config);
    EXPECT_EQ(std::filesystem::last_write_time(ConfigFile()), configTime);
    const CWinCCAlarmArray alarms = station.Link().Catalogue().GetAlarmsCopy();
    ASSERT_EQ(alarms.GetSize(), 1);
    EXPECT_EQ(alarms[0].GetNumber(), 7);
    EXPECT_EQ(alarms[0].m_strSendText, "Tor!");

    // A project without a catalogue file empties the catalogue.
    m_view.chosenFile = "C:\\Projekte\\Neu\\Neu.MCP";
    station.OnClicked(kIdcChooseProject);
    EXPECT_TRUE(station.Link().Catalogue().IsCatalogueEmpty());
}

// A configuration file that cannot be written stays as it was; every change the operator
// makes that is not stored is named in the diagnostics, and the setting still applies.
TEST_F(StationTest, SettingThatCannotBeWrittenIsNamedInTheDiagnostics) {
    std::filesystem::create_directory(ConfigFile());  // no file can replace a folder
    CMorlecStation& station = Open(true);
    m_viewer.TakeTexts();
    m_view.Tick(kIdcTerminateOnShutdown, true);
    station.OnClicked(kIdcTerminateOnShutdown);
    m_view.Type(kIdcTxtComming, "K:");
    station.OnTextChanged(kIdcTxtComming);

    const std::string line = "Morlec: Writing " + ConfigFile() + " failed: ";
    size_t named = 0;
    for (const std::string& text : m_viewer.TakeTexts()) {
        if (text.rfind(line, 0) == 0 && text.back() == '\n') ++named;
    }
    EXPECT_EQ(named, 2u);
    // The window says so too: the change is not kept.
    EXPECT_EQ(m_view.Text(kIdcStatus).rfind("2 Einstellungen nicht gespeichert: ", 0), 0u)
        << m_view.Text(kIdcStatus);
    EXPECT_EQ(station.Snapshot().Get()->m_strTxtComming, "K:");
    EXPECT_TRUE(std::filesystem::is_directory(ConfigFile()));
}

// A setting that was not stored stays marked until a write of that same setting succeeds:
// its controls, the status line with the reason, and the lamp's words. The value goes on
// applying meanwhile, and the mark outlasts every note.
TEST_F(StationTest, SettingNotStoredStaysMarkedUntilAWriteOfItSucceeds) {
    CMorlecStation& station = Open();
    const std::string plainStatus = m_view.Text(kIdcStatus);
    const std::string plainTip = m_view.TrayTip();
    std::filesystem::create_directory(ConfigFile());  // no file can replace a folder

    m_view.Type(kIdcTxtComming, "VORSICHT");
    station.OnTextChanged(kIdcTxtComming);
    EXPECT_EQ(m_view.Unstored(), std::vector<int>{kIdcTxtComming});
    const std::string reason = m_view.UnstoredReason();
    EXPECT_FALSE(reason.empty());
    // The reason is named without the file that every setting shares.
    EXPECT_EQ(reason.find(ConfigFile()), std::string::npos) << reason;
    const std::string marked = "Einstellung nicht gespeichert: " + reason;
    EXPECT_EQ(m_view.Text(kIdcStatus), marked);
    EXPECT_EQ(m_view.TrayTip(), plainTip + "\nEinstellung nicht gespeichert");
    EXPECT_EQ(m_view.TrayBitmap(), kBmpLampDisconnected);
    EXPECT_EQ(station.Snapshot().Get()->m_strTxtComming, "VORSICHT");
    for (int i = 0; i < 2 * kNoteTicks; ++i) Tick();
    EXPECT_EQ(m_view.Text(kIdcStatus), marked);
    EXPECT_EQ(m_view.Unstored(), std::vector<int>{kIdcTxtComming});

    // The five hand-over settings are written together, so all five are marked.
    m_view.Select(kIdcHandleGoing, 1);
    station.OnSelectionChanged(kIdcHandleGoing);
    std::vector<int> unstored = m_view.Unstored();
    std::sort(unstored.begin(), unstored.end());
    EXPECT_EQ(unstored,
              (std::vector<int>{kIdcSignTavrixToCC, kIdcUseMessagePriority, kIdcTxtComming,
                                kIdcHandleGoing, kIdcHandleSigning, kIdcOnCloseAction}));
    EXPECT_EQ(m_view.Text(kIdcStatus), "2 Einstellungen nicht gespeichert: " + reason);
    EXPECT_EQ(m_view.TrayTip(), plainTip + "\n2 Einstellungen nicht gespeichert");

    // The disk takes writes again. Another setting stored leaves the others marked.
    std::filesystem::remove(ConfigFile());
    m_view.Type(kIdcTxtGoing, "Weg:");
    station.OnTextChanged(kIdcTxtGoing);
    EXPECT_EQ(m_view.Text(kIdcStatus), "2 Einstellungen nicht gespeichert: " + reason);
    m_view.Type(kIdcTxtComming, "VORSICHT!");
    station.OnTextChanged(kIdcTxtComming);
    EXPECT_EQ(m_view.Text(kIdcStatus), marked);
    EXPECT_EQ(m_view.Unstored().size(), 5u);
    m_view.Select(kIdcHandleGoing, 2);
    station.OnSelectionChanged(kIdcHandleGoing);
    EXPECT_TRUE(m_view.Unstored().empty());
    EXPECT_EQ(m_view.UnstoredReason(), "");
    EXPECT_EQ(m_view.Text(kIdcStatus), plainStatus);
    EXPECT_EQ(m_view.TrayTip(), plainTip);
    EXPECT_EQ(ReadFile(ConfigFile()),
              "[Settings]\r\nTxtGoing=Weg:\r\nTxtComming=VORSICHT!\r\nHandleSigning=0\r\n"
              "HandleGoing=2\r\nSignTavrixToCC=1\r\nUseMessagePriority=1\r\nOnCloseAction=0\r\n");
}

// Applying the same project again writes nothing, so it does not take away the mark of a
// project path that was not stored; choosing it anew, stored, does.
TEST_F(StationTest, ProjectPathNotStoredStaysMarkedWhenAppliedAgain) {
    CMorlecStation& station = Open();
    std::filesystem::create_directory(ConfigFile());
    m_view.chosenFile = kLocalProject;
    station.OnClicked(kIdcChooseProject);
    EXPECT_EQ(m_view.Unstored(), std::vector<int>{kIdcProject});
    station.SetProject(kLocalProject);
    EXPECT_EQ(m_view.Unstored(), std::vector<int>{kIdcProject});

    std::filesystem::remove(ConfigFile());
    m_view.chosenFile = "C:\\Projekte\\Neu\\Neu.MCP";
    station.OnClicked(kIdcChooseProject);
    EXPECT_TRUE(m_view.Unstored().empty());
    EXPECT_EQ(m_view.Text(kIdcStatus).find("nicht gespeichert"), std::string::npos);
}

}  // namespace
