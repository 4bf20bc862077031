#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/recordinglink.h"

namespace {

using wsim::SimCall;
using wsim::SimFailure;

class Connection : public testing::Test {
protected:
    void TearDown() override {
        m_link.Disconnect();
        m_backend.WaitIdle();
    }

    wsim::Engine& Station() { return m_backend.Engine(); }
    void Wait() { ASSERT_TRUE(m_backend.WaitIdle()); }

    OdkInProcess m_backend;
    RecordingLink m_link{&m_backend};
};

struct ServiceCase {
    const char* name;
    const char* server;
    SimCall failing;
    bool connects;
};

const ServiceCase kServiceCases[] = {
    {"EmptyNameTakesThePlainStart", "", SimCall::MSRTStartMsgServiceMC, true},
    {"AbsentNameTakesThePlainStart", nullptr, SimCall::MSRTStartMsgServiceMC, true},
    {"EmptyNameFailsWithThePlainStart", "", SimCall::MSRTStartMsgService, false},
    {"NameTakesTheServerStart", "SRV1", SimCall::MSRTStartMsgService, true},
    {"NameFailsWithTheServerStart", "SRV1", SimCall::MSRTStartMsgServiceMC, false},
};

class ServiceStart : public Connection, public testing::WithParamInterface<ServiceCase> {};

TEST_P(ServiceStart, IsChosenByTheServerName) {
    Station().Run(MakeTestProject(), kTestProjectPath);
    Station().InjectFailure(GetParam().failing, SimFailure{0x2001, false, false});
    EXPECT_EQ(m_link.Connect(GetParam().server), GetParam().connects);
    EXPECT_EQ(m_link.IsConnected(), GetParam().connects);
}

INSTANTIATE_TEST_SUITE_P(Connect, ServiceStart, testing::ValuesIn(kServiceCases),
                         [](const testing::TestParamInfo<ServiceCase>& info) { return info.param.name; });

TEST_F(Connection, ReportsTheStartAsOneLine) {
    Station().Run(MakeTestProject(), kTestProjectPath);
    ASSERT_TRUE(m_link.Connect(""));
    const std::string id = m_link.Log().back().substr(4, 8);
    EXPECT_EQ(m_link.TakeLog(), (std::vector<std::string>{
                                    "CWinCCInterface::Connect()\n",
                                    "CWinCCInterface::Connect(): MSRTStartMsgService:00000000",
                                    " OK(" + id + ")\n",
                                }));
    EXPECT_EQ(std::stoul(id, nullptr, 16), m_link.GetServiceId());

    Station().InjectFailure(SimCall::MSRTStartMsgServiceMC, SimFailure{0x2001, true, false});
    EXPECT_FALSE(m_link.Connect("SRV1"));
    const std::vector<std::string> log = m_link.TakeLog();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
              (std::vector<std::string>{
                  "CWinCCInterface::Connect(): MSRTStartMsgServiceMC:00002001",
                  " injected failure of MSRTStartMsgServiceMC -",
                  " keine Verbindung\n",
              }));
}

TEST_F(Connection, StartWithIdAndErrorFailsAndIsStoppedByTheNextConnect) {
    Station().Run(MakeTestProject(), kTestProjectPath);
    Station().InjectFailure(SimCall::MSRTStartMsgService, SimFailure{0x2002, true, true});
    EXPECT_FALSE(m_link.Connect(""));
    EXPECT_TRUE(m_link.IsConnected());  // the id stays

    ASSERT_TRUE(m_link.Connect(""));
    ASSERT_TRUE(Import(m_link));
    m_link.TakeLog();
    // Had the first service kept running, the come would arrive twice.
    Station().Raise(1);
    Wait();
    EXPECT_EQ(m_link.Log(), std::vector<std::string>{"OnAlarmNew #1 1"});
}

TEST_F(Connection, DeactivationDisconnectsAndKeepsTheConfigurationOpen) {
    Station().Run(MakeTestProject(), kTestProjectPath);
    ASSERT_TRUE(m_link.OpenProject(kTestProjectPath));
    ASSERT_TRUE(m_link.Connect(""));
    m_link.TakeLog();
    TraceCapture trace;
    Station().DmNotify(0x18);
    Wait();
    EXPECT_TRUE(m_link.Log().empty());
    EXPECT_EQ(trace.Lines(), std::vector<std::string>{
                                 "CWinCCInterface::dmConnect_CB(): notification class 0000, code 0018, 0 items\n"});

    Station().DmNotify(kOdkDmNotifyDeactivate);
    Wait();
    EXPECT_EQ(m_link.TakeLog(), (std::vector<std::string>{
                                    "Morlec: CWinCCInterface::DMConnect notification: project gets deactivated\n",
                                    "CWinCCInterface::Disconnect()\n",
                                    "CWinCCInterface::Disconnect(): Meldungsempfang beendet !\n",
                                    "CWinCCInterface::Disconnect(): Verbindung zu WinCC geschlossen.\n",
                                    "OnShutdown",
                                }));
    EXPECT_FALSE(m_link.HandlerOffCallbackThread());
    EXPECT_FALSE(m_link.IsConnected());
    EXPECT_TRUE(m_link.IsProjectOpen());
}

