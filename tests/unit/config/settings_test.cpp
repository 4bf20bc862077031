#include "config/settings.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "config/profile.h"
#include "tests/support/tempfolder.h"

namespace {

class SettingsTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_folder.Valid());
        m_strFile = m_folder.File("morlec.cfg");
    }
    void SetFileTime(const std::string& path, std::time_t seconds) {
        struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    TempFolder m_folder{"morlec-config"};
    std::string m_strFile;
};

TEST_F(SettingsTest, NoFileGivesEveryDefault) {
    CMorlecSettings settings(m_strFile);
    settings.LoadSettings(true);
    EXPECT_EQ(settings.m_nHandleSigning, 0);
    EXPECT_EQ(settings.m_nHandleGoing, 0);
    EXPECT_EQ(settings.m_bSignTavrixToCC, 1);
    EXPECT_EQ(settings.m_bUseMessagePriority, 1);
    EXPECT_EQ(settings.m_nOnCloseAction, 0);
    EXPECT_EQ(settings.m_strTxtComming, "");
    EXPECT_EQ(settings.m_strTxtSigned, "");
    EXPECT_EQ(settings.m_strTxtGoing, "");
    EXPECT_EQ(settings.m_strDefaultTarget, "");
    EXPECT_EQ(settings.m_strProject, "");
    EXPECT_TRUE(settings.m_bSendAllMessages);
    EXPECT_EQ(settings.m_strTextBlock, "");
    EXPECT_EQ(settings.m_nTargetBlock, 0);
    EXPECT_EQ(settings.m_strValueField, "{Wert}");
    EXPECT_FALSE(settings.m_bTerminateOnShutdown);
    EXPECT_FALSE(settings.m_bExitTavrixOnClose);
    EXPECT_FALSE(std::filesystem::exists(m_strFile));

    settings.LoadPreselect();
    EXPECT_EQ(settings.m_strFilterNumber, "*");
    EXPECT_EQ(settings.m_strFilterText, "*");
    EXPECT_EQ(settings.m_strFilterClass, "*");
    settings.LoadRedundancy();
    EXPECT_EQ(settings.m_strCfgPath2, "");
}

TEST_F(SettingsTest, LoadReadsEveryKey) {
    WriteWholeFile(m_strFile,
                   "[settings]\r\nhandlesigning=3\r\nHandleGoing=2\r\nSignTavrixToCC=0\r\n"
                   "UseMessagePriority=0\r\nTxtComming=\" K: \"\r\nTxtSigned=Q:\r\nTxtGoing=G:\r\n"
                   "DefaultTarget=Bereitschaft\r\nProject=C:\\Projekte\\Anlage\\Anlage.MCP\r\n"
                   "OnCloseAction=3\r\nSendAllMessages=0\r\nTextBlock=1;3\r\nTargetBlock=4\r\n"
                   "ValueField=#\r\nTerminateOnShutdown=1\r\nExitTavrixOnClose=5\r\n");
    CMorlecSettings settings(m_strFile);
    settings.LoadSettings(true);
    EXPECT_EQ(settings.m_nHandleSigning, 3);
    EXPECT_EQ(settings.m_nHandleGoing, 2);
    EXPECT_EQ(settings.m_bSignTavrixToCC, 0);
    EXPECT_EQ(settings.m_bUseMessagePriority, 0);
    EXPECT_EQ(settings.m_strTxtComming, " K: ");
    EXPECT_EQ(settings.m_strTxtSigned, "Q:");
    EXPECT_EQ(settings.m_strTxtGoing, "G:");
    EXPECT_EQ(settings.m_strDefaultTarget, "Bereitschaft");
    EXPECT_EQ(settings.m_strProject, "C:\\Projekte\\Anlage\\Anlage.MCP");
    EXPECT_EQ(settings.m_nOnCloseAction, 3);
    EXPECT_FALSE(settings.m_bSendAllMessages);
    EXPECT_EQ(settings.m_strTextBlock, "1;3");
    EXPECT_EQ(settings.m_nTargetBlock, 4);
    EXPECT_EQ(settings.m_strValueField, "#");
    EXPECT_TRUE(settings.m_bTerminateOnShutdown);
    EXPECT_TRUE(settings.m_bExitTavrixOnClose);
    EXPECT_EQ(CMorlecSettings::ReadProject(m_strFile), "C:\\Projekte\\Anlage\\Anlage.MCP");
}

TEST_F(SettingsTest, ReloadKeepsThePreviousValueOnlyWhereNoDefaultIsFixed) {
    WriteWholeFile(m_strFile,
                   "[Settings]\r\nValueField=#\r\nTerminateOnShutdown=1\r\nExitTavrixOnClose=1\r\n"
                   "SendAllMessages=0\r\nHandleGoing=2\r\n");
    CMorlecSettings settings(m_strFile);
    settings.LoadSettings(true);
    ASSERT_TRUE(settings.m_bTerminateOnShutdown);
    ASSERT_FALSE(settings.m_bSendAllMessages);

    WriteWholeFile(m_strFile, "[Settings]\r\n");
    settings.LoadSettings(true);
    EXPECT_EQ(settings.m_strValueField, "#");
    EXPECT_TRUE(settings.m_bTerminateOnShutdown);
    EXPECT_TRUE(settings.m_bExitTavrixOnClose);
    EXPECT_TRUE(settings.m_bSendAllMessages);
    EXPECT_EQ(settings.m_nHandleGoing, 0);
}

