// The cases every backend must answer alike: the system's files in a temporary folder and the
// in-memory files, so that code tested on one behaves the same on the other.

#include "platform/fs/fs.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs/fsbackend.h"
#include "platform/fs/memoryfs.h"
#include "platform/fs/posixfs.h"
#include "tests/support/tempfolder.h"

namespace {

// Chooses the files a run works on. Each TEST_P below runs once for each value.
enum class Backend { kSystem, kMemory };

// GoogleTest appends this to the test's name, so a failure shows which backend gave the different
// answer. Only letters, digits and underscores are allowed in it.
std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::kSystem ? "System" : "Memory";
}

class FsTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        if (GetParam() == Backend::kSystem) {
            ASSERT_TRUE(m_folder.Valid());
            m_root = m_folder.Path();
        } else {
            m_root = "/files";
            // The in-memory files start without this folder, and creating a file in a missing
            // folder fails with ENOENT.
            ASSERT_EQ(FsMakeFolder(Files(), m_root), 0);
        }
    }

    std::string Path(const std::string& name) const { return m_root + "/" + name; }

    // Makes the file with these bytes through the seam.
    void Make(const std::string& name, const std::string& bytes) {
        std::unique_ptr<IFsWriter> file;
        // A failed ASSERT leaves only this helper. The test is marked as failed but carries on
        // after the call.
        ASSERT_EQ(FsCreateNew(Files(), Path(name), file), 0) << name;
        ASSERT_EQ(file->Write(bytes), 0);
        ASSERT_EQ(file->Close(), 0);
    }

    // The whole content read through the seam; nothing when it cannot be read.
    std::optional<std::string> Content(const std::string& name) {
        std::unique_ptr<IFsReader> file;
        // A file that cannot be opened gives nullopt, while an empty one gives an empty string, so
        // the two stay distinguishable.
        if (FsOpenRead(Files(), Path(name), file) != 0) return std::nullopt;
        return Drain(*file);
    }

    // Reads from the current position to the end. A successful read of 0 bytes means the end; 11
    // bytes of content take at least two reads that bring data and one more that brings none.
    static std::optional<std::string> Drain(IFsReader& file) {
        std::string content;
        char buffer[7];  // small, so that a read ends inside the content
        for (;;) {
            size_t got = 0;
            if (file.Read(buffer, sizeof buffer, got) != 0) return std::nullopt;
            if (got == 0) return content;
            // Appended by length, so zero bytes in the content survive.
            content.append(buffer, got);
        }
    }

    std::vector<std::string> Names(const std::string& folder = "") {
        std::vector<std::string> names;
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        // The names are sorted afterwards, since a folder's listing has no fixed order.
        EXPECT_EQ(FsListFolder(Files(), folder.empty() ? m_root : Path(folder), names), 0);
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder m_folder{"fs-test"};
    FsMemoryBackend m_memory;
    CPosixFs m_system;
    // The files under test: the system's or the in-memory ones.
    IFsBackend& Files() {
        // The two backends are different classes, so one side needs the cast to the common base
        // before the conditional can yield a reference to either.
        return GetParam() == Backend::kSystem ? static_cast<IFsBackend&>(m_system) : m_memory;
    }
    std::string m_root;
};

TEST_P(FsTest, WrittenFileReadsBackWithItsStatus) {
    std::unique_ptr<IFsWriter> file;
    ASSERT_EQ(FsCreateNew(Files(), Path("a.cfg"), file), 0);
    // The length is given because the text holds a zero byte and would otherwise end there: 4
    // letters, 2 line-end bytes, the zero and 4 letters make 11.
    ASSERT_EQ(file->Write(std::string("line\r\n\0zero", 11)), 0);
    ASSERT_EQ(file->Write(""), 0);
    // 0100640 is the regular-file type bit together with 0640. The status below has to show 0640
    // alone.
    ASSERT_EQ(file->SetMode(0100640), 0);  // only the permission bits count
    const std::timespec accessed{1000000000, 5};
    const std::timespec modified{1200000000, 987654321};
    // Set after the last write, since a write renews the modification time.
    ASSERT_EQ(file->SetTimes(accessed, modified), 0);
    ASSERT_EQ(file->Sync(), 0);
    ASSERT_EQ(file->Close(), 0);

    FsStatus status;
    ASSERT_EQ(FsStat(Files(), Path("a.cfg"), status), 0);  // before a read renews the access time
    EXPECT_EQ(status.kind, FsKind::kRegular);
    EXPECT_EQ(status.size, 11u);
    EXPECT_EQ(status.mode, 0640u);
    EXPECT_EQ(status.modified.tv_sec, modified.tv_sec);
    EXPECT_EQ(status.modified.tv_nsec, modified.tv_nsec);
    // The access time is compared in whole seconds only, the modification time above to the
    // nanosecond.
    EXPECT_EQ(status.accessed.tv_sec, accessed.tv_sec);
    EXPECT_EQ(Content("a.cfg"), std::string("line\r\n\0zero", 11));

    ASSERT_EQ(FsStat(Files(), m_root, status), 0);
    EXPECT_EQ(status.kind, FsKind::kFolder);
    // The variable still holds the closed writer from above. A failed create has to clear it, so a
    // caller cannot go on with the earlier file by mistake.
    EXPECT_EQ(FsCreateNew(Files(), Path("a.cfg"), file), EEXIST);
    EXPECT_EQ(file, nullptr);
}

