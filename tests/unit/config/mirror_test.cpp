#include "config/mirror.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock/tickcount.h"
#include "tests/support/tempfolder.h"

namespace {

using Lines = std::vector<std::string>;

// A moment well in the past, so no file the test makes is touched by the real clock.
constexpr std::time_t kBase = 1700000000;
constexpr uint32_t kOpened = 5000;

// The station as the mirroring sees it: every reload counted, diagnostics recorded.
class FakeMirrorOwner : public CMirrorOwner {
public:
    explicit FakeMirrorOwner(CMorlecSettings& settings) : m_settings(settings) {}

    void ReloadSettings() override {
        ++settingsReloads;
        m_settings.LoadSettings(true);
    }
    // The given file, or the one of the current project in the configuration file's folder.
    std::string GetCatalogueFile() const override {
        if (!catalogueFile.empty()) return catalogueFile;
        return UtilsMakePath(UtilsGetDirectory(m_settings.GetConfigFile()),
                             UtilsGetFileTitle(m_settings.m_strProject), "MLX");
    }
    void ReloadCatalogue() override { ++catalogueReloads; }
    void WriteDiagnostics(const std::string& text) override { lines.push_back(text); }

    std::string catalogueFile;
    int settingsReloads = 0;
    int catalogueReloads = 0;
    Lines lines;

private:
    CMorlecSettings& m_settings;
};

class MirrorTest : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(m_folder.File("partner"));
        m_local = m_folder.File("morlec.cfg");
        m_partner = m_folder.File("partner/morlec.cfg");
        m_localCatalogue = m_folder.File("Linie1.MLX");
        m_partnerCatalogue = m_folder.File("partner/Linie1.MLX");
        m_owner.catalogueFile = m_localCatalogue;
        m_settings = CMorlecSettings(m_local);

        WriteFile(m_local, "[Settings]\r\nTxtComming=lokal\r\n", kBase);
        m_settings.LoadSettings(true);
        m_settings.m_strCfgPath2 = m_folder.File("partner");
        WriteFile(m_localCatalogue, "1\t1\tMeier\t1\tKessel\t\r\n", kBase);

        // The window opens at kOpened and arms the deadline.
        PlatformSetTickCountForTest(kOpened);
        m_timeout.Set(kMirrorInterval);
        m_now = kOpened;
    }
    void TearDown() override { PlatformClearTickCountForTest(); }

    static void SetTime(const std::string& path, std::time_t seconds) {
        struct utimbuf times {
            seconds, seconds
        };
        ASSERT_EQ(::utime(path.c_str(), &times), 0) << path;
    }
    static void WriteFile(const std::string& path, const std::string& bytes, std::time_t time) {
        WriteWholeFile(path, bytes);
        SetTime(path, time);
    }
    static std::time_t TimeOf(const std::string& path) {
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0) return 0;
        return status.st_mtime;
    }

    // One supervision tick's share of the mirroring: a pass when one is due.
    void Tick() {
        if (MirrorDue(m_timeout)) MirrorPass(m_settings, m_owner);
    }
    // The next pass that does its work: a second tick after the deadline.
    void Pass() {
        m_now += kMirrorInterval + 1000;
        PlatformSetTickCountForTest(m_now);
        Tick();
    }

    TempFolder m_folder{"morlec-config"};
    std::string m_local, m_partner, m_localCatalogue, m_partnerCatalogue;
    CMorlecSettings m_settings{""};
    FakeMirrorOwner m_owner{m_settings};
    CTimeout m_timeout;
    uint32_t m_now = 0;
};

std::string NotFound(const std::string& path) {
    return "Morlec: Second project file not found\r\n\t" + path + "\n";
}
std::string Copying(const std::string& path) {
    return "Morlec: Copying project data from file\r\n\t" + path + "\n";
}
std::string Failed(const std::string& path) {
    return "Morlec: Copying project data FAILED\r\n\t" + path + "\n";
}

