// Replacement of the value placeholders (@...@ spans) in message texts.

#include <string>

#include "wincc/wincccatalogue.h"

// Each span is replaced once and the search goes on behind the inserted value, so a value
// field that itself holds "@" is never searched again and the replacement always ends.
// For a value field without "@" this gives the same text as searching again from the
// start after every replacement: everything before the insertion point is free of "@".
void CWinCCCatalogue::ReplaceValues(CWinCCAlarm& alarm) const {
    if (alarm.m_strText.find('@') == std::string::npos) return;
    ReplaceValueSpans(alarm.m_strText, GetValueField());
}

void CWinCCCatalogue::ReplaceValueSpans(std::string& text, const std::string& valueField) {
    if (valueField.empty() || text.find('@') == std::string::npos) return;
    size_t from = 0;
    for (;;) {
        const size_t first = text.find('@', from);
        if (first == std::string::npos) break;
        const size_t second = text.find('@', first + 1);
        if (second == std::string::npos) break;
        text.replace(first, second - first + 1, valueField);
        from = first + valueField.size();
    }
}
