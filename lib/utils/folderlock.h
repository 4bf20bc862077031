#pragma once

// An exclusive lock between processes (and between threads) on the folder that holds a file,
// for a read-modify-write of that file. The file itself cannot carry the lock: every write
// replaces it by a new file, and a lock on the old one would guard nothing. A lock on the
// folder leaves no file behind, so there is nothing for partner mirroring or a backup to copy.

#include <memory>
#include <string>

class IFsBackend;
class IFsLock;

class CUtilsFolderLock {
public:
    // Waits until the folder of filePath is locked. A file system that cannot lock a folder
    // (some network file systems) leaves the lock not held without an error: the write then
    // goes ahead as it did before there was a lock.
    CUtilsFolderLock(IFsBackend& files, const std::string& filePath);
    // Releases the lock.
    ~CUtilsFolderLock();
    CUtilsFolderLock(const CUtilsFolderLock&) = delete;
    CUtilsFolderLock& operator=(const CUtilsFolderLock&) = delete;

    bool Held() const { return m_held; }
    // The errno of a folder that could not be opened (missing, no folder, no permission);
    // 0 otherwise.
    int Error() const { return m_error; }

private:
    std::unique_ptr<IFsLock> m_lock;
    bool m_held = false;
    int m_error = 0;
};