TEST_F(MirrorTest, WorksOnlyOnceEveryThirtySeconds) {
    WriteFile(m_partner, "[Settings]\r\nTxtComming=partner\r\n", kBase + 10);
    for (uint32_t ms : {0u, 1000u, 29000u, 30000u}) {
        PlatformSetTickCountForTest(kOpened + ms);
        Tick();
        EXPECT_EQ(m_owner.settingsReloads, 0) << ms;
    }
    PlatformSetTickCountForTest(kOpened + 30100);
    Tick();
    EXPECT_EQ(m_owner.settingsReloads, 1);

    // Armed again by the pass: the next tick does nothing.
    WriteFile(m_partner, "[Settings]\r\nTxtComming=wieder\r\n", kBase + 20);
    PlatformSetTickCountForTest(kOpened + 31100);
    Tick();
    EXPECT_EQ(m_owner.settingsReloads, 1);
}

struct NewerCase {
    const char* name;
    std::time_t ahead;
    bool copied;
};

class PartnerConfiguration : public MirrorTest, public testing::WithParamInterface<NewerCase> {};

TEST_P(PartnerConfiguration, IsTakenOverOnlyWhenMoreThanTwoSecondsNewer) {
    const std::string partnerBytes = "[Settings]\r\nTxtComming=partner\r\n";
    WriteFile(m_partner, partnerBytes, kBase + GetParam().ahead);
    Pass();
    if (GetParam().copied) {
        EXPECT_EQ(ReadWholeFile(m_local), partnerBytes);
        EXPECT_EQ(TimeOf(m_local), kBase + GetParam().ahead);
        EXPECT_EQ(m_owner.settingsReloads, 1);
        EXPECT_EQ(m_settings.m_strTxtComming, "partner");
        EXPECT_EQ(m_settings.m_tmConfigFile, kBase + GetParam().ahead);
    } else {
        EXPECT_EQ(ReadWholeFile(m_local), "[Settings]\r\nTxtComming=lokal\r\n");
        EXPECT_EQ(m_owner.settingsReloads, 0);
    }

    // The copy carries the partner's time, so the next pass takes over nothing again.
    Pass();
    EXPECT_EQ(m_owner.settingsReloads, GetParam().copied ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Mirror, PartnerConfiguration,
    testing::Values(NewerCase{"Same", 0, false}, NewerCase{"OneSecond", 1, false},
                    NewerCase{"TwoSeconds", 2, false}, NewerCase{"ThreeSeconds", 3, true},
                    NewerCase{"TenSeconds", 10, true}, NewerCase{"Older", -10, false}),
    [](const auto& info) { return std::string(info.param.name); });

class HandEdit : public MirrorTest, public testing::WithParamInterface<NewerCase> {};

TEST_P(HandEdit, OfTheLocalFileIsReloadedWithoutAPartner) {
    m_settings.m_strCfgPath2.clear();
    WriteFile(m_partnerCatalogue, "1\t0\tHuber\t1\tKessel\t\r\n", kBase + 100);
    WriteFile(m_local, "[Settings]\r\nTxtComming=von Hand\r\n", kBase + GetParam().ahead);
    Pass();
    EXPECT_EQ(m_owner.settingsReloads, GetParam().copied ? 1 : 0);
    EXPECT_EQ(m_settings.m_strTxtComming, GetParam().copied ? "von Hand" : "lokal");
    // Without a partner no catalogue is looked at.
    EXPECT_TRUE(m_owner.lines.empty());
    EXPECT_EQ(m_owner.catalogueReloads, 0);
    EXPECT_EQ(ReadWholeFile(m_localCatalogue), "1\t1\tMeier\t1\tKessel\t\r\n");

    Pass();
    EXPECT_EQ(m_owner.settingsReloads, GetParam().copied ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Mirror, HandEdit,
                         testing::Values(NewerCase{"TwoSecondsAfterTheWrite", 2, false},
                                         NewerCase{"ThreeSecondsAfterTheWrite", 3, true},
                                         NewerCase{"TenSecondsAfterTheWrite", 10, true}),
                         [](const auto& info) { return std::string(info.param.name); });

class PartnerCatalogue : public MirrorTest, public testing::WithParamInterface<NewerCase> {};

TEST_P(PartnerCatalogue, IsTakenOverOnlyWhenMoreThanTwoSecondsNewer) {
    const std::string partnerBytes = "1\t0\tHuber\t1\tKessel\tAlternativ\r\n";
    WriteFile(m_partnerCatalogue, partnerBytes, kBase + GetParam().ahead);
    Pass();
    if (GetParam().copied) {
        EXPECT_EQ(m_owner.lines, Lines{Copying(m_partnerCatalogue)});
        EXPECT_EQ(ReadWholeFile(m_localCatalogue), partnerBytes);
        EXPECT_EQ(m_owner.catalogueReloads, 1);
    } else {
        EXPECT_TRUE(m_owner.lines.empty());
        EXPECT_EQ(ReadWholeFile(m_localCatalogue), "1\t1\tMeier\t1\tKessel\t\r\n");
        EXPECT_EQ(m_owner.catalogueReloads, 0);
    }
    EXPECT_EQ(m_owner.settingsReloads, 0);

    m_owner.lines.clear();
    Pass();
    EXPECT_TRUE(m_owner.lines.empty());
    EXPECT_EQ(m_owner.catalogueReloads, GetParam().copied ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Mirror, PartnerCatalogue,
                         testing::Values(NewerCase{"OneSecond", 1, false},
                                         NewerCase{"TwoSeconds", 2, false},
                                         NewerCase{"TenSeconds", 10, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MirrorTest, MissingPartnerCatalogueIsReportedAtEveryPass) {
    Pass();
    Pass();
    EXPECT_EQ(m_owner.lines, (Lines{NotFound(m_partnerCatalogue), NotFound(m_partnerCatalogue)}));
    EXPECT_EQ(m_owner.catalogueReloads, 0);
}

TEST_F(MirrorTest, MissingLocalCatalogueTakesThePartners) {
    std::filesystem::remove(m_localCatalogue);
    // Even a partner catalogue older than the configuration file is taken.
    WriteFile(m_partnerCatalogue, "7\t1\t\t1\tTor\t\r\n", kBase - 100);
    Pass();
    EXPECT_EQ(m_owner.lines, Lines{Copying(m_partnerCatalogue)});
    EXPECT_EQ(ReadWholeFile(m_localCatalogue), "7\t1\t\t1\tTor\t\r\n");
    EXPECT_EQ(m_owner.catalogueReloads, 1);
}

// The outbox's journal holds what this station still has to page: a partner's journal,
// newer or not, is never taken over, and the station's own is left alone.
TEST_F(MirrorTest, OutboxJournalsAreNeverCopied) {
    WriteFile(m_folder.File("partner/Linie1.outbox"), "partner", kBase + 100);
    WriteFile(m_folder.File("Linie1.outbox"), "own", kBase);
    WriteFile(m_partner, "[Settings]\r\nTxtComming=partner\r\n", kBase + 100);
    WriteFile(m_partnerCatalogue, "1\t0\tHuber\t1\tKessel\t\r\n", kBase + 100);
    Pass();
    Pass();
    EXPECT_EQ(ReadWholeFile(m_folder.File("Linie1.outbox")), "own");
    EXPECT_EQ(ReadWholeFile(m_folder.File("partner/Linie1.outbox")), "partner");
}

TEST_F(MirrorTest, FailedCatalogueCopyIsReportedAndRetried) {
    // The program folder's catalogue cannot be written while its folder is missing.
    m_owner.catalogueFile = m_folder.File("weg/Linie1.MLX");
    WriteFile(m_partnerCatalogue, "1\t0\tHuber\t1\tKessel\t\r\n", kBase + 10);
    Pass();
    EXPECT_EQ(m_owner.lines, (Lines{Copying(m_partnerCatalogue), Failed(m_partnerCatalogue)}));
    EXPECT_EQ(m_owner.catalogueReloads, 0);

    m_owner.lines.clear();
    std::filesystem::create_directory(m_folder.File("weg"));
    Pass();
    EXPECT_EQ(m_owner.lines, Lines{Copying(m_partnerCatalogue)});
    EXPECT_EQ(ReadWholeFile(m_folder.File("weg/Linie1.MLX")), "1\t0\tHuber\t1\tKessel\t\r\n");
    EXPECT_EQ(m_owner.catalogueReloads, 1);
}

TEST_F(MirrorTest, FailedConfigurationCopyIsSilentAndRetried) {
    // A folder in the local file's place cannot be replaced by a copy.
    m_settings = CMorlecSettings(m_folder.File("blocked.cfg"));
    std::filesystem::create_directory(m_folder.File("blocked.cfg"));
    SetTime(m_folder.File("blocked.cfg"), kBase);
    m_settings.m_tmConfigFile = kBase;
    m_settings.m_strCfgPath2 = m_folder.File("partner");
    WriteFile(m_folder.File("partner/blocked.cfg"), "[Settings]\r\nTxtComming=partner\r\n",
              kBase + 10);
    WriteFile(m_partnerCatalogue, "1\t1\tMeier\t1\tKessel\t\r\n", kBase);
    Pass();
    EXPECT_EQ(m_owner.settingsReloads, 0);
    EXPECT_TRUE(m_owner.lines.empty());

    std::filesystem::remove(m_folder.File("blocked.cfg"));
    WriteFile(m_folder.File("blocked.cfg"), "[Settings]\r\n", kBase);
    Pass();
    EXPECT_EQ(m_owner.settingsReloads, 1);
    EXPECT_EQ(ReadWholeFile(m_folder.File("blocked.cfg")), "[Settings]\r\nTxtComming=partner\r\n");
}

TEST_F(MirrorTest, MissingLocalConfigurationMirrorsNothing) {
    std::filesystem::remove(m_local);
    WriteFile(m_partner, "[Settings]\r\nTxtComming=partner\r\n", kBase + 10);
    WriteFile(m_partnerCatalogue, "1\t0\tHuber\t1\tKessel\t\r\n", kBase + 10);
    Pass();
    EXPECT_FALSE(std::filesystem::exists(m_local));
    EXPECT_EQ(ReadWholeFile(m_localCatalogue), "1\t1\tMeier\t1\tKessel\t\r\n");
    EXPECT_EQ(m_owner.settingsReloads, 0);
    EXPECT_EQ(m_owner.catalogueReloads, 0);
    EXPECT_TRUE(m_owner.lines.empty());
}

TEST_F(MirrorTest, ReloadedConfigurationNamesTheCatalogueThatIsCompared) {
    // The partner switched to another project: its catalogue is the one taken over.
    m_owner.catalogueFile.clear();
    WriteFile(m_partner, "[Settings]\r\nProject=C:\\P\\Linie2.MCP\r\n", kBase + 10);
    WriteFile(m_folder.File("partner/Linie2.MLX"), "2\t1\t\t1\tPumpe\t\r\n", kBase + 10);
    WriteFile(m_partnerCatalogue, "1\t0\tHuber\t1\tKessel\t\r\n", kBase + 10);
    Pass();
    EXPECT_EQ(m_owner.settingsReloads, 1);
    EXPECT_EQ(m_owner.lines, Lines{Copying(m_folder.File("partner/Linie2.MLX"))});
    EXPECT_EQ(ReadWholeFile(m_folder.File("Linie2.MLX")), "2\t1\t\t1\tPumpe\t\r\n");
    EXPECT_EQ(ReadWholeFile(m_localCatalogue), "1\t1\tMeier\t1\tKessel\t\r\n");
}

}  // namespace
