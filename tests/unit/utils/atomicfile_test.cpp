/*
 * Checks that a file is replaced as a whole or not at all. CUtilsAtomicFile collects the new
 * content in a temporary file beside the target, and Commit puts it in the target's place;
 * UtilsReplaceFile does both in one call. The tests look at the target afterwards and count the
 * folder's entries, so that a temporary left behind shows up. Failures are provoked with folders,
 * missing paths, link loops and a file size limit. The last test repeats the main cases on
 * in-memory files.
 */
#include "lib/utils/atomicfile.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "lib/utils/utils.h"
#include "platform/fs/fs.h"
#include "platform/fs/fsbackend.h"
#include "platform/fs/memoryfs.h"
#include "tests/support/tempfolder.h"
#include "tests/support/systemfiles.h"

namespace {

// Each test gets a folder of its own, so entry counts are not disturbed by other tests.
class UtilsAtomicFileTest : public ::testing::Test {
protected:
    // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky.
    // If stat fails, the zeroed struct gives mode 0 besides the failed expectation.
    mode_t Mode(const std::string& path) const {
        struct stat status {};
        EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
        return status.st_mode & 07777;
    }

    TempFolder folder;
};

TEST_F(UtilsAtomicFileTest, ReplacesTheWholeContent) {
    struct Case {
        const char* what;
        std::optional<std::string> old;
        std::string content;
    };
    // The long old file would show a tail left behind: 100000 bytes must shrink to the 5 of
    // "short". The length 7 in the last case keeps the zero byte and what follows it.
    const Case cases[] = {
        {"new file", std::nullopt, "[Settings]\r\nProject=a.mcp\r\n"},
        {"longer old file", std::string(100000, 'o'), "short"},
        {"empty content", "old", ""},
        {"zero bytes and line ends", "old", std::string("a\0b\r\nc\n", 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.File("file.cfg");
        // The cases share one file name, so the result of the case before has to go first.
        // Removing a file that is not there is no error.
        std::filesystem::remove(path);
        if (c.old) folder.Write("file.cfg", *c.old);
        ASSERT_TRUE(UtilsReplaceFile(TestSystemFiles(), path, c.content));
        EXPECT_EQ(ReadWholeFile(path), c.content);
        EXPECT_EQ(folder.EntryCount(), 1u);  // no temporary file left behind
    }
}

TEST_F(UtilsAtomicFileTest, KeepsTheModeOfTheReplacedFile) {
    const std::string kept = folder.Write("kept.cfg", "old");
    // chmod is not subject to the umask, so the old file has exactly 0640. Under a umask of 022 a
    // new file would get 0644, which tells a kept mode from a default one.
    ASSERT_EQ(::chmod(kept.c_str(), 0640), 0);
    ASSERT_TRUE(UtilsReplaceFile(TestSystemFiles(), kept, "new"));
    EXPECT_EQ(Mode(kept), 0640u);

    // A new file gets what the umask leaves of 0666.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const std::string created = folder.File("new.cfg");
    ASSERT_TRUE(UtilsReplaceFile(TestSystemFiles(), created, "new"));
    // With a umask of 022 this expects 0644.
    EXPECT_EQ(Mode(created), 0666u & ~mask);
}

TEST_F(UtilsAtomicFileTest, SetModeAndTimesReachTheNewFile) {
    const std::string path = folder.Write("copy.cfg", "old");
    const timespec accessed{1000000000, 123456789};
    const timespec modified{1200000000, 987654321};
    CUtilsAtomicFile file(TestSystemFiles(), path);
    ASSERT_TRUE(file.SetMode(0600));
    // The times are given before the content is written, and writing moves the modification time.
    // They can only hold at the end if they are applied after the last write.
    file.SetTimes(accessed, modified);
    ASSERT_TRUE(file.Write("new"));
    ASSERT_TRUE(file.Commit());

    struct stat status {};
    // The status is taken before the content is read, because reading may move the access time,
    // above all when it is older than the modification time, as here.
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(status.st_mtim.tv_sec, modified.tv_sec);
    EXPECT_EQ(status.st_mtim.tv_nsec, modified.tv_nsec);
    EXPECT_EQ(status.st_atim.tv_sec, accessed.tv_sec);
    EXPECT_EQ(ReadWholeFile(path), "new");
}

TEST_F(UtilsAtomicFileTest, FailureLeavesTheOldFileWhole) {
    const std::string kept = folder.Write("kept.cfg", "the last good file");
    std::filesystem::create_directory(folder.File("folder"));
    folder.Write("folder/inside", "x");
    struct Case {
        const char* what;
        std::function<bool()> replace;  // true when it reports the file replaced
    };
    const Case cases[] = {
        {"never committed",
         [&] {
             CUtilsAtomicFile file(TestSystemFiles(), kept);
             // The writer leaves scope without Commit; its temporary file must go with it, which
             // the entry count below checks.
             EXPECT_TRUE(file.Write("half of the new"));
             return false;
         }},
        {"target is a folder",
         [&] { return UtilsReplaceFile(TestSystemFiles(), folder.File("folder"), "new"); }},
        {"missing folder",
         [&] {
             CUtilsAtomicFile file(TestSystemFiles(), folder.File("nowhere/kept.cfg"));
             EXPECT_FALSE(file.Ok());
             // Commit is called only when Write has answered false, so this also tries a commit
             // after a failed write. Both must refuse.
             return file.Write("new") || file.Commit();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.replace());
        EXPECT_EQ(ReadWholeFile(kept), "the last good file");
        EXPECT_EQ(ReadWholeFile(folder.File("folder/inside")), "x");
        // The two entries are kept.cfg and the folder; the file inside the folder is not counted.
        EXPECT_EQ(folder.EntryCount(), 2u);  // no temporary file left behind
    }
}

// Runs in a child process: the file size limit stands in for a full disk, so the writes
// fail half way.
[[noreturn]] void ReplaceWithSmallFileLimit(const std::string& path) {
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with EFBIG, which the writer can report.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {};
    // The new content of 200000 bytes passes the limit of 65536. The hard limit is lowered too,
    // which an unprivileged process cannot undo, so this must not run in the test process itself.
    limit.rlim_cur = limit.rlim_max = 65536;
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string reason;
    const bool replaced =
        UtilsReplaceFile(TestSystemFiles(), path, std::string(200000, 'n'), &reason);
    // The exit code is all the parent sees, so it stands for both conditions: the replacement was
    // refused, and for the expected reason.
    std::exit(!replaced && reason == std::generic_category().message(EFBIG) ? 0 : 1);
}

TEST_F(UtilsAtomicFileTest, WriteErrorLeavesTheOldFileWhole) {
    const std::string kept = folder.Write("kept.cfg", "old");
    EXPECT_EXIT(ReplaceWithSmallFileLimit(kept), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadWholeFile(kept), "old");
    EXPECT_EQ(folder.EntryCount(), 1u);
}

TEST_F(UtilsAtomicFileTest, WritersOfOneTargetKeepApart) {
    const std::string path = folder.File("shared.cfg");
    CUtilsAtomicFile first(TestSystemFiles(), path);
    // Both writers have the same process id and target, so their temporary names must differ in
    // the count. Each commit replaces the whole target, and the later one wins.
    CUtilsAtomicFile second(TestSystemFiles(), path);
    ASSERT_TRUE(first.Write("first"));
    ASSERT_TRUE(second.Write("second"));
    EXPECT_EQ(folder.EntryCount(), 2u);  // two temporary files, no target yet
    ASSERT_TRUE(second.Commit());
    EXPECT_EQ(ReadWholeFile(path), "second");
    ASSERT_TRUE(first.Commit());
    EXPECT_EQ(ReadWholeFile(path), "first");
    EXPECT_EQ(folder.EntryCount(), 1u);
}

// The id of a process that has ended and been reaped, so it runs no more.
pid_t EndedProcess() {
    const pid_t child = ::fork();
    // _exit skips the exit handlers and the flushing of buffers that the child inherited from the
    // test program.
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST_F(UtilsAtomicFileTest, NextWriteRemovesOnlyTemporariesOfEndedWriters) {
    const std::string ended = std::to_string(EndedProcess());
    const std::string own = std::to_string(::getpid());
    // The parent of the test runs as long as the test does.
    const std::string running = std::to_string(::getppid());
    struct Case {
        const char* what;
        std::string name;
        bool removed;
    };
    // A temporary is named after its target, the writer's process id and a count, then ".tmp". It
    // goes only if all parts fit this target and the process has ended. "0" and "12a" do not pass
    // as ids of ended writers, so those files stay.
    const std::vector<Case> cases = {
        {"ended writer", "data.cfg." + ended + ".7.tmp", true},
        {"ended writer, large count", "data.cfg." + ended + ".123456789.tmp", true},
        {"running writer", "data.cfg." + running + ".7.tmp", false},
        {"this process", "data.cfg." + own + ".999999.tmp", false},
        {"another target", "other.cfg." + ended + ".7.tmp", false},
        {"a target whose name extends this one", "data.cfg.x." + ended + ".7.tmp", false},
        {"no count", "data.cfg." + ended + ".tmp", false},
        {"other ending", "data.cfg." + ended + ".7.tmp.bak", false},
        {"process id 0", "data.cfg.0.7.tmp", false},
        {"not a number", "data.cfg.12a.7.tmp", false},
    };
    for (const Case& c : cases) folder.Write(c.name, "left behind");
    // One replacement of data.cfg does the clean-up for all cases, so they must all be in place
    // before it.
    ASSERT_TRUE(UtilsReplaceFile(TestSystemFiles(), folder.File("data.cfg"), "new"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(std::filesystem::exists(folder.File(c.name)), !c.removed);
    }
    EXPECT_EQ(ReadWholeFile(folder.File("data.cfg")), "new");
}

TEST_F(UtilsAtomicFileTest, SymbolicLinksAreWrittenThrough) {
    std::filesystem::create_directory(folder.File("real"));
    struct Case {
        const char* what;
        std::string link;        // the link's name
        std::string target;      // the file that must receive the content
        std::string linkTo;      // the link's text
        std::string secondLink;  // when set, link -> secondLink -> target
        bool targetExists = true;
    };
    const std::vector<Case> cases = {
        {"absolute link", "abs.cfg", folder.File("real/abs.cfg"), folder.File("real/abs.cfg"), ""},
        {"relative link", "rel.cfg", folder.File("real/rel.cfg"), "real/rel.cfg", ""},
        {"chain of links", "chain.cfg", folder.File("real/chain.cfg"), "middle.cfg",
         "real/chain.cfg"},
        {"link to a file not made yet", "new.cfg", folder.File("real/new.cfg"), "real/new.cfg", "",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A relative link text counts from the folder that holds the link, so "real/rel.cfg" leads
        // into this test's folder.
        ASSERT_EQ(::symlink(c.linkTo.c_str(), folder.File(c.link).c_str()), 0);
        // For the chain, linkTo is itself a link in the folder: chain.cfg leads to middle.cfg, and
        // that to real/chain.cfg.
        if (!c.secondLink.empty()) {
            ASSERT_EQ(::symlink(c.secondLink.c_str(), folder.File(c.linkTo).c_str()), 0);
        }
        if (c.targetExists) WriteWholeFile(c.target, "old");
        ASSERT_TRUE(UtilsReplaceFile(TestSystemFiles(), folder.File(c.link), "new"));
        // Renaming a temporary onto the link's own name would turn the link into a plain file and
        // leave the target old; the two checks together rule that out.
        EXPECT_TRUE(std::filesystem::is_symlink(folder.File(c.link)));
        EXPECT_EQ(ReadWholeFile(c.target), "new");
    }

    // A loop of links has no file to write to; it stays as it was.
    ASSERT_EQ(::symlink("loop2.cfg", folder.File("loop1.cfg").c_str()), 0);
    ASSERT_EQ(::symlink("loop1.cfg", folder.File("loop2.cfg").c_str()), 0);
    std::string reason;
    EXPECT_FALSE(UtilsReplaceFile(TestSystemFiles(), folder.File("loop1.cfg"), "new", &reason));
    EXPECT_EQ(reason, std::generic_category().message(ELOOP));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.File("loop1.cfg")));
}

TEST_F(UtilsAtomicFileTest, FailureTellsTheReason) {
    std::string reason;
    EXPECT_FALSE(
        UtilsReplaceFile(TestSystemFiles(), folder.File("nowhere/kept.cfg"), "new", &reason));
    EXPECT_EQ(reason, std::generic_category().message(ENOENT));
    std::filesystem::create_directory(folder.File("folder"));
    // The same string is passed again, so the reason of this failure must replace the ENOENT from
    // the one before.
    EXPECT_FALSE(UtilsReplaceFile(TestSystemFiles(), folder.File("folder"), "new", &reason));
    EXPECT_EQ(reason, std::generic_category().message(EISDIR));
    CUtilsAtomicFile good(TestSystemFiles(), folder.File("good.cfg"));
    EXPECT_EQ(good.Reason(), "");
}

// The writer and the copy on the in-memory files, which tests and fuzzers install: the same
// replacement, clean-up and reasons as on disk.
TEST(UtilsAtomicFileInMemory, ReplacesCopiesAndCleansUpAsOnDisk) {
    FsMemoryBackend memory;
    ASSERT_EQ(memory.MakeFolder("/data"), 0);
    // Sorted, so that the comparisons do not depend on the order in which the folder is listed.
    const auto names = [&] {
        std::vector<std::string> found;
        EXPECT_EQ(memory.ListFolder("/data", found), 0);
        std::sort(found.begin(), found.end());
        return found;
    };
    // The files are in memory, but the process id in the name is that of a real process that has
    // ended.
    ASSERT_EQ(memory.WriteFile("/data/data.cfg." + std::to_string(EndedProcess()) + ".7.tmp",
                               "left behind"),
              0);
    ASSERT_EQ(memory.WriteFile("/data/data.cfg", "old"), 0);
    ASSERT_TRUE(UtilsReplaceFile(memory, "/data/data.cfg", "new"));
    EXPECT_EQ(memory.ReadFile("/data/data.cfg"), "new");
    EXPECT_EQ(names(), std::vector<std::string>{"data.cfg"});

    {
        // Dropped without Commit: the old content must stay and the temporary vanish, as on disk.
        CUtilsAtomicFile never(memory, "/data/data.cfg");
        EXPECT_TRUE(never.Write("half of the new"));
    }
    EXPECT_EQ(memory.ReadFile("/data/data.cfg"), "new");
    EXPECT_EQ(names(), std::vector<std::string>{"data.cfg"});

    std::string reason;
    EXPECT_FALSE(UtilsReplaceFile(memory, "/nowhere/data.cfg", "new", &reason));
    EXPECT_EQ(reason, std::generic_category().message(ENOENT));
    ASSERT_EQ(memory.MakeFolder("/data/folder"), 0);
    EXPECT_FALSE(UtilsReplaceFile(memory, "/data/folder", "new", &reason));
    EXPECT_EQ(reason, std::generic_category().message(EISDIR));

    // Times far in the past cannot be mistaken for the moment of copying, so finding them on the
    // copy shows that they were carried over.
    ASSERT_EQ(memory.SetTimes("/data/data.cfg", {1000000000, 1}, {1200000000, 2}), 0);
    ASSERT_TRUE(UtilsCopyFile(memory, "/data/data.cfg", "/data/copy.cfg"));
    EXPECT_EQ(memory.ReadFile("/data/copy.cfg"), "new");
    FsStatus status;
    ASSERT_EQ(FsStat(memory, "/data/copy.cfg", status), 0);
    EXPECT_EQ(status.modified.tv_sec, 1200000000);
    EXPECT_EQ(status.modified.tv_nsec, 2);
    EXPECT_TRUE(UtilsFileExists(memory, "/data/*.cfg"));
    // The pattern matches only the folder, and a folder does not count as an existing file.
    EXPECT_FALSE(UtilsFileExists(memory, "/data/fold*"));
    EXPECT_EQ(names(), (std::vector<std::string>{"copy.cfg", "data.cfg", "folder"}));
}

}  // namespace
