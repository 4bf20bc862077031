#pragma once

// Where a window reads the page log from: pages newest first, and one message's story. The
// station hands in a reader on a connection of its own where the store is a file, so that a
// window's query never waits for the alarm path's writes nor holds them up.
//
// Thread: one thread at a time (the view model's worker).

#include <vector>

#include "store/pagelog.h"
#include "store/storeresult.h"

class IPageLogSource {
public:
    virtual ~IPageLogSource() = default;
    // One page of the log, newest first, as IPageLog::Query.
    virtual StoreResult Query(const PageLogQuery& query, std::vector<PageLogEntry>& page) = 0;
    // The story of the message event that row belongs to, oldest first (PageLogCutStory).
    virtual StoreResult Story(const PageLogEntry& row, std::vector<PageLogEntry>& story) = 0;
};
