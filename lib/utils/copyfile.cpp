#include "lib/utils/utils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "lib/utils/atomicfile.h"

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

private:
    int m_fd;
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

}  // namespace

bool UtilsCopyFile(const std::string& source, const std::string& destination) {
    Descriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.Get() < 0) return false;
    struct stat status {};
    if (::fstat(in.Get(), &status) != 0) return false;

    // The copy takes the source's mode before it holds any data, so no one can read it
    // meanwhile who could not read the source.
    CUtilsAtomicFile out(destination);
    if (!out.SetMode(status.st_mode)) return false;
    std::vector<char> buffer(kChunk);
    for (;;) {
        size_t got = 0;
        if (!ReadSome(in.Get(), buffer.data(), buffer.size(), got)) return false;
        if (got == 0) break;
        if (!out.Write(std::string_view(buffer.data(), got))) return false;
    }
    out.SetTimes(status.st_atim, status.st_mtim);
    return out.Commit();
}
