// The outbox's waiting commands in the station's store.

#include "platform/store/database.h"
#include "store/stationstore.h"

// Keeps commands in the outbox table from the moment they are decided until they are done. A row
// starts with tries 0, a hand-over adds one, a hand-over taken back subtracts one, and a finished
// command's row is deleted, so the rows present are what still waits. Handing over a row whose
// tries is already above 0 also raises the possible_doubles counter. The public methods take
// m_mutex themselves, and the helpers ending in Locked rely on the caller holding it. Each writer
// chooses with SyncCommits whether its commit waits for the disk before it changes a row.
StoreResult CStationStore::AppendBatch(std::vector<StoredCommand>& commands) {
    std::lock_guard lock(m_mutex);
    StoreResult usable = Usable();
    if (!usable.ok) return usable;
    if (commands.empty()) return {};
    // A decided command reaches the disk before the caller goes on.
    DbResult result = SyncCommits(true);
    if (!result.Ok()) return Fail("append", result.text);
    CDbStatement* insert = nullptr;
    result = m_db->Cached(
        "INSERT INTO outbox (kind, call_id, command, queued_at, tries) VALUES (?1, ?2, ?3, ?4, 0)",
        insert);
    if (!result.Ok()) return Fail("append", result.text);
    result = m_db->Begin();
    if (!result.Ok()) return Fail("append", result.text);
    // The new ids wait here until the commit has succeeded, so a failed append leaves id and tries
    // of the caller's commands as they were.
    std::vector<int64_t> ids;
    ids.reserve(commands.size());
    for (const StoredCommand& command : commands) {
        // One statement serves the whole batch, and SQLite refuses new bindings on a statement
        // that was stepped and not reset.
        insert->Reset();
        insert->Bind(1, static_cast<int64_t>(command.kind));
        insert->Bind(2, command.callId);
        insert->Bind(3, command.text);
        insert->Bind(4, command.queuedAt);
        if (insert->Step(result) != DbStep::kDone) return Fail("append", result.text);
        // Read at once: the next insert, also one into page_log further down, replaces the last
        // insert id.
        ids.push_back(m_db->LastInsertId());
    }
    // The decision's rows of the page log go in the same transaction: what the log calls
    // queued is waiting or done, never lost.
    std::vector<PageLogEntry*> rows;
    for (StoredCommand& command : commands) {
        // These point into the commands' own logRows, so InsertRowsLocked writes the row ids
        // straight into them. The vectors must not be resized before it returns.
        for (PageLogEntry& row : command.logRows) rows.push_back(&row);
    }
    if (!rows.empty()) {
        result = InsertRowsLocked(rows);
        if (!result.Ok()) return Fail("append", result.text);
    }
    result = m_db->Commit();
    if (!result.Ok()) return Fail("append", result.text);
    for (size_t i = 0; i < commands.size(); ++i) {
        commands[i].id = ids[i];
        commands[i].tries = 0;
    }
    return {};
}

// Reads the outbox in pages keyed by id: the caller passes the last id it got as the next afterId.
// With rows 3, 5 and 8 and limit 2, afterId 0 gives 3 and 5, and afterId 5 gives 8. Rows deleted
// between two calls shift nothing, as they would with an offset.
StoreResult CStationStore::ReadWaiting(int64_t afterId, int limit,
                                       std::vector<StoredCommand>& commands) {
    commands.clear();
    std::lock_guard lock(m_mutex);
    // A store that failed to write is still read while its file is open, so that the outbox
    // takes what waits there into memory.
    if (!m_db) return Usable();
    std::unique_ptr<CDbStatement> select;
    DbResult result = m_db->Prepare(
        "SELECT id, kind, call_id, command, queued_at, tries FROM outbox"
        " WHERE id > ?1 ORDER BY id LIMIT ?2",
        select);
    if (!result.Ok()) return Fail("read", result.text);
    select->Bind(1, afterId);
    select->Bind(2, static_cast<int64_t>(limit));
    DbStep step;
    while ((step = select->Step(result)) == DbStep::kRow) {
        StoredCommand command;
        command.id = select->ColumnInt(0);
        command.kind = static_cast<int>(select->ColumnInt(1));
        command.callId = select->ColumnText(2);
        command.text = select->ColumnText(3);
        command.queuedAt = select->ColumnInt(4);
        command.tries = static_cast<int>(select->ColumnInt(5));
        commands.push_back(std::move(command));
    }
    if (step == DbStep::kError) {
        // Rows read before the error are dropped, so a partial page is not taken for a whole one.
        commands.clear();
        return Fail("read", result.text);
    }
    return {};
}

