#include "wincc/winccalarm.h"

#include <string>

#include "lib/utils/utils.h"
#include "platform/odk/odk.h"
#include "platform/text/fields.h"

namespace {

// Text block n (1 to 10) of a message configuration record, untrimmed.
std::string TextBlock(const void* record, int n) {
    return ReadFieldText(record,
                         kOdkMsgOffTextBlocks + static_cast<size_t>(n - 1) * kOdkMsgTextBlockSize,
                         kOdkMsgTextBlockSize);
}

}  // namespace

void CWinCCAlarm::Load(const void* record, uint16_t mask, int targetBlock, bool /*flag*/) {
    m_nNumber = static_cast<int32_t>(ReadLe<uint32_t>(record, kOdkMsgOffNumber));
    m_wClass = ReadLe<uint16_t>(record, kOdkMsgOffClass);
    m_wType = ReadLe<uint16_t>(record, kOdkMsgOffType);
    m_dwParam1 = ReadLe<uint32_t>(record, kOdkMsgOffParam1);
    m_wParam1 = ReadLe<uint16_t>(record, kOdkMsgOffWParam1);
    m_dwParam2 = ReadLe<uint32_t>(record, kOdkMsgOffParam2);
    m_wParam2 = ReadLe<uint16_t>(record, kOdkMsgOffWParam2);
    // The import gives every message priority 5, whatever priority the runtime's record
    // carries; a priority of its own is set in the catalogue file (its seventh column) and
    // lasts until the next import.
    m_nPrio = 5;

    // A block that holds only white space still earns its separating space, so the words
    // around it stay apart by two spaces; a truly empty block adds nothing.
    m_strText.clear();
    for (int n = 1; n <= static_cast<int>(kOdkMsgTextBlockCount); ++n) {
        if (mask != 0 && (mask & (1u << (n - 1))) == 0) continue;
        std::string block = TextBlock(record, n);
        if (!block.empty() && !m_strText.empty()) m_strText += ' ';
        m_strText += UtilsTrim(block);
    }

    m_strInfo = ReadFieldText(record, kOdkMsgOffInfo, kOdkMsgInfoSize);

    // The record has ten blocks; any other block number names no recipients.
    m_strTarget.clear();
    if (targetBlock >= 1 && targetBlock <= static_cast<int>(kOdkMsgTextBlockCount))
        m_strTarget = UtilsTrim(TextBlock(record, targetBlock));

    m_bActive = false;
}
