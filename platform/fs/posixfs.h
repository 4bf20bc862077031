#pragma once

// The system's files. main makes the one the program's parts are handed; tests that work on
// real folders make their own.

#include "platform/fs/fsbackend.h"

class CPosixFs final : public IFsBackend {
public:
    int OpenRead(const std::string& path, std::unique_ptr<IFsReader>& file) override;
    int CreateNew(const std::string& path, std::unique_ptr<IFsWriter>& file) override;
    int Stat(const std::string& path, FsStatus& status) override;
    int StatLink(const std::string& path, FsStatus& status) override;
    int ReadLink(const std::string& path, std::string& target) override;
    int Rename(const std::string& from, const std::string& to) override;
    int Remove(const std::string& path) override;
    int MakeFolder(const std::string& path) override;
    int ListFolder(const std::string& path, std::vector<std::string>& names) override;
    int SyncFolder(const std::string& path) override;
    int LockFolder(const std::string& path, std::unique_ptr<IFsLock>& lock) override;
    std::optional<std::string> FindFirst(const std::string& pattern) override;
};
