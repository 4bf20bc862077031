/*
 * Builds the page log's SELECT statements, binds their numbered parameters and turns the result
 * rows into PageLogEntry values. PageLogSelect picks one of its statements by the conditions set
 * and then binds them all alike, while PageLogSelectMessageRange reads one message's rows upwards
 * in id. Both end in ReadAll, which takes each row through ReadEntry. The caller owns the
 * connection and the result vector, which is emptied first.
 */
#include "store/pagelogselect.h"

#include <memory>

#include "platform/store/database.h"

namespace {

// The columns every query reads, in the order ReadEntry takes them.
#define PAGE_LOG_COLUMNS                                                                    \
    "id, at, step, project, msg_number, class, text, recipient, command, call_id, reason, " \
    "detail, code, test"

// Columns are read by position, so a change to PAGE_LOG_COLUMNS must be matched here or values
// land in the wrong fields.
PageLogEntry ReadEntry(const CDbStatement& select) {
    PageLogEntry entry;
    entry.id = select.ColumnInt(0);
    entry.at = select.ColumnInt(1);
    // The cast checks nothing: a number the enum does not know passes through, and PageStepName
    // then gives an empty name.
    entry.step = static_cast<PageStep>(select.ColumnInt(2));
    entry.project = select.ColumnText(3);
    entry.messageNumber = select.ColumnInt(4);
    entry.messageClass = select.ColumnText(5);
    entry.text = select.ColumnText(6);
    entry.recipient = select.ColumnText(7);
    entry.command = select.ColumnText(8);
    entry.callId = select.ColumnText(9);
    entry.reason = static_cast<NotForwardedReason>(select.ColumnInt(10));
    entry.detail = select.ColumnText(11);
    entry.code = select.ColumnInt(12);
    entry.test = select.ColumnInt(13) != 0;
    return entry;
}

DbResult ReadAll(CDbStatement& select, std::vector<PageLogEntry>& rows) {
    DbResult result;
    DbStep step;
    while ((step = select.Step(result)) == DbStep::kRow) rows.push_back(ReadEntry(select));
    // An error halfway drops the rows already read, so a caller never takes part of a page for a
    // whole one.
    if (step == DbStep::kError) rows.clear();
    return step == DbStep::kError ? result : DbResult{};
}

}  // namespace

DbResult PageLogSelect(CDatabase& db, const PageLogQuery& query, std::vector<PageLogEntry>& page) {
    page.clear();
    // Newest first, walked down an index from the page's start, so that a page of a log of
    // millions of rows costs its rows, not the log: by id, by message and id, or the faults'
    // index. The time range only filters (the unary + keeps SQLite from sorting by it).
    std::unique_ptr<CDbStatement> select;
    DbResult result;
    // A message number wins over faultsOnly; when both are set, the first statement still filters
    // the faults through ?5. The test is whether a number was given, not its value: 0 is a real
    // condition and selects the rows without a message.
    if (query.messageNumber) {
        result = db.Prepare("SELECT " PAGE_LOG_COLUMNS
                            " FROM page_log"
                            " WHERE msg_number = ?3 AND id < ?6 AND +at BETWEEN ?1 AND ?2"
                            " AND (?4 = '' OR instr(text, ?4) > 0)"
                            " AND (?5 = 0 OR fault = 1)"
                            " ORDER BY msg_number DESC, id DESC LIMIT ?7",
                            select);
    } else if (query.faultsOnly) {
        // INDEXED BY makes the prepare fail when the index cannot be used, instead of quietly
        // scanning the table. ?5 = ?5 is always true here and only keeps the parameter in the
        // statement, so that the shared binding below fits.
        result = db.Prepare("SELECT " PAGE_LOG_COLUMNS
                            " FROM page_log INDEXED BY page_log_fault"
                            " WHERE fault = 1 AND id < ?6 AND +at BETWEEN ?1 AND ?2"
                            " AND (?3 IS NULL OR msg_number = ?3)"
                            " AND (?4 = '' OR instr(text, ?4) > 0)"
                            " AND ?5 = ?5"
                            " ORDER BY id DESC LIMIT ?7",
                            select);
    } else {
        result = db.Prepare("SELECT " PAGE_LOG_COLUMNS
                            " FROM page_log"
                            " WHERE id < ?6 AND +at BETWEEN ?1 AND ?2"
                            " AND (?3 IS NULL OR msg_number = ?3)"
                            " AND (?4 = '' OR instr(text, ?4) > 0)"
                            " AND (?5 = 0 OR fault = 1)"
                            " ORDER BY id DESC LIMIT ?7",
                            select);
    }
    if (!result.Ok()) return result;
    // The parameter numbers mean the same in each of the statements above, so one set of binds
    // serves whichever was prepared.
    select->Bind(1, query.fromAt);
    select->Bind(2, query.toAt);
    if (query.messageNumber) {
        select->Bind(3, *query.messageNumber);
    } else {
        select->BindNull(3);
    }
    // instr compares with case and takes % and _ as plain characters, which LIKE would not.
    select->Bind(4, query.textContains);
    select->Bind(5, static_cast<int64_t>(query.faultsOnly ? 1 : 0));
    // The bound is exclusive: beforeId 500 starts the page at 499 or the next lower id, so the
    // last row of the page before is not repeated. Zero or less starts at the newest row.
    select->Bind(6, query.beforeId > 0 ? query.beforeId : INT64_MAX);
    // SQLite takes a negative LIMIT as no limit at all, and 0 gives an empty page.
    select->Bind(7, static_cast<int64_t>(query.limit));
    return ReadAll(*select, page);
}

// As the order is oldest first, a limit that is reached cuts off the newest rows of the range.
// Number 0 reads the rows without a message.
DbResult PageLogSelectMessageRange(CDatabase& db, int64_t number, int64_t fromId, int64_t toId,
                                   int limit, std::vector<PageLogEntry>& rows) {
    rows.clear();
    std::unique_ptr<CDbStatement> select;
    DbResult result = db.Prepare("SELECT " PAGE_LOG_COLUMNS
                                 " FROM page_log"
                                 " WHERE msg_number = ?1 AND id >= ?2 AND id < ?3"
                                 " ORDER BY msg_number, id LIMIT ?4",
                                 select);
    if (!result.Ok()) return result;
    select->Bind(1, number);
    select->Bind(2, fromId);
    select->Bind(3, toId);
    select->Bind(4, static_cast<int64_t>(limit));
    return ReadAll(*select, rows);
}
