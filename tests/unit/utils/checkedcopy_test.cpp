/*
 * Checks that UtilsCopyFileChecked replaces its destination only with a regular file that fits the
 * limit, passes a content check and stays unchanged while it is read. The first test works on real
 * files, FIFOs and a device link, and CopyWithin runs each copy on a thread with a deadline. The
 * others use FsMemoryBackend, where a test can make a device and set the clock; RewrittenWhileRead
 * wraps it and changes the source in the middle of a copy. Each refusal is checked twice, by its
 * outcome and by the destination's old bytes.
 */
#include "lib/utils/checkedcopy.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lib/utils/utils.h"
#include "platform/fs/fs.h"
#include "platform/fs/fsbackend.h"
#include "platform/fs/memoryfs.h"
#include "tests/support/tempfolder.h"
#include "tests/support/systemfiles.h"

namespace {

using namespace std::chrono_literals;

// The content check that the tests hand to the copy. Emptiness is tested first because bytes[0] of
// an empty view is undefined. "1\tlokal" passes, the "\x7F" of the garbage file does not.
bool StartsWithDigit(std::string_view bytes) {
    return !bytes.empty() && bytes[0] >= '0' && bytes[0] <= '9';
}

// The copy on a thread of its own: a copy that waits on its source fails at the deadline
// instead of holding the test. unblock frees a copy that waits.
UtilsCopyOutcome CopyWithin(const std::string& source, const std::string& destination,
                            uint64_t maxSize, const std::function<void()>& unblock = {}) {
    // The async policy is needed: a deferred task would not start before get(), and wait_for would
    // then report it as not ready. The lambda may capture by reference because get() below ends
    // the thread's work before the arguments go away.
    auto copy = std::async(std::launch::async, [&] {
        return UtilsCopyFileChecked(TestSystemFiles(), source, destination, maxSize,
                                    StartsWithDigit);
    });
    // A late copy is recorded as a failure without leaving the function, since get() must still
    // collect the thread. Without unblock that get() could wait for ever on a FIFO.
    if (copy.wait_for(5s) != std::future_status::ready) {
        ADD_FAILURE() << "the copy waited on its source";
        if (unblock) unblock();
    }
    return copy.get();
}

TEST(UtilsCopyFileChecked, TakesOnlyARegularFileOfItsKindWithinTheLimit) {
    TempFolder folder;
    ASSERT_TRUE(folder.Valid());
    const std::string destination = folder.File("local.MLX");
    folder.Write("local.MLX", "1\tlokal\r\n");
    folder.Write("good", "2\tpartner\r\n");
    // The literal is split because E and F are hex digits: written in one piece, the escape would
    // take in the E behind 7F.
    folder.Write("garbage",
                 "\x7F"
                 "ELF\x01\x02");
    // 2001 bytes that begin with a digit, so the content check would accept them and only the
    // limit of 1000 can refuse the file.
    folder.Write("large", "3" + std::string(2000, 'x'));
    std::filesystem::create_directory(folder.File("folder"));
    // The link leads to a character device that delivers bytes without end, so a copy that read
    // until the end of the file would not finish.
    std::filesystem::create_symlink("/dev/zero", folder.File("zero"));
    // No one opens this FIFO for writing, so a plain blocking open for reading would already wait
    // here, before any read.
    ASSERT_EQ(::mkfifo(folder.File("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(folder.File("held fifo").c_str(), 0600), 0);
    // A writer that keeps the FIFO open and sends nothing: a reader that waits for data
    // would wait for ever.
    int held = ::open(folder.File("held fifo").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // Frees a copy stuck on either FIFO. With O_NONBLOCK the open for writing fails at once if no
    // reader is there, so this cannot hang itself; closing the new writer gives a waiting reader
    // its end of file.
    const auto unblock = [&] {
        const int writer = ::open(folder.File("fifo").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) ::close(writer);
        // Without its last writer the held FIFO ends.
        if (held >= 0) ::close(held);
        // Marks the descriptor as closed, so that neither a second late case nor the close after
        // the loop closes a number that may meanwhile belong to another file.
        held = -1;
    };

    struct Case {
        const char* source;
        UtilsCopyOutcome outcome;
    };
    const Case cases[] = {
        {"missing", UtilsCopyOutcome::kUnreadable},   {"folder", UtilsCopyOutcome::kNotRegular},
        {"zero", UtilsCopyOutcome::kNotRegular},      {"fifo", UtilsCopyOutcome::kNotRegular},
        {"held fifo", UtilsCopyOutcome::kNotRegular}, {"garbage", UtilsCopyOutcome::kRefused},
        {"large", UtilsCopyOutcome::kTooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(CopyWithin(folder.File(c.source), destination, 1000, unblock), c.outcome);
        // Compared after each case, so the trace names the source that damaged the destination.
        EXPECT_EQ(ReadWholeFile(destination), "1\tlokal\r\n");
    }
    if (held >= 0) ::close(held);

    struct stat before {};
    // Taken before the copy. The times are compared below down to the nanosecond, so a copy that
    // carried over only whole seconds would fail where the file system stores finer times.
    ASSERT_EQ(::stat(folder.File("good").c_str(), &before), 0);
    EXPECT_EQ(CopyWithin(folder.File("good"), destination, 1000), UtilsCopyOutcome::kCopied);
    EXPECT_EQ(ReadWholeFile(destination), "2\tpartner\r\n");
    struct stat after {};
    ASSERT_EQ(::stat(destination.c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// The in-memory files, where the source is written again while the copy reads it, as a
// partner that saves its file at that moment does.
class RewrittenWhileRead : public IFsBackend {
public:
    // Keeps only a reference, so the wrapped files must outlive this object and the readers it
    // hands out.
    explicit RewrittenWhileRead(FsMemoryBackend& files) : m_files(files) {}

    // Wraps the reader only when the open succeeded; on an error the caller's pointer stays as it
    // was and the error number passes through.
    int OpenRead(const std::string& path, std::unique_ptr<IFsReader>& file) override {
        std::unique_ptr<IFsReader> inner;
        const int error = m_files.OpenRead(path, inner);
        if (error == 0) file = std::make_unique<Reader>(std::move(inner), m_files, path);
        return error;
    }
    int CreateNew(const std::string& path, std::unique_ptr<IFsWriter>& file) override {
        return m_files.CreateNew(path, file);
    }
    int Stat(const std::string& path, FsStatus& status) override {
        return m_files.Stat(path, status);
    }
    int StatLink(const std::string& path, FsStatus& status) override {
        return m_files.StatLink(path, status);
    }
    int ReadLink(const std::string& path, std::string& target) override {
        return m_files.ReadLink(path, target);
    }
    int Rename(const std::string& from, const std::string& to) override {
        return m_files.Rename(from, to);
    }
    int Remove(const std::string& path) override { return m_files.Remove(path); }
    int MakeFolder(const std::string& path) override { return m_files.MakeFolder(path); }
    int ListFolder(const std::string& path, std::vector<std::string>& names) override {
        return m_files.ListFolder(path, names);
    }
    int SyncFolder(const std::string& path) override { return m_files.SyncFolder(path); }
    int LockFolder(const std::string& path, std::unique_ptr<IFsLock>& lock) override {
        return m_files.LockFolder(path, lock);
    }
    std::optional<std::string> FindFirst(const std::string& pattern) override {
        return m_files.FindFirst(pattern);
    }

private:
    class Reader : public IFsReader {
    public:
        Reader(std::unique_ptr<IFsReader> inner, FsMemoryBackend& files, std::string path)
            : m_inner(std::move(inner)), m_files(files), m_path(std::move(path)) {}
        int Status(FsStatus& status) override { return m_inner->Status(status); }
        // The inner read comes first, so the caller's first buffer holds old bytes; the source is
        // replaced before the call returns. m_bFirst limits this to once for each reader.
        int Read(char* buffer, size_t size, size_t& got) override {
            const int error = m_inner->Read(buffer, size, got);
            if (m_bFirst) {
                m_bFirst = false;
                // Time and length both change: the clock goes from 1700000000 to 1800000000 and
                // the file from 100007 to 70019 bytes. The new text still begins with a digit and
                // fits the limit, so only the change itself can cause the refusal.
                m_files.SetNow({1800000000, 0});
                m_files.WriteFile(m_path, "9\tneu und laenger\r\n" + std::string(70000, 'n'));
            }
            return error;
        }

    private:
        std::unique_ptr<IFsReader> m_inner;
        FsMemoryBackend& m_files;
        std::string m_path;
        bool m_bFirst = true;
    };

    FsMemoryBackend& m_files;
};

TEST(UtilsCopyFileChecked, InMemoryDeviceIsNotCopied) {
    FsMemoryBackend files;
    ASSERT_EQ(files.MakeFolder("/d"), 0);
    ASSERT_EQ(files.MakeDevice("/d/zero"), 0);
    ASSERT_EQ(files.WriteFile("/d/local", "1\tlokal\r\n"), 0);
    EXPECT_EQ(UtilsCopyFileChecked(files, "/d/zero", "/d/local", 1 << 20, StartsWithDigit),
              UtilsCopyOutcome::kNotRegular);
    // The copy without limit and content check has to refuse the device as well.
    EXPECT_FALSE(UtilsCopyFile(files, "/d/zero", "/d/local"));
    EXPECT_EQ(files.ReadFile("/d/local"), "1\tlokal\r\n");
}

TEST(UtilsCopyFileChecked, SourceChangedWhileReadIsNotCommitted) {
    FsMemoryBackend files;
    RewrittenWhileRead rewritten(files);
    ASSERT_EQ(files.MakeFolder("/d"), 0);
    files.SetNow({1700000000, 0});
    ASSERT_EQ(files.WriteFile("/d/partner", "1\talt\r\n" + std::string(100000, 'a')), 0);
    ASSERT_EQ(files.WriteFile("/d/local", "1\tlokal\r\n"), 0);
    EXPECT_EQ(UtilsCopyFileChecked(rewritten, "/d/partner", "/d/local", 1 << 20, StartsWithDigit),
              UtilsCopyOutcome::kChanged);
    EXPECT_EQ(files.ReadFile("/d/local"), "1\tlokal\r\n");
    // Left alone, the next copy takes the file whole.
    EXPECT_EQ(UtilsCopyFileChecked(files, "/d/partner", "/d/local", 1 << 20, StartsWithDigit),
              UtilsCopyOutcome::kCopied);
    // Compared with the source as it is now: the first attempt rewrote it, so the text that
    // arrives is the one beginning with "9\tneu", not the "1\talt" written above.
    EXPECT_EQ(files.ReadFile("/d/local"), files.ReadFile("/d/partner"));
}

}  // namespace
