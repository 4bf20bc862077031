#pragma once

// What the page log window and its CSV export show of one row of the log, column by column.
// Each row of the log is one line: an event of WinCC (came, acknowledged, gone) fills
// "Ereignis", a decision or an answer of Tavrix fills "Was daraus wurde", a CallSigned fills
// "Quittiert von", and what WinCC made of the acknowledgement fills "Quittung in WinCC". A line
// is a fact at its own time, so a line shown never changes when a later one comes; the
// message's story puts the lines of one event together.

#include <functional>
#include <string>
#include <vector>

#include "store/pagelog.h"

enum class PageLogColumn {
    kTime,
    kNumber,
    kText,
    kEvent,
    kOutcome,
    kRecipient,
    kCallId,
    kAckBy,
    kAckInWinCC,
};
inline constexpr int kPageLogColumns = 9;

// One cell: text is the program's own (Latin-1, German; the window translates it), data is
// shown as it is after it, separated by ": " when both are there.
struct PageLogCell {
    std::string text;
    std::string data;
};

// The column's heading, the program's own text.
const char* PageLogHeading(PageLogColumn column);
// The cell of row in column; the time column holds no text (the window formats row.at).
PageLogCell PageLogCellOf(const PageLogEntry& row, PageLogColumn column);
// Every text of the program's own that a cell of column may hold, once each: what a window
// sizes the column by, so that no reason is cut at first sight.
std::vector<std::string> PageLogCellTexts(PageLogColumn column);
// The cell as one line, text (as translate gives it) and data joined.
std::string PageLogCellText(const PageLogCell& cell,
                            const std::function<std::string(const std::string&)>& translate = {});
