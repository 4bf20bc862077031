#pragma once

// The implementation behind the free functions of fs.h. Every method has the contract of the
// function of the same name there. The system's files are the default; a test or a fuzzer
// installs another backend for the whole process, such as the in-memory one of memoryfs.h.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/fs/fs.h"

class FsBackend {
public:
    virtual ~FsBackend() = default;

    virtual int OpenRead(const std::string& path, std::unique_ptr<FsReader>& file) = 0;
    virtual int CreateNew(const std::string& path, std::unique_ptr<FsWriter>& file) = 0;
    virtual int Stat(const std::string& path, FsStatus& status) = 0;
    virtual int StatLink(const std::string& path, FsStatus& status) = 0;
    virtual int ReadLink(const std::string& path, std::string& target) = 0;
    virtual int Rename(const std::string& from, const std::string& to) = 0;
    virtual int Remove(const std::string& path) = 0;
    virtual int MakeFolder(const std::string& path) = 0;
    virtual int ListFolder(const std::string& path, std::vector<std::string>& names) = 0;
    virtual int SyncFolder(const std::string& path) = 0;
    virtual int LockFolder(const std::string& path, std::unique_ptr<FsLock>& lock) = 0;
    virtual std::optional<std::string> FindFirst(const std::string& pattern) = 0;
};

// The system's files. Also for what belongs to the machine rather than to the program's
// files, such as the process's memory map, which no other backend can stand in for.
FsBackend& FsSystemBackend();
// The backend the functions of fs.h call.
FsBackend& FsCurrentBackend();
// Installs a backend for every thread of the process (nullptr: the system's again). The
// backend must outlive every call, open file and lock made through it.
void FsSetBackend(FsBackend* backend);

// Installs a backend for its lifetime and puts the one before it back at its end.
class FsBackendScope {
public:
    explicit FsBackendScope(FsBackend& backend);
    ~FsBackendScope();
    FsBackendScope(const FsBackendScope&) = delete;
    FsBackendScope& operator=(const FsBackendScope&) = delete;

private:
    FsBackend* m_previous;
};
