/*
 * Checks how CMorlecSettings moves values between its fields in memory and a profile file on disk.
 * The fixture hands a test a folder and the path of morlec.cfg in it, and the file itself appears
 * only once a test or a Write call creates it. The default, load and reload tests walk one table,
 * kFields, which pairs a key with a reader of its field and the values expected with and without a
 * file. The write tests compare the complete file byte for byte, so the order of their calls
 * decides the order of the expected keys.
 */
#include "config/settings.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "config/profile.h"
#include "tests/support/tempfolder.h"
#include "tests/support/systemfiles.h"

namespace {

class SettingsTest : public testing::Test {
protected:
    // A fatal failure in SetUp makes the framework skip the test body, so no test goes on with a
    // path in an unusable folder. The path is only put together here; tests for a missing file
    // rely on nothing having created it.
    void SetUp() override {
        ASSERT_TRUE(m_folder.Valid());
        m_strFile = m_folder.File("morlec.cfg");
    }
    // Sets access and modification time alike, to whole seconds. The file must exist already,
    // because utimensat does not create one. A failed ASSERT leaves this helper only, so the
    // calling test is marked as failed but runs on.
    void SetFileTime(const std::string& path, std::time_t seconds) {
        struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    TempFolder m_folder{"morlec-config"};
    std::string m_strFile;
};

std::string Text(const std::string& text) {
    return text;
}
std::string Text(int32_t number) {
    return std::to_string(number);
}
// An exact match for bool fields. Without this overload a bool would be promoted to an integer and
// print as 1 or 0, not as the words the table holds.
std::string Text(bool flag) {
    return flag ? "true" : "false";
}

// One key of section "Settings": its field in memory (as text), the field without a file,
// the line a file holds for it and the field that line gives. A key without a fixed
// default keeps the value in memory when it goes missing from the file.
struct FieldCase {
    const char* key;
    // A plain function pointer, so that one table can hold fields of type string, number and bool
    // side by side.
    std::string (*field)(const CMorlecSettings&);
    const char* byDefault;
    const char* fileLine;
    const char* loaded;
    bool keepsPrevious;
};

// Turns a member pointer into a function with the signature FieldCase needs. The type of the
// member is deduced and picks the Text overload, so a field of a new type needs a Text overload
// before it can stand in the table.
template <auto kMember>
std::string Field(const CMorlecSettings& settings) {
    return Text(settings.*kMember);
}

// In the order LoadSettings reads them. The first key and the section are written in other
// letter cases, which the profile ignores.
const FieldCase kFields[] = {
    {"HandleSigning", Field<&CMorlecSettings::m_nHandleSigning>, "0", "handlesigning=3", "3",
     false},
    {"HandleGoing", Field<&CMorlecSettings::m_nHandleGoing>, "0", "HandleGoing=2", "2", false},
    {"SignTavrixToCC", Field<&CMorlecSettings::m_bSignTavrixToCC>, "true", "SignTavrixToCC=0",
     "false", false},
    {"UseMessagePriority", Field<&CMorlecSettings::m_bUseMessagePriority>, "true",
     "UseMessagePriority=0", "false", false},
    {"TxtComming", Field<&CMorlecSettings::m_strTxtComming>, "", "TxtComming=\" K: \"",
     " K: ", false},
    {"TxtSigned", Field<&CMorlecSettings::m_strTxtSigned>, "", "TxtSigned=Q:", "Q:", false},
    {"TxtGoing", Field<&CMorlecSettings::m_strTxtGoing>, "", "TxtGoing=G:", "G:", false},
    {"DefaultTarget", Field<&CMorlecSettings::m_strDefaultTarget>, "", "DefaultTarget=Bereitschaft",
     "Bereitschaft", false},
    {"Project", Field<&CMorlecSettings::m_strProject>, "",
     "Project=C:\\Projekte\\Anlage\\Anlage.MCP", "C:\\Projekte\\Anlage\\Anlage.MCP", false},
    {"OnCloseAction", Field<&CMorlecSettings::m_nOnCloseAction>, "0", "OnCloseAction=3", "3",
     false},
    {"SendAllMessages", Field<&CMorlecSettings::m_bSendAllMessages>, "true", "SendAllMessages=0",
     "false", false},
    {"TextBlock", Field<&CMorlecSettings::m_strTextBlock>, "", "TextBlock=1;3", "1;3", false},
    {"TargetBlock", Field<&CMorlecSettings::m_nTargetBlock>, "0", "TargetBlock=4", "4", false},
    {"ValueField", Field<&CMorlecSettings::m_strValueField>, "{Wert}", "ValueField=#", "#", true},
    {"TerminateOnShutdown", Field<&CMorlecSettings::m_bTerminateOnShutdown>, "false",
     "TerminateOnShutdown=1", "true", true},
    {"ExitTavrixOnClose", Field<&CMorlecSettings::m_bExitTavrixOnClose>, "false",
     "ExitTavrixOnClose=5", "true", true},
};

// Builds the file from the table, one line for each row, so a new row in kFields is at once part
// of the load and reload tests.
std::string EveryKey() {
    std::string content = "[settings]\r\n";
    for (const FieldCase& c : kFields) content += std::string(c.fileLine) + "\r\n";
    return content;
}

TEST_F(SettingsTest, NoFileGivesEveryDefault) {
    CMorlecSettings settings(TestSystemFiles(), m_strFile);
    settings.LoadSettings(true);
    for (const FieldCase& c : kFields) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.field(settings), c.byDefault);
    }
    // Loading must not leave a file behind; the first Write call is what creates it.
    EXPECT_FALSE(std::filesystem::exists(m_strFile));

