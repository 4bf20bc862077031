#pragma once

// The implementation behind the free functions of fs.h. Every method has the contract of the
// function of the same name there. main makes the system's files (posixfs.h) and hands them
// to the parts; a test or a fuzzer hands in another backend, such as the in-memory one of
// memoryfs.h.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/fs/fs.h"

class IFsBackend {
public:
    virtual ~IFsBackend() = default;

    virtual int OpenRead(const std::string& path, std::unique_ptr<IFsReader>& file) = 0;
    virtual int CreateNew(const std::string& path, std::unique_ptr<IFsWriter>& file) = 0;
    virtual int Stat(const std::string& path, FsStatus& status) = 0;
    virtual int StatLink(const std::string& path, FsStatus& status) = 0;
    virtual int ReadLink(const std::string& path, std::string& target) = 0;
    virtual int Rename(const std::string& from, const std::string& to) = 0;
    virtual int Remove(const std::string& path) = 0;
    virtual int MakeFolder(const std::string& path) = 0;
    virtual int ListFolder(const std::string& path, std::vector<std::string>& names) = 0;
    virtual int SyncFolder(const std::string& path) = 0;
    virtual int LockFolder(const std::string& path, std::unique_ptr<IFsLock>& lock) = 0;
    virtual std::optional<std::string> FindFirst(const std::string& pattern) = 0;
};
