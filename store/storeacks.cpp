// The kept acknowledgements in the station's store.

#include "platform/store/database.h"
#include "store/stationstore.h"

// Runs without an explicit transaction, so the INSERT commits by itself when Step reports kDone.
// Only then are id and state filled in; on failure ack is left as it came.
StoreResult CStationStore::Keep(KeptAck& ack) {
    std::lock_guard lock(m_mutex);
    StoreResult usable = Usable();
    if (!usable.ok) return usable;
    // A kept acknowledgement is a promise to the recipient: it reaches the disk at once.
    DbResult result = SyncCommits(true);
    if (!result.Ok()) return Fail("keep", result.text);
    std::unique_ptr<CDbStatement> insert;
    result = m_db->Prepare(
        "INSERT INTO kept_acks (kept_at, project, msg_number, call_id, recipient, state)"
        " VALUES (?1, ?2, ?3, ?4, ?5, 0)",
        insert);
    if (!result.Ok()) return Fail("keep", result.text);
    insert->Bind(1, ack.keptAt);
    insert->Bind(2, ack.project);
    insert->Bind(3, ack.messageNumber);
    insert->Bind(4, ack.callId);
    insert->Bind(5, ack.recipient);
    if (insert->Step(result) != DbStep::kDone) return Fail("keep", result.text);
    // The id belongs to the connection's latest insert; holding m_mutex since before the INSERT
    // keeps another thread's row from coming between.
    ack.id = m_db->LastInsertId();
    ack.state = AckState::kKept;
    return {};
}

StoreResult CStationStore::ReadKept(std::vector<KeptAck>& acks) {
    acks.clear();
    std::lock_guard lock(m_mutex);
    StoreResult usable = Usable();
    if (!usable.ok) return usable;
    std::unique_ptr<CDbStatement> select;
    // The index on (state, id) serves both the filter and the order, so the rows come oldest first
    // without a sort.
    DbResult result = m_db->Prepare(
        "SELECT id, kept_at, project, msg_number, call_id, recipient FROM kept_acks"
        " WHERE state = 0 ORDER BY id",
        select);
    if (!result.Ok()) return Fail("read", result.text);
    DbStep step;
    while ((step = select->Step(result)) == DbStep::kRow) {
        KeptAck ack;
        ack.id = select->ColumnInt(0);
        ack.keptAt = select->ColumnInt(1);
        ack.project = select->ColumnText(2);
        ack.messageNumber = select->ColumnInt(3);
        ack.callId = select->ColumnText(4);
        ack.recipient = select->ColumnText(5);
        acks.push_back(std::move(ack));
    }
    // The loop ends on an error as well as after the last row. Rows read before an error are
    // discarded, so the caller never takes a partial list for the whole.
    if (step == DbStep::kError) {
        acks.clear();
        return Fail("read", result.text);
    }
    return {};
}

StoreResult CStationStore::MarkTaken(int64_t id, int64_t at) {
    return EndState(id, at, AckState::kTaken);
}

StoreResult CStationStore::MarkDropped(int64_t id, int64_t at) {
    return EndState(id, at, AckState::kDropped);
}

// Ends an acknowledgement at most once, because the UPDATE matches only state 0. Marked taken at
// 100 and then dropped at 200, a row stays taken with ended_at 100. A repeated mark or an unknown
// id changes no row and still returns ok.
StoreResult CStationStore::EndState(int64_t id, int64_t at, AckState state) {
    std::lock_guard lock(m_mutex);
    StoreResult usable = Usable();
    if (!usable.ok) return usable;
    std::unique_ptr<CDbStatement> update;
    DbResult result = m_db->Prepare(
        "UPDATE kept_acks SET state = ?2, ended_at = ?3 WHERE id = ?1 AND state = 0", update);
    if (!result.Ok()) return Fail("end", result.text);
    update->Bind(1, id);
    update->Bind(2, static_cast<int64_t>(state));
    update->Bind(3, at);
    if (update->Step(result) != DbStep::kDone) return Fail("end", result.text);
    return {};
}
