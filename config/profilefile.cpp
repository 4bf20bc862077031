#include "config/profilefile.h"

#include <cerrno>
#include <memory>

#include "platform/fs/fs.h"

namespace {

ProfileFileState Unreadable(int errorNumber, int* error) {
    if (error != nullptr) *error = errorNumber;
    return ProfileFileState::kUnreadable;
}

}  // namespace

ProfileFileState ProfileReadFile(IFsBackend& files, const std::string& path, std::string& content,
                                 int* error) {
    content.clear();
    if (error != nullptr) *error = 0;
    std::unique_ptr<IFsReader> file;
    if (const int openError = FsOpenRead(files, path, file); openError != 0) {
        if (openError == ENOENT) return ProfileFileState::kMissing;
        return Unreadable(openError, error);
    }
    FsStatus status;
    if (const int statusError = file->Status(status); statusError != 0)
        return Unreadable(statusError, error);
    if (status.kind != FsKind::kRegular) return Unreadable(0, error);
    if (status.size > kProfileMaxSize) return ProfileFileState::kTooLarge;
    content.reserve(static_cast<size_t>(status.size));
    char buffer[65536];
    for (;;) {
        size_t got = 0;
        if (const int readError = file->Read(buffer, sizeof buffer, got); readError != 0) {
            content.clear();
            return Unreadable(readError, error);
        }
        if (got == 0) break;
        content.append(buffer, got);
        // A file that grows while it is read is held to the same limit.
        if (content.size() > kProfileMaxSize) {
            content.clear();
            content.shrink_to_fit();
            return ProfileFileState::kTooLarge;
        }
    }
    return ProfileFileState::kRead;
}
