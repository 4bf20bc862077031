/*
 * Checks UtilsFileExists and UtilsCopyFile against real files in a temporary folder. The first is
 * tried with plain names, wildcards and characters that a shell pattern would treat specially. The
 * copy tests compare data, times and mode after a success, and after a failure they look for an
 * untouched destination. Several of them count the folder's entries, which shows up a temporary
 * file left behind.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "lib/utils/utils.h"
#include "tests/support/tempfolder.h"
#include "tests/support/systemfiles.h"

namespace {

TEST(UtilsFileExists, FilesFoldersAndWildcards) {
    TempFolder folder;
    folder.Write("Anlage.MLX", "x");
    // With shell rules "[1]" would be a set and match "a1.txt"; here the brackets have to stand
    // for themselves.
    folder.Write("a[1].txt", "x");
    folder.Write(".hidden", "x");
    folder.Write("back\\slash", "x");
    std::filesystem::create_directory(folder.File("sub"));
    // The only entry that "*.dir" can match, so the false expected for that pattern shows that
    // folders do not count as files.
    std::filesystem::create_directory(folder.File("only.dir"));

    struct Case {
        const char* name;
        bool exists;
    };
    const Case cases[] = {
        {"Anlage.MLX", true},  {"anlage.mlx", false}, {"missing", false},      {"sub", false},
        {"*.MLX", true},       {"Anlage.??X", true},  {"*.dir", false},        {"*.none", false},
        {"a[1].txt", true},    {"a[1]*", true},       {"[A]nlage.MLX", false}, {".hid*", true},
        {"back\\slash", true}, {"back\\*", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UtilsFileExists(TestSystemFiles(), folder.File(c.name)), c.exists);
    }
    EXPECT_FALSE(UtilsFileExists(TestSystemFiles(), ""));
}

class UtilsCopyFileTest : public ::testing::Test {
protected:
    TempFolder folder;
};

TEST_F(UtilsCopyFileTest, CopiesDataTimesAndMode) {
    std::string data;
    // Steps of 7 run through all 256 byte values, as 7 and 256 share no factor, so zero bytes and
    // line breaks are among the data.
    for (int i = 0; i < 100000; ++i) data += static_cast<char>(i * 7);
    std::string source = folder.Write("source.cfg", data);
    ASSERT_EQ(chmod(source.c_str(), 0640), 0);
    // utimensat takes the access time first and the modification time second; they differ, so a
    // copy that swapped them would be noticed.
    const struct timespec times[2] = {{1600000000, 123456789}, {1500000000, 987654321}};
    ASSERT_EQ(utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
    std::string destination = folder.Write("copy.cfg", "an older, longer destination text");

    ASSERT_TRUE(UtilsCopyFile(TestSystemFiles(), source, destination));
    struct stat status {};
    ASSERT_EQ(stat(destination.c_str(), &status), 0);  // before reading renews the access time
    EXPECT_EQ(ReadWholeFile(destination), data);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(status.st_mtim.tv_sec, times[1].tv_sec);
    EXPECT_EQ(status.st_mtim.tv_nsec, times[1].tv_nsec);
    EXPECT_EQ(status.st_atim.tv_sec, times[0].tv_sec);
    EXPECT_EQ(folder.EntryCount(), 2u);
}

// Nothing to copy still counts as success and has to create the destination.
TEST_F(UtilsCopyFileTest, EmptySource) {
    std::string source = folder.Write("empty", "");
    ASSERT_TRUE(UtilsCopyFile(TestSystemFiles(), source, folder.File("copy")));
    EXPECT_EQ(ReadWholeFile(folder.File("copy")), "");
}

TEST_F(UtilsCopyFileTest, FailuresLeaveTheDestinationAlone) {
    std::string kept = folder.Write("kept.cfg", "the partner's last good copy");
    std::filesystem::create_directory(folder.File("folder"));
    std::string source = folder.Write("source.cfg", "new");
    struct Case {
        const char* what;
        std::string source;
        std::string destination;
    };
    // A folder serves as the unreadable source because reading it as a file fails whatever the
    // user's rights are.
    const Case cases[] = {
        {"missing source", folder.File("missing.cfg"), kept},
        {"unreadable source", folder.File("folder"), kept},
        {"missing destination folder", source, folder.File("nowhere/kept.cfg")},
        {"destination is a folder", source, folder.File("folder")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(UtilsCopyFile(TestSystemFiles(), c.source, c.destination));
        EXPECT_EQ(ReadWholeFile(kept), "the partner's last good copy");
        EXPECT_EQ(folder.EntryCount(), 3u);  // no temporary file left behind
    }
}

// Runs in a child process: the file size limit stands in for a full disk, so the copy's
// writes fail half way.
[[noreturn]] void CopyWithSmallFileLimit(const std::string& source,
                                         const std::string& destination) {
    // By default this signal ends the process. Ignored, it lets the write return an error, which
    // the copy then has to handle.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {};
    limit.rlim_cur = limit.rlim_max = 65536;
    setrlimit(RLIMIT_FSIZE, &limit);
    // The exit code is turned round: 0 means that the copy failed, which is what the test expects.
    std::exit(UtilsCopyFile(TestSystemFiles(), source, destination) ? 1 : 0);
}

TEST_F(UtilsCopyFileTest, WriteErrorKeepsTheDestination) {
    std::string source = folder.Write("big", std::string(200000, 'b'));
    std::string destination = folder.Write("kept", "old");
    // The child keeps the signal setting and the hard limit to itself; a lowered hard limit could
    // not be raised again without privileges.
    EXPECT_EXIT(CopyWithSmallFileLimit(source, destination), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadWholeFile(destination), "old");
    EXPECT_EQ(folder.EntryCount(), 2u);
}

}  // namespace
