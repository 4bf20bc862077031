// Start at login as the window's command uses it, against files held in memory.

#include "station/startatlogin.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/fs/fsbackend.h"
#include "platform/fs/memoryfs.h"

namespace {

constexpr const char* kConfigHome = "/home/op/.config";

class StartAtLoginTest : public ::testing::Test {
protected:
    // The user's home exists; the configuration folder in it not yet.
    StartAtLoginTest() {
        m_files.MakeFolder("/home");
        m_files.MakeFolder("/home/op");
    }

    std::string EntryOf(const AutostartProgram& program) const {
        return m_files.ReadFile(AutostartEntryPath(program)).value_or("");
    }

    FsMemoryBackend m_files;
    AutostartProgram m_program{kConfigHome, "/usr/bin/morlec", true};
    CStartAtLogin m_login{m_files, [this] { return m_program; }};
};

TEST_F(StartAtLoginTest, SwitchingOnWritesTheEntryAndOffRemovesIt) {
    EXPECT_FALSE(m_login.IsOn());

    StartAtLoginResult result = m_login.Switch(true);
    EXPECT_TRUE(result.switched) << result.error;
    EXPECT_TRUE(result.on);
    EXPECT_TRUE(result.error.empty());
    EXPECT_TRUE(m_login.IsOn());
    EXPECT_EQ(EntryOf(m_program), AutostartEntryText(m_program));

    // On again leaves the one entry as it is.
    result = m_login.Switch(true);
    EXPECT_TRUE(result.switched && result.on) << result.error;
    EXPECT_EQ(EntryOf(m_program), AutostartEntryText(m_program));

    result = m_login.Switch(false);
    EXPECT_TRUE(result.switched) << result.error;
    EXPECT_FALSE(result.on);
    EXPECT_FALSE(m_files.ReadFile(AutostartEntryPath(m_program)));
    EXPECT_FALSE(m_login.IsOn());
    // Off again: there is nothing to remove.
    result = m_login.Switch(false);
    EXPECT_TRUE(result.switched && !result.on) << result.error;
}

TEST_F(StartAtLoginTest, EntrySwitchedOffByTheDesktopIsOffAndSwitchingOnRewritesIt) {
    ASSERT_TRUE(m_login.Switch(true).on);
    for (const char* off : {"Hidden=true\n", "X-GNOME-Autostart-enabled=false\n"}) {
        SCOPED_TRACE(off);
        ASSERT_EQ(
            m_files.WriteFile(AutostartEntryPath(m_program), AutostartEntryText(m_program) + off),
            0);
        EXPECT_FALSE(m_login.IsOn());
        const StartAtLoginResult result = m_login.Switch(true);
        EXPECT_TRUE(result.switched && result.on) << result.error;
        EXPECT_EQ(EntryOf(m_program), AutostartEntryText(m_program));
    }
}

TEST_F(StartAtLoginTest, SwitchingOffLeavesAnEntryThatStartsAnotherProgram) {
    ASSERT_TRUE(m_login.Switch(true).on);
    const std::string other = "[Desktop Entry]\r\nType=Application\r\nExec=morlec -DEBUG\r\n";
    ASSERT_EQ(m_files.WriteFile(AutostartEntryPath(m_program), other), 0);
    EXPECT_FALSE(m_login.IsOn());
    const StartAtLoginResult result = m_login.Switch(false);
    EXPECT_TRUE(result.switched) << result.error;
    EXPECT_FALSE(result.on);
    EXPECT_EQ(EntryOf(m_program), other);
}

TEST_F(StartAtLoginTest, TwoCopiesEachSwitchTheirOwnEntry) {
    AutostartProgram one{kConfigHome, "/opt/one/morlec", false};
    AutostartProgram two{kConfigHome, "/opt/two/morlec", false};
    CStartAtLogin loginOne{m_files, [&] { return one; }};
    CStartAtLogin loginTwo{m_files, [&] { return two; }};
    ASSERT_TRUE(loginOne.Switch(true).on);
    EXPECT_FALSE(loginTwo.IsOn());
    ASSERT_TRUE(loginTwo.Switch(true).on);
    ASSERT_TRUE(loginOne.Switch(false).switched);
    EXPECT_FALSE(loginOne.IsOn());
    EXPECT_TRUE(loginTwo.IsOn());
    EXPECT_EQ(EntryOf(two), AutostartEntryText(two));
}

struct FailureCase {
    const char* name;
    // Prepares the files and the program; the switch on then fails.
    void (*prepare)(FsMemoryBackend& files, AutostartProgram& program);
    const char* errorHas;  // a part of the reason given
};

class StartAtLoginFailure : public StartAtLoginTest,
                            public ::testing::WithParamInterface<FailureCase> {};

TEST_P(StartAtLoginFailure, IsReportedAndLeavesNoEntry) {
    GetParam().prepare(m_files, m_program);
    const StartAtLoginResult result = m_login.Switch(true);
    EXPECT_FALSE(result.switched);
    EXPECT_FALSE(result.on);
    EXPECT_NE(result.error.find(GetParam().errorHas), std::string::npos) << result.error;
    EXPECT_FALSE(m_login.IsOn());
    if (!m_program.configHome.empty()) {
        EXPECT_FALSE(m_files.ReadFile(AutostartEntryPath(m_program)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartAtLoginFailure,
    ::testing::Values(FailureCase{"ConfigurationFolderIsAFile",
                                  [](FsMemoryBackend& files, AutostartProgram&) {
                                      files.WriteFile(kConfigHome, "not a folder");
                                  },
                                  "autostart"},
                      FailureCase{"NoConfigurationFolder",
                                  [](FsMemoryBackend&, AutostartProgram& program) {
                                      program.configHome.clear();
                                  },
                                  "XDG_CONFIG_HOME"},
                      FailureCase{"ProgramPathIsNoUtf8",
                                  [](FsMemoryBackend&, AutostartProgram& program) {
                                      program.executable = "/opt/Kl\xE4ranlage/morlec";
                                      program.installed = false;
                                  },
                                  "no UTF-8"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

}  // namespace
