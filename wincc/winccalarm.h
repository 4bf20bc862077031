#pragma once

// One configured WinCC message with the operator's forwarding choices; copied by value.

#include <cstdint>
#include <string>

#include "wincc/winccstates.h"

class CWinCCAlarmArray;

class CWinCCAlarm {
public:
    CWinCCAlarm() = default;
    // Copies every field; the copy belongs to no array, so changing it changes no catalogue.
    CWinCCAlarm(const CWinCCAlarm& other);
    CWinCCAlarm(CWinCCAlarm&& other) noexcept;
    // Copies every field; a record inside an array stays in it and the array's number
    // index follows a changed number.
    CWinCCAlarm& operator=(const CWinCCAlarm& other);
    CWinCCAlarm& operator=(CWinCCAlarm&& other);
    ~CWinCCAlarm() = default;

    // Fills the record from one 1032-byte message configuration record of the enumeration:
    // the text blocks selected by mask (0: all) joined, recipients from block targetBlock
    // (0: none). The flag is not used.
    void Load(const void* record, uint16_t mask, int targetBlock, bool flag);

    // The message number is the catalogue's key. It is changed only through SetNumber or a
    // whole-record assignment, so an array holding the record always finds it by its
    // current number.
    int32_t GetNumber() const { return m_nNumber; }
    void SetNumber(int32_t number);

    uint16_t m_wClass = 0;
    uint16_t m_wType = 0;
    uint32_t m_dwParam1 = 0;
    uint16_t m_wParam1 = 0;
    uint32_t m_dwParam2 = 0;
    uint16_t m_wParam2 = 0;
    std::string m_strText;
    std::string m_strInfo;
    int32_t m_nPrio = 0;
    bool m_bActive = false;
    std::string m_strSendText;
    std::string m_strTarget;
    uint16_t m_wNotifyGroup = 0;
    uint32_t m_dwState = kMsgStateNone;  // a WinCCMsgState

private:
    friend class CWinCCAlarmArray;

    // Copies every field but the number and the array membership.
    void CopyFields(const CWinCCAlarm& other);
    void MoveFields(CWinCCAlarm&& other);

    int32_t m_nNumber = 0;
    // The array that holds this record, told of every change of the number; null for a
    // record of its own.
    CWinCCAlarmArray* m_pArray = nullptr;
};
