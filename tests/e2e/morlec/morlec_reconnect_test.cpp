// morlec between the simulators while one of them comes and goes: a program started before
// its paging server, an acknowledgement while WinCC is away, and alarms right after WinCC
// has started again.

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/e2e/morlec/morlecprogram.h"
#include "tests/e2e/morlec/plant.h"

namespace {

using namespace std::chrono_literals;

class MorlecReconnectTest : public testing::Test {
protected:
    bool Start(MorlecProgram& morlec) {
        return morlec.Valid() && morlec.WriteConfig(ShiftSettings(kPlantProject)) &&
               morlec.WriteCatalogue("Klaeranlage") && morlec.Start({"-DEBUG"});
    }

    Plant m_plant;
};

TEST_F(MorlecReconnectTest, StartedBeforeTavrixPagesOnceTheServerIsStarted) {
    ASSERT_TRUE(m_plant.Valid() && m_plant.StartVesk() && m_plant.StartWinCC());
    MorlecProgram morlec;
    ASSERT_TRUE(Start(morlec));
    // The window opened (it applied its project) and waits for the server without
    // connecting to WinCC.
    ASSERT_TRUE(m_plant.WaitVesk("MSCSOpenProject")) << m_plant.Report() << morlec.Errors();
    EXPECT_EQ(CountOf(m_plant.VeskOutput(), " OK("), 0u) << m_plant.VeskOutput();

    ASSERT_TRUE(m_plant.StartTavrix());
    ASSERT_TRUE(m_plant.WaitVesk("Tavrix-Verbindung neu aufgebaut")) << m_plant.Report();
    ASSERT_TRUE(m_plant.WaitActive()) << m_plant.Report() << morlec.Errors();
    ASSERT_TRUE(m_plant.WinCC({"raise", "1001"}));
    EXPECT_TRUE(m_plant.WaitTavrix(CallEnd(":1001"))) << m_plant.Report();
    // The recipient list was read from the server that came.
    EXPECT_THAT(m_plant.TavrixJournal(), testing::HasSubstr("[GetValue(Setup.Targets)]"));
    EXPECT_TRUE(StillRuns(morlec.Process()));
}

TEST_F(MorlecReconnectTest, AcknowledgementDuringAWinCCReconnectReachesWinCC) {
    ASSERT_TRUE(m_plant.Start()) << m_plant.Report();
    MorlecProgram morlec;
    ASSERT_TRUE(Start(morlec));
    ASSERT_TRUE(m_plant.WaitActive()) << m_plant.Report() << morlec.Errors();
    ASSERT_TRUE(m_plant.WinCC({"raise", "1001"}));
    ASSERT_TRUE(m_plant.WaitTavrix(CallEnd(":1001"))) << m_plant.Report();

    // WinCC deactivates the project; the recipient signs while no message service runs.
    ASSERT_TRUE(m_plant.WinCC({"stop"}));
    ASSERT_TRUE(m_plant.WaitVesk("project gets deactivated")) << m_plant.Report();
    ASSERT_TRUE(m_plant.Tavrix({"ack", ":1001", "Schulz"}));
    ASSERT_TRUE(m_plant.WaitVesk("Quittierung von Meldung #1001 vorgemerkt")) << m_plant.Report();
    EXPECT_EQ(CountOf(m_plant.WinCCJournal(), "ack 1001 "), 0u) << m_plant.WinCCJournal();

    // The project runs again: the tick that connects hands the acknowledgement over.
    ASSERT_TRUE(m_plant.WinCC({"run", Plant::ProjectFile(), "--as", kPlantProject}));
    ASSERT_TRUE(m_plant.WaitWinCC("ack 1001 ")) << m_plant.Report();
    EXPECT_THAT(LineWith(m_plant.WinCCJournal(), "ack 1001 "), testing::EndsWith(" ok"));
    EXPECT_TRUE(m_plant.WaitVesk("Vorgemerkte Quittierung von Meldung #1001 an WinCC"))
        << m_plant.Report();
}

TEST_F(MorlecReconnectTest, AlarmsInTheFirstSecondAfterAWinCCRestartAreAllPaged) {
    ASSERT_TRUE(m_plant.Start()) << m_plant.Report();
    MorlecProgram morlec;
    ASSERT_TRUE(Start(morlec));
    ASSERT_TRUE(m_plant.WaitActive()) << m_plant.Report() << morlec.Errors();

    // The runtime ends as a crash would and starts again; morlec connects at its next tick.
    m_plant.WinCCProcess().Kill();
    ASSERT_TRUE(m_plant.StartWinCC()) << m_plant.Report();
    ASSERT_TRUE(m_plant.WaitConnected(2)) << m_plant.Report() << morlec.Errors();

    // The alarms come between the connecting tick and the next one, at set times after the
    // connection was reported: the timing is what is tested here.
    const auto connected = std::chrono::steady_clock::now();
    const std::vector<std::pair<std::string, std::chrono::milliseconds>> alarms{
        {"1001", 100ms}, {"1002", 300ms}, {"1003", 500ms}, {"1004", 700ms}, {"1005", 900ms}};
    for (const auto& [number, after] : alarms) {
        std::this_thread::sleep_until(connected + after);
        ASSERT_TRUE(m_plant.WinCC({"raise", number})) << m_plant.Report();
    }
    for (const auto& alarm : alarms) {
        EXPECT_TRUE(m_plant.WaitTavrix(CallEnd(":" + alarm.first))) << m_plant.Report();
    }
    EXPECT_EQ(CountOf(m_plant.TavrixJournal(), "send2("), alarms.size()) << m_plant.Report();
}

}  // namespace
