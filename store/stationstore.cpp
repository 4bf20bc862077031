/*
 * Opens the station's database file, recovers from one it cannot use, and holds the failure state
 * that the operations on the store consult. Open tries the file once; when its content is bad or
 * its schema too new, the file is renamed and a second try builds a fresh one under the old name.
 * Operations lock m_mutex, ask Usable before they touch m_db, and pass a database error to Fail.
 * That order matters, because m_db is null in an unusable store and after SetAside, and only the
 * text in m_failure keeps callers away from it.
 */
#include "store/stationstore.h"

#include <cerrno>
#include <cstring>

#include "platform/fs/fs.h"
#include "platform/store/database.h"
#include "store/schema.h"

namespace {

// The first free name of path.bad, path.bad-2, ... for a file that is put aside.
std::string AsideName(IFsBackend& files, const std::string& path) {
    FsStatus status;
    for (int n = 1;; ++n) {
        const std::string name = path + (n == 1 ? ".bad" : ".bad-" + std::to_string(n));
        if (FsStatLink(files, name, status) == ENOENT) return name;
    }
}

// Puts the file and its WAL aside under one new name (the shared-memory file is SQLite's
// own index of the WAL and made anew). Nothing is deleted.
bool PutAside(IFsBackend& files, const std::string& path, std::string& aside, std::string& why) {
    aside = AsideName(files, path);
    int error = FsRename(files, path, aside);
    if (error != 0) {
        why = "cannot be put aside: " + std::string(std::strerror(error));
        return false;
    }
    FsStatus status;
    // SQLite finds a WAL by the database's name. Left behind, it would take its commits not yet
    // checkpointed away from the renamed file and lie beside the fresh database that gets the old
    // name.
    if (FsStatLink(files, path + "-wal", status) == 0) {
        error = FsRename(files, path + "-wal", aside + "-wal");
        if (error != 0) {
            why = "its WAL cannot be put aside: " + std::string(std::strerror(error));
            return false;
        }
    }
    if (FsStatLink(files, path + "-shm", status) == 0) FsRemove(files, path + "-shm");
    return true;
}

// Opens and migrates; version tells a newer file apart.
DbResult OpenAndMigrate(const std::string& path, const std::string& vfs,
                        std::unique_ptr<CDatabase>& db, int& version) {
    version = 0;
    DbOpenOptions options;
    options.vfs = vfs;
    DbResult result = CDatabase::Open(path, options, db);
    if (!result.Ok()) return result;
    // A newer schema comes back as Ok with db open and version above kStoreSchemaVersion, so the
    // caller has to compare version before it uses db.
    result = StoreMigrate(*db, version);
    if (!result.Ok()) db.reset();
    return result;
}

// Only these two problems justify renaming the file. With any other error the file stays where it
// is, since its content may be intact.
bool IsContentProblem(DbProblem problem) {
    return problem == DbProblem::kGarbage || problem == DbProblem::kTruncated;
}

}  // namespace

CStationStore::CStationStore(std::unique_ptr<CDatabase> db, std::string path)
    : m_db(std::move(db)), m_path(std::move(path)) {}

// Defined here because CDatabase is only declared in the header, and the unique_ptr needs the
// complete type to delete it.
CStationStore::~CStationStore() = default;

StoreOpenResult CStationStore::Open(IFsBackend& files, const std::string& path,
                                    const std::string& vfs, std::unique_ptr<CStationStore>& store) {
    store.reset();
    StoreOpenResult opened;
    std::unique_ptr<CDatabase> db;
    int version = 0;
    DbResult result = OpenAndMigrate(path, vfs, db, version);
    std::string problem;
    if (result.Ok() && version > kStoreSchemaVersion) {
        problem = path + ": written by a newer Morlec (schema " + std::to_string(version) + ")";
        // Closed before the rename below, so that no open connection still holds the file when it
        // gets its new name.
        db.reset();
    } else if (!result.Ok() && IsContentProblem(result.problem)) {
        problem = result.text;
    } else if (!result.Ok()) {
        opened.text = result.text;
        return opened;
    }
    if (!problem.empty()) {
        std::string why;
        if (!PutAside(files, path, opened.setAsidePath, why)) {
            opened.text = problem + "; " + why;
            opened.setAsidePath.clear();
            return opened;
        }
        opened.text = problem + "; kept as " + opened.setAsidePath;
        // The path is free again, so this open starts from an empty file and the migration runs
        // from version 0. If it fails, setAsidePath stays filled and the caller still learns where
        // the old file went.
        result = OpenAndMigrate(path, vfs, db, version);
        if (!result.Ok()) {
            opened.text += "; " + result.text;
            return opened;
        }
    }
    store.reset(new CStationStore(std::move(db), path));
    opened.usable = true;
    return opened;
}

