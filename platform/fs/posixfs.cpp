// The system's files through the POSIX calls. This file and the process calls at its end are
// what a build for another system replaces.

#include <dirent.h>
#include <fcntl.h>
#include <glob.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/fs/fs.h"
#include "platform/fs/posixfs.h"

namespace {

FsStatus ToStatus(const struct stat& status) {
    FsStatus result;
    result.kind = S_ISREG(status.st_mode)   ? FsKind::kRegular
                  : S_ISDIR(status.st_mode) ? FsKind::kFolder
                  : S_ISLNK(status.st_mode) ? FsKind::kLink
                                            : FsKind::kOther;
    result.size = status.st_size > 0 ? static_cast<uint64_t>(status.st_size) : 0;
    result.mode = status.st_mode & 07777;
    result.accessed = status.st_atim;
    result.modified = status.st_mtim;
    result.device = status.st_dev;
    result.inode = status.st_ino;
    return result;
}

// The errno of a call that failed, for the functions that answer 0 or an errno.
int Result(int callResult) {
    return callResult == 0 ? 0 : errno;
}

class PosixReader : public IFsReader {
public:
    explicit PosixReader(int fd) : m_fd(fd) {}
    ~PosixReader() override { ::close(m_fd); }
    PosixReader(const PosixReader&) = delete;
    PosixReader& operator=(const PosixReader&) = delete;

    int Status(FsStatus& status) override {
        struct stat found {};
        if (::fstat(m_fd, &found) != 0) return errno;
        status = ToStatus(found);
        return 0;
    }

    int Read(char* buffer, size_t size, size_t& got) override {
        got = 0;
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, size);
            if (n >= 0) {
                got = static_cast<size_t>(n);
                return 0;
            }
            if (errno != EINTR) return errno;
        }
    }

private:
    int m_fd;
};

class PosixWriter : public IFsWriter {
public:
    explicit PosixWriter(int fd) : m_fd(fd) {}
    ~PosixWriter() override {
        if (m_fd >= 0) ::close(m_fd);
    }
    PosixWriter(const PosixWriter&) = delete;
    PosixWriter& operator=(const PosixWriter&) = delete;

    int Write(std::string_view data) override {
        while (!data.empty()) {
            const ssize_t n = ::write(m_fd, data.data(), data.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return errno;
            // A write that takes nothing without an error is a full disk by another name.
            if (n == 0) return ENOSPC;
            data.remove_prefix(static_cast<size_t>(n));
        }
        return 0;
    }

    int SetMode(uint32_t mode) override { return Result(::fchmod(m_fd, mode & 07777)); }

    int SetTimes(const std::timespec& accessed, const std::timespec& modified) override {
        const timespec times[2] = {accessed, modified};
        return Result(::futimens(m_fd, times));
    }

    int Sync() override { return Result(::fsync(m_fd)); }

    int SyncData() override { return Result(::fdatasync(m_fd)); }

    int Close() override {
        const int fd = m_fd;
        m_fd = -1;
        return Result(::close(fd));
    }

private:
    int m_fd;
};

// flock locks belong to the open folder description, so two threads of one process with
// their own descriptors exclude each other as two processes do. Closing the descriptor
// releases the lock.
class PosixLock : public IFsLock {
public:
    explicit PosixLock(int fd) : m_fd(fd) {}
    ~PosixLock() override { ::close(m_fd); }
    PosixLock(const PosixLock&) = delete;
    PosixLock& operator=(const PosixLock&) = delete;

private:
    int m_fd;
};

// The pattern's wildcards are * and ?; every other character, the backslash and '[' too,
// stands for itself. glob reads '[' as a character class, so it is written as "[[]".
std::string GlobPattern(const std::string& name) {
    std::string pattern;
    pattern.reserve(name.size());
    for (char c : name) {
        if (c == '[')
            pattern += "[[]";
        else
            pattern += c;
    }
    return pattern;
}

class PosixBackend : public IFsBackend {
public:
    int OpenRead(const std::string& path, std::unique_ptr<IFsReader>& file) override {
        file.reset();
        // Without waiting: opening a FIFO would otherwise wait for a writer, and reading one
        // or a device for data. A regular file reads the same either way.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return errno;
        file = std::make_unique<PosixReader>(fd);
        return 0;
    }

    int CreateNew(const std::string& path, std::unique_ptr<IFsWriter>& file) override {
        file.reset();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) return errno;
        file = std::make_unique<PosixWriter>(fd);
        return 0;
    }

