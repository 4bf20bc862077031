#include "lib/utils/atomicfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <utility>

namespace {

std::atomic<unsigned> g_temporaryCount{0};

// Creates a file of a new name beside target. The process id keeps other processes' writers
// apart and the count this process's, so two writers of one target never share a file; a
// name left by a crashed process is skipped. temporary is set only when the file was made.
int CreateTemporary(const std::string& target, std::string& temporary) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = target + "." + std::to_string(::getpid()) + "." +
                           std::to_string(g_temporaryCount.fetch_add(1)) + ".tmp";
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) temporary = std::move(name);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

void SyncFolder(const std::string& path) {
    int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // Some file systems cannot flush a folder; the file itself is on disk by then.
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

CUtilsAtomicFile::CUtilsAtomicFile(std::string target) : m_target(std::move(target)) {
    m_fd = CreateTemporary(m_target, m_temporary);
    m_ok = m_fd >= 0;
    struct stat old {};
    if (m_ok && ::stat(m_target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) SetMode(old.st_mode);
}

CUtilsAtomicFile::~CUtilsAtomicFile() {
    if (m_fd >= 0) ::close(m_fd);
    if (!m_committed && !m_temporary.empty()) ::unlink(m_temporary.c_str());
}

bool CUtilsAtomicFile::Fail() {
    m_ok = false;
    return false;
}

bool CUtilsAtomicFile::Write(std::string_view data) {
    if (!m_ok) return false;
    while (!data.empty()) {
        ssize_t n = ::write(m_fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Fail();
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool CUtilsAtomicFile::SetMode(mode_t mode) {
    if (!m_ok) return false;
    return ::fchmod(m_fd, mode & 07777) == 0 || Fail();
}

void CUtilsAtomicFile::SetTimes(const timespec& accessed, const timespec& modified) {
    m_times[0] = accessed;
    m_times[1] = modified;
    m_hasTimes = true;
}

bool CUtilsAtomicFile::Commit() {
    if (!m_ok) return false;
    // The times go last, as every write renews them.
    if (m_hasTimes && ::futimens(m_fd, m_times) != 0) return Fail();
    if (::fsync(m_fd) != 0) return Fail();
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) return Fail();
    if (::rename(m_temporary.c_str(), m_target.c_str()) != 0) return Fail();
    m_committed = true;
    SyncFolder(m_target);
    return true;
}

bool UtilsReplaceFile(const std::string& path, std::string_view content) {
    CUtilsAtomicFile file(path);
    return file.Write(content) && file.Commit();
}
