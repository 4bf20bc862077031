#pragma once

// The page log's rows as CSV, in the form spreadsheets open without asking: UTF-8 with a
// byte order mark (Excel takes a file without one for the ANSI code page), a heading line,
// CRLF line ends and every field in double quotes with a double quote doubled (RFC 4180).
// The separator follows the window's language: ';' for German, where Excel's list separator
// is ';' because ',' is the decimal comma, ',' for English. A field that begins with '=',
// '+', '-', '@', a tab or a carriage return gets a leading apostrophe, so that a spreadsheet
// shows it as text and never runs it as a formula (a text from WinCC is data from outside).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "store/pagelog.h"

struct PageLogCsvOptions {
    char separator = ';';
    // The program's texts as the window shows them (Latin-1); without one, as they are.
    std::function<std::string(const std::string&)> translate;
    // A row's time as the window shows it (Latin-1); without one, milliseconds since 1970.
    std::function<std::string(int64_t)> formatTime;
};

// One field, quoted and guarded against formulas; Latin-1 in and out.
std::string PageLogCsvField(const std::string& latin1);
// The whole file: byte order mark, heading, one line a row in the order given; UTF-8.
std::string PageLogCsv(const std::vector<PageLogEntry>& rows, const PageLogCsvOptions& options);
