#include "lib/utils/atomicfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "lib/utils/utils.h"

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

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Takes a run of decimal digits from the front of text; nothing when there is none or it is
// too long to be a process id or a count.
std::optional<unsigned long> TakeNumber(std::string_view& text) {
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits == 0 || digits > 18) return std::nullopt;
    unsigned long number = 0;
    for (size_t i = 0; i < digits; ++i) number = number * 10 + (text[i] - '0');
    text.remove_prefix(digits);
    return number;
}

// The process id of a temporary file name "<name>.<process id>.<number>.tmp" of the target
// whose file name is name; nothing for any other name.
std::optional<pid_t> TemporaryOwner(std::string_view entry, std::string_view name) {
    if (entry.size() <= name.size() + 1 || entry.substr(0, name.size()) != name ||
        entry[name.size()] != '.')
        return std::nullopt;
    std::string_view rest = entry.substr(name.size() + 1);
    const std::optional<unsigned long> pid = TakeNumber(rest);
    if (!pid || *pid == 0 || *pid > 0x7FFFFFFF || rest.empty() || rest.front() != '.')
        return std::nullopt;
    rest.remove_prefix(1);
    if (!TakeNumber(rest) || rest != ".tmp") return std::nullopt;
    return static_cast<pid_t>(*pid);
}

// Removes the temporary files of target that writers left when they were killed. Only a
// process that is gone (ESRCH) gives up its files: a running one, also of another user
// (EPERM), may still be writing and renaming its file. The folder is taken to be local, as
// the program's own folder is: process ids of another machine would mean nothing here.
void RemoveStaleTemporaries(const std::string& target) {
    DIR* folder = ::opendir(FolderOf(target).c_str());
    if (folder == nullptr) return;
    const std::string name = FileNameOf(target);
    const std::string prefix = FolderOf(target) + "/";
    while (const dirent* entry = ::readdir(folder)) {
        const std::optional<pid_t> owner = TemporaryOwner(entry->d_name, name);
        if (!owner || *owner == ::getpid()) continue;
        if (::kill(*owner, 0) == 0 || errno != ESRCH) continue;
        // Another writer may have removed it meanwhile; that is as good.
        ::unlink((prefix + entry->d_name).c_str());
    }
    ::closedir(folder);
}

void SyncFolder(const std::string& path) {
    int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // Some file systems cannot flush a folder; the file itself is on disk by then.
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

CUtilsAtomicFile::CUtilsAtomicFile(std::string target) {
    std::optional<std::string> resolved = UtilsResolveLinks(target);
    if (!resolved) {
        m_error = errno;
        m_target = std::move(target);
        return;
    }
    m_target = std::move(*resolved);
    RemoveStaleTemporaries(m_target);
    m_fd = CreateTemporary(m_target, m_temporary);
    m_ok = m_fd >= 0;
    if (!m_ok) m_error = errno;
    struct stat old {};
    if (m_ok && ::stat(m_target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) SetMode(old.st_mode);
}

CUtilsAtomicFile::~CUtilsAtomicFile() {
    if (m_fd >= 0) ::close(m_fd);
    if (!m_committed && !m_temporary.empty()) ::unlink(m_temporary.c_str());
}

bool CUtilsAtomicFile::Fail() {
    if (m_ok && m_error == 0) m_error = errno;
    m_ok = false;
    return false;
}

std::string CUtilsAtomicFile::Reason() const {
    if (m_ok) return {};
    if (m_error == 0) return "write failed";
    return std::generic_category().message(m_error);
}

bool CUtilsAtomicFile::Write(std::string_view data) {
    if (!m_ok) return false;
    while (!data.empty()) {
        ssize_t n = ::write(m_fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        // A write that takes nothing without an error is a full disk by another name.
        if (n == 0) errno = ENOSPC;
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

bool UtilsReplaceFile(const std::string& path, std::string_view content, std::string* reason) {
    CUtilsAtomicFile file(path);
    if (file.Write(content) && file.Commit()) return true;
    if (reason != nullptr) *reason = file.Reason();
    return false;
}
