#include "lib/utils/utils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

constexpr size_t kChunk = 32768;

// Closes a descriptor when the copy leaves early.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }
    // Closes now and tells whether the last writes reached the file.
    bool Close() {
        int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// The temporary file beside the destination: removed unless it was renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string path) : m_path(std::move(path)) {}
    ~TemporaryFile() {
        if (!m_kept) ::unlink(m_path.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    bool MoveTo(const std::string& destination) {
        m_kept = ::rename(m_path.c_str(), destination.c_str()) == 0;
        return m_kept;
    }

private:
    std::string m_path;
    bool m_kept = false;
};

bool ReadSome(int fd, char* buffer, size_t size, size_t& got) {
    for (;;) {
        ssize_t n = ::read(fd, buffer, size);
        if (n >= 0) {
            got = static_cast<size_t>(n);
            return true;
        }
        if (errno != EINTR) return false;
    }
}

bool WriteFully(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool UtilsCopyFile(const std::string& source, const std::string& destination) {
    Descriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.Get() < 0) return false;
    struct stat status {};
    if (::fstat(in.Get(), &status) != 0) return false;

    // The copy is made beside the destination and renamed into place at the end, so a
    // copy that fails on the way leaves any earlier destination whole.
    std::string pattern = destination + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    Descriptor out(::mkostemp(name.data(), O_CLOEXEC));
    if (out.Get() < 0) return false;
    TemporaryFile temporary(name.data());

    std::vector<char> buffer(kChunk);
    for (;;) {
        size_t got = 0;
        if (!ReadSome(in.Get(), buffer.data(), buffer.size(), got)) return false;
        if (got == 0) break;
        if (!WriteFully(out.Get(), buffer.data(), got)) return false;
    }

    // The times are set after the last write, which would otherwise renew them.
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    if (::fchmod(out.Get(), status.st_mode & 07777) != 0) return false;
    if (::futimens(out.Get(), times) != 0) return false;
    if (::fsync(out.Get()) != 0) return false;
    if (!out.Close()) return false;
    return temporary.MoveTo(destination);
}
