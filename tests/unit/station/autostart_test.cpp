#include "station/autostart.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/support/tempfolder.h"
#include "tests/support/systemfiles.h"

namespace {

struct ExecCase {
    const char* name;
    AutostartProgram program;
    std::string exec;  // the Exec value as written in the file
};

class AutostartExec : public ::testing::TestWithParam<ExecCase> {};

TEST_P(AutostartExec, QuotesAsDesktopEntriesWant) {
    EXPECT_EQ(AutostartExecValue(GetParam().program), GetParam().exec);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AutostartExec,
    ::testing::Values(
        ExecCase{"InstalledByName", {"/home/op/.config", "/usr/bin/morlec", true}, "morlec -HIDE"},
        ExecCase{"CopyByPath", {"/c", "/opt/station/morlec", false}, "/opt/station/morlec -HIDE"},
        ExecCase{"SpaceIsQuoted",
                 {"/c", "/opt/station 1/morlec", false},
                 "\"/opt/station 1/morlec\" -HIDE"},
        // Inside quotes " ` $ \ take a backslash, which the file's string escape doubles.
        ExecCase{"QuoteAndDollarAreEscaped",
                 {"/c", "/opt/a\"b$c/morlec", false},
                 "\"/opt/a\\\\\"b\\\\$c/morlec\" -HIDE"},
        ExecCase{"BackslashIsEscapedTwice",
                 {"/c", "/opt/a\\b/morlec", false},
                 "\"/opt/a\\\\\\\\b/morlec\" -HIDE"},
        ExecCase{
            "PercentIsNoFieldCode", {"/c", "/opt/100%/morlec", false}, "/opt/100%%/morlec -HIDE"},
        ExecCase{"UmlautStaysUtf8",
                 {"/c", "/opt/Kl\xC3\xA4ranlage/morlec", false},
                 "/opt/Kl\xC3\xA4ranlage/morlec -HIDE"},
        ExecCase{
            "PathThatIsNoUtf8CannotBeWritten", {"/c", "/opt/Kl\xE4ranlage/morlec", false}, ""}),
    [](const ::testing::TestParamInfo<ExecCase>& info) { return std::string(info.param.name); });

TEST(AutostartEntry, InstalledEntryStartsMorlecHidden) {
    const AutostartProgram program{"/home/op/.config", "/usr/bin/morlec", true};
    EXPECT_EQ(AutostartEntryPath(program), "/home/op/.config/autostart/morlec.desktop");
    EXPECT_EQ(AutostartEntryText(program),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Morlec\n"
              "Comment=Morlec beim Anmelden ohne sichtbares Fenster starten\n"
              "Exec=morlec -HIDE\n"
              "Icon=morlec\n"
              "Terminal=false\n"
              "X-GNOME-Autostart-enabled=true\n");
}

TEST(AutostartEntry, EachCopyHasAnEntryOfItsOwn) {
    const AutostartProgram one{"/c", "/opt/one/morlec", false};
    const AutostartProgram two{"/c", "/opt/two/morlec", false};
    const std::string path = AutostartEntryPath(one);
    EXPECT_EQ(path.rfind("/c/autostart/morlec-", 0), 0u) << path;
    EXPECT_EQ(path.size(), std::string("/c/autostart/morlec-12345678.desktop").size()) << path;
    EXPECT_NE(path, AutostartEntryPath(two));
    EXPECT_EQ(path, AutostartEntryPath(one));
}

class AutostartFiles : public ::testing::Test {
protected:
    TempFolder m_folder{"morlec-autostart"};
    // The configuration folder does not exist yet: switching on makes it.
    AutostartProgram m_program{m_folder.File("config"), "/usr/bin/morlec", true};
};

TEST_F(AutostartFiles, OnWritesTheEntryAndOffRemovesIt) {
    ASSERT_TRUE(m_folder.Valid());
    EXPECT_FALSE(AutostartIsOn(TestSystemFiles(), m_program));
    std::string error;
    ASSERT_TRUE(AutostartSet(TestSystemFiles(), m_program, true, &error)) << error;
    EXPECT_TRUE(AutostartIsOn(TestSystemFiles(), m_program));
    EXPECT_EQ(ReadWholeFile(AutostartEntryPath(m_program)), AutostartEntryText(m_program));
    // Switching on twice leaves one whole entry and no temporary file.
    ASSERT_TRUE(AutostartSet(TestSystemFiles(), m_program, true, &error)) << error;
    EXPECT_EQ(m_folder.EntryCount(), 1u);

    ASSERT_TRUE(AutostartSet(TestSystemFiles(), m_program, false, &error)) << error;
    EXPECT_FALSE(AutostartIsOn(TestSystemFiles(), m_program));
    EXPECT_TRUE(ReadWholeFile(AutostartEntryPath(m_program)).empty());
    EXPECT_TRUE(AutostartSet(TestSystemFiles(), m_program, false, &error)) << error;
}

TEST_F(AutostartFiles, EntrySwitchedOffOrStartingAnotherProgramIsNotOn) {
    ASSERT_TRUE(m_folder.Valid());
    std::string error;
    ASSERT_TRUE(AutostartSet(TestSystemFiles(), m_program, true, &error)) << error;
    const std::string path = AutostartEntryPath(m_program);

    // The desktop's settings switch an entry off with Hidden=true.
    for (const char* off : {"Hidden=true\n", "X-GNOME-Autostart-enabled=false\n"}) {
        WriteWholeFile(path, AutostartEntryText(m_program) + off);
        EXPECT_FALSE(AutostartIsOn(TestSystemFiles(), m_program)) << off;
    }

    // An entry the user changed to start something else is not ours to remove.
    const std::string other = "[Desktop Entry]\r\nType=Application\r\nExec=morlec -DEBUG\r\n";
    WriteWholeFile(path, other);
    EXPECT_FALSE(AutostartIsOn(TestSystemFiles(), m_program));
    ASSERT_TRUE(AutostartSet(TestSystemFiles(), m_program, false, &error)) << error;
    EXPECT_EQ(ReadWholeFile(path), other);

    // CR LF line ends are read as well.
    WriteWholeFile(path, "[Desktop Entry]\r\nExec=morlec -HIDE\r\n");
    EXPECT_TRUE(AutostartIsOn(TestSystemFiles(), m_program));
}

TEST_F(AutostartFiles, FailureIsReportedAndLeavesNothing) {
    ASSERT_TRUE(m_folder.Valid());
    // The configuration folder's place is taken by a file.
    WriteWholeFile(m_program.configHome, "not a folder");
    std::string error;
    EXPECT_FALSE(AutostartSet(TestSystemFiles(), m_program, true, &error));
    EXPECT_NE(error.find("autostart"), std::string::npos) << error;
    EXPECT_FALSE(AutostartIsOn(TestSystemFiles(), m_program));

    AutostartProgram noConfig = m_program;
    noConfig.configHome.clear();
    error.clear();
    EXPECT_FALSE(AutostartSet(TestSystemFiles(), noConfig, true, &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