StoreOpenResult CStationStore::OpenMemory(std::unique_ptr<CStationStore>& store) {
    store.reset();
    StoreOpenResult opened;
    std::unique_ptr<CDatabase> db;
    DbResult result = CDatabase::OpenMemory(db);
    int version = 0;
    if (result.Ok()) result = StoreMigrate(*db, version);
    if (!result.Ok()) {
        opened.text = result.text;
        return opened;
    }
    store.reset(new CStationStore(std::move(db), std::string()));
    opened.usable = true;
    return opened;
}

std::unique_ptr<CStationStore> CStationStore::Unusable(const std::string& why) {
    std::unique_ptr<CStationStore> store(new CStationStore(nullptr, std::string()));
    // An empty m_failure means a working store to Usable, so an empty reason is replaced;
    // otherwise operations would go on to the null m_db.
    store->m_failure = why.empty() ? std::string("no store") : why;
    return store;
}

StoreResult CStationStore::Usable() const {
    if (m_failure.empty()) return {};
    return StoreResult::Failed(m_failure);
}

// Rolls back whatever transaction the failed operation left open. The first failure wins: a later
// call returns the first text, not its own what and why.
StoreResult CStationStore::Fail(const std::string& what, const std::string& why) {
    if (m_db) m_db->Rollback();
    if (m_failure.empty()) m_failure = "the store failed (" + what + "): " + why;
    return StoreResult::Failed(m_failure);
}

StoreResult CStationStore::UsedBytes(int64_t& bytes) {
    std::lock_guard lock(m_mutex);
    return UsedBytesLocked(bytes);
}

StoreResult CStationStore::UsedBytesLocked(int64_t& bytes) {
    bytes = 0;
    StoreResult usable = Usable();
    if (!usable.ok) return usable;
    std::unique_ptr<CDbStatement> statement;
    DbResult result = m_db->Prepare(
        "SELECT (page_count - freelist_count) * page_size"
        " FROM pragma_page_count, pragma_freelist_count, pragma_page_size",
        statement);
    if (result.Ok() && statement->Step(result) == DbStep::kRow) {
        bytes = statement->ColumnInt(0);
        return {};
    }
    return Fail("size", result.text);
}

DbResult CStationStore::SyncCommits(bool full) {
    if (full == m_bFullSync) return {};
    DbResult result = full ? m_db->Execute("PRAGMA synchronous=FULL")
                           : m_db->Execute("PRAGMA synchronous=NORMAL");
    // Noted only after success, so that the flag keeps matching the connection's real setting.
    if (result.Ok()) m_bFullSync = full;
    return result;
}

std::string CStationStore::Failure() const {
    std::lock_guard lock(m_mutex);
    return m_failure;
}

bool CStationStore::SetAside(IFsBackend& files, std::string& aside, std::string& why) {
    std::lock_guard lock(m_mutex);
    aside.clear();
    // Set before the database is closed, so that later operations stop at Usable. An earlier
    // failure keeps its text.
    if (m_failure.empty()) m_failure = "the store was set aside";
    if (m_path.empty()) {
        why = "a store in memory";
        return false;
    }
    // Closed first, so that no write of this run reaches the file under its new name and
    // SQLite leaves no lock behind.
    m_db.reset();
    return PutAside(files, m_path, aside, why);
}
