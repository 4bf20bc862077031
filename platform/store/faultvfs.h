#pragma once

// A SQLite VFS for tests that wraps the system's and fails a chosen write or sync, the way
// SQLite tests its own error paths. It registers under a name of its own while the object
// lives; a database opened with that name (DbOpenOptions::vfs) goes through it. It counts
// the writes and syncs of every file of such a database (the file, its WAL, its shared
// memory is not written through it), so a test can fail each one in turn.

#include <atomic>
#include <cstdint>
#include <string>

struct sqlite3_vfs;

enum class FaultKind { kWrite, kSync };

class CFaultVfs {
public:
    CFaultVfs();
    ~CFaultVfs();
    CFaultVfs(const CFaultVfs&) = delete;
    CFaultVfs& operator=(const CFaultVfs&) = delete;

    // The name to open a database with.
    const std::string& Name() const { return m_name; }
    // Fails the nth operation of kind (counted from 1 after this call) and, when sticky,
    // every one after it: a full disk stays full. n = 0 fails nothing.
    void FailAt(FaultKind kind, uint64_t n, bool sticky);
    uint64_t Writes() const { return m_writes; }
    uint64_t Syncs() const { return m_syncs; }
    // How many operations it failed.
    uint64_t Failures() const { return m_failures; }

    // For the wrapper's functions: true when this write or sync must fail.
    bool ShouldFail(FaultKind kind);

private:
    std::string m_name;
    sqlite3_vfs* m_vfs = nullptr;
    std::atomic<uint64_t> m_writes{0};
    std::atomic<uint64_t> m_syncs{0};
    std::atomic<uint64_t> m_failures{0};
    std::atomic<int> m_kind{0};
    std::atomic<uint64_t> m_failAt{0};
    std::atomic<bool> m_sticky{false};
};
