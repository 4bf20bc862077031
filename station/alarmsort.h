#pragma once

// The sort orders of the selection dialogs' lists: rows are indices into a catalogue and are
// ordered ascending by one field of their records. The sort is stable, so rows with equal
// keys keep the order they had.

#include <vector>

#include "wincc/winccalarmarray.h"

enum class EAlarmSortKey {
    kNone,      // every row compares equal: the order stays as it is
    kNumber,    // m_nNumber as an unsigned 32-bit number
    kClass,     // m_wClass as an unsigned 16-bit number, not the class's name
    kText,      // m_strText byte by byte: upper case before lower case, bytes above 127 last
    kSendText,  // m_strSendText byte by byte
    kTarget,    // m_strTarget byte by byte
};

void SortAlarmRows(std::vector<int>& rows, const CWinCCAlarmArray& alarms, EAlarmSortKey key);
