/*
 * Drives the WinCC connection against a simulated station and checks its state, its reports and
 * its error records. A test sets up the station with Run or InjectFailure, calls the connection
 * through RecordingLink, waits for the callbacks where the station acts by itself, and then reads
 * the link's log or the developer trace. Covered are the start and end of the message service, the
 * data-manager connection, opening and closing a project, the redundancy tag, and the version text
 * and priority flag learned along the way.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/recordinglink.h"
#include "tests/support/tempfolder.h"

namespace {

using wsim::SimCall;
using wsim::SimFailure;

class Connection : public testing::Test {
protected:
    void TearDown() override {
        // Disconnect comes first so that the station has no reason to call the link again; waiting
        // then lets callbacks already under way finish before the members are destroyed.
        m_link.Connection().Disconnect();
        m_backend.WaitIdle();
    }

    wsim::Engine& Station() { return m_backend.Engine(); }
    // Call this after the station has acted and before reading the log, since notifications arrive
    // through callbacks. It returns void because ASSERT_TRUE needs that.
    void Wait() { ASSERT_TRUE(m_backend.WaitIdle()); }

    OdkInProcess m_backend;
    // Declared after m_backend because it is built from it; members are destroyed in reverse
    // order, so the link goes first.
    RecordingLink m_link{m_backend};
};

// The choice of start call is proved by making one of the two calls fail. With an empty name and a
// failing MSRTStartMsgServiceMC the connect still succeeds, so the other call was used; with
// MSRTStartMsgService failing it does not.
struct ServiceCase {
    const char* name;
    const char* server;
    SimCall failing;
    bool connects;
};

const ServiceCase kServiceCases[] = {
    {"EmptyNameTakesThePlainStart", "", SimCall::kMSRTStartMsgServiceMC, true},
    {"AbsentNameTakesThePlainStart", nullptr, SimCall::kMSRTStartMsgServiceMC, true},
    {"EmptyNameFailsWithThePlainStart", "", SimCall::kMSRTStartMsgService, false},
    {"NameTakesTheServerStart", "SRV1", SimCall::kMSRTStartMsgService, true},
    {"NameFailsWithTheServerStart", "SRV1", SimCall::kMSRTStartMsgServiceMC, false},
};

// Takes WithParamInterface rather than TestWithParam, which would bring in testing::Test a second
// time beside the Connection fixture.
class ServiceStart : public Connection, public testing::WithParamInterface<ServiceCase> {};

TEST_P(ServiceStart, IsChosenByTheServerName) {
    Station().Run(MakeTestProject(), kTestProjectPath);
    Station().InjectFailure(GetParam().failing, SimFailure{0x2001, false, false});
    EXPECT_EQ(m_link.Connection().Connect(GetParam().server), GetParam().connects);
    EXPECT_EQ(m_link.Connection().IsConnected(), GetParam().connects);
}

INSTANTIATE_TEST_SUITE_P(Connect, ServiceStart, testing::ValuesIn(kServiceCases),
                         [](const testing::TestParamInfo<ServiceCase>& info) {
                             // These names are already valid test names, so they are used
                             // unchanged.
                             return info.param.name;
                         });

TEST_F(Connection, ReportsTheStartAsOneLine) {
    Station().Run(MakeTestProject(), kTestProjectPath);
    ASSERT_TRUE(m_link.Connection().Connect(""));
    // The id is not known beforehand, so it is cut from the last log entry: position 4 skips the
    // four characters of " OK(" and the next eight are the hex digits. This must happen before
    // TakeLog empties the log.
    const std::string id = m_link.Log().back().substr(4, 8);
    EXPECT_EQ(m_link.TakeLog(), (std::vector<std::string>{
                                    "CWinCCInterface::Connect()\n",
                                    "CWinCCInterface::Connect(): MSRTStartMsgService:00000000",
                                    " OK(" + id + ")\n",
                                }));
    EXPECT_EQ(std::stoul(id, nullptr, 16), m_link.Connection().GetServiceId());

    Station().InjectFailure(SimCall::kMSRTStartMsgServiceMC, SimFailure{0x2001, true, false});
    EXPECT_FALSE(m_link.Connection().Connect("SRV1"));
    const std::vector<std::string> log = m_link.TakeLog();
    ASSERT_GE(log.size(), 3u);
    // Only the last three entries are compared, because this Connect meets a link that is already
    // connected and what it writes before them is left open.
    EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
              (std::vector<std::string>{
                  "CWinCCInterface::Connect(): MSRTStartMsgServiceMC:00002001",
                  " injected failure of MSRTStartMsgServiceMC -",
                  " keine Verbindung\n",
              }));
}

// IsConnected follows the service id and not the result of Connect. A start that reports an error
// but still hands out an id leaves a service behind, which the next Connect has to stop before
// starting its own.
TEST_F(Connection, StartWithIdAndErrorFailsAndIsStoppedByTheNextConnect) {
    Station().Run(MakeTestProject(), kTestProjectPath);
    Station().InjectFailure(SimCall::kMSRTStartMsgService, SimFailure{0x2002, true, true});
    EXPECT_FALSE(m_link.Connection().Connect(""));
    EXPECT_TRUE(m_link.Connection().IsConnected());  // the id stays

    ASSERT_TRUE(m_link.Connection().Connect(""));
    ASSERT_TRUE(Import(m_link));
    // Clears what the connects and the import wrote, so that the log below holds nothing but the
    // alarm.
    m_link.TakeLog();
    // Had the first service kept running, the come would arrive twice.
    Station().Raise(1);
    Wait();
    EXPECT_EQ(m_link.Log(), std::vector<std::string>{"OnAlarmNew #1 1"});
}

TEST_F(Connection, DeactivationDisconnectsAndKeepsTheConfigurationOpen) {
    Station().Run(MakeTestProject(), kTestProjectPath);
    ASSERT_TRUE(m_link.Connection().OpenProject(kTestProjectPath));
    ASSERT_TRUE(m_link.Connection().Connect(""));
    m_link.TakeLog();
    TraceCapture trace;
    // A notification code other than deactivation must only leave a line in the developer trace:
    // no log entry, no disconnect.
    Station().DmNotify(0x18);
    Wait();
    EXPECT_TRUE(m_link.Log().empty());
    EXPECT_EQ(
        trace.Lines(),
        std::vector<std::string>{
            "CWinCCInterface::dmConnect_CB(): notification class 0000, code 0018, 0 items\n"});

    Station().DmNotify(kOdkDmNotifyDeactivate);
    Wait();
    EXPECT_EQ(m_link.TakeLog(),
              (std::vector<std::string>{
                  "Morlec: CWinCCInterface::DMConnect notification: project gets deactivated\n",
                  "CWinCCInterface::Disconnect()\n",
                  "CWinCCInterface::Disconnect(): Meldungsempfang beendet !\n",
                  "CWinCCInterface::Disconnect(): Verbindung zu WinCC geschlossen.\n",
                  "OnShutdown",
              }));
    EXPECT_FALSE(m_link.HandlerOffCallbackThread());
    EXPECT_FALSE(m_link.Connection().IsConnected());
    // The opened configuration is separate from the runtime connection, so it outlives the
    // disconnect until CloseProject is called.
    EXPECT_TRUE(m_link.Connection().IsProjectOpen());
}

TEST_F(Connection, StopOfTheStationReportsTheFailedServiceStop) {
    Station().Run(MakeTestProject(), kTestProjectPath);
    ASSERT_TRUE(m_link.Connection().dmConnect());
    ASSERT_TRUE(m_link.Connection().Connect(""));
    m_link.TakeLog();
    Station().Stop();  // deactivation to the data manager, then every service ends
    Wait();
    const std::vector<std::string> log = m_link.Log();
    ASSERT_EQ(log.size(), 6u);
    // rfind with position 0 tests for a prefix, as it can match only at the start. The error text
    // behind the code is left open.
    EXPECT_EQ(log[2].rfind(
                  "CWinCCInterface::Disconnect(): Fehler 00001005 von MSRTStopMsgService(): ", 0),
              0u)
        << log[2];
    // A failed stop of the service must not cut the shutdown short: the handler is still told
    // last, and the link counts as disconnected.
    EXPECT_EQ(log.back(), "OnShutdown");
    EXPECT_FALSE(m_link.Connection().IsConnected());
}

// A successful return value is not enough: a nonzero code in the error record makes
// GetRuntimeProject fail, and the caller's path then stays as it was. The error record may be left
// out, as the second call shows.
TEST_F(Connection, RuntimeProjectIsJudgedByTheErrorRecord) {
    std::string path = "unchanged";
    CMN_ERROR error{};
    // The station answers 1 with code 4.
    EXPECT_FALSE(m_link.Connection().GetRuntimeProject(path, &error));
    EXPECT_EQ(error.dwError1, 4u);
    EXPECT_EQ(path, "unchanged");

    Station().Run(MakeTestProject(), kTestProjectPath);
    ASSERT_TRUE(m_link.Connection().GetRuntimeProject(path));
    EXPECT_EQ(path, kTestProjectPath);
}

TEST_F(Connection, FailedDataManagerConnectIsReported) {
    Station().InjectFailure(SimCall::kDMConnect, SimFailure{0x1001, true, false});
    std::string path;
    EXPECT_FALSE(m_link.Connection().GetRuntimeProject(path));
    EXPECT_EQ(
        m_link.TakeLog(),
        std::vector<std::string>{
            "CWinCCInterface::dmConnect(): DMConnect:00001001 injected failure of DMConnect\n"});
    EXPECT_FALSE(m_link.Connection().OpenProject(kTestProjectPath));
    EXPECT_FALSE(m_link.Connection().IsProjectOpen());
}

TEST_F(Connection, ProjectOpenAndClose) {
    m_link.Connection().CloseProject();
    EXPECT_TRUE(m_link.Log().empty());  // nothing open: nothing written

    Station().Run(MakeTestProject(), kTestProjectPath);
    ASSERT_TRUE(m_link.Connection().OpenProject(kTestProjectPath));
    EXPECT_EQ(m_link.TakeLog(),
              std::vector<std::string>{std::string("CWinCCInterface::OpenProject(") +
                                       kTestProjectPath + "): MSCSOpenProject:00000000 \n"});
    EXPECT_TRUE(m_link.Connection().IsProjectOpen());

    // The injected failure hits a single call: the first CloseProject fails and keeps the project
    // open, and the second one, with nothing changed in between, succeeds.
    Station().InjectFailure(SimCall::kMSCSCloseProject, SimFailure{0x2003, true, false});
    m_link.Connection().CloseProject();
    EXPECT_TRUE(m_link.Connection().IsProjectOpen());  // a failed close keeps the handle
    EXPECT_EQ(m_link.TakeLog(),
              (std::vector<std::string>{
                  "CWinCCInterface::CloseProject()\n",
                  "CWinCCInterface::CloseProject(): Fehler 00002003 von MSCSCloseProject(): "
                  "injected failure of MSCSCloseProject\n",
              }));
    m_link.Connection().CloseProject();
    EXPECT_FALSE(m_link.Connection().IsProjectOpen());
    EXPECT_EQ(m_link.TakeLog(),
              (std::vector<std::string>{
                  "CWinCCInterface::CloseProject()\n",
                  "CWinCCInterface::CloseProject(): Das Projekt wurde geschlossen\n",
              }));
}

TEST_F(Connection, UnknownProjectFileFailsAndIsReported) {
    Station().Run(MakeTestProject(), kTestProjectPath);
    EXPECT_FALSE(m_link.Connection().OpenProject("C:\\Projekte\\Fehlt.MCP"));
    EXPECT_FALSE(m_link.Connection().IsProjectOpen());
    const std::vector<std::string> log = m_link.Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(
        log[0].rfind(
            "CWinCCInterface::OpenProject(C:\\Projekte\\Fehlt.MCP): MSCSOpenProject:00001004 ", 0),
        0u)
        << log[0];
}

// The first member of value tells whether the tag holds a text; the number or the text after it is
// then what counts. A text such as "3" is read as the number 3. "Master" gives 0 with one log
// entry, while a failed read gives 0 with none.
struct RedundancyCase {
    const char* name;
    wsim::SimTagValue value;
    bool readFails;
    int32_t expected;
    bool reported;
};

const RedundancyCase kRedundancyCases[] = {
    {"Integer", {false, 2, {}}, false, 2, false},
    {"NumberInAText", {true, 0, "3"}, false, 3, false},
    {"TextThatIsNoNumber", {true, 0, "Master"}, false, 0, true},
    {"ReadFails", {false, 2, {}}, true, 0, false},
};

class Redundancy : public Connection, public testing::WithParamInterface<RedundancyCase> {};

TEST_P(Redundancy, StateFromTheTag) {
    Station().Run(MakeTestProject(), kTestProjectPath);
    ASSERT_TRUE(m_link.Connection().dmConnect());
    // Drops the entries of the connection, so that the size checked below counts only what reading
    // the tag wrote.
    m_link.TakeLog();
    Station().SetRedundancy(GetParam().value);
    // The tag still holds 2 in this case, so the expected 0 shows that its value is not used when
    // the read fails.
    if (GetParam().readFails)
        Station().InjectFailure(SimCall::kDMReadTags, SimFailure{0x2004, true, false});
    EXPECT_EQ(m_link.Connection().GetRedundancyState(), GetParam().expected);
    EXPECT_EQ(m_link.Log().size(), GetParam().reported ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Tag, Redundancy, testing::ValuesIn(kRedundancyCases),
                         [](const testing::TestParamInfo<RedundancyCase>& info) {
                             return info.param.name;
                         });

// A project that the station reads from a file, under the path the link opens it by.
std::string WriteProject(const TempFolder& folder, bool priorities) {
    wsim::SimProject project = MakeTestProject();
    // The two settings get different file names, so both projects can lie in one folder.
    project.msgPriority = priorities;
    return folder.Write(priorities ? "prio.sim" : "noprio.sim", wsim::FormatProject(project));
}

// Before the first answer, and after attempts that failed, the version text is empty and
// HasMsgPriority is false. A false therefore means either no priorities or not known.
TEST_F(Connection, VersionAndPrioritiesAreUnknownUntilTheRuntimeAnswers) {
    EXPECT_EQ(m_link.Connection().GetVersionText(), "");
    EXPECT_FALSE(m_link.Connection().HasMsgPriority());
    Station().InjectFailure(SimCall::kDMConnect, SimFailure{0x1001, false, false});
    std::string path;
    EXPECT_FALSE(m_link.Connection().GetRuntimeProject(path));
    EXPECT_FALSE(m_link.Connection().OpenProject(kTestProjectPath));
    EXPECT_EQ(m_link.Connection().GetVersionText(), "");
    EXPECT_FALSE(m_link.Connection().HasMsgPriority());
}

TEST_F(Connection, ANewDataManagerConnectionLearnsTheVersionText) {
    std::string error;
    // U+2126 has no 8-bit form: the link's texts are Latin-1.
    ASSERT_TRUE(Station().SetVersionText("WinCC 7.5 SP2 \xE2\x84\xA6 \xC3\xBC", &error)) << error;
    ASSERT_TRUE(m_link.Connection().dmConnect());
    // The station takes UTF-8 and the link gives Latin-1: the three bytes E2 84 A6 become one
    // question mark, and C3 BC becomes the single byte FC.
    EXPECT_EQ(m_link.Connection().GetVersionText(), "WinCC 7.5 SP2 ? \xFC");
    // No project was connected or opened: its priorities are not known.
    EXPECT_FALSE(m_link.Connection().HasMsgPriority());
    // An existing connection is not asked again; the next new one is.
    ASSERT_TRUE(Station().SetVersionText("WinCC 8.0", &error));
    ASSERT_TRUE(m_link.Connection().dmConnect());
    EXPECT_EQ(m_link.Connection().GetVersionText(), "WinCC 7.5 SP2 ? \xFC");
    m_link.Connection().Disconnect();
    EXPECT_EQ(m_link.Connection().GetVersionText(),
              "WinCC 7.5 SP2 ? \xFC");  // known until asked again
    // Disconnect ended the data-manager connection, so this call makes a new one and only now
    // picks up the text set above.
    ASSERT_TRUE(m_link.Connection().dmConnect());
    EXPECT_EQ(m_link.Connection().GetVersionText(), "WinCC 8.0");
}

struct PriorityCase {
    const char* name;
    bool connect;  // learned by Connect of the running project, else by OpenProject
    bool priorities;
};

class Priorities : public Connection, public testing::WithParamInterface<PriorityCase> {};

// Runs all four combinations of how the project is reached and whether it has priorities, so
// neither way can pass by a fixed answer.
TEST_P(Priorities, AreLearnedFromTheProject) {
    wsim::SimProject project = MakeTestProject();
    project.msgPriority = GetParam().priorities;
    Station().Run(project, kTestProjectPath);
    m_link.TakeLog();
    if (GetParam().connect) {
        ASSERT_TRUE(m_link.Connection().Connect(""));
    } else {
        ASSERT_TRUE(m_link.Connection().OpenProject(kTestProjectPath));
    }
    EXPECT_EQ(m_link.Connection().HasMsgPriority(), GetParam().priorities);
    EXPECT_EQ(m_link.Connection().GetVersionText(), wsim::DefaultVersionText());
    // The reports stay those of the contract's calls.
    const std::vector<std::string> log = m_link.Log();
    // Connect writes three entries and OpenProject one, so asking for the version and the flag
    // adds nothing to the log.
    EXPECT_EQ(log.size(), GetParam().connect ? 3u : 1u);
    m_link.Connection().Disconnect();
    m_link.Connection().CloseProject();
    // The learned flag outlives both the connection and the opened project; it changes only when a
    // project is connected or opened again.
    EXPECT_EQ(m_link.Connection().HasMsgPriority(), GetParam().priorities);
}

INSTANTIATE_TEST_SUITE_P(Link, Priorities,
                         testing::Values(PriorityCase{"ConnectWithPriorities", true, true},
                                         PriorityCase{"ConnectWithout", true, false},
                                         PriorityCase{"OpenWithPriorities", false, true},
                                         PriorityCase{"OpenWithout", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The flag follows the latest attempt: true after connecting to the running project, false after
// opening the file without priorities, true with the other file, false after the failed open, and
// true again after the last Connect.
TEST_F(Connection, TheProjectLastConnectedOrOpenedDecides) {
    TempFolder folder("morlec-priorities");
    ASSERT_TRUE(folder.Valid());
    const std::string without = WriteProject(folder, false);
    Station().Run(MakeTestProject(), kTestProjectPath);
    ASSERT_TRUE(m_link.Connection().Connect(""));
    EXPECT_TRUE(m_link.Connection().HasMsgPriority());
    ASSERT_TRUE(m_link.Connection().OpenProject(without));
    EXPECT_FALSE(m_link.Connection().HasMsgPriority());
    ASSERT_TRUE(m_link.Connection().OpenProject(WriteProject(folder, true)));
    EXPECT_TRUE(m_link.Connection().HasMsgPriority());
    // A configuration that cannot be opened offers none.
    EXPECT_FALSE(m_link.Connection().OpenProject(folder.File("fehlt.sim")));
    EXPECT_FALSE(m_link.Connection().HasMsgPriority());
    ASSERT_TRUE(m_link.Connection().Connect(""));
    EXPECT_TRUE(m_link.Connection().HasMsgPriority());
}

TEST_F(Connection, AQueryThatFailsKeepsTheVersionAndOffersNoPriorities) {
    Station().Run(MakeTestProject(), kTestProjectPath);
    ASSERT_TRUE(m_link.Connection().Connect(""));
    ASSERT_TRUE(m_link.Connection().HasMsgPriority());
    m_link.TakeLog();
    // Starts after the first Connect, so the trace compared at the end holds only the lines of the
    // later steps.
    TraceCapture trace;

    Station().InjectFailure(SimCall::kDMGetRuntimeInfo, SimFailure{0x2005, true, false});
    CMN_ERROR error{};
    // A value no step here produces. The 0 expected afterwards shows that Connect filled the
    // record with the result of the start, and not with the 0x2005 of the failed query.
    error.dwError1 = 0xFFFF;
    ASSERT_TRUE(m_link.Connection().Connect("", &error));
    EXPECT_FALSE(m_link.Connection().HasMsgPriority());
    // The text is still the one learned by the first Connect, because a failed query leaves it
    // alone while the priority flag falls back to false.
    EXPECT_EQ(m_link.Connection().GetVersionText(), wsim::DefaultVersionText());
    // The connection stands, its report and its error record are those of the start.
    EXPECT_EQ(m_link.Log().back().rfind(" OK(", 0), 0u) << m_link.Log().back();
    EXPECT_EQ(error.dwError1, 0u);

    // Connect learns the flag through DMGetRuntimeInfo and OpenProject through
    // MSCSGetProjectFlags. The failure set here therefore passes the next Connect by, which sees
    // priorities again, and strikes only when the project is opened.
    Station().InjectFailure(SimCall::kMSCSGetProjectFlags, SimFailure{0x2006, true, false});
    ASSERT_TRUE(m_link.Connection().Connect(""));
    ASSERT_TRUE(m_link.Connection().HasMsgPriority());
    error.dwError1 = 0xFFFF;
    ASSERT_TRUE(m_link.Connection().OpenProject(kTestProjectPath, &error));
    EXPECT_FALSE(m_link.Connection().HasMsgPriority());
    // The failed flag query costs only the priorities: the project is open, and the error record
    // again shows the 0 of the opening itself.
    EXPECT_TRUE(m_link.Connection().IsProjectOpen());
    EXPECT_EQ(error.dwError1, 0u);
    EXPECT_EQ(
        trace.Lines(),
        (std::vector<std::string>{
            "CWinCCInterface::LearnRuntimeInfo(): 00002005 injected failure of "
            "DMGetRuntimeInfo\n",
            // The restarted service dropped the data-manager connection; opening makes it anew.
            "Verbinde mit WinCC\n",
            "CWinCCInterface::LearnProjectFlags(): 00002006 injected failure of "
            "MSCSGetProjectFlags\n",
        }));
}

}  // namespace
