#include "store/pagelogreader.h"

#include <cstdint>

#include "platform/store/database.h"
#include "store/pagelogselect.h"
#include "store/pagelogstory.h"

namespace {

// The first column of the first row of select, or nothing (found stays as it was).
DbResult FirstInt(CDbStatement& select, int64_t& found) {
    DbResult result;
    const DbStep step = select.Step(result);
    if (step == DbStep::kError) return result;
    if (step == DbStep::kRow && !select.ColumnIsNull(0)) found = select.ColumnInt(0);
    return {};
}

StoreResult Failed(const std::string& what, const DbResult& result) {
    return StoreResult::Failed("page log " + what + ": " + result.text);
}

}  // namespace

CPageLogReader::CPageLogReader(std::unique_ptr<CDatabase> db) : m_db(std::move(db)) {}

CPageLogReader::~CPageLogReader() = default;

bool CPageLogReader::Open(const std::string& path, std::unique_ptr<CPageLogReader>& reader,
                          std::string& why) {
    reader.reset();
    std::unique_ptr<CDatabase> db;
    DbResult result = CDatabase::Open(path, DbOpenOptions{}, db);
    // The reader never writes: a mistake in a query cannot change the station's file.
    if (result.Ok()) result = db->Execute("PRAGMA query_only=ON");
    if (!result.Ok()) {
        why = result.text;
        return false;
    }
    reader.reset(new CPageLogReader(std::move(db)));
    return true;
}

StoreResult CPageLogReader::Query(const PageLogQuery& query, std::vector<PageLogEntry>& page) {
    const DbResult result = PageLogSelect(*m_db, query, page);
    if (!result.Ok()) return Failed("query", result);
    return {};
}

StoreResult CPageLogReader::CameNear(int64_t number, int64_t id, bool newest, int64_t& found) {
    std::unique_ptr<CDbStatement> select;
    DbResult result;
    if (newest) {
        result = m_db->Prepare(
            "SELECT id FROM page_log WHERE msg_number = ?1 AND id <= ?2 AND step = 1"
            " ORDER BY msg_number DESC, id DESC LIMIT 1",
            select);
    } else {
        result = m_db->Prepare(
            "SELECT id FROM page_log WHERE msg_number = ?1 AND id > ?2 AND step = 1"
            " ORDER BY msg_number, id LIMIT 1",
            select);
    }
    if (!result.Ok()) return Failed("story", result);
    select->Bind(1, number);
    select->Bind(2, id);
    result = FirstInt(*select, found);
    if (!result.Ok()) return Failed("story", result);
    return {};
}

StoreResult CPageLogReader::Story(const PageLogEntry& row, std::vector<PageLogEntry>& story) {
    story.clear();
    int64_t number = row.messageNumber;
    DbResult result;
    // An acknowledgement without a number belongs to the message whose call it names: the
    // newest row of that call before it that has one.
    if (number == 0 && !row.callId.empty()) {
        std::unique_ptr<CDbStatement> select;
        result = m_db->Prepare(
            "SELECT msg_number FROM page_log WHERE call_id = ?1 AND msg_number != 0 AND id < ?2"
            " ORDER BY id DESC LIMIT 1",
            select);
        if (!result.Ok()) return Failed("story", result);
        select->Bind(1, row.callId);
        select->Bind(2, row.id);
        result = FirstInt(*select, number);
        if (!result.Ok()) return Failed("story", result);
    }
    if (number == 0) {
        story.push_back(row);
        return {};
    }
    int64_t from = 0;
    StoreResult found = CameNear(number, row.id, true, from);
    if (!found.ok) return found;
    int64_t to = INT64_MAX;
    found = CameNear(number, from > 0 ? from : row.id, false, to);
    if (!found.ok) return found;
    std::vector<PageLogEntry> rows;
    std::vector<PageLogEntry> numberless;
    result = PageLogSelectMessageRange(*m_db, number, from, to, kPageLogStoryRows, rows);
    // The rows without a number are few (Tavrix's acknowledgements): their part of the
    // same index is walked over the story's range.
    if (result.Ok()) {
        result = PageLogSelectMessageRange(*m_db, 0, from, to, 20 * kPageLogStoryRows, numberless);
    }
    if (!result.Ok()) return Failed("story", result);
    story = PageLogCutStory(std::move(rows), numberless, row.id);
    return {};
}
