#include "wincc/winccalarm.h"

#include <string>
#include <utility>

#include "lib/utils/utils.h"
#include "platform/odk/odk.h"
#include "platform/text/fields.h"
#include "wincc/winccalarmarray.h"

namespace {

// Text block n (1 to 10) of a message configuration record, untrimmed.
std::string TextBlock(const void* record, int n) {
    return ReadFieldText(record,
                         kOdkMsgOffTextBlocks + static_cast<size_t>(n - 1) * kOdkMsgTextBlockSize,
                         kOdkMsgTextBlockSize);
}

}  // namespace

CWinCCAlarm::CWinCCAlarm(const CWinCCAlarm& other) : m_nNumber(other.m_nNumber) {
    CopyFields(other);
}

CWinCCAlarm::CWinCCAlarm(CWinCCAlarm&& other) noexcept : m_nNumber(other.m_nNumber) {
    MoveFields(std::move(other));
}

CWinCCAlarm& CWinCCAlarm::operator=(const CWinCCAlarm& other) {
    if (this == &other) return *this;
    CopyFields(other);
    SetNumber(other.m_nNumber);
    return *this;
}

CWinCCAlarm& CWinCCAlarm::operator=(CWinCCAlarm&& other) noexcept {
    if (this == &other) return *this;
    const int32_t number = other.m_nNumber;
    MoveFields(std::move(other));
    SetNumber(number);
    return *this;
}

void CWinCCAlarm::SetNumber(int32_t number) {
    if (number == m_nNumber) return;
    m_nNumber = number;
    if (m_bInArray) CWinCCAlarmArray::NoteRenumbering();
}

// Every field of the record but the number and the array membership; a new field must be
// added here and in MoveFields.
void CWinCCAlarm::CopyFields(const CWinCCAlarm& other) {
    m_wClass = other.m_wClass;
    m_wType = other.m_wType;
    m_dwParam1 = other.m_dwParam1;
    m_wParam1 = other.m_wParam1;
    m_dwParam2 = other.m_dwParam2;
    m_wParam2 = other.m_wParam2;
    m_strText = other.m_strText;
    m_strInfo = other.m_strInfo;
    m_nPrio = other.m_nPrio;
    m_bActive = other.m_bActive;
    m_strSendText = other.m_strSendText;
    m_strTarget = other.m_strTarget;
    m_wNotifyGroup = other.m_wNotifyGroup;
    m_dwState = other.m_dwState;
}

void CWinCCAlarm::MoveFields(CWinCCAlarm&& other) {
    m_wClass = other.m_wClass;
    m_wType = other.m_wType;
    m_dwParam1 = other.m_dwParam1;
    m_wParam1 = other.m_wParam1;
    m_dwParam2 = other.m_dwParam2;
    m_wParam2 = other.m_wParam2;
    m_strText = std::move(other.m_strText);
    m_strInfo = std::move(other.m_strInfo);
    m_nPrio = other.m_nPrio;
    m_bActive = other.m_bActive;
    m_strSendText = std::move(other.m_strSendText);
    m_strTarget = std::move(other.m_strTarget);
    m_wNotifyGroup = other.m_wNotifyGroup;
    m_dwState = other.m_dwState;
}

void CWinCCAlarm::Load(const void* record, uint16_t mask, int targetBlock, bool /*flag*/) {
    SetNumber(static_cast<int32_t>(ReadLe<uint32_t>(record, kOdkMsgOffNumber)));
    m_wClass = ReadLe<uint16_t>(record, kOdkMsgOffClass);
    m_wType = ReadLe<uint16_t>(record, kOdkMsgOffType);
    m_dwParam1 = ReadLe<uint32_t>(record, kOdkMsgOffParam1);
    m_wParam1 = ReadLe<uint16_t>(record, kOdkMsgOffWParam1);
    m_dwParam2 = ReadLe<uint32_t>(record, kOdkMsgOffParam2);
    m_wParam2 = ReadLe<uint16_t>(record, kOdkMsgOffWParam2);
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