    int Stat(const std::string& path, FsStatus& status) override {
        struct stat found {};
        if (::stat(path.c_str(), &found) != 0) return errno;
        status = ToStatus(found);
        return 0;
    }

    int StatLink(const std::string& path, FsStatus& status) override {
        struct stat found {};
        if (::lstat(path.c_str(), &found) != 0) return errno;
        status = ToStatus(found);
        return 0;
    }

    int ReadLink(const std::string& path, std::string& target) override {
        // A link may grow between two reads: the buffer grows until the whole text fits.
        std::vector<char> buffer(256);
        for (;;) {
            const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
            if (length < 0) return errno;
            if (static_cast<size_t>(length) < buffer.size()) {
                target.assign(buffer.data(), static_cast<size_t>(length));
                return 0;
            }
            buffer.resize(buffer.size() * 2);
        }
    }

    int Rename(const std::string& from, const std::string& to) override {
        return Result(::rename(from.c_str(), to.c_str()));
    }

    int Remove(const std::string& path) override { return Result(std::remove(path.c_str())); }

    int MakeFolder(const std::string& path) override { return Result(::mkdir(path.c_str(), 0777)); }

    int ListFolder(const std::string& path, std::vector<std::string>& names) override {
        names.clear();
        DIR* folder = ::opendir(path.c_str());
        if (folder == nullptr) return errno;
        while (const dirent* entry = ::readdir(folder)) {
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..") names.emplace_back(name);
        }
        ::closedir(folder);
        return 0;
    }

    int SyncFolder(const std::string& path) override {
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return errno;
        const int result = Result(::fsync(fd));
        ::close(fd);
        return result;
    }

    int LockFolder(const std::string& path, std::unique_ptr<IFsLock>& lock) override {
        lock.reset();
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return errno;
        int result;
        do {
            result = ::flock(fd, LOCK_EX);
        } while (result != 0 && errno == EINTR);
        if (result != 0) {
            ::close(fd);
            return 0;
        }
        lock = std::make_unique<PosixLock>(fd);
        return 0;
    }

    std::optional<std::string> FindFirst(const std::string& pattern) override {
        glob_t found{};
        // GLOB_PERIOD lets a wildcard match a leading dot too, "." and ".." included, as the
        // file search of the system the program comes from does.
        const int result =
            ::glob(GlobPattern(pattern).c_str(), GLOB_NOESCAPE | GLOB_PERIOD, nullptr, &found);
        std::optional<std::string> first;
        if (result == 0 && found.gl_pathc > 0) first = found.gl_pathv[0];
        ::globfree(&found);
        return first;
    }
};

// The calls keep no state, so every CPosixFs shares one.
PosixBackend& Posix() {
    static PosixBackend backend;
    return backend;
}

}  // namespace

int CPosixFs::OpenRead(const std::string& path, std::unique_ptr<IFsReader>& file) {
    return Posix().OpenRead(path, file);
}
int CPosixFs::CreateNew(const std::string& path, std::unique_ptr<IFsWriter>& file) {
    return Posix().CreateNew(path, file);
}
int CPosixFs::Stat(const std::string& path, FsStatus& status) {
    return Posix().Stat(path, status);
}
int CPosixFs::StatLink(const std::string& path, FsStatus& status) {
    return Posix().StatLink(path, status);
}
int CPosixFs::ReadLink(const std::string& path, std::string& target) {
    return Posix().ReadLink(path, target);
}
int CPosixFs::Rename(const std::string& from, const std::string& to) {
    return Posix().Rename(from, to);
}
int CPosixFs::Remove(const std::string& path) {
    return Posix().Remove(path);
}
int CPosixFs::MakeFolder(const std::string& path) {
    return Posix().MakeFolder(path);
}
int CPosixFs::ListFolder(const std::string& path, std::vector<std::string>& names) {
    return Posix().ListFolder(path, names);
}
int CPosixFs::SyncFolder(const std::string& path) {
    return Posix().SyncFolder(path);
}
int CPosixFs::LockFolder(const std::string& path, std::unique_ptr<IFsLock>& lock) {
    return Posix().LockFolder(path, lock);
}
std::optional<std::string> CPosixFs::FindFirst(const std::string& pattern) {
    return Posix().FindFirst(pattern);
}

uint32_t FsProcessId() {
    return static_cast<uint32_t>(::getpid());
}

bool FsProcessEnded(uint32_t id) {
    // A running process of another user answers EPERM: it runs all the same.
    return ::kill(static_cast<pid_t>(id), 0) != 0 && errno == ESRCH;
}
