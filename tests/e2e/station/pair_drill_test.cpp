// A redundant pair of stations, each with its own wincc-sim, tavrix-sim and program folder,
// each one's redundancy file naming the other's folder: only the Master pages, a switchover
// moves paging to the other station without losing or doubling a page, and what the
// operator changes on one station reaches the other with the next mirroring pass.

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/e2e/station/pairstations.h"

namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::StartsWith;

constexpr int kMaster = 1;
constexpr int kStandby = 2;

// The alarm commands a station sent to its server; the recipient list it reads at opening
// is not one.
size_t AlarmCommands(const std::string& journal) {
    return CountOf(journal, "send2(") + CountOf(journal, "SignCid(") +
           CountOf(journal, "GoneCid(") + CountOf(journal, "abortcid(");
}

// The catalogue after an operator on one station gave message 1003 a recipient and a text
// of its own and saved it.
std::string EditedCatalogue() {
    std::string catalogue = PlantCatalogue();
    const std::string line = "1003\t1\t\t5\tZulaufpumpwerk: F\xFCllstand {Wert} m zu hoch\t\t5\r\n";
    const size_t at = catalogue.find(line);
    if (at == std::string::npos) return std::string();
    return catalogue.replace(at, line.size(),
                             "1003\t1\tTeam.Nord\t5\tZulaufpumpwerk: F\xFCllstand {Wert} m zu "
                             "hoch\tPegel Zulauf zu hoch\t5\r\n");
}

class PairDrillTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_a.WriteFiles(ShiftSettings(kPlantProject), m_b.Morlec().Folder()));
        ASSERT_TRUE(m_b.WriteFiles(ShiftSettings(kPlantProject), m_a.Morlec().Folder()));
        ASSERT_TRUE(m_a.StartPlant()) << m_a.Report();
        ASSERT_TRUE(m_b.StartPlant()) << m_b.Report();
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

    void SwitchTo(PairStation& master, PairStation& standby) {
        ASSERT_TRUE(standby.SetRedundancy(kStandby) && master.SetRedundancy(kMaster));
        ASSERT_TRUE(master.WaitActive()) << Report();
        ASSERT_TRUE(standby.WaitStandby()) << Report();
    }

    std::string Report() { return m_a.Report() + m_b.Report(); }

    PairStation m_a{"a"};
    PairStation m_b{"b"};
};

TEST_F(PairDrillTest, OnlyTheMasterPagesAndASwitchoverMovesPagingWithoutLossOrDouble) {
    // Before the switch: A pages, B stays silent.
    OnBoth({"raise", "1002"});
    OnBoth({"raise", "1004"});
    OnBoth({"ack", "1002"});
    ASSERT_TRUE(m_a.GetPlant().WaitTavrix("ACCEPT [SignCid(:1002)]\n")) << Report();
    ASSERT_TRUE(m_a.GetPlant().WaitTavrix(CallEnd(":1004"))) << Report();
    EXPECT_EQ(AlarmCommands(m_a.GetPlant().TavrixJournal()), 3u) << Report();

    SwitchTo(m_b, m_a);
    if (HasFatalFailure()) return;
    const size_t aBefore = AlarmCommands(m_a.GetPlant().TavrixJournal());

    // After the switch: B pages every alarm once; A sends nothing.
    OnBoth({"raise", "1001"});
    OnBoth({"raise", "1003"});
    OnBoth({"raise", "1005"});
    OnBoth({"ack", "1005"});
    OnBoth({"clear", "1001"});
    Plant& b = m_b.GetPlant();
    ASSERT_TRUE(b.WaitTavrix(GoneLine(":1001")) && b.WaitTavrix("ACCEPT [SignCid(:1005)]\n"))
        << Report();
    ASSERT_TRUE(m_b.Tavrix({"ack", ":1003", "Schulz"}));
    ASSERT_TRUE(b.WaitWinCC("ack 1003 ")) << Report();
    const std::string bJournal = b.TavrixJournal();
    for (const char* cliid : {":1001", ":1003", ":1005"}) {
        EXPECT_EQ(CountOf(bJournal, CallEnd(cliid)), 1u) << cliid << "\n" << bJournal;
    }
    EXPECT_EQ(AlarmCommands(bJournal), 5u) << bJournal;
    EXPECT_EQ(CountOf(b.WinCCJournal(), "ack 1003 "), 1u) << b.WinCCJournal();
    EXPECT_EQ(AlarmCommands(m_a.GetPlant().TavrixJournal()), aBefore) << Report();
    EXPECT_EQ(CountOf(m_a.GetPlant().WinCCJournal(), "ack 1003 "), 0u) << Report();
    EXPECT_TRUE(m_a.StandbyHeld()) << "A answered a probe after it was taken as Standby";

    // And back: A pages again, B falls silent.
    SwitchTo(m_a, m_b);
    if (HasFatalFailure()) return;
    const size_t bBefore = AlarmCommands(b.TavrixJournal());
    OnBoth({"clear", "1003"});
    OnBoth({"raise", "1002"});
    ASSERT_TRUE(m_a.GetPlant().WaitTavrix(GoneLine(":1003"))) << Report();
    ASSERT_TRUE(PollUntil([&] {
        return CountOf(m_a.GetPlant().TavrixJournal(), CallEnd(":1002")) == 2;
    })) << Report();
    EXPECT_EQ(AlarmCommands(m_a.GetPlant().TavrixJournal()), aBefore + 2) << Report();
    EXPECT_EQ(AlarmCommands(b.TavrixJournal()), bBefore) << Report();
    EXPECT_TRUE(m_b.StandbyHeld()) << "B answered a probe after it was taken as Standby";
    EXPECT_TRUE(StillRuns(m_a.Morlec().Process()) && StillRuns(m_b.Morlec().Process()));
}

