// The state the station publishes at every supervision tick for "morlec --status", as the
// station's parts see it.

#include <gtest/gtest.h>

#include <string>

#include "station/statusboard.h"
#include "station/statusreport.h"
#include "tests/support/pollutil.h"
#include "tests/unit/station/stationfixture.h"

namespace {

class StatusPublish : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        m_statusBoard = &m_board;
    }

    // A master connected to the running project; with import, its catalogue is the
    // project's, else every message is unknown to it.
    CMorlecStation& Connect(bool import = true) {
        WriteConfig(std::string("[Settings]\r\nProject=") + kLocalProject +
                    "\r\nDefaultTarget=Bereitschaft\r\n");
        RunProject(kLocalProject);
        CMorlecStation& station = Open();
        if (import) station.OnClicked(kIdcImport);
        Tick();
        Engine().SetRedundancy(1);
        Tick();
        return station;
    }

    int Verdict() const { return StatusReportOf(m_board.Read(), StatusLimits{}).exitCode; }

    CStationStatusBoard m_board{m_clock};
};

TEST_F(StatusPublish, EveryTickPublishesTheConnectedMaster) {
    CMorlecStation& station = Connect();
    StationStatus status = m_board.Read();
    EXPECT_EQ(status.phase, StationPhase::kRunning);
    EXPECT_EQ(status.caption, "Morlec - Linie1");
    EXPECT_EQ(status.project, kLocalProject);
    EXPECT_EQ(status.role, "Master");
    EXPECT_TRUE(status.projectRuns);
    EXPECT_TRUE(status.winccConnected);
    EXPECT_TRUE(status.tavrixReachable);
    EXPECT_EQ(status.waiting, 0u);
    EXPECT_EQ(status.notForwarded, 0u);
    EXPECT_TRUE(status.storeFailure.empty());
    EXPECT_EQ(status.ageMs, 0u);
    EXPECT_EQ(Verdict(), kStatusOk);

    // Between two ticks the record ages; a tick renews it.
    m_clock.Advance(700);
    EXPECT_EQ(m_board.Read().ageMs, 700u);
    Tick();
    EXPECT_EQ(m_board.Read().ageMs, 0u);

    // The window closes: the instance says it is ending.
    station.Close();
    EXPECT_EQ(m_board.Read().phase, StationPhase::kEnding);
}

TEST_F(StatusPublish, NothingIsPublishedBeforeTheFirstTick) {
    WriteConfig(std::string("[Settings]\r\nProject=") + kLocalProject + "\r\n");
    RunProject(kLocalProject);
    Open();
    EXPECT_EQ(m_board.Read().phase, StationPhase::kStarting);
    EXPECT_EQ(Verdict(), kStatusUnknown);
    Tick();
    EXPECT_EQ(m_board.Read().phase, StationPhase::kRunning);
}

TEST_F(StatusPublish, TavrixAwayWhileAPageWaitsIsCritical) {
    CMorlecStation& station = Connect();
    m_tavrix->createError = CO_E_SERVER_EXEC_FAILURE;
    m_tavrix->Restart();
    Engine().Raise(1);
    WaitIdle();
    ASSERT_TRUE(PollUntil([&] { return station.Outbox().GetState().unreachable; }));
    Tick();
    StationStatus status = m_board.Read();
    EXPECT_FALSE(status.tavrixReachable);
    EXPECT_EQ(status.waiting, 1u);
    EXPECT_EQ(Verdict(), kStatusCritical);

    // Back, the page goes out and all is well again.
    m_tavrix->createError = S_OK;
    Tick();
    ASSERT_EQ(AlarmCommands().size(), 1u);
    Tick();
    status = m_board.Read();
    EXPECT_TRUE(status.tavrixReachable);
    EXPECT_EQ(status.waiting, 0u);
    EXPECT_EQ(Verdict(), kStatusOk);
}

TEST_F(StatusPublish, ARunningProjectWithoutConnectionIsCritical) {
    WriteConfig(std::string("[Settings]\r\nProject=") + kLocalProject + "\r\n");
    RunProject();
    Engine().InjectFailure(wsim::SimCall::kMSRTStartMsgService,
                           wsim::SimFailure{0x2001, false, false});
    Open();
    Tick();
    StationStatus status = m_board.Read();
    EXPECT_TRUE(status.projectRuns);
    EXPECT_FALSE(status.winccConnected);
    EXPECT_EQ(Verdict(), kStatusCritical);

    Engine().ClearFailures();
    Tick();
    EXPECT_TRUE(m_board.Read().winccConnected);
    EXPECT_EQ(Verdict(), kStatusOk);

    // No project runs any more: nothing to connect to, and nothing wrong with that.
    Engine().Stop();
    WaitIdle();
    Tick();
    status = m_board.Read();
    EXPECT_FALSE(status.projectRuns);
    EXPECT_FALSE(status.winccConnected);
    EXPECT_EQ(Verdict(), kStatusOk);
}

TEST_F(StatusPublish, FaultsNotYetSeenWarnUntilTheDiagnosticsWindowOpens) {
    CMorlecStation& station = Connect(false);
    Engine().Raise(1);
    WaitIdle();
    ASSERT_TRUE(PollUntil([&] {
        Tick();
        return m_board.Read().notForwarded == 1;
    }));
    EXPECT_EQ(Verdict(), kStatusWarning);
    station.OnClicked(kIdcDiagnosticsWindow);
    Tick();
    EXPECT_EQ(m_board.Read().notForwarded, 0u);
    EXPECT_EQ(Verdict(), kStatusOk);
}

}  // namespace
