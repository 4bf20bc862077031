#pragma once

// The station's durable store: one database file holding the outbox's waiting commands,
// the kept acknowledgements and the page log. Every operation is serialised: the
// notification path, the sender, the link and the window thread may call it at once.
//
// A store that fails once stays failed: every later operation reports it, so that the
// station says so and pages from memory, and nothing it sent is read back as waiting.

#include <memory>
#include <mutex>
#include <string>

#include "lib/utils/fairmutex.h"
#include "store/ackstore.h"
#include "store/outboxstore.h"
#include "store/pagelog.h"
#include "store/storeresult.h"

class CDatabase;
struct DbResult;
class CDbStatement;
class IFsBackend;

struct StoreOpenResult {
    // False: the store cannot be used; text says why.
    bool usable = false;
    // What was wrong with the file, also when a fresh store took its place; empty if nothing.
    std::string text;
    // Where a file that was no store of ours (or of a newer version) was put; empty if none.
    std::string setAsidePath;
};

class CStationStore : public IOutboxStore, public IAckStore, public IPageLog {
public:
    ~CStationStore() override;
    CStationStore(const CStationStore&) = delete;
    CStationStore& operator=(const CStationStore&) = delete;

    // Opens the store at path, or makes it. A file that is garbage, truncated or of a newer
    // schema is renamed aside (files: the backend that renames it) and a fresh store takes
    // its place; a folder, a FIFO, a device or a file that cannot be written leaves the store
    // unusable (store empty). vfs: the SQLite VFS to open it with; empty for the system's.
    static StoreOpenResult Open(IFsBackend& files, const std::string& path, const std::string& vfs,
                                std::unique_ptr<CStationStore>& store);
    // A store in memory, for tests.
    static StoreOpenResult OpenMemory(std::unique_ptr<CStationStore>& store);
    // A store that failed from the start: every operation reports why. It stands in where
    // no file could be opened, so that each part says so and keeps its work in memory.
    static std::unique_ptr<CStationStore> Unusable(const std::string& why);

    StoreResult AppendBatch(std::vector<StoredCommand>& commands) override;
    StoreResult ReadWaiting(int64_t afterId, int limit,
                            std::vector<StoredCommand>& commands) override;
    StoreResult MarkHandedOver(int64_t id) override;
    StoreResult MarkNotHandedOver(int64_t id) override;
    StoreResult MarkDone(int64_t id) override;
    StoreResult MarkDoneAndHandOver(int64_t doneId, int64_t nextId) override;
    StoreResult CountWaiting(int64_t& waiting) override;
    StoreResult CountPossibleDoubles(int64_t& doubles) override;

    StoreResult Keep(KeptAck& ack) override;
    StoreResult ReadKept(std::vector<KeptAck>& acks) override;
    StoreResult MarkTaken(int64_t id, int64_t at) override;
    StoreResult MarkDropped(int64_t id, int64_t at) override;

    StoreResult Write(std::vector<PageLogEntry>& entries) override;
    StoreResult Query(const PageLogQuery& query, std::vector<PageLogEntry>& page) override;
    StoreResult PruneStep(int64_t now, const PruneLimits& limits, int64_t& removed) override;

    // The bytes the store's pages hold (free pages not counted).
    StoreResult UsedBytes(int64_t& bytes);
    // After a failure: closes the database and renames its file aside (files: the backend
    // that renames it), so that the next start neither replays what this run sent from
    // memory nor loses the file. aside tells the new name; false with why when it stays.
    bool SetAside(IFsBackend& files, std::string& aside, std::string& why);
    // The failure every operation reports from now on; empty while the store works.
    std::string Failure() const;

private:
    CStationStore(std::unique_ptr<CDatabase> db, std::string path);
    // Under m_mutex: the result of an operation that failed earlier, or ok.
    StoreResult Usable() const;
    // Under m_mutex: remembers the failure for every later operation and returns it.
    StoreResult Fail(const std::string& what, const std::string& why);
    // Under m_mutex, inside the caller's transaction.
    DbResult HandOverLocked(int64_t id);
    DbResult DoneLocked(int64_t id);
    DbResult InsertRowsLocked(std::vector<PageLogEntry*>& entries);
    StoreResult EndState(int64_t id, int64_t at, AckState state);
    StoreResult UsedBytesLocked(int64_t& bytes);
    // Under m_mutex: whether the next commit syncs the disk (appends) or not (marks, rows).
    DbResult SyncCommits(bool full);

    // Fair: the sender's marks get their turn between the committer's transactions.
    mutable CFairMutex m_mutex;
    std::unique_ptr<CDatabase> m_db;
    std::string m_failure;
    // Empty for a store in memory.
    const std::string m_path;
    bool m_bFullSync = true;
};
