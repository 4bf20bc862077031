/*
 * Gathers the rows of one message event by cutting a range of ids out of the log. PageLogCutStory
 * makes the cut on rows already in memory. CPageLogPagedSource::Story first settles the message
 * number, collects the rows through All and hands them over; All joins pages into one list by
 * moving beforeId down after each full page.
 */
#include "store/pagelogstory.h"

#include <algorithm>
#include <set>
#include <string>

namespace {

bool ById(const PageLogEntry& a, const PageLogEntry& b) {
    return a.id < b.id;
}

}  // namespace

std::vector<PageLogEntry> PageLogCutStory(std::vector<PageLogEntry> messageRows,
                                          const std::vector<PageLogEntry>& numberlessRows,
                                          int64_t selectedId) {
    std::sort(messageRows.begin(), messageRows.end(), ById);
    int64_t from = messageRows.empty() ? selectedId : messageRows.front().id;
    // The last "came" not above selectedId wins: with "came" at 10 and 50 and row 30 selected, the
    // story starts at 10 and ends before 50.
    for (const PageLogEntry& row : messageRows) {
        if (row.id > selectedId) break;
        if (row.step == PageStep::kCame) from = row.id;
    }
    int64_t to = INT64_MAX;
    for (const PageLogEntry& row : messageRows) {
        if (row.id > from && row.step == PageStep::kCame) {
            to = row.id;
            break;
        }
    }
    std::vector<PageLogEntry> story;
    std::set<std::string> calls;
    for (PageLogEntry& row : messageRows) {
        if (row.id < from || row.id >= to) continue;
        // The call id must be copied before the move below takes the row's strings.
        if (!row.callId.empty()) calls.insert(row.callId);
        story.push_back(std::move(row));
    }
    // Runs after the loop above, since it needs the story's whole set of calls. Empty call ids
    // were never put in the set, so a row without one does not match.
    for (const PageLogEntry& row : numberlessRows) {
        if (row.id >= from && row.id < to && calls.count(row.callId) > 0) story.push_back(row);
    }
    std::sort(story.begin(), story.end(), ById);
    // The cut drops the newest rows.
    if (story.size() > static_cast<size_t>(kPageLogStoryRows)) story.resize(kPageLogStoryRows);
    return story;
}

StoreResult CPageLogPagedSource::Query(const PageLogQuery& query, std::vector<PageLogEntry>& page) {
    return m_log.Query(query, page);
}

StoreResult CPageLogPagedSource::All(PageLogQuery query, size_t limit,
                                     std::vector<PageLogEntry>& rows) {
    rows.clear();
    query.limit = 500;
    std::vector<PageLogEntry> page;
    // The limit is tested between pages only, so one that is no multiple of 500 can be overshot by
    // part of a page.
    while (rows.size() < limit) {
        StoreResult result = m_log.Query(query, page);
        if (!result.ok) return result;
        rows.insert(rows.end(), page.begin(), page.end());
        // A short page is the last. It also covers an empty page, so back() below always has a
        // row.
        if (page.size() < static_cast<size_t>(query.limit)) break;
        query.beforeId = page.back().id;
    }
    return {};
}

StoreResult CPageLogPagedSource::Story(const PageLogEntry& row, std::vector<PageLogEntry>& story) {
    story.clear();
    constexpr size_t kLimit = 100000;
    std::vector<PageLogEntry> numberless;
    PageLogQuery withoutNumber;
    withoutNumber.messageNumber = 0;
    StoreResult result = All(withoutNumber, kLimit, numberless);
    if (!result.ok) return result;
    int64_t number = row.messageNumber;
    // An acknowledgement without a number belongs to the message whose call it names.
    if (number == 0 && !row.callId.empty()) {
        std::vector<PageLogEntry> older;
        PageLogQuery before;
        before.beforeId = row.id;
        // The pages come newest first, so the first match is the call's latest numbered row. The
        // search ends after 5000 rows; a call not found by then leaves the row as a story of its
        // own.
        result = All(before, 5000, older);
        if (!result.ok) return result;
        for (const PageLogEntry& candidate : older) {
            if (candidate.callId == row.callId && candidate.messageNumber != 0) {
                number = candidate.messageNumber;
                break;
            }
        }
    }
    if (number == 0) {
        story.push_back(row);
        return {};
    }
    std::vector<PageLogEntry> rows;
    PageLogQuery message;
    message.messageNumber = number;
    result = All(message, kLimit, rows);
    if (!result.ok) return result;
    story = PageLogCutStory(std::move(rows), numberless, row.id);
    return {};
}
