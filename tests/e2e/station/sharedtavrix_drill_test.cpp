// A redundant pair that shares one Tavrix, set up as the user's guide says: the second
// station's runtime folder holds no server of its own, its endpoint "tavrix-sim" is a link to
// the first station's. After a switchover the new Master's acknowledgement and gone event
// close the calls the old Master raised, and a recipient's acknowledgement of such a call
// reaches WinCC through the station that is active now.

#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/station/pairstations.h"

namespace {

constexpr int kMaster = 1;
constexpr int kStandby = 2;

class SharedTavrixDrillTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_a.WriteFiles(ShiftSettings(kPlantProject), m_b.Morlec().Folder()));
        ASSERT_TRUE(m_b.WriteFiles(ShiftSettings(kPlantProject), m_a.Morlec().Folder()));
        ASSERT_TRUE(m_a.StartPlant()) << m_a.Report();
        m_b.Use();
        ASSERT_TRUE(m_b.GetPlant().StartVesk() && m_b.GetPlant().StartWinCC()) << m_b.Report();
        const std::string server = m_a.GetPlant().RuntimeDir() + "/tavrix-sim";
        const std::string link = m_b.GetPlant().RuntimeDir() + "/tavrix-sim";
        ASSERT_EQ(::symlink(server.c_str(), link.c_str()), 0) << link;
        ASSERT_TRUE(m_a.SetRedundancy(kMaster) && m_b.SetRedundancy(kStandby));
        ASSERT_TRUE(m_a.StartMorlec() && m_b.StartMorlec());
        ASSERT_TRUE(m_a.WaitActive()) << Report();
        ASSERT_TRUE(m_b.WaitStandby()) << Report();
    }

    // The redundant WinCC servers both see every alarm: the same control command on both.
    void OnBoth(const std::vector<std::string>& args) {
        ASSERT_TRUE(m_a.WinCC(args)) << args[0];
        ASSERT_TRUE(m_b.WinCC(args)) << args[0];
    }

    std::string Report() { return m_a.Report() + m_b.Report(); }

    PairStation m_a{"a"};
    PairStation m_b{"b"};
};

TEST_F(SharedTavrixDrillTest, TheNewMasterClosesTheCallsTheOldMasterRaised) {
    // The pair's one server and its journal are station A's.
    Plant& tavrix = m_a.GetPlant();
    OnBoth({"raise", "1002"});
    OnBoth({"raise", "1004"});
    OnBoth({"raise", "1005"});
    for (const char* cliid : {":1002", ":1004", ":1005"})
        ASSERT_TRUE(tavrix.WaitTavrix(CallEnd(cliid))) << cliid << "\n" << Report();

    ASSERT_TRUE(m_a.SetRedundancy(kStandby) && m_b.SetRedundancy(kMaster));
    ASSERT_TRUE(m_b.WaitActive()) << Report();
    ASSERT_TRUE(m_a.WaitStandby()) << Report();

    // The operator acknowledges one in WinCC, another goes: B's commands find A's calls.
    OnBoth({"ack", "1002"});
    OnBoth({"clear", "1004"});
    ASSERT_TRUE(tavrix.WaitTavrix("ACCEPT [SignCid(:1002)]\n")) << Report();
    ASSERT_TRUE(tavrix.WaitTavrix(GoneLine(":1004"))) << Report();
    std::string calls;
    ASSERT_TRUE(tavrix.Tavrix({"calls"}, &calls));
    for (const char* cliid : {":1002", ":1004"}) {
        EXPECT_EQ(calls.find(std::string("\traised\t") + cliid + "\t"), std::string::npos)
            << cliid << " is still raised:\n"
            << calls;
    }

    // A recipient acknowledges the third on the pager: the active B acknowledges it in WinCC,
    // the Standby A leaves it.
    ASSERT_TRUE(m_b.Tavrix({"ack", ":1005", "Schulz"}));
    ASSERT_TRUE(m_b.GetPlant().WaitWinCC("ack 1005 ")) << Report();
    EXPECT_EQ(CountOf(m_a.GetPlant().WinCCJournal(), "ack 1005 "), 0u) << Report();
    EXPECT_TRUE(m_a.StandbyHeld()) << "A answered a probe after it was taken as Standby";
    EXPECT_TRUE(StillRuns(m_a.Morlec().Process()) && StillRuns(m_b.Morlec().Process()));
}

}  // namespace