TEST_F(PairDrillTest, SettingAndCatalogueChangedOnOneStationReachTheOtherInOneMirroringPass) {
    // The operator on A picks another default recipient and gives message 1003 a recipient
    // and a text of its own; both files are now a minute newer than B's.
    std::vector<std::string> settings = ShiftSettings(kPlantProject);
    for (std::string& line : settings) {
        if (line.rfind("DefaultTarget=", 0) == 0) line = "DefaultTarget=Meier";
    }
    const std::string catalogue = EditedCatalogue();
    ASSERT_FALSE(catalogue.empty());
    ASSERT_TRUE(m_a.Morlec().WriteConfig(settings));
    ASSERT_TRUE(m_a.Morlec().WriteCatalogue("Klaeranlage") &&
                m_a.Morlec().WriteFile("Klaeranlage.MLX", catalogue));
    const std::string config = m_a.Morlec().ReadFile("morlec.cfg");

    // B's first pass comes about one interval (half a second at test speed) after its window
    // opened; the copies carry A's file times, so A takes nothing back.
    const std::string partnerCatalogue = m_a.Morlec().File("Klaeranlage.MLX");
    EXPECT_TRUE(m_b.GetPlant().WaitVesk(
        "Morlec: Copying project data from file\r\n\t" + partnerCatalogue + "\n", 30s))
        << Report();
    ASSERT_TRUE(PollUntil(
        [&] {
            return m_b.Morlec().ReadFile("morlec.cfg") == config &&
                   m_b.Morlec().ReadFile("Klaeranlage.MLX") == catalogue;
        },
        20s))
        << Report();
    EXPECT_EQ(m_a.Morlec().ReadFile("morlec.cfg"), config);
    EXPECT_EQ(m_a.Morlec().ReadFile("Klaeranlage.MLX"), catalogue);
    EXPECT_THAT(m_b.GetPlant().VeskOutput(), testing::Not(HasSubstr("FAILED"))) << Report();

    // B, now Master, pages by what A's operator chose.
    SwitchTo(m_b, m_a);
    if (HasFatalFailure()) return;
    OnBoth({"raise", "1001"});
    OnBoth({"raise", "1003"});
    Plant& b = m_b.GetPlant();
    ASSERT_TRUE(b.WaitTavrix(CallEnd(":1001")) && b.WaitTavrix(CallEnd(":1003"))) << Report();
    EXPECT_THAT(LineWith(b.TavrixJournal(), CallEnd(":1001")),
                StartsWith("ACCEPT [send2(\"Meier\",\"Zulaufpumpwerk: Pumpe 1 Motorschutz"));
    EXPECT_THAT(LineWith(b.TavrixJournal(), CallEnd(":1003")),
                StartsWith("ACCEPT [send2(\"Team.Nord\",\"Pegel Zulauf zu hoch\",\"\","));
    EXPECT_EQ(AlarmCommands(m_a.GetPlant().TavrixJournal()), 0u) << Report();
}

}  // namespace
