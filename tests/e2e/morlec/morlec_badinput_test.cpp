// morlec as a process with bad input around it: a configuration file full of garbage, a
// project path that names nothing, a program folder that goes away or cannot be read, a
// partner folder that vanishes. Each time the program starts, opens its window and runs its
// supervision (it connects to the running project), nothing crashes, and every file it was
// given is still there as it was.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/morlec/morlecprogram.h"
#include "tests/e2e/morlec/plant.h"
#include "tests/support/noise.h"

namespace {

using namespace std::chrono_literals;

// Gives a file its mode back when it goes.
struct ModeBack {
    std::string path;
    mode_t mode;
    ~ModeBack() { chmod(path.c_str(), mode); }
};

class MorlecBadInputTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_plant.Start()) << m_plant.Report(); }

    // The program runs, opened its window and connected; it then ends by SIGTERM with its
    // orderly end (exit code 0), which leaves the server running: no setting asked for
    // "[exit()]".
    void ExpectRunsAndEndsCleanly(MorlecProgram& morlec, size_t connections = 1) {
        EXPECT_TRUE(m_plant.WaitConnected(connections)) << m_plant.Report() << morlec.Errors();
        EXPECT_TRUE(StillRuns(morlec.Process())) << morlec.Errors();
        EXPECT_EQ(morlec.Process().Terminate(), 0) << morlec.Errors();
        EXPECT_EQ(CountOf(m_plant.TavrixJournal(), "ACCEPT [exit()]"), 0u) << m_plant.Report();
        EXPECT_TRUE(StillRuns(m_plant.TavrixProcess()));
    }

    Plant m_plant;
};

// Line ends of every kind, zero bytes inside the file, a key of nothing.
const char kBareLineEnds[] = "[Settings]\rProject=C:\\x.MCP\n\n\0\0[Settings]\r\r\n=\xFF\xFE";

struct GarbageCase {
    const char* name;
    std::string bytes;
};

class MorlecGarbageConfigTest : public MorlecBadInputTest,
                                public testing::WithParamInterface<GarbageCase> {};

TEST_P(MorlecGarbageConfigTest, StartsConnectsAndLeavesTheFileAsItWas) {
    MorlecProgram morlec;
    ASSERT_TRUE(morlec.Valid());
    ASSERT_TRUE(morlec.WriteFile("morlec.cfg", GetParam().bytes));
    ASSERT_TRUE(morlec.WriteCatalogue("Klaeranlage"));
    ASSERT_TRUE(morlec.Start({"-DEBUG"}));

    ExpectRunsAndEndsCleanly(morlec);
    EXPECT_EQ(morlec.ReadFile("morlec.cfg"), GetParam().bytes);
    EXPECT_EQ(morlec.ReadFile("Klaeranlage.MLX"), PlantCatalogue());
}

INSTANTIATE_TEST_SUITE_P(
    Garbage, MorlecGarbageConfigTest,
    testing::Values(
        GarbageCase{"Noise", TestNoise(8192)}, GarbageCase{"Empty", ""},
        GarbageCase{"BrokenLines",
                    "[Settings\r\n=\r\nProject\r\n[]\r\n[Settings]\r\nHandleSigning=zwei\r\n"
                    "HandleGoing=99\r\nOnCloseAction=-7\r\nSignTavrixToCC=\r\n"
                    "Project=\"C:\\Projekte\\Klaeranlage\\Klaeranlage.MCP\r\n"
                    "TextBlock=;;;99;-1\r\nTargetBlock=99999999999999999999\r\n"},
        GarbageCase{"OverlongValues", "[Settings]\r\nProject=C:\\" + std::string(100000, 'A') +
                                          ".MCP\r\nDefaultTarget=" + std::string(5000, 'B') +
                                          "\r\n"},
        GarbageCase{"BareLineEndsAndZeros", std::string(kBareLineEnds, sizeof kBareLineEnds - 1)}),
    [](const testing::TestParamInfo<GarbageCase>& info) { return info.param.name; });

class MorlecProjectNamesNothingTest : public MorlecBadInputTest,
                                      public testing::WithParamInterface<const char*> {};

