#pragma once

// One message's story: every row of one event of a message, from its "came" to the row
// before its next "came", oldest first, with the acknowledgements by call id that Tavrix
// reported without a message number.

#include <cstdint>
#include <vector>

#include "store/pagelog.h"
#include "store/pagelogsource.h"

// The rows of a story at most; a message that never comes again still ends there.
inline constexpr int kPageLogStoryRows = 2000;

// The story of selectedId out of the message's rows and the rows without a message number
// (both in any order): from the newest "came" at or before selectedId (the message's oldest
// row when there is none) up to the next "came", and of the rows without a number those in
// that range whose call id is one of the story's. Oldest first, at most kPageLogStoryRows.
std::vector<PageLogEntry> PageLogCutStory(std::vector<PageLogEntry> messageRows,
                                          const std::vector<PageLogEntry>& numberlessRows,
                                          int64_t selectedId);

// A source over a log that can only be paged (the store in memory of tests and of a
// station without a file): the story is gathered from pages of the message's rows.
class CPageLogPagedSource : public IPageLogSource {
public:
    explicit CPageLogPagedSource(IPageLog& log) : m_log(log) {}
    StoreResult Query(const PageLogQuery& query, std::vector<PageLogEntry>& page) override;
    StoreResult Story(const PageLogEntry& row, std::vector<PageLogEntry>& story) override;

private:
    // Every row of the query, newest first, up to limit rows.
    StoreResult All(PageLogQuery query, size_t limit, std::vector<PageLogEntry>& rows);

    IPageLog& m_log;
};
