#include "lib/utils/utils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

// As many links as the kernel follows in one path before it gives up with ELOOP.
constexpr int kMaxLinks = 40;

std::string FolderPart(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

std::optional<std::string> UtilsResolveLinks(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        struct stat status {};
        // A name that does not exist (yet) is where the write goes; any other failure is
        // left to the write to report.
        if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
        std::vector<char> buffer(static_cast<size_t>(status.st_size > 0 ? status.st_size : 255) +
                                 1);
        const ssize_t length = ::readlink(current.c_str(), buffer.data(), buffer.size());
        if (length < 0) return current;
        // A link that grew between lstat and readlink is read again at the next hop.
        if (static_cast<size_t>(length) >= buffer.size()) continue;
        std::string link(buffer.data(), static_cast<size_t>(length));
        // A relative link is relative to the folder that holds it.
        current = !link.empty() && link.front() == '/' ? link : FolderPart(current) + "/" + link;
    }
    errno = ELOOP;
    return std::nullopt;
}