TEST_P(MorlecProjectNamesNothingTest, StartsConnectsToTheRunningProjectAndMakesNoFile) {
    MorlecProgram morlec;
    ASSERT_TRUE(morlec.Valid());
    ASSERT_TRUE(morlec.WriteConfig(ShiftSettings(GetParam())));
    const std::string config = morlec.ReadFile("morlec.cfg");
    ASSERT_TRUE(morlec.Start({"-DEBUG"}));

    // The project's message configuration cannot be opened; the supervision connects to
    // whatever project runs all the same.
    EXPECT_TRUE(m_plant.WaitVesk("MSCSOpenProject:00001004")) << m_plant.Report();
    ExpectRunsAndEndsCleanly(morlec);
    EXPECT_EQ(morlec.ReadFile("morlec.cfg"), config);
    EXPECT_EQ(morlec.Entries(), (std::set<std::string>{"morlec", "morlec.cfg", "morlec.db"}));
}

INSTANTIATE_TEST_SUITE_P(Paths, MorlecProjectNamesNothingTest,
                         testing::Values("C:\\Nirgends\\Nichts.MCP", "/nirgends/nichts.MCP",
                                         "\\\\NOHOST\\Projekte\\Nichts.MCP", "C:\\"));

TEST_F(MorlecBadInputTest, ProgramFolderRemovedWhileRunningKeepsForwarding) {
    MorlecProgram morlec;
    ASSERT_TRUE(morlec.Valid());
    ASSERT_TRUE(morlec.WriteConfig(ShiftSettings(kPlantProject)));
    ASSERT_TRUE(morlec.WriteCatalogue("Klaeranlage"));
    ASSERT_TRUE(morlec.Start({"-DEBUG"}));
    ASSERT_TRUE(m_plant.WaitActive()) << m_plant.Report() << morlec.Errors();

    std::filesystem::remove_all(morlec.Folder());
    // The catalogue is in memory: the alarm's road stays open both ways.
    ASSERT_TRUE(m_plant.WinCC({"raise", "1001"}));
    EXPECT_TRUE(m_plant.WaitTavrix(CallEnd(":1001"))) << m_plant.Report();
    ASSERT_TRUE(m_plant.Tavrix({"ack", ":1001", "Schulz"}));
    EXPECT_TRUE(m_plant.WaitWinCC("ack 1001 ")) << m_plant.Report();
    ExpectRunsAndEndsCleanly(morlec);
}

TEST_F(MorlecBadInputTest, FilesThatCannotBeReadAsFilesAreLeftAlone) {
    MorlecProgram morlec;
    ASSERT_TRUE(morlec.Valid());
    // Folders where the configuration, redundancy and catalogue files belong: every read
    // and every write of them fails, whoever runs the test.
    for (const char* name : {"morlec.cfg", "morlec.cfg2", "Klaeranlage.MLX"})
        ASSERT_TRUE(std::filesystem::create_directory(morlec.File(name)));
    ASSERT_TRUE(morlec.Start({"-DEBUG"}));

    ExpectRunsAndEndsCleanly(morlec);
    for (const char* name : {"morlec.cfg", "morlec.cfg2", "Klaeranlage.MLX"})
        EXPECT_TRUE(std::filesystem::is_directory(morlec.File(name))) << name;
}

TEST_F(MorlecBadInputTest, UnreadableProgramFolderStartsAndLosesNothing) {
    // Permissions do not hold the superuser back.
    if (geteuid() == 0) GTEST_SKIP() << "runs as root";
    MorlecProgram morlec;
    ASSERT_TRUE(morlec.Valid());
    ASSERT_TRUE(morlec.WriteConfig(ShiftSettings(kPlantProject)));
    ASSERT_TRUE(morlec.WriteCatalogue("Klaeranlage"));
    const std::string config = morlec.ReadFile("morlec.cfg");
    {
        // The folder can be passed through but neither listed nor written; its files cannot
        // be read. The modes come back on every path, so the folder can be removed.
        const ModeBack folder{morlec.Folder(), 0700};
        const ModeBack configFile{morlec.ConfigFile(), 0600};
        const ModeBack catalogueFile{morlec.File("Klaeranlage.MLX"), 0600};
        ASSERT_EQ(chmod(morlec.ConfigFile().c_str(), 0), 0);
        ASSERT_EQ(chmod(morlec.File("Klaeranlage.MLX").c_str(), 0), 0);
        ASSERT_EQ(chmod(morlec.Folder().c_str(), 0100), 0);
        ASSERT_TRUE(morlec.Start({"-DEBUG"}));

        ExpectRunsAndEndsCleanly(morlec);
    }
    EXPECT_EQ(morlec.ReadFile("morlec.cfg"), config);
    EXPECT_EQ(morlec.ReadFile("Klaeranlage.MLX"), PlantCatalogue());
}

