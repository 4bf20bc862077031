#include "lib/utils/utils.h"

#include <cerrno>
#include <string>

#include "platform/fs/fs.h"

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

std::optional<std::string> UtilsResolveLinks(IFsBackend& files, const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        FsStatus status;
        // A name that does not exist (yet) is where the write goes; any other failure is
        // left to the write to report.
        if (FsStatLink(files, current, status) != 0 || status.kind != FsKind::kLink) return current;
        std::string link;
        if (FsReadLink(files, current, link) != 0) return current;
        // A relative link is relative to the folder that holds it.
        current = !link.empty() && link.front() == '/' ? link : FolderPart(current) + "/" + link;
    }
    errno = ELOOP;
    return std::nullopt;
}
