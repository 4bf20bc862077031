/*
 * Builds alarm records from a few arguments and compares two of them field by field, so that tests
 * can tell whether a dialog model gave a record back unchanged.
 */
#pragma once

// Small catalogues for the selection dialogs' model tests.

#include <cstdint>
#include <string>

#include "wincc/winccalarm.h"

// Priority is fixed at 5. Fields not set here, such as the parameters, the info text and the
// state, keep what the CWinCCAlarm constructor gives them.
inline CWinCCAlarm MakeAlarm(int32_t number, uint16_t classNumber, const std::string& text,
                             bool active = false, const std::string& sendText = "",
                             const std::string& target = "") {
    CWinCCAlarm alarm;
    alarm.SetNumber(number);
    alarm.m_wClass = classNumber;
    alarm.m_strText = text;
    alarm.m_bActive = active;
    alarm.m_strSendText = sendText;
    alarm.m_strTarget = target;
    alarm.m_nPrio = 5;
    return alarm;
}

// Every field, so that a record given back unchanged compares equal.
inline bool SameRecord(const CWinCCAlarm& a, const CWinCCAlarm& b) {
    // A field added to the record must be added here too, or a change in it goes unnoticed.
    return a.GetNumber() == b.GetNumber() && a.m_wClass == b.m_wClass && a.m_wType == b.m_wType &&
           a.m_dwParam1 == b.m_dwParam1 && a.m_wParam1 == b.m_wParam1 &&
           a.m_dwParam2 == b.m_dwParam2 && a.m_wParam2 == b.m_wParam2 &&
           a.m_strText == b.m_strText && a.m_strInfo == b.m_strInfo && a.m_nPrio == b.m_nPrio &&
           a.m_bActive == b.m_bActive && a.m_strSendText == b.m_strSendText &&
           a.m_strTarget == b.m_strTarget && a.m_wNotifyGroup == b.m_wNotifyGroup &&
           a.m_dwState == b.m_dwState;
}
