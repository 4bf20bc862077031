#include "platform/process/programfolder.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/process/programpath.h"

namespace {

struct FolderCase {
    const char* name;
    ProgramFolderInputs inputs;
    bool installed;
    std::string folder;
};

class ProgramFolderRule : public ::testing::TestWithParam<FolderCase> {};

TEST_P(ProgramFolderRule, ChoosesTheFolder) {
    const FolderCase& c = GetParam();
    const ProgramFolderChoice choice = ProgramFolderFor(c.inputs);
    EXPECT_EQ(choice.installed, c.installed);
    EXPECT_EQ(choice.folder, c.folder);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramFolderRule,
    ::testing::Values(
        FolderCase{"InstalledUsesXdgConfigHome",
                   {"/usr/bin/morlec", "/usr/bin", "/home/op/cfg", "/home/op"},
                   true,
                   "/home/op/cfg/morlec"},
        FolderCase{"InstalledWithoutXdgUsesHomeConfig",
                   {"/usr/bin/morlec", "/usr/bin", "", "/home/op"},
                   true,
                   "/home/op/.config/morlec"},
        // The XDG base directories ignore a relative path in the variable.
        FolderCase{"RelativeXdgConfigHomeIsIgnored",
                   {"/usr/bin/morlec", "/usr/bin", "cfg", "/home/op/"},
                   true,
                   "/home/op/.config/morlec"},
        FolderCase{"TrailingSlashesDoNotCount",
                   {"/usr/bin/morlec", "/usr/bin/", "/home/op/cfg//", "/home/op"},
                   true,
                   "/home/op/cfg/morlec"},
        FolderCase{"InstalledWithoutAnyHomeHasNoFolder",
                   {"/usr/bin/morlec", "/usr/bin", "", ""},
                   true,
                   ""},
        FolderCase{"CopyInItsOwnFolderKeepsFilesBesideItself",
                   {"/opt/station/morlec", "/usr/bin", "/home/op/cfg", "/home/op"},
                   false,
                   "/opt/station"},
        FolderCase{"BuildTreeIsACopy",
                   {"/work/build/bin/morlec", "/usr/local/bin", "", "/root"},
                   false,
                   "/work/build/bin"},
        // Only the bin folder itself is the install's: a folder below or beside it is not.
        FolderCase{"FolderBelowTheBinFolderIsACopy",
                   {"/usr/bin/station/morlec", "/usr/bin", "", "/home/op"},
                   false,
                   "/usr/bin/station"},
        FolderCase{"FolderNamedLikeTheBinFolderIsACopy",
                   {"/usr/bin2/morlec", "/usr/bin", "", "/home/op"},
                   false,
                   "/usr/bin2"},
        FolderCase{"RenamedInstalledProgramIsInstalled",
                   {"/usr/bin/morlec-test", "/usr/bin", "", "/home/op"},
                   true,
                   "/home/op/.config/morlec"},
        FolderCase{"NoInstallFolderKnownMeansACopy",
                   {"/usr/bin/morlec", "", "", "/home/op"},
                   false,
                   "/usr/bin"},
        FolderCase{"ProgramInTheRootFolder", {"/morlec", "/usr/bin", "", "/home/op"}, false, "/"}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

TEST(ProgramConfigHome, FollowsTheEnvironment) {
    const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
    const std::string xdg = savedXdg ? savedXdg : "";
    setenv("XDG_CONFIG_HOME", "/tmp/morlec-cfg-test", 1);
    EXPECT_EQ(PlatformConfigHome(), "/tmp/morlec-cfg-test");
    setenv("XDG_CONFIG_HOME", "relative", 1);
    const char* home = std::getenv("HOME");
    if (home && *home) EXPECT_EQ(PlatformConfigHome(), ProgramConfigHomeFor("", home));
    if (savedXdg) {
        setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
}

// A test binary in the build tree is a copy in a folder of its own: its files sit beside it.
TEST(ProgramPath, CopyKeepsItsFilesBesideItself) {
    PlatformSetProgramPathForTest("");
    EXPECT_EQ(PlatformProgramPath(), PlatformExecutablePath());
    const std::string exe = PlatformExecutablePath();
    EXPECT_EQ(PlatformProgramFolderInUse(), exe.substr(0, exe.rfind('/')));
    EXPECT_FALSE(PlatformProgramFolder().installed);
    std::string error;
    EXPECT_TRUE(PlatformMakeProgramFolder(&error)) << error;
}

TEST(ProgramPath, TestsPutTheProgramWhereTheyLike) {
    PlatformSetProgramPathForTest("/tmp/station one/morlec");
    EXPECT_EQ(PlatformProgramPath(), "/tmp/station one/morlec");
    EXPECT_EQ(PlatformProgramFolderInUse(), "/tmp/station one");
    PlatformSetProgramPathForTest("");
}

}  // namespace
