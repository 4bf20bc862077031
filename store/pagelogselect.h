#pragma once

// The page log's queries, written once for every connection that reads the log: the
// station's own store and the window's reader beside it.

#include <cstdint>
#include <vector>

#include "store/pagelog.h"

class CDatabase;
struct DbResult;

// One page of the log, newest first, walked down an index (see PageLogQuery).
DbResult PageLogSelect(CDatabase& db, const PageLogQuery& query, std::vector<PageLogEntry>& page);

// The rows of message number with an id in [fromId, toId), oldest first, at most limit.
DbResult PageLogSelectMessageRange(CDatabase& db, int64_t number, int64_t fromId, int64_t toId,
                                   int limit, std::vector<PageLogEntry>& rows);
