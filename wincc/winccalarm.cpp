#include "wincc/winccalarm.h"

#include <string>

#include "platform/odk/odk.h"
#include "wincc/recordfields.h"

namespace {

bool IsWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string Trimmed(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsWhiteSpace(text[begin])) ++begin;
    while (end > begin && IsWhiteSpace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// Text block n (1 to 10) of a message configuration record, untrimmed.
std::string TextBlock(const void* record, int n) {
    return RecordText(record, kOdkMsgOffTextBlocks + static_cast<size_t>(n - 1) * kOdkMsgTextBlockSize,
                      kOdkMsgTextBlockSize);
}

}  // namespace

void CWinCCAlarm::Load(const void* record, uint16_t mask, int targetBlock, bool /*flag*/) {
    m_nNumber = static_cast<int32_t>(RecordDword(record, kOdkMsgOffNumber));
    m_wClass = RecordWord(record, kOdkMsgOffClass);
    m_wType = RecordWord(record, kOdkMsgOffType);
    m_dwParam1 = RecordDword(record, kOdkMsgOffParam1);
    m_wParam1 = RecordWord(record, kOdkMsgOffWParam1);
    m_dwParam2 = RecordDword(record, kOdkMsgOffParam2);
    m_wParam2 = RecordWord(record, kOdkMsgOffWParam2);
    m_nPrio = 5;

    // A block that holds only white space still earns its separating space, so the words
    // around it stay apart by two spaces; a truly empty block adds nothing.
    m_strText.clear();
    for (int n = 1; n <= static_cast<int>(kOdkMsgTextBlockCount); ++n) {
        if (mask != 0 && (mask & (1u << (n - 1))) == 0) continue;
        std::string block = TextBlock(record, n);
        if (!block.empty() && !m_strText.empty()) m_strText += ' ';
        m_strText += Trimmed(block);
    }

    m_strInfo = RecordText(record, kOdkMsgOffInfo, kOdkMsgInfoSize);

    // The record has ten blocks; any other block number names no recipients.
    m_strTarget.clear();
    if (targetBlock >= 1 && targetBlock <= static_cast<int>(kOdkMsgTextBlockCount))
        m_strTarget = Trimmed(TextBlock(record, targetBlock));

    m_bActive = 0;
}