TEST_F(Connection, StopOfTheStationReportsTheFailedServiceStop) {
    Station().Run(MakeTestProject(), kTestProjectPath);
    ASSERT_TRUE(m_link.dmConnect());
    ASSERT_TRUE(m_link.Connect(""));
    m_link.TakeLog();
    Station().Stop();  // deactivation to the data manager, then every service ends
    Wait();
    const std::vector<std::string> log = m_link.Log();
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[2].rfind("CWinCCInterface::Disconnect(): Fehler 00001005 von MSRTStopMsgService(): ", 0), 0u)
        << log[2];
    EXPECT_EQ(log.back(), "OnShutdown");
    EXPECT_FALSE(m_link.IsConnected());
}

TEST_F(Connection, RuntimeProjectIsJudgedByTheErrorRecord) {
    std::string path = "unchanged";
    EXPECT_FALSE(m_link.GetRuntimeProject(path));  // the station answers 1 with code 4
    EXPECT_EQ(m_link.GetLastError().dwError1, 4u);
    EXPECT_EQ(path, "unchanged");

    Station().Run(MakeTestProject(), kTestProjectPath);
    ASSERT_TRUE(m_link.GetRuntimeProject(path));
    EXPECT_EQ(path, kTestProjectPath);
}

TEST_F(Connection, FailedDataManagerConnectIsReported) {
    Station().InjectFailure(SimCall::DMConnect, SimFailure{0x1001, true, false});
    std::string path;
    EXPECT_FALSE(m_link.GetRuntimeProject(path));
    EXPECT_EQ(m_link.TakeLog(), std::vector<std::string>{
                                    "CWinCCInterface::dmConnect(): DMConnect:00001001 injected failure of DMConnect\n"});
    EXPECT_FALSE(m_link.OpenProject(kTestProjectPath));
    EXPECT_FALSE(m_link.IsProjectOpen());
}

TEST_F(Connection, ProjectOpenAndClose) {
    m_link.CloseProject();
    EXPECT_TRUE(m_link.Log().empty());  // nothing open: nothing written

    Station().Run(MakeTestProject(), kTestProjectPath);
    ASSERT_TRUE(m_link.OpenProject(kTestProjectPath));
    EXPECT_EQ(m_link.TakeLog(), std::vector<std::string>{
                                    std::string("CWinCCInterface::OpenProject(") + kTestProjectPath +
                                    "): MSCSOpenProject:00000000 \n"});
    EXPECT_TRUE(m_link.IsProjectOpen());

    Station().InjectFailure(SimCall::MSCSCloseProject, SimFailure{0x2003, true, false});
    m_link.CloseProject();
    EXPECT_TRUE(m_link.IsProjectOpen());  // a failed close keeps the handle
    EXPECT_EQ(m_link.TakeLog(), (std::vector<std::string>{
                                    "CWinCCInterface::CloseProject()\n",
                                    "CWinCCInterface::CloseProject(): Fehler 00002003 von MSCSCloseProject(): "
                                    "injected failure of MSCSCloseProject\n",
                                }));
    m_link.CloseProject();
    EXPECT_FALSE(m_link.IsProjectOpen());
    EXPECT_EQ(m_link.TakeLog(), (std::vector<std::string>{
                                    "CWinCCInterface::CloseProject()\n",
                                    "CWinCCInterface::CloseProject(): Das Projekt wurde geschlossen\n",
                                }));
}

TEST_F(Connection, UnknownProjectFileFailsAndIsReported) {
    Station().Run(MakeTestProject(), kTestProjectPath);
    EXPECT_FALSE(m_link.OpenProject("C:\\Projekte\\Fehlt.MCP"));
    EXPECT_FALSE(m_link.IsProjectOpen());
    const std::vector<std::string> log = m_link.Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("CWinCCInterface::OpenProject(C:\\Projekte\\Fehlt.MCP): MSCSOpenProject:00001004 ", 0), 0u)
        << log[0];
}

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
    ASSERT_TRUE(m_link.dmConnect());
    m_link.TakeLog();
    Station().SetRedundancy(GetParam().value);
    if (GetParam().readFails)
        Station().InjectFailure(SimCall::DMReadTags, SimFailure{0x2004, true, false});
    EXPECT_EQ(m_link.GetRedundancyState(), GetParam().expected);
    EXPECT_EQ(m_link.Log().size(), GetParam().reported ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Tag, Redundancy, testing::ValuesIn(kRedundancyCases),
                         [](const testing::TestParamInfo<RedundancyCase>& info) { return info.param.name; });

// No operation of the link sets the version text or the message-priority flag: they stay
// empty and false through a whole session.
TEST_F(Connection, VersionAndPriorityStayUnsetThroughASession) {
    auto unset = [this] { return m_link.GetVersionText().empty() && !m_link.HasMsgPriority(); };
    EXPECT_TRUE(unset());
    Station().Run(MakeTestProject(), kTestProjectPath);
    ASSERT_TRUE(m_link.dmConnect());
    ASSERT_TRUE(m_link.Connect(""));
    Station().SetRedundancy(1);
    EXPECT_EQ(m_link.GetRedundancyState(), 1);
    ASSERT_TRUE(Import(m_link));
    Station().Raise(1);
    Wait();
    EXPECT_TRUE(m_link.ResetMsgByNumber(1, nullptr));
    Station().Clear(1);
    Station().Notify(kOdkNotifyShutdown, {});
    Wait();
    EXPECT_TRUE(unset());
    m_link.Disconnect();
    EXPECT_TRUE(unset());
}

}  // namespace
