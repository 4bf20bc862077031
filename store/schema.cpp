#include "store/schema.h"

#include <memory>

namespace {

// Version 1: the outbox's waiting commands, the kept acknowledgements and the page log,
// with the names of the log's numbers for whoever reads the file with sqlite3.
DbResult CreateVersion1(CDatabase& db) {
    static constexpr DbSql kStatements[] = {
        "CREATE TABLE outbox ("
        " id INTEGER PRIMARY KEY,"
        " kind INTEGER NOT NULL,"
        " call_id TEXT NOT NULL,"
        " command TEXT NOT NULL,"
        " queued_at INTEGER NOT NULL,"
        " tries INTEGER NOT NULL DEFAULT 0)",
        "CREATE TABLE kept_acks ("
        " id INTEGER PRIMARY KEY,"
        " kept_at INTEGER NOT NULL,"
        " project TEXT NOT NULL,"
        " msg_number INTEGER NOT NULL,"
        " call_id TEXT NOT NULL,"
        " recipient TEXT NOT NULL,"
        " state INTEGER NOT NULL DEFAULT 0,"
        " ended_at INTEGER)",
        "CREATE INDEX kept_acks_kept ON kept_acks(state, id)",
        "CREATE TABLE counters (name TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID",
        "INSERT INTO counters VALUES ('possible_doubles', 0)",
        "CREATE TABLE page_log ("
        " id INTEGER PRIMARY KEY,"
        " at INTEGER NOT NULL,"
        " step INTEGER NOT NULL,"
        " project TEXT NOT NULL DEFAULT '',"
        " msg_number INTEGER NOT NULL DEFAULT 0,"
        " class TEXT NOT NULL DEFAULT '',"
        " text TEXT NOT NULL DEFAULT '',"
        " recipient TEXT NOT NULL DEFAULT '',"
        " command TEXT NOT NULL DEFAULT '',"
        " call_id TEXT NOT NULL DEFAULT '',"
        " reason INTEGER NOT NULL DEFAULT 0,"
        " detail TEXT NOT NULL DEFAULT '',"
        " code INTEGER NOT NULL DEFAULT 0,"
        " fault INTEGER NOT NULL DEFAULT 0)",
        "CREATE INDEX page_log_at ON page_log(at)",
        "CREATE INDEX page_log_msg ON page_log(msg_number, id)",
        "CREATE INDEX page_log_fault ON page_log(id) WHERE fault = 1",
        "CREATE TABLE page_steps (step INTEGER PRIMARY KEY, name TEXT NOT NULL)",
        "INSERT INTO page_steps VALUES (1, 'came'), (2, 'acknowledged'), (3, 'gone'),"
        " (10, 'queued'), (11, 'not forwarded'), (20, 'sent'), (21, 'answer'),"
        " (22, 'refused'), (23, 'not reached'), (24, 'sent again'), (30, 'CallSigned'),"
        " (40, 'acknowledged in WinCC'), (41, 'acknowledgement kept'),"
        " (42, 'acknowledgement handed over'), (43, 'acknowledgement refused')",
        "CREATE TABLE page_reasons (reason INTEGER PRIMARY KEY, name TEXT NOT NULL)",
        "INSERT INTO page_reasons VALUES (0, ''), (1, 'station Standby'),"
        " (2, 'handling off for this kind'), (3, 'not selected'), (4, 'not in the catalogue'),"
        " (5, 'no recipient'), (6, 'project run by another instance'), (7, 'outbox full')",
    };
    for (const DbSql& statement : kStatements) {
        DbResult result = db.Execute(statement);
        if (!result.Ok()) return result;
    }
    return {};
}

// Version 2: the outbox's ids are never given twice. Without AUTOINCREMENT SQLite gives a new
// row the id of the newest one deleted, and the outbox, which knows its commands by their ids
// while it delivers them, would take a new command for one just done.
DbResult MigrateToVersion2(CDatabase& db) {
    static constexpr DbSql kStatements[] = {
        "CREATE TABLE outbox_v2 ("
        " id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " kind INTEGER NOT NULL,"
        " call_id TEXT NOT NULL,"
        " command TEXT NOT NULL,"
        " queued_at INTEGER NOT NULL,"
        " tries INTEGER NOT NULL DEFAULT 0)",
        "INSERT INTO outbox_v2 (id, kind, call_id, command, queued_at, tries)"
        " SELECT id, kind, call_id, command, queued_at, tries FROM outbox ORDER BY id",
        "DROP TABLE outbox",
        "ALTER TABLE outbox_v2 RENAME TO outbox",
    };
    for (const DbSql& statement : kStatements) {
        DbResult result = db.Execute(statement);
        if (!result.Ok()) return result;
    }
    return {};
}

// Version 3: the page log marks the rows of test pages. The rows of older files are none, so
// the column's default tells them right. A file that holds no page log gets none here.
DbResult MigrateToVersion3(CDatabase& db) {
    std::unique_ptr<CDbStatement> exists;
    DbResult result = db.Prepare(
        "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'page_log'", exists);
    if (!result.Ok()) return result;
    const DbStep step = exists->Step(result);
    if (step == DbStep::kError) return result;
    exists.reset();
    if (step != DbStep::kRow) return {};
    return db.Execute("ALTER TABLE page_log ADD COLUMN test INTEGER NOT NULL DEFAULT 0");
}

}  // namespace

DbResult StoreMigrate(CDatabase& db, int& version) {
    DbResult result = db.UserVersion(version);
    if (!result.Ok() || version >= kStoreSchemaVersion) return result;
    if (version == 0) {
        // Space freed by pruning goes back to the file in small steps; SQLite takes the
        // setting only before the first table (a file opens with it, the memory's here).
        result = db.Execute("PRAGMA auto_vacuum=INCREMENTAL");
        if (!result.Ok()) return result;
    }
    result = db.Begin();
    if (!result.Ok()) return result;
    if (version < 1) result = CreateVersion1(db);
    if (result.Ok() && version < 2) result = MigrateToVersion2(db);
    if (result.Ok() && version < 3) result = MigrateToVersion3(db);
    if (result.Ok()) result = db.SetUserVersion(kStoreSchemaVersion);
    if (result.Ok()) result = db.Commit();
    if (!result.Ok()) {
        db.Rollback();
        return result;
    }
    version = kStoreSchemaVersion;
    return {};
}
