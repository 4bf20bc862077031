#include "lib/utils/folderlock.h"

#include "platform/fs/fs.h"

namespace {

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

CUtilsFolderLock::CUtilsFolderLock(IFsBackend& files, const std::string& filePath) {
    m_error = FsLockFolder(files, FolderOf(filePath), m_lock);
    m_held = m_lock != nullptr;
}

// Dropping the lock object releases the lock.
CUtilsFolderLock::~CUtilsFolderLock() = default;
