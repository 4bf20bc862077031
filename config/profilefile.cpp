/*
 * Loads a whole profile file through POSIX calls and reports the outcome as a state. The file is
 * opened first and then examined through its descriptor, so the checks and the reads concern the
 * same file even when the name is replaced meanwhile. On every outcome other than Read, content is
 * left empty.
 */
#include "config/profilefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// errno is passed in as an argument, so it is saved before close can overwrite it.
ProfileFileState Unreadable(int fd, int errorNumber, int* error) {
    if (fd >= 0) ::close(fd);
    if (error != nullptr) *error = errorNumber;
    return ProfileFileState::Unreadable;
}

}  // namespace

ProfileFileState ProfileReadFile(const std::string& path, std::string& content, int* error) {
    content.clear();
    if (error != nullptr) *error = 0;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return ProfileFileState::Missing;
        return Unreadable(-1, errno, error);
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) return Unreadable(fd, errno, error);
    if (!S_ISREG(status.st_mode)) return Unreadable(fd, 0, error);
    // Exactly 4194304 bytes still passes; one more is refused before anything is read.
    if (status.st_size < 0 || static_cast<unsigned long long>(status.st_size) > kProfileMaxSize) {
        ::close(fd);
        return ProfileFileState::TooLarge;
    }
    content.reserve(static_cast<size_t>(status.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            content.clear();
            return Unreadable(fd, errno, error);
        }
        if (n == 0) break;
        content.append(buffer, static_cast<size_t>(n));
        // A file that grows while it is read is held to the same limit.
        if (content.size() > kProfileMaxSize) {
            ::close(fd);
            content.clear();
            // clear alone would normally leave the caller's string holding megabytes of unused
            // capacity.
            content.shrink_to_fit();
            return ProfileFileState::TooLarge;
        }
    }
    ::close(fd);
    return ProfileFileState::Read;
}
