// The page log in the station's store: writes, queries in pages, pruning in small steps.

#include <cstdint>

#include "platform/store/database.h"
#include "store/pagelogselect.h"
#include "store/stationstore.h"

// Writes the page log's rows, reads them back by query and deletes old ones in bounded steps. The
// insert is shared: Write wraps it in a transaction of its own, while AppendBatch calls it inside
// the outbox's, so it takes no lock and neither begins nor commits. It works on pointers so that
// rows from several vectors can go in one call and each entry receives its id in place.
DbResult CStationStore::InsertRowsLocked(std::vector<PageLogEntry*>& entries) {
    CDbStatement* insert = nullptr;
    DbResult result = m_db->Cached(
        "INSERT INTO page_log (at, step, project, msg_number, class, text, recipient, command,"
        " call_id, reason, detail, code, fault, test)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)",
        insert);
    if (!result.Ok()) return result;
    for (PageLogEntry* entry : entries) {
        insert->Reset();
        insert->Bind(1, entry->at);
        insert->Bind(2, static_cast<int64_t>(entry->step));
        insert->Bind(3, entry->project);
        insert->Bind(4, entry->messageNumber);
        insert->Bind(5, entry->messageClass);
        insert->Bind(6, entry->text);
        insert->Bind(7, entry->recipient);
        insert->Bind(8, entry->command);
        insert->Bind(9, entry->callId);
        insert->Bind(10, static_cast<int64_t>(entry->reason));
        insert->Bind(11, entry->detail);
        insert->Bind(12, entry->code);
        // The fault column is worked out when the row is written, so a later change to
        // PageLogIsFault does not reach rows already stored.
        insert->Bind(13, static_cast<int64_t>(PageLogIsFault(*entry) ? 1 : 0));
        insert->Bind(14, static_cast<int64_t>(entry->test ? 1 : 0));
        if (insert->Step(result) != DbStep::kDone) return result;
        entry->id = m_db->LastInsertId();
    }
    return {};
}

StoreResult CStationStore::Write(std::vector<PageLogEntry>& entries) {
    std::lock_guard lock(m_mutex);
    StoreResult usable = Usable();
    if (!usable.ok) return usable;
    if (entries.empty()) return {};
    // History, not a decision: the rows survive a crash of the program without a sync.
    DbResult result = SyncCommits(false);
    if (result.Ok()) result = m_db->Begin();
    if (!result.Ok()) return Fail("log", result.text);
    std::vector<PageLogEntry*> rows;
    rows.reserve(entries.size());
    for (PageLogEntry& entry : entries) rows.push_back(&entry);
    result = InsertRowsLocked(rows);
    if (result.Ok()) result = m_db->Commit();
    if (!result.Ok()) {
        // InsertRowsLocked sets ids before the commit. Back at 0, they cannot be mistaken for ids
        // of stored rows.
        for (PageLogEntry& entry : entries) entry.id = 0;
        return Fail("log", result.text);
    }
    return {};
}

// Unlike ReadWaiting, this gives no rows from a store that Usable() refuses, even while its file
// is open.
StoreResult CStationStore::Query(const PageLogQuery& query, std::vector<PageLogEntry>& page) {
    page.clear();
    std::lock_guard lock(m_mutex);
    StoreResult usable = Usable();
    if (!usable.ok) return usable;
    const DbResult result = PageLogSelect(*m_db, query, page);
    if (!result.Ok()) return Fail("query", result.text);
    return {};
}

// Removes at most rowsPerStep rows in three passes that share this budget: log rows by age, log
// rows by size, then ended acknowledgements. With a budget of 100, 60 rows too old leave 40 for
// the other two. Each DELETE commits by itself, so after a failure removed still tells what the
// earlier passes deleted.
StoreResult CStationStore::PruneStep(int64_t now, const PruneLimits& limits, int64_t& removed) {
    removed = 0;
    std::lock_guard lock(m_mutex);
    StoreResult usable = Usable();
    if (!usable.ok) return usable;
    // History: the deletions need no sync of their own.
    DbResult result = SyncCommits(false);
    if (!result.Ok()) return Fail("prune", result.text);
    std::unique_ptr<CDbStatement> byAge;
    result = m_db->Prepare(
        "DELETE FROM page_log WHERE id IN"
        " (SELECT id FROM page_log WHERE at < ?1 ORDER BY at LIMIT ?2)",
        byAge);
    if (!result.Ok()) return Fail("prune", result.text);
    // The at column must be in milliseconds on the same clock as now. With now 10000 and maxAgeMs
    // 3000, a row at 6999 goes and one at 7000 stays.
    byAge->Bind(1, now - limits.maxAgeMs);
    byAge->Bind(2, static_cast<int64_t>(limits.rowsPerStep));
    if (byAge->Step(result) != DbStep::kDone) return Fail("prune", result.text);
    removed = m_db->Changes();
    if (removed < limits.rowsPerStep) {
        int64_t bytes = 0;
        StoreResult size = UsedBytesLocked(bytes);
        if (!size.ok) return size;
        // The size is measured once, before this pass, which then takes the rest of the budget
        // from the lowest ids, the rows written first.
        if (bytes > limits.maxBytes) {
            std::unique_ptr<CDbStatement> bySize;
            result = m_db->Prepare(
                "DELETE FROM page_log WHERE id IN (SELECT id FROM page_log ORDER BY id LIMIT ?1)",
                bySize);
            if (!result.Ok()) return Fail("prune", result.text);
            // The check on removed above keeps this limit over 0; SQLite reads a negative LIMIT as
            // no limit.
            bySize->Bind(1, static_cast<int64_t>(limits.rowsPerStep - removed));
            if (bySize->Step(result) != DbStep::kDone) return Fail("prune", result.text);
            removed += m_db->Changes();
        }
    }
    // Acknowledgements that were made or dropped go by the same age as the log's rows.
    if (removed < limits.rowsPerStep) {
        std::unique_ptr<CDbStatement> ended;
        result = m_db->Prepare(
            "DELETE FROM kept_acks WHERE id IN (SELECT id FROM kept_acks WHERE state != 0"
            " AND ended_at < ?1 ORDER BY id LIMIT ?2)",
            ended);
        if (!result.Ok()) return Fail("prune", result.text);
        // Rows with state 0 stay whatever their age.
        ended->Bind(1, now - limits.maxAgeMs);
        ended->Bind(2, static_cast<int64_t>(limits.rowsPerStep - removed));
        if (ended->Step(result) != DbStep::kDone) return Fail("prune", result.text);
        removed += m_db->Changes();
    }
    // The pages the rows held go back to the file a few at a time.
    if (removed > 0) {
        // At most 64 free pages are given back in a step, which bounds the work done under the
        // lock. SQLite does this only in a database set to incremental auto-vacuum.
        result = m_db->Execute("PRAGMA incremental_vacuum(64)");
        if (!result.Ok()) return Fail("prune", result.text);
    }
    return {};
}