TEST_P(FsTest, RenameReplacesTheTargetAndOpenFilesKeepTheirContent) {
    Make("new.cfg", "new");
    Make("old.cfg", "old");
    FsStatus before;
    ASSERT_EQ(FsStat(Files(), Path("old.cfg"), before), 0);
    std::unique_ptr<IFsReader> open;
    // Opened before the rename, so this reader belongs to the file that is about to lose its name.
    ASSERT_EQ(FsOpenRead(Files(), Path("old.cfg"), open), 0);

    ASSERT_EQ(FsRename(Files(), Path("new.cfg"), Path("old.cfg")), 0);
    EXPECT_EQ(Content("old.cfg"), "new");
    EXPECT_EQ(Names(), std::vector<std::string>{"old.cfg"});
    FsStatus after;
    ASSERT_EQ(FsStat(Files(), Path("old.cfg"), after), 0);
    // The name now leads to another file. Equal inodes would mean that the old file had been
    // overwritten in place, and open readers would see that.
    EXPECT_NE(after.inode, before.inode);
    // What was open reads on as it was, as a reader of a replaced profile does.
    EXPECT_EQ(Drain(*open), "old");
    // The names are kept in the folder, so after a rename it is the folder that has to be synced.
    ASSERT_EQ(FsSyncFolder(Files(), m_root), 0);
}

TEST_P(FsTest, ErrorsAreTheSystemsNumbers) {
    Make("file", "x");
    ASSERT_EQ(FsMakeFolder(Files(), Path("folder")), 0);
    Make("folder/inside", "y");
    ASSERT_EQ(FsMakeFolder(Files(), Path("empty")), 0);
    std::unique_ptr<IFsReader> reader;
    std::unique_ptr<IFsWriter> writer;
    std::unique_ptr<IFsLock> lock;
    std::vector<std::string> names;
    std::string text;
    FsStatus status;
    struct Case {
        const char* what;
        std::function<int()> call;
        int error;
    };
    // The lambdas fill the variables above by reference. Each call is expected to fail, so none
    // changes the files, and a row can be added or moved without affecting the others.
    const Case cases[] = {
        {"open a missing file", [&] { return FsOpenRead(Files(), Path("missing"), reader); },
         ENOENT},
        {"status through a file", [&] { return FsStat(Files(), Path("file/x"), status); }, ENOTDIR},
        {"status of a missing file", [&] { return FsStatLink(Files(), Path("missing"), status); },
         ENOENT},
        {"create in a missing folder",
         [&] { return FsCreateNew(Files(), Path("nowhere/x"), writer); }, ENOENT},
        {"create over a folder", [&] { return FsCreateNew(Files(), Path("folder"), writer); },
         EEXIST},
        {"rename a file over a folder",
         [&] { return FsRename(Files(), Path("file"), Path("folder")); }, EISDIR},
        {"rename a missing file", [&] { return FsRename(Files(), Path("missing"), Path("x")); },
         ENOENT},
        {"rename into a missing folder",
         [&] { return FsRename(Files(), Path("file"), Path("nowhere/x")); }, ENOENT},
        {"remove a missing file", [&] { return FsRemove(Files(), Path("missing")); }, ENOENT},
        {"remove a folder with entries", [&] { return FsRemove(Files(), Path("folder")); },
         ENOTEMPTY},
        {"make an existing folder", [&] { return FsMakeFolder(Files(), Path("folder")); }, EEXIST},
        {"make a folder in a missing one", [&] { return FsMakeFolder(Files(), Path("no/sub")); },
         ENOENT},
        {"list a file", [&] { return FsListFolder(Files(), Path("file"), names); }, ENOTDIR},
        {"list a missing folder", [&] { return FsListFolder(Files(), Path("missing"), names); },
         ENOENT},
        {"link text of a file", [&] { return FsReadLink(Files(), Path("file"), text); }, EINVAL},
        {"lock a missing folder", [&] { return FsLockFolder(Files(), Path("missing"), lock); },
         ENOENT},
        {"lock a file", [&] { return FsLockFolder(Files(), Path("file"), lock); }, ENOTDIR},
        {"sync a missing folder", [&] { return FsSyncFolder(Files(), Path("missing")); }, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), c.error);
    }

    // A folder opens, but reading it fails.
    ASSERT_EQ(FsOpenRead(Files(), Path("folder"), reader), 0);
    char byte;
    size_t got = 0;
    EXPECT_EQ(reader->Read(&byte, 1, got), EISDIR);
    // The status is still available from a reader whose reads fail, which lets a caller find out
    // that it opened a folder.
    ASSERT_EQ(reader->Status(status), 0);
    EXPECT_EQ(status.kind, FsKind::kFolder);

    // The same call removes files and empty folders; the table above covers the folder with
    // entries.
    EXPECT_EQ(FsRemove(Files(), Path("empty")), 0);
    EXPECT_EQ(FsRemove(Files(), Path("folder/inside")), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"file", "folder"}));
    EXPECT_EQ(Names("folder"), std::vector<std::string>{});
}

