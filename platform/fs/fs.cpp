/*
 * Passes each file operation to the backend given by the caller and hands its answer back
 * unchanged. Nothing is checked, cached or retried here, so error numbers and the filling of
 * output arguments are entirely the backend's doing.
 */
#include "platform/fs/fs.h"

#include "platform/fs/fsbackend.h"

int FsOpenRead(IFsBackend& files, const std::string& path, std::unique_ptr<IFsReader>& file) {
    return files.OpenRead(path, file);
}

int FsCreateNew(IFsBackend& files, const std::string& path, std::unique_ptr<IFsWriter>& file) {
    return files.CreateNew(path, file);
}

int FsStat(IFsBackend& files, const std::string& path, FsStatus& status) {
    return files.Stat(path, status);
}

int FsStatLink(IFsBackend& files, const std::string& path, FsStatus& status) {
    return files.StatLink(path, status);
}

int FsReadLink(IFsBackend& files, const std::string& path, std::string& target) {
    return files.ReadLink(path, target);
}

int FsRename(IFsBackend& files, const std::string& from, const std::string& to) {
    return files.Rename(from, to);
}

int FsRemove(IFsBackend& files, const std::string& path) {
    return files.Remove(path);
}

int FsMakeFolder(IFsBackend& files, const std::string& path) {
    return files.MakeFolder(path);
}

int FsListFolder(IFsBackend& files, const std::string& path, std::vector<std::string>& names) {
    return files.ListFolder(path, names);
}

int FsSyncFolder(IFsBackend& files, const std::string& path) {
    return files.SyncFolder(path);
}

// An answer of 0 alone does not prove that the folder is locked: the caller has to look at lock
// too, and keep it for as long as the lock is needed.
int FsLockFolder(IFsBackend& files, const std::string& path, std::unique_ptr<IFsLock>& lock) {
    return files.LockFolder(path, lock);
}

// Has no error number to return, unlike the other calls.
std::optional<std::string> FsFindFirst(IFsBackend& files, const std::string& pattern) {
    return files.FindFirst(pattern);
}