    // The filters and the redundancy path have load calls of their own. A missing filter reads as
    // the wildcard, a missing path as an empty text.
    settings.LoadPreselect();
    EXPECT_EQ(settings.m_strFilterNumber, "*");
    EXPECT_EQ(settings.m_strFilterText, "*");
    EXPECT_EQ(settings.m_strFilterClass, "*");
    settings.LoadRedundancy();
    EXPECT_EQ(settings.m_strCfgPath2, "");
}

// In every row the loaded value differs from the default, so a key that is not read shows up as a
// failure. The row of TxtComming has quotes around its value, which keep the outer blanks: " K: "
// arrives with both. The 5 of ExitTavrixOnClose reads as true.
TEST_F(SettingsTest, LoadReadsEveryKey) {
    WriteWholeFile(m_strFile, EveryKey());
    CMorlecSettings settings(TestSystemFiles(), m_strFile);
    settings.LoadSettings(true);
    for (const FieldCase& c : kFields) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.field(settings), c.loaded);
    }
    EXPECT_EQ(
        CMorlecSettings::ReadProject(TestSystemFiles(), m_strFile, settings.TooLargeReports()),
        "C:\\Projekte\\Anlage\\Anlage.MCP");
}

// The same object loads twice, the second time from a file with an empty section. HandleSigning
// then falls from 3 back to 0, while ValueField stays at # and does not return to {Wert}.
TEST_F(SettingsTest, ReloadKeepsThePreviousValueOnlyWhereNoDefaultIsFixed) {
    WriteWholeFile(m_strFile, EveryKey());
    CMorlecSettings settings(TestSystemFiles(), m_strFile);
    settings.LoadSettings(true);

    WriteWholeFile(m_strFile, "[Settings]\r\n");
    settings.LoadSettings(true);
    for (const FieldCase& c : kFields) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.field(settings), c.keepsPrevious ? c.loaded : c.byDefault);
    }
}

// The argument false overrides the 1 in the file for the field alone. As the file is left as it
// was, a later load with true brings the flag back.
TEST_F(SettingsTest, NoMessagePrioritiesClearTheFlagInMemoryOnly) {
    WriteWholeFile(m_strFile, "[Settings]\r\nUseMessagePriority=1\r\n");
    CMorlecSettings settings(TestSystemFiles(), m_strFile);
    settings.LoadSettings(false);
    EXPECT_FALSE(settings.m_bUseMessagePriority);
    EXPECT_EQ(ReadWholeFile(m_strFile), "[Settings]\r\nUseMessagePriority=1\r\n");
    settings.LoadSettings(true);
    EXPECT_TRUE(settings.m_bUseMessagePriority);
}

TEST_F(SettingsTest, FirstChangeCreatesTheFileWithThatOneEntry) {
    CMorlecSettings settings(TestSystemFiles(), m_strFile);
    settings.LoadSettings(true);
    EXPECT_TRUE(settings.WriteSendAllMessages(false));
    EXPECT_FALSE(settings.m_bSendAllMessages);
    EXPECT_EQ(ReadWholeFile(m_strFile), "[Settings]\r\nSendAllMessages=0\r\n");
}