TEST_P(FsTest, FindFirstTakesTheFirstEntryInSortedOrder) {
    Make("Anlage.MLX", "x");
    Make("Zweite.MLX", "x");
    Make(".hidden", "x");
    Make("a[1].txt", "x");
    ASSERT_EQ(FsMakeFolder(Files(), Path("sub.dir")), 0);
    struct Case {
        std::string pattern;
        std::optional<std::string> first;
    };
    // Two names match "*.MLX", and Anlage sorts before Zweite. Capitals matter, so "anlage.mlx"
    // finds nothing. Only the star and the question mark are wildcards: the brackets in "a[1]*"
    // stand for themselves, where a shell pattern would look for a name starting with "a1".
    const Case cases[] = {
        {Path("*.MLX"), Path("Anlage.MLX")},
        {Path("?weite.*"), Path("Zweite.MLX")},
        {Path("anlage.mlx"), std::nullopt},
        {Path("Anlage.MLX"), Path("Anlage.MLX")},
        {Path("a[1]*"), Path("a[1].txt")},
        {Path(".h*"), Path(".hidden")},
        {Path("*.dir"), Path("sub.dir")},
        {Path("*.none"), std::nullopt},
        // The folder's own entries are found first, as the system's search finds them.
        {Path("*"), Path(".")},
        {Path("missing/*"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        // The result is the whole path with the folder in front, not the bare name.
        EXPECT_EQ(FsFindFirst(Files(), c.pattern), c.first);
    }
}

TEST_P(FsTest, FolderLockIsHeldUntilItGoes) {
    std::unique_ptr<IFsLock> lock;
    ASSERT_EQ(FsLockFolder(Files(), m_root, lock), 0);
    ASSERT_NE(lock, nullptr);
    // Destroying the object is what gives the lock back.
    lock.reset();
    // Released, so the same thread takes it again without waiting.
    ASSERT_EQ(FsLockFolder(Files(), m_root, lock), 0);
    EXPECT_NE(lock, nullptr);
}

// Cases that only the system's files can show, such as a FIFO, belong in a plain TEST like the one
// below.
INSTANTIATE_TEST_SUITE_P(Backends, FsTest, ::testing::Values(Backend::kSystem, Backend::kMemory),
                         BackendName);

// A FIFO where a file is expected never holds the reader: opening it does not wait for a
// writer, and reading it does not wait for data. The open runs on a thread of its own with a
// deadline, and a writer that comes at the deadline frees a reader that waits after all.
TEST(SystemFilesTest, FifoOpensAndReadsWithoutWaiting) {
    CPosixFs files;
    TempFolder folder("fs-fifo");
    ASSERT_TRUE(folder.Valid());
    const std::string fifo = folder.Path() + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A thread cannot be joined with a time limit, so the result comes through a future, which can
    // be waited for with one.
    std::promise<int> opened;
    std::unique_ptr<IFsReader> reader;
    std::thread opener([&] { opened.set_value(FsOpenRead(files, fifo, reader)); });
    std::future<int> result = opened.get_future();
    const bool inTime = result.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!inTime) {
        // Opening the writing end completes an open that waits for a writer, so the join below can
        // return.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        if (writer >= 0) ::close(writer);
    }
    // Joined before the first ASSERT that could leave the test, because destroying a thread that
    // is still joinable ends the program. It also makes the reader, filled on that thread, ready
    // for use here.
    opener.join();
    ASSERT_TRUE(inTime) << "opening a FIFO waited for a writer";
    ASSERT_EQ(result.get(), 0);
    FsStatus status;
    ASSERT_EQ(reader->Status(status), 0);
    EXPECT_EQ(status.kind, FsKind::kOther);

    // A writer that sends nothing: the read answers at once.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    char byte = 0;
    size_t got = 0;
    // EAGAIN needs the writer to be connected. With no writer at all the read would succeed with 0
    // bytes, which looks like the end of a file.
    EXPECT_EQ(reader->Read(&byte, 1, got), EAGAIN);
    EXPECT_EQ(got, 0u);
    ::close(writer);

    // A device is neither file nor folder, like the FIFO. Only its status is asked for, since
    // reading /dev/zero never comes to an end.
    ASSERT_EQ(FsOpenRead(files, "/dev/zero", reader), 0);
    ASSERT_EQ(reader->Status(status), 0);
    EXPECT_EQ(status.kind, FsKind::kOther);
}

}  // namespace
