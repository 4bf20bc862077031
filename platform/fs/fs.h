#pragma once

// Files as the program reaches them: open files to read and new files to write, the status
// of a path, links, renames, folder listings, folder locks and the file search. Every call
// goes to the backend it is given first (fsbackend.h): the system's files main made, or what a
// test or a fuzzer hands in, such as the in-memory files of memoryfs.h.
//
// Errors are errno numbers (0: success), so that callers report them with the system's own
// texts whichever backend answered.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class IFsBackend;

enum class FsKind { kRegular, kFolder, kLink, kOther };

struct FsStatus {
    FsKind kind = FsKind::kOther;
    uint64_t size = 0;
    // The permission bits (the lower twelve bits of the mode).
    uint32_t mode = 0;
    std::timespec accessed{};
    std::timespec modified{};
    // Device and file number together name the file itself: a file put in the place of
    // another under the same name has other numbers.
    uint64_t device = 0;
    uint64_t inode = 0;
};

// A file open for reading; closed when the object goes.
class IFsReader {
public:
    virtual ~IFsReader() = default;
    virtual int Status(FsStatus& status) = 0;
    // Reads at most size bytes; got is 0 at the end of the file.
    virtual int Read(char* buffer, size_t size, size_t& got) = 0;
};

// A new file open for writing; closed when the object goes unless Close closed it before.
class IFsWriter {
public:
    virtual ~IFsWriter() = default;
    // Appends all of data. A write that takes nothing without an error fails with ENOSPC.
    virtual int Write(std::string_view data) = 0;
    // mode: the permission bits; the rest is ignored.
    virtual int SetMode(uint32_t mode) = 0;
    virtual int SetTimes(const std::timespec& accessed, const std::timespec& modified) = 0;
    // Puts the content on the disk.
    virtual int Sync() = 0;
    // Puts the content and what is needed to read it back on the disk, leaving the file's
    // times to later: cheaper than Sync for a file that only grows (a journal).
    virtual int SyncData() = 0;
    virtual int Close() = 0;
};

// A folder lock; held until the object goes.
class IFsLock {
public:
    virtual ~IFsLock() = default;
};

// Opens a file for reading without ever waiting: a FIFO opens at once whether a writer is
// there or not, and a read of a FIFO or device that has no data fails with EAGAIN instead of
// waiting. Whoever wants a regular file looks at the kind of Status.
int FsOpenRead(IFsBackend& files, const std::string& path, std::unique_ptr<IFsReader>& file);
// Creates a file that must not exist yet (EEXIST), with 0666 less the process's umask.
int FsCreateNew(IFsBackend& files, const std::string& path, std::unique_ptr<IFsWriter>& file);
// The status of the file a path leads to, links followed.
int FsStat(IFsBackend& files, const std::string& path, FsStatus& status);
// The status of the path itself: a symbolic link is reported as a link.
int FsStatLink(IFsBackend& files, const std::string& path, FsStatus& status);
// The text of a symbolic link (EINVAL for a path that is no link).
int FsReadLink(IFsBackend& files, const std::string& path, std::string& target);
// Puts from in the place of to, which is replaced when it is a file.
int FsRename(IFsBackend& files, const std::string& from, const std::string& to);
// Removes a file, or a folder that is empty.
int FsRemove(IFsBackend& files, const std::string& path);
int FsMakeFolder(IFsBackend& files, const std::string& path);
// The names of the folder's entries, without "." and "..", in no particular order.
int FsListFolder(IFsBackend& files, const std::string& path, std::vector<std::string>& names);
// Puts the folder's entries (a rename into it) on the disk.
int FsSyncFolder(IFsBackend& files, const std::string& path);
// Waits until this process holds the folder's exclusive lock, against other processes and
// against other locks of this process alike. A folder that cannot be opened is an error; a
// file system that cannot lock leaves lock empty and answers 0.
int FsLockFolder(IFsBackend& files, const std::string& path, std::unique_ptr<IFsLock>& lock);
// The system's file search: the first entry, in sorted order, whose path matches pattern,
// where * and ? are wildcards (matching a leading dot too) and every other character stands
// for itself. The folders' own entries "." and ".." are found like any other.
std::optional<std::string> FsFindFirst(IFsBackend& files, const std::string& pattern);

// ---- The owners of temporary files ----------------------------------------------------------

// Temporary files carry the id of the process that writes them, so that a later writer can
// tell the files of a writer that ended from those of one that still runs.
uint32_t FsProcessId();
// True only when no process of that id runs on this machine any more.
bool FsProcessEnded(uint32_t id);