TEST_F(SettingsTest, NoMessagePrioritiesClearTheFlagInMemoryOnly) {
    WriteWholeFile(m_strFile, "[Settings]\r\nUseMessagePriority=1\r\n");
    CMorlecSettings settings(m_strFile);
    settings.LoadSettings(false);
    EXPECT_EQ(settings.m_bUseMessagePriority, 0);
    EXPECT_EQ(ReadWholeFile(m_strFile), "[Settings]\r\nUseMessagePriority=1\r\n");
    settings.LoadSettings(true);
    EXPECT_EQ(settings.m_bUseMessagePriority, 1);
}

TEST_F(SettingsTest, FirstChangeCreatesTheFileWithThatOneEntry) {
    CMorlecSettings settings(m_strFile);
    settings.LoadSettings(true);
    EXPECT_TRUE(settings.WriteSendAllMessages(false));
    EXPECT_FALSE(settings.m_bSendAllMessages);
    EXPECT_EQ(ReadWholeFile(m_strFile), "[Settings]\r\nSendAllMessages=0\r\n");
}

TEST_F(SettingsTest, EachWriteStoresFieldAndKey) {
    CMorlecSettings settings(m_strFile);
    settings.m_nHandleSigning = 2;
    settings.m_nHandleGoing = 1;
    settings.m_bSignTavrixToCC = 0;
    settings.m_bUseMessagePriority = 1;
    settings.m_nOnCloseAction = 2;
    EXPECT_TRUE(settings.WriteHandling());
    EXPECT_TRUE(settings.WriteTxtComming(" \t Kommt: \r\n"));
    EXPECT_TRUE(settings.WriteTxtSigned("Quittiert:"));
    EXPECT_TRUE(settings.WriteTxtGoing(" "));
    EXPECT_TRUE(settings.WriteDefaultTarget(" Meier "));
    EXPECT_TRUE(settings.WriteTerminateOnShutdown(true));
    EXPECT_TRUE(settings.WriteExitTavrixOnClose(true));
    EXPECT_TRUE(settings.WriteProject("/p/Anlage.MCP"));
    EXPECT_TRUE(settings.WriteImportBlocks("<automatisch>", 0));
    EXPECT_EQ(settings.m_strTxtComming, "Kommt:");
    EXPECT_EQ(settings.m_strTxtGoing, "");
    EXPECT_EQ(settings.m_strDefaultTarget, "Meier");
    EXPECT_EQ(ReadWholeFile(m_strFile),
              "[Settings]\r\nHandleSigning=2\r\nHandleGoing=1\r\nSignTavrixToCC=0\r\n"
              "UseMessagePriority=1\r\nOnCloseAction=2\r\nTxtComming=Kommt:\r\n"
              "TxtSigned=Quittiert:\r\nTxtGoing=\r\nDefaultTarget=Meier\r\n"
              "TerminateOnShutdown=1\r\nExitTavrixOnClose=1\r\nProject=/p/Anlage.MCP\r\n"
              "TextBlock=<automatisch>\r\nTargetBlock=0\r\n");
}

TEST_F(SettingsTest, FiltersEqualToTheWildcardAreNotStored) {
    CMorlecSettings settings(m_strFile);
    EXPECT_TRUE(settings.WriteFilters("12*", "Pumpe*"));
    EXPECT_TRUE(settings.WriteFilterClass("Alarm"));
    EXPECT_EQ(ReadWholeFile(m_strFile),
              "[Preselect]\r\nFilterNumber=12*\r\nFilterText=Pumpe*\r\nFilterClass=Alarm\r\n");
    EXPECT_TRUE(settings.WriteFilters("*", "Pumpe*"));
    EXPECT_TRUE(settings.WriteFilterClass("*"));
    EXPECT_EQ(ReadWholeFile(m_strFile), "[Preselect]\r\nFilterText=Pumpe*\r\n");

    CMorlecSettings reread(m_strFile);
    reread.LoadPreselect();
    EXPECT_EQ(reread.m_strFilterNumber, "*");
    EXPECT_EQ(reread.m_strFilterText, "Pumpe*");
    EXPECT_EQ(reread.m_strFilterClass, "*");
}

TEST_F(SettingsTest, RedundancyFileSitsBesideWithExtensionCfg2) {
    CMorlecSettings settings(m_strFile);
    EXPECT_EQ(settings.GetRedundancyFile(), m_folder.File("morlec.cfg2"));
    WriteWholeFile(m_folder.File("morlec.cfg2"), "[Redundancy]\r\nCfgPath2=\\\\SRV2\\Morlec\r\n");
    settings.LoadRedundancy();
    EXPECT_EQ(settings.m_strCfgPath2, "\\\\SRV2\\Morlec");
}

TEST_F(SettingsTest, RecordConfigTimeTakesTheFileTime) {
    CMorlecSettings settings(m_strFile);
    settings.m_tmConfigFile = 123;
    settings.RecordConfigTime();
    EXPECT_EQ(settings.m_tmConfigFile, 123) << "no file: the time stays";

    WriteWholeFile(m_strFile, "[Settings]\r\n");
    SetFileTime(m_strFile, 1000000000);
    settings.LoadSettings(true);
    EXPECT_EQ(settings.m_tmConfigFile, 1000000000);

    SetFileTime(m_strFile, 1000000000);
    settings.WriteProject("x");
    struct stat status {};
    ASSERT_EQ(::stat(m_strFile.c_str(), &status), 0);
    EXPECT_NE(status.st_mtime, 1000000000);
    EXPECT_EQ(settings.m_tmConfigFile, status.st_mtime);
}

TEST_F(SettingsTest, FailedWriteStillUpdatesTheFieldAndReportsFalse) {
    CMorlecSettings settings(m_folder.File("missing/morlec.cfg"));
    EXPECT_FALSE(settings.WriteTxtComming("x"));
    EXPECT_EQ(settings.m_strTxtComming, "x");
}

}  // namespace