TEST_F(MorlecBadInputTest, PartnerFolderThatVanishesIsReportedAndNothingIsLost) {
    TempFolder partner("morlec-e2e-partner");
    MorlecProgram morlec;
    ASSERT_TRUE(partner.Valid() && morlec.Valid());
    ASSERT_TRUE(morlec.WriteConfig(ShiftSettings(kPlantProject)));
    ASSERT_TRUE(morlec.WriteCatalogue("Klaeranlage"));
    ASSERT_TRUE(
        morlec.WriteFile("morlec.cfg2", "[Redundancy]\r\nCfgPath2=" + partner.Path() + "\r\n"));
    // The partner's copies are older than the station's own, so nothing is to be taken
    // over while they exist.
    for (const char* name : {"morlec.cfg", "Klaeranlage.MLX"}) {
        const std::string copy = partner.Path() + "/" + name;
        std::filesystem::copy_file(morlec.File(name), copy);
        std::filesystem::last_write_time(
            copy, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    }
    const std::string config = morlec.ReadFile("morlec.cfg");
    ASSERT_TRUE(morlec.Start({"-DEBUG"}));
    ASSERT_TRUE(m_plant.WaitConnected()) << m_plant.Report() << morlec.Errors();

    std::filesystem::remove_all(partner.Path());
    // The first mirroring pass comes one interval after the window opened (half a second at
    // test speed).
    EXPECT_TRUE(m_plant.WaitVesk("Morlec: Second project file not found", 45s)) << m_plant.Report();
    ASSERT_TRUE(m_plant.WinCC({"raise", "1001"}));
    EXPECT_TRUE(m_plant.WaitTavrix(CallEnd(":1001"))) << m_plant.Report();
    ExpectRunsAndEndsCleanly(morlec);
    EXPECT_EQ(morlec.ReadFile("morlec.cfg"), config);
    EXPECT_EQ(morlec.ReadFile("Klaeranlage.MLX"), PlantCatalogue());
    EXPECT_FALSE(std::filesystem::exists(partner.Path()));
}

// Partner files that are no valid files of their kind: a configuration larger than the
// program reads, a FIFO, a link to an endless device and garbage in the catalogue's and the
// configuration's place. Each is refused with one line, the station's own files stay as
// they were, paging goes on, and the program ends on SIGTERM in order. Every wait has its
// deadline, so a pass that hangs on a FIFO fails the test instead of holding it.
TEST_F(MorlecBadInputTest, BrokenPartnerFilesAreRefusedAndPagingGoesOn) {
    TempFolder partner("morlec-e2e-partner");
    MorlecProgram morlec;
    ASSERT_TRUE(partner.Valid() && morlec.Valid());
    ASSERT_TRUE(morlec.WriteConfig(ShiftSettings(kPlantProject)));
    ASSERT_TRUE(morlec.WriteCatalogue("Klaeranlage"));
    ASSERT_TRUE(
        morlec.WriteFile("morlec.cfg2", "[Redundancy]\r\nCfgPath2=" + partner.Path() + "\r\n"));
    // The station's own files are years old, so everything of the partner is newer: also
    // /dev/zero, whose time is that of the machine's start.
    for (const char* name : {"morlec.cfg", "Klaeranlage.MLX"}) {
        std::filesystem::last_write_time(
            morlec.File(name),
            std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 20));
    }
    const std::string partnerConfig = partner.Path() + "/morlec.cfg";
    const std::string partnerCatalogue = partner.Path() + "/Klaeranlage.MLX";
    partner.Write("morlec.cfg", "[Settings]\r\nDefaultTarget=Huber\r\n" +
                                    std::string(4 * 1024 * 1024, ';') + "\r\n");
    ASSERT_EQ(::mkfifo(partnerCatalogue.c_str(), 0600), 0);
    const std::string config = morlec.ReadFile("morlec.cfg");
    ASSERT_TRUE(morlec.Start({"-DEBUG"}));
    ASSERT_TRUE(m_plant.WaitActive()) << m_plant.Report() << morlec.Errors();

    // The first pass comes one interval after the window opened.
    EXPECT_TRUE(
        m_plant.WaitVesk("Morlec: Second configuration file refused (larger than "
                         "4194304 bytes), the local one is kept",
                         45s))
        << m_plant.Report();
    EXPECT_TRUE(m_plant.WaitVesk("Morlec: Second project file refused (no regular file)", 10s))
        << m_plant.Report();
    ASSERT_TRUE(m_plant.WinCC({"raise", "1001"}));
    EXPECT_TRUE(m_plant.WaitTavrix(CallEnd(":1001"))) << m_plant.Report();

    // Other faults in their place are said again, each once.
    std::filesystem::remove(partnerCatalogue);
    std::filesystem::create_symlink("/dev/zero", partnerCatalogue);
    partner.Write("morlec.cfg", TestNoise(100000));
    EXPECT_TRUE(
        m_plant.WaitVesk("Morlec: Second configuration file refused (not a valid file of "
                         "its kind)",
                         45s))
        << m_plant.Report();
    EXPECT_TRUE(
        m_plant.WaitVeskCount("Morlec: Second project file refused (no regular file)", 2, 10s))
        << m_plant.Report();
    ASSERT_TRUE(m_plant.WinCC({"raise", "1003"}));
    // The recipient is still the station's own default, not the partner's.
    EXPECT_TRUE(m_plant.WaitTavrix(CallEnd(":1003"))) << m_plant.Report();
    EXPECT_NE(LineWith(m_plant.TavrixJournal(), CallEnd(":1003")).find("\"Schulz\""),
              std::string::npos)
        << m_plant.Report();
    EXPECT_EQ(CountOf(m_plant.VeskOutput(), "Second project file refused"), 2u);

    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(morlec.Process().Stop(SIGTERM, 5s), 0) << morlec.Errors();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s);
    EXPECT_EQ(morlec.ReadFile("morlec.cfg"), config);
    EXPECT_EQ(morlec.ReadFile("Klaeranlage.MLX"), PlantCatalogue());
}