// The caller must have a transaction open, so that the counter and tries change together. An id
// without a row changes nothing and still succeeds.
DbResult CStationStore::HandOverLocked(int64_t id) {
    CDbStatement* count = nullptr;
    CDbStatement* mark = nullptr;
    DbResult result = m_db->Cached(
        "UPDATE counters SET value = value + 1 WHERE name = 'possible_doubles'"
        " AND EXISTS (SELECT 1 FROM outbox WHERE id = ?1 AND tries > 0)",
        count);
    if (result.Ok()) {
        result = m_db->Cached("UPDATE outbox SET tries = tries + 1 WHERE id = ?1", mark);
    }
    if (!result.Ok()) return result;
    count->Bind(1, id);
    mark->Bind(1, id);
    // The count must run before the mark. A first hand-over finds tries 0 and counts nothing, a
    // second finds 1 and counts one; after the mark, even the first would find 1.
    if (count->Step(result) != DbStep::kDone || mark->Step(result) != DbStep::kDone) return result;
    return {};
}

// Deleting an id that is already gone also ends in kDone, so marking a command done twice is no
// error.
DbResult CStationStore::DoneLocked(int64_t id) {
    // A done command leaves the table: nothing can read it as waiting again.
    CDbStatement* remove = nullptr;
    DbResult result = m_db->Cached("DELETE FROM outbox WHERE id = ?1", remove);
    if (!result.Ok()) return result;
    remove->Bind(1, id);
    if (remove->Step(result) != DbStep::kDone) return result;
    return {};
}

StoreResult CStationStore::MarkHandedOver(int64_t id) {
    std::lock_guard lock(m_mutex);
    StoreResult usable = Usable();
    if (!usable.ok) return usable;
    // The marks survive a crash of the program without a sync of their own: the sender pays
    // no disk wait a command.
    DbResult result = SyncCommits(false);
    if (result.Ok()) result = m_db->Begin();
    if (result.Ok()) result = HandOverLocked(id);
    if (result.Ok()) result = m_db->Commit();
    if (!result.Ok()) return Fail("hand over", result.text);
    return {};
}

// Takes one hand-over back: tries goes from 1 to 0, and the next hand-over is then not counted as
// a possible double. The condition in the UPDATE keeps tries from going below 0. A single
// statement commits by itself, so no Begin is needed.
StoreResult CStationStore::MarkNotHandedOver(int64_t id) {
    std::lock_guard lock(m_mutex);
    StoreResult usable = Usable();
    if (!usable.ok) return usable;
    DbResult result = SyncCommits(false);
    CDbStatement* mark = nullptr;
    if (result.Ok()) {
        result =
            m_db->Cached("UPDATE outbox SET tries = tries - 1 WHERE id = ?1 AND tries > 0", mark);
    }
    if (!result.Ok()) return Fail("take back", result.text);
    mark->Bind(1, id);
    if (mark->Step(result) != DbStep::kDone) return Fail("take back", result.text);
    return {};
}

StoreResult CStationStore::MarkDone(int64_t id) {
    std::lock_guard lock(m_mutex);
    StoreResult usable = Usable();
    if (!usable.ok) return usable;
    DbResult result = SyncCommits(false);
    if (result.Ok()) result = DoneLocked(id);
    if (!result.Ok()) return Fail("mark done", result.text);
    return {};
}

// Ends one command and hands over the next with one commit instead of two. For 7 and 8, row 7 goes
// and row 8 moves from tries 0 to 1, or, after a crash before the commit, both are as before.
StoreResult CStationStore::MarkDoneAndHandOver(int64_t doneId, int64_t nextId) {
    std::lock_guard lock(m_mutex);
    StoreResult usable = Usable();
    if (!usable.ok) return usable;
    DbResult result = SyncCommits(false);
    if (result.Ok()) result = m_db->Begin();
    if (result.Ok()) result = DoneLocked(doneId);
    if (result.Ok()) result = HandOverLocked(nextId);
    if (result.Ok()) result = m_db->Commit();
    if (!result.Ok()) return Fail("mark done", result.text);
    return {};
}

StoreResult CStationStore::CountWaiting(int64_t& waiting) {
    // A failure also leaves 0 here, so only the result tells an empty outbox from an unread one.
    waiting = 0;
    std::lock_guard lock(m_mutex);
    StoreResult usable = Usable();
    if (!usable.ok) return usable;
    std::unique_ptr<CDbStatement> count;
    DbResult result = m_db->Prepare("SELECT count(*) FROM outbox", count);
    if (result.Ok() && count->Step(result) == DbStep::kRow) {
        waiting = count->ColumnInt(0);
        return {};
    }
    return Fail("count", result.text);
}

StoreResult CStationStore::CountPossibleDoubles(int64_t& doubles) {
    doubles = 0;
    std::lock_guard lock(m_mutex);
    StoreResult usable = Usable();
    if (!usable.ok) return usable;
    std::unique_ptr<CDbStatement> count;
    DbResult result =
        m_db->Prepare("SELECT value FROM counters WHERE name = 'possible_doubles'", count);
    // Unlike count(*), this select gives no row when the counter's row is missing, and that is
    // reported as a failure. HandOverLocked only updates the row and does not create it.
    if (result.Ok() && count->Step(result) == DbStep::kRow) {
        doubles = count->ColumnInt(0);
        return {};
    }
    return Fail("count", result.text);
}
