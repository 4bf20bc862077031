/*
 * Checks the rule that decides where the program keeps its files, and the making of those folders.
 * A table runs ProgramFolderFor on given paths, so it depends on neither the environment nor the
 * disk; the other tests use the real environment, the path of the running executable and temporary
 * folders. A program lying directly in the install's bin folder gets per-user config and state
 * folders, while one lying elsewhere is a copy that uses its own folder. The XDG variable and the
 * program path are shared by the whole process, so a test that changes them puts them back.
 */
#include "platform/process/programfolder.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/process/programpath.h"
#include "tests/support/tempfolder.h"

namespace {

struct FolderCase {
    const char* name;
    // In the order of the rows: program path, the install's bin folder, config home, home folder,
    // state home. An empty string stands for a value that is not known or not set.
    ProgramFolderInputs inputs;
    bool installed;
    // Empty when an installed program has neither a config home nor a home folder to go by.
    std::string folder;
    // Checked where given: the store's folder.
    const char* stateFolder = nullptr;
};

class ProgramFolderRule : public ::testing::TestWithParam<FolderCase> {};

TEST_P(ProgramFolderRule, ChoosesTheFolder) {
    const FolderCase& c = GetParam();
    const ProgramFolderChoice choice = ProgramFolderFor(c.inputs);
    EXPECT_EQ(choice.installed, c.installed);
    EXPECT_EQ(choice.folder, c.folder);
    // A row that leaves this null says nothing about the state folder.
    if (c.stateFolder) EXPECT_EQ(choice.stateFolder, c.stateFolder);
}

// The bin folder must equal the program's whole folder once trailing slashes are dropped:
// /usr/bin/ matches /usr/bin/morlec, but /usr/bin2 and /usr/bin/station do not match /usr/bin. The
// file's own name plays no part, so morlec-test in /usr/bin gets the same folder as morlec.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramFolderRule,
    ::testing::Values(
        FolderCase{"InstalledUsesXdgConfigHome",
                   {"/usr/bin/morlec", "/usr/bin", "/home/op/cfg", "/home/op", ""},
                   true,
                   "/home/op/cfg/morlec"},
        FolderCase{"InstalledWithoutXdgUsesHomeConfig",
                   {"/usr/bin/morlec", "/usr/bin", "", "/home/op", ""},
                   true,
                   "/home/op/.config/morlec",
                   "/home/op/.local/state/morlec"},
        // Waiting pages and their history are state, not configuration.
        FolderCase{"InstalledKeepsItsStoreInXdgStateHome",
                   {"/usr/bin/morlec", "/usr/bin", "/home/op/cfg", "/home/op", "/home/op/st/"},
                   true,
                   "/home/op/cfg/morlec",
                   "/home/op/st/morlec"},
        FolderCase{"RelativeXdgStateHomeIsIgnored",
                   {"/usr/bin/morlec", "/usr/bin", "", "/home/op", "st"},
                   true,
                   "/home/op/.config/morlec",
                   "/home/op/.local/state/morlec"},
        // The XDG base directories ignore a relative path in the variable.
        FolderCase{"RelativeXdgConfigHomeIsIgnored",
                   {"/usr/bin/morlec", "/usr/bin", "cfg", "/home/op/", ""},
                   true,
                   "/home/op/.config/morlec"},
        FolderCase{"TrailingSlashesDoNotCount",
                   {"/usr/bin/morlec", "/usr/bin/", "/home/op/cfg//", "/home/op", ""},
                   true,
                   "/home/op/cfg/morlec"},
        FolderCase{"InstalledWithoutAnyHomeHasNoFolder",
                   {"/usr/bin/morlec", "/usr/bin", "", "", ""},
                   true,
                   ""},
        FolderCase{"CopyInItsOwnFolderKeepsFilesBesideItself",
                   {"/opt/station/morlec", "/usr/bin", "/home/op/cfg", "/home/op", "/home/op/st"},
                   false,
                   "/opt/station",
                   "/opt/station"},
        FolderCase{"BuildTreeIsACopy",
                   {"/work/build/bin/morlec", "/usr/local/bin", "", "/root", ""},
                   false,
                   "/work/build/bin"},
        // Only the bin folder itself is the install's: a folder below or beside it is not.
        FolderCase{"FolderBelowTheBinFolderIsACopy",
                   {"/usr/bin/station/morlec", "/usr/bin", "", "/home/op", ""},
                   false,
                   "/usr/bin/station"},
        FolderCase{"FolderNamedLikeTheBinFolderIsACopy",
                   {"/usr/bin2/morlec", "/usr/bin", "", "/home/op", ""},
                   false,
                   "/usr/bin2"},
        FolderCase{"RenamedInstalledProgramIsInstalled",
                   {"/usr/bin/morlec-test", "/usr/bin", "", "/home/op", ""},
                   true,
                   "/home/op/.config/morlec"},
        FolderCase{"NoInstallFolderKnownMeansACopy",
                   {"/usr/bin/morlec", "", "", "/home/op", ""},
                   false,
                   "/usr/bin"},
        FolderCase{
            "ProgramInTheRootFolder", {"/morlec", "/usr/bin", "", "/home/op", ""}, false, "/"}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

TEST(ProgramConfigHome, FollowsTheEnvironment) {
    const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
    // Copied before the first setenv, since a pointer from getenv may no longer hold the old value
    // once the variable is changed.
    const std::string xdg = savedXdg ? savedXdg : "";
    setenv("XDG_CONFIG_HOME", "/tmp/morlec-cfg-test", 1);
    EXPECT_EQ(PlatformConfigHome(), "/tmp/morlec-cfg-test");
    setenv("XDG_CONFIG_HOME", "relative", 1);
    const char* home = std::getenv("HOME");
    if (home && *home) {
        // A relative value must give the same folder as no value at all, which is passed here as
        // the empty first argument.
        EXPECT_EQ(PlatformConfigHome(), ProgramConfigHomeFor("", home));
    }
    // A variable that was not set is removed again rather than left empty, so later tests find the
    // environment as it was.
    if (savedXdg) {
        setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
}

// A test binary in the build tree is a copy in a folder of its own: its files sit beside it.
TEST(ProgramPath, CopyKeepsItsFilesBesideItself) {
    // An empty path takes back a path set by a test, so the program is the running executable
    // again.
    PlatformSetProgramPathForTest("");
    EXPECT_EQ(PlatformProgramPath(), PlatformExecutablePath());
    const std::string exe = PlatformExecutablePath();
    EXPECT_EQ(PlatformProgramFolderInUse(), exe.substr(0, exe.rfind('/')));
    EXPECT_FALSE(PlatformProgramFolder().installed);
    std::string error;
    EXPECT_TRUE(PlatformMakeProgramFolder(&error)) << error;
}

TEST(ProgramFolderMake, MakesTheMissingLevelsForTheUserAlone) {
    TempFolder home("morlec-home");
    ASSERT_TRUE(home.Valid());
    // Two levels are missing above the config folder and one above the state folder, so making
    // only the last level would fail.
    const ProgramFolderChoice choice{true, home.File("cfg/sub/morlec"), home.File("state/morlec")};
    std::string error;
    ASSERT_TRUE(ProgramFolderMake(choice, &error)) << error;
    for (const std::string& level : {home.File("cfg"), home.File("cfg/sub"), choice.folder,
                                     home.File("state"), choice.stateFolder}) {
        struct stat status {};
        ASSERT_EQ(::stat(level.c_str(), &status), 0) << level;
        EXPECT_TRUE(S_ISDIR(status.st_mode)) << level;
        // 077 covers the bits of group and others: mode 0700 passes, while 0755 leaves 055 and
        // fails. The levels made on the way are held to this as well as the last ones.
        EXPECT_EQ(status.st_mode & 077, 0u) << level;
    }
    // A second start finds the folder there.
    EXPECT_TRUE(ProgramFolderMake(choice, &error)) << error;
}

TEST(ProgramFolderMake, FileInTheWayOrNoFolderIsAnError) {
    TempFolder home("morlec-home");
    ASSERT_TRUE(home.Valid());
    // This plain file stands in the way twice: first as the config folder itself, then as the
    // parent of the state folder. Both errors must name it.
    home.Write("morlec", "a file");
    std::string error;
    EXPECT_FALSE(ProgramFolderMake({true, home.File("morlec"), home.File("state")}, &error));
    EXPECT_NE(error.find(home.File("morlec")), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE(ProgramFolderMake({true, home.File("cfg"), home.File("morlec/state")}, &error));
    EXPECT_NE(error.find(home.File("morlec")), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE(ProgramFolderMake({true, "", home.File("state")}, &error));
    EXPECT_NE(error.find("HOME"), std::string::npos) << error;
    // A copy's own folder is not made: it is where the program lies.
    EXPECT_TRUE(ProgramFolderMake({false, home.File("elsewhere"), home.File("elsewhere")}, &error));
    // The two entries are the file morlec and the folder cfg, which the second call made before
    // its state folder failed. The first and third calls therefore left no state folder behind,
    // and the call for a copy made nothing.
    EXPECT_EQ(home.EntryCount(), 2u);
}

TEST(ProgramPath, TestsPutTheProgramWhereTheyLike) {
    PlatformSetProgramPathForTest("/tmp/station one/morlec");
    EXPECT_EQ(PlatformProgramPath(), "/tmp/station one/morlec");
    EXPECT_EQ(PlatformProgramFolderInUse(), "/tmp/station one");
    // The path set above holds for the whole process and would otherwise move the program folder
    // of later tests.
    PlatformSetProgramPathForTest("");
}

}  // namespace
