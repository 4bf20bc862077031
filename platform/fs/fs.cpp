#include "platform/fs/fs.h"

#include "platform/fs/fsbackend.h"

int FsOpenRead(FsBackend& files, const std::string& path, std::unique_ptr<FsReader>& file) {
    return files.OpenRead(path, file);
}

int FsCreateNew(FsBackend& files, const std::string& path, std::unique_ptr<FsWriter>& file) {
    return files.CreateNew(path, file);
}

int FsStat(FsBackend& files, const std::string& path, FsStatus& status) {
    return files.Stat(path, status);
}

int FsStatLink(FsBackend& files, const std::string& path, FsStatus& status) {
    return files.StatLink(path, status);
}

int FsReadLink(FsBackend& files, const std::string& path, std::string& target) {
    return files.ReadLink(path, target);
}

int FsRename(FsBackend& files, const std::string& from, const std::string& to) {
    return files.Rename(from, to);
}

int FsRemove(FsBackend& files, const std::string& path) {
    return files.Remove(path);
}

int FsMakeFolder(FsBackend& files, const std::string& path) {
    return files.MakeFolder(path);
}

int FsListFolder(FsBackend& files, const std::string& path, std::vector<std::string>& names) {
    return files.ListFolder(path, names);
}

int FsSyncFolder(FsBackend& files, const std::string& path) {
    return files.SyncFolder(path);
}

int FsLockFolder(FsBackend& files, const std::string& path, std::unique_ptr<FsLock>& lock) {
    return files.LockFolder(path, lock);
}

std::optional<std::string> FsFindFirst(FsBackend& files, const std::string& pattern) {
    return files.FindFirst(pattern);
}
