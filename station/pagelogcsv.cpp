/*
 * Writes page log rows as CSV, a heading line first and then one line per row, with the cell texts
 * the page log columns define. The lines are gathered in Latin-1 and converted to UTF-8 once at
 * the end, so translate and formatTime must return Latin-1 too.
 */
#include "station/pagelogcsv.h"

#include "platform/text/latin1.h"
#include "station/pagelogcells.h"

namespace {

bool StartsFormula(const std::string& field) {
    if (field.empty()) return false;
    switch (field.front()) {
        case '=':
        case '+':
        case '-':
        case '@':
        case '\t':
        case '\r':
            return true;
        default:
            return false;
    }
}

}  // namespace

// A leading apostrophe keeps spreadsheets from evaluating the field, and inner quotes are doubled:
// =A"1 becomes "'=A""1".
std::string PageLogCsvField(const std::string& latin1) {
    std::string field = "\"";
    if (StartsFormula(latin1)) field += '\'';
    for (char c : latin1) {
        if (c == '"') field += '"';
        field += c;
    }
    field += '"';
    return field;
}

std::string PageLogCsv(const std::vector<PageLogEntry>& rows, const PageLogCsvOptions& options) {
    std::string latin1;
    auto line = [&](auto cellOf) {
        for (int column = 0; column < kPageLogColumns; ++column) {
            if (column > 0) latin1 += options.separator;
            latin1 += PageLogCsvField(cellOf(static_cast<PageLogColumn>(column)));
        }
        latin1 += "\r\n";
    };
    line([&](PageLogColumn column) {
        const std::string heading = PageLogHeading(column);
        return options.translate ? options.translate(heading) : heading;
    });
    for (const PageLogEntry& row : rows) {
        line([&](PageLogColumn column) {
            if (column == PageLogColumn::kTime) {
                return options.formatTime ? options.formatTime(row.at) : std::to_string(row.at);
            }
            return PageLogCellText(PageLogCellOf(row, column), options.translate);
        });
    }
    // The byte order mark is already UTF-8, so it is added after the conversion, which would
    // otherwise encode its three bytes again.
    return "\xEF\xBB\xBF" + TextLatin1ToUtf8(latin1);
}