TEST_F(SettingsTest, EachWriteStoresFieldAndKey) {
    CMorlecSettings settings(TestSystemFiles(), m_strFile);
    settings.m_nHandleSigning = kSigningAsAcknowledgement;
    settings.m_nHandleGoing = kGoingAsMessage;
    settings.m_bSignTavrixToCC = false;
    settings.m_bUseMessagePriority = true;
    settings.m_nOnCloseAction = kCloseEndProgram;
    // Stores the five fields assigned above in one call, while the other writers take the new
    // value as an argument and set the field themselves.
    EXPECT_TRUE(settings.WriteHandling());
    EXPECT_TRUE(settings.WriteTxtComming(" \t Kommt: \r\n"));
    EXPECT_TRUE(settings.WriteTxtSigned("Quittiert:"));
    EXPECT_TRUE(settings.WriteTxtGoing(" "));
    EXPECT_TRUE(settings.WriteDefaultTarget(" Meier "));
    EXPECT_TRUE(settings.WriteTerminateOnShutdown(true));
    EXPECT_TRUE(settings.WriteExitTavrixOnClose(true));
    EXPECT_TRUE(settings.WriteProject("/p/Anlage.MCP"));
    EXPECT_TRUE(settings.WriteImportBlocks("<automatisch>", 0));
    // Texts are trimmed at both ends before they reach field and file. A text of blanks alone
    // becomes empty, and its key is still written, as the line TxtGoing= below shows.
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
    CMorlecSettings settings(TestSystemFiles(), m_strFile);
    EXPECT_TRUE(settings.WriteFilters("12*", "Pumpe*"));
    EXPECT_TRUE(settings.WriteFilterClass("Alarm"));
    EXPECT_EQ(ReadWholeFile(m_strFile),
              "[Preselect]\r\nFilterNumber=12*\r\nFilterText=Pumpe*\r\nFilterClass=Alarm\r\n");
    // Writing the wildcard takes the key out of the file instead of storing it. FilterNumber and
    // FilterClass vanish, FilterText stays, and the load below gives "*" for the two missing keys.
    EXPECT_TRUE(settings.WriteFilters("*", "Pumpe*"));
    EXPECT_TRUE(settings.WriteFilterClass("*"));
    EXPECT_EQ(ReadWholeFile(m_strFile), "[Preselect]\r\nFilterText=Pumpe*\r\n");

    CMorlecSettings reread(TestSystemFiles(), m_strFile);
    reread.LoadPreselect();
    EXPECT_EQ(reread.m_strFilterNumber, "*");
    EXPECT_EQ(reread.m_strFilterText, "Pumpe*");
    EXPECT_EQ(reread.m_strFilterClass, "*");
}

TEST_F(SettingsTest, RedundancyFileSitsBesideWithExtensionCfg2) {
    CMorlecSettings settings(TestSystemFiles(), m_strFile);
    // The extension is replaced, not appended: morlec.cfg leads to morlec.cfg2 in the same folder.
    EXPECT_EQ(settings.GetRedundancyFile(), m_folder.File("morlec.cfg2"));
    WriteWholeFile(m_folder.File("morlec.cfg2"), "[Redundancy]\r\nCfgPath2=\\\\SRV2\\Morlec\r\n");
    settings.LoadRedundancy();
    EXPECT_EQ(settings.m_strCfgPath2, "\\\\SRV2\\Morlec");
}

TEST_F(SettingsTest, RecordConfigTimeTakesTheFileTime) {
    CMorlecSettings settings(TestSystemFiles(), m_strFile);
    settings.m_tmConfigFile = 123;
    settings.RecordConfigTime();
    EXPECT_EQ(settings.m_tmConfigFile, 123) << "no file: the time stays";

    WriteWholeFile(m_strFile, "[Settings]\r\n");
    // A fixed time far in the past can't be mistaken for the time of a write made during the test.
    SetFileTime(m_strFile, 1000000000);
    settings.LoadSettings(true);
    EXPECT_EQ(settings.m_tmConfigFile, 1000000000);

    SetFileTime(m_strFile, 1000000000);
    // Changing the file gives it the current time, and the object must record that new time as
    // well. Otherwise its own write would look like a change made by somebody else.
    settings.WriteProject("x");
    struct stat status {};
    ASSERT_EQ(::stat(m_strFile.c_str(), &status), 0);
    EXPECT_NE(status.st_mtime, 1000000000);
    EXPECT_EQ(settings.m_tmConfigFile, status.st_mtime);
}

// The folder "missing" does not exist and is not created, so the write fails. The field takes the
// new value all the same, and the result is the one sign that the file does not hold it.
TEST_F(SettingsTest, FailedWriteStillUpdatesTheFieldAndReportsFalse) {
    CMorlecSettings settings(TestSystemFiles(), m_folder.File("missing/morlec.cfg"));
    EXPECT_FALSE(settings.WriteTxtComming("x"));
    EXPECT_EQ(settings.m_strTxtComming, "x");
}

}  // namespace
