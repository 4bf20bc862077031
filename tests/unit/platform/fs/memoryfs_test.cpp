// What only the in-memory files have: their path rules, the injected time, the helpers of a
// test, and folder locks that keep threads apart.

#include "platform/fs/memoryfs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs/fs.h"

namespace {

TEST(FsMemory, PathsNameTheSameEntryHoweverTheyAreSpelt) {
    FsMemoryBackend files;
    ASSERT_EQ(files.MakeFolder("/a"), 0);
    ASSERT_EQ(files.MakeFolder("/a/b"), 0);
    ASSERT_EQ(files.WriteFile("/a//b/./c.cfg", "content"), 0);
    EXPECT_EQ(files.ReadFile("/a/b/c.cfg"), "content");
    EXPECT_EQ(files.ReadFile("/a/x/../b/c.cfg/"), "content");
    // A relative path lies in the working folder, which always exists.
    ASSERT_EQ(files.WriteFile("here.cfg", "relative"), 0);
    EXPECT_EQ(files.ReadFile("./here.cfg"), "relative");
    EXPECT_EQ(files.ReadFile("/here.cfg"), std::nullopt);
    std::vector<std::string> names;
    ASSERT_EQ(files.ListFolder(".", names), 0);
    EXPECT_EQ(names, std::vector<std::string>{"here.cfg"});
    EXPECT_EQ(files.WriteFile("/missing/x", "x"), ENOENT);
    EXPECT_EQ(files.WriteFile("/a", "x"), EISDIR);
    EXPECT_EQ(files.ReadFile("/a"), std::nullopt);
    EXPECT_EQ(files.Remove("/"), EBUSY);
    EXPECT_EQ(files.Rename("/a", "/z"), ENOTSUP);
}

TEST(FsMemory, TimesComeFromTheInjectedClock) {
    FsMemoryBackend files;
    files.SetNow({1700000000, 42});
    ASSERT_EQ(files.WriteFile("/new.cfg", "x"), 0);
    FsStatus status;
    ASSERT_EQ(files.Stat("/new.cfg", status), 0);
    EXPECT_EQ(status.modified.tv_sec, 1700000000);
    EXPECT_EQ(status.modified.tv_nsec, 42);
    EXPECT_EQ(status.mode, 0644u);

    ASSERT_EQ(files.SetTimes("/new.cfg", {1, 0}, {1600000000, 0}), 0);
    ASSERT_EQ(files.Stat("/new.cfg", status), 0);
    EXPECT_EQ(status.modified.tv_sec, 1600000000);
    EXPECT_EQ(files.SetTimes("/missing", {1, 0}, {1, 0}), ENOENT);

    // A write renews the time, as it does on disk.
    files.SetNow({1800000000, 0});
    std::unique_ptr<IFsWriter> file;
    ASSERT_EQ(files.CreateNew("/written.cfg", file), 0);
    files.SetNow({1900000000, 0});
    ASSERT_EQ(file->Write("x"), 0);
    ASSERT_EQ(file->Close(), 0);
    EXPECT_EQ(file->Write("y"), EBADF);
    ASSERT_EQ(files.Stat("/written.cfg", status), 0);
    EXPECT_EQ(status.modified.tv_sec, 1900000000);
}

// Every thread adds one to a number kept in a file, many times, each time reading and
// replacing the file under the folder's lock: only when the lock keeps the threads apart is
// no addition lost.
TEST(FsMemory, FolderLockKeepsThreadsApart) {
    FsMemoryBackend files;
    ASSERT_EQ(files.MakeFolder("/count"), 0);
    ASSERT_EQ(files.WriteFile("/count/n", "0"), 0);
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&files] {
            for (int i = 0; i < kRounds; ++i) {
                std::unique_ptr<IFsLock> lock;
                if (FsLockFolder(files, "/count", lock) != 0 || lock == nullptr) return;
                const int n = std::stoi(files.ReadFile("/count/n").value_or("-1"));
                files.WriteFile("/count/n", std::to_string(n + 1));
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(files.ReadFile("/count/n"), std::to_string(kThreads * kRounds));
}

}  // namespace