// Without a partner, the station's own configuration turned into garbage is not read again:
// the settings in memory stay, with one line, and paging goes on with them.
TEST_F(MorlecBadInputTest, LocalConfigurationTurnedToGarbageKeepsTheSettings) {
    MorlecProgram morlec;
    ASSERT_TRUE(morlec.Valid());
    ASSERT_TRUE(morlec.WriteConfig(ShiftSettings(kPlantProject)));
    ASSERT_TRUE(morlec.WriteCatalogue("Klaeranlage"));
    // An hour old, so the garbage written later is newer by far.
    std::filesystem::last_write_time(
        morlec.ConfigFile(), std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    ASSERT_TRUE(morlec.Start({"-DEBUG"}));
    ASSERT_TRUE(m_plant.WaitActive()) << m_plant.Report() << morlec.Errors();

    const std::string garbage = TestNoise(8192);
    ASSERT_TRUE(morlec.WriteFile("morlec.cfg", garbage));
    EXPECT_TRUE(
        m_plant.WaitVesk("Morlec: Configuration file not read again (not a valid file "
                         "of its kind), the settings are kept",
                         45s))
        << m_plant.Report();
    ASSERT_TRUE(m_plant.WinCC({"raise", "1003"}));
    EXPECT_TRUE(m_plant.WaitTavrix(CallEnd(":1003"))) << m_plant.Report();
    EXPECT_NE(LineWith(m_plant.TavrixJournal(), CallEnd(":1003")).find("\"Schulz\""),
              std::string::npos)
        << m_plant.Report();
    ExpectRunsAndEndsCleanly(morlec);
    EXPECT_EQ(morlec.ReadFile("morlec.cfg"), garbage);
}

}  // namespace
