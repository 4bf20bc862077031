#pragma once

// Files held in memory, for tests and fuzzers that want files without the disk: a map of
// paths to files (bytes, mode, times) and folders. It answers with the errno numbers the
// system's calls give in the same case (ENOENT, ENOTDIR, EISDIR, EEXIST, ENOTEMPTY), so
// that the code above behaves as it does on disk.
//
// Paths are taken apart at '/': empty and "." parts are dropped and ".." takes the part
// before it away, without links. The root "/" and the working folder (a relative path's
// folder) always exist. There are no symbolic links, the disk is full only when a test says
// so (SetSpace), and the file search matches wildcards in the last part of a path only.
// Besides files and folders it holds devices that read without end. Every call may come from any
// thread; one lock serialises them, and a folder lock makes the next one wait.

#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs/fsbackend.h"

class FsMemoryBackend : public IFsBackend {
public:
    FsMemoryBackend();
    ~FsMemoryBackend() override;
    FsMemoryBackend(const FsMemoryBackend&) = delete;
    FsMemoryBackend& operator=(const FsMemoryBackend&) = delete;

    int OpenRead(const std::string& path, std::unique_ptr<IFsReader>& file) override;
    int CreateNew(const std::string& path, std::unique_ptr<IFsWriter>& file) override;
    int Stat(const std::string& path, FsStatus& status) override;
    int StatLink(const std::string& path, FsStatus& status) override;
    int ReadLink(const std::string& path, std::string& target) override;
    // A folder is not renamed (ENOTSUP): nothing above the seam renames one.
    int Rename(const std::string& from, const std::string& to) override;
    int Remove(const std::string& path) override;
    int MakeFolder(const std::string& path) override;
    int ListFolder(const std::string& path, std::vector<std::string>& names) override;
    int SyncFolder(const std::string& path) override;
    int LockFolder(const std::string& path, std::unique_ptr<IFsLock>& lock) override;
    std::optional<std::string> FindFirst(const std::string& pattern) override;

    // For the test itself: makes or replaces the file with exactly these bytes, its times
    // set to now. An errno as the calls above give it when the folder is missing.
    int WriteFile(const std::string& path, std::string_view bytes);
    // Makes a device at path, neither file nor folder, that reads as zero bytes without end
    // (as /dev/zero), so code above the seam meets what it must not copy or read whole.
    int MakeDevice(const std::string& path);
    // The bytes of the file; nothing for a missing path or a folder.
    std::optional<std::string> ReadFile(const std::string& path) const;
    // Sets the times of an existing file or folder.
    int SetTimes(const std::string& path, const std::timespec& accessed,
                 const std::timespec& modified);
    // The time new files and writes get from now on; the system's clock until it is set.
    void SetNow(const std::timespec& now);
    // How many bytes all files together may hold from now on (nothing: no limit). A write
    // beyond it takes what fits and fails with ENOSPC.
    void SetSpace(std::optional<uint64_t> bytes);
    // How many times Sync or SyncData put a file on the "disk" so far.
    int SyncCount() const;

private:
    struct Node;
    class Reader;
    class Writer;
    class Lock;

    // The caller holds m_mutex for all of these.
    std::timespec Now() const;
    std::shared_ptr<Node> NewNode(FsKind kind);
    // The node of a key; nothing, with ENOENT or ENOTDIR (a file on the way), when there
    // is none.
    std::shared_ptr<Node> Find(const std::string& key, int& error) const;
    // 0 when key may be made: its folder exists (ENOENT, ENOTDIR otherwise).
    int CheckFolderOf(const std::string& key) const;
    std::vector<std::string> NamesIn(const std::string& key) const;
    // Bytes a write may still add before the disk is full.
    size_t RoomLeft() const;

    mutable std::mutex m_mutex;
    std::condition_variable m_unlocked;
    std::map<std::string, std::shared_ptr<Node>> m_nodes;
    std::set<std::string> m_lockedFolders;
    std::optional<std::timespec> m_now;
    uint64_t m_nextInode = 1;
    std::optional<uint64_t> m_space;
    int m_syncs = 0;
};
